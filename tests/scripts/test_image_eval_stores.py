#!/usr/bin/env python3
"""The run evaluator (tests/run/image_eval.py) judges an image by its own
operands: an element store or fused element operation that says long where
the array holds ints is refused, not run as the array's type would have it;
a value of the wrong kind (a String, an object, nilptr) where an instruction
needs a number stops the run with the evaluator's own words naming the
instruction and the slot, never with a Python error; a number read through
a reference operand is refused too. A program that leans on what
the runtime alone decides stops with "not modelled", a lock not given
back is caught, and so is a resource length that does not hold. An iterator
keeps the entry it stands on, and a library method's slot takes its own
parameter list only."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "run"))
import image_eval  # noqa: E402

ELEMENTS = b"""int main(String[] args) {
    int[] a = new int[2];
    a[1] = 5;
    a[0] += a[1] * 3;
    return a[0] * 10 + a[1];
}
"""
LONG = 5
# Slots of main: args 0, s 1, b 2, n 3, a 4.
KINDS = b"""class Box { public int v; };
int main(String[] args) {
    String s = "ab";
    Box b = new Box();
    b.v = 4;
    b.v += 3;
    int n = b.v;
    n++;
    int[] a = new int[2];
    a[1] += n;
    return n * 2 + a[1] + s.length();
}
"""
NILPTR, STRING_LITERAL = (0, 11, 0), "literal"
# (instruction, operand, what it is made to name, the stop after "NAME at 0xADDR: ").
WRONG_KINDS = [
    ("Mul", 0, (9, 4, 1), 'stack[1] holds the String "ab", not an int'),
    ("Mul", 0, (9, 11, 2), "stack[2] holds an object of class Box, not a number"),
    ("Binc", 0, (9, 11, 1), 'stack[1] holds the String "ab", not a number'),
    ("AddProp", 3, NILPTR, "the nilptr operand is nilptr, not a number"),
    ("AddProp", 0, (9, 11, 1), 'field access on the String "ab"'),
    ("MovPropi", 3, (9, 9, 1), 'field 0 of an object of class Box is given the String "ab", not an int'),
    ("AddElem", 2, (9, 9, 4), "stack[4] holds an array of 2, not a number"),
    ("AddElem", 1, STRING_LITERAL, 'the String literal at 0x%X is the String "ab", not an int'),
    # A number in a slot read through a reference operand, as a machine that
    # counts references by operand type would take it: n is 7 at n++, 8 at n * 2.
    ("Binc", 0, (9, 11, 3), "stack[3] holds the integer 7, read as an object"),
    ("Mul", 0, (9, 9, 3), "stack[3] holds the integer 8, read as a String"),
]


def instructions(data):
    """(name, address, operands, next address) of main's instructions in code order."""
    image, at, found = image_eval.Image(data), 192, []
    while True:
        name, ops, after = image.decode(at)
        found.append((name, at, ops, after))
        if name == "RetDelesp":
            return found
        at = after


def compile_source(korvo, work, source):
    path, image = os.path.join(work, "a.k"), os.path.join(work, "a.kb")
    with open(path, "wb") as f:
        f.write(source)
    subprocess.run([korvo, "-c", path, "-o", image], capture_output=True, timeout=300, check=True)
    return image, open(image, "rb").read()


def run_changed(image, data, at, index, operand):
    """Runs the image with one operand of the instruction at `at` replaced:
    ("result", n) / ("throw", name) / ("stop", message)."""
    changed = bytearray(data)
    kind, dtype, value = operand
    struct.pack_into("<Iq", changed, at + 4 + 12 * index, dtype << 24 | kind, value)
    return run_bytes(image, changed)


def run_image(image):
    """("result", value), or ("stop", why) where the evaluator stops."""
    try:
        return image_eval.evaluate(image)
    except image_eval.EvalError as error:
        return ("stop", str(error))


def run_bytes(image, data):
    """Runs the image written with these bytes."""
    with open(image, "wb") as f:
        f.write(data)
    return run_image(image)


def check_element_types(image, data, failures):
    if image_eval.evaluate(image) != ("result", 155):
        failures.append("the element image as written does not return 155")
    stores = [(name, at, ops) for name, at, ops, _ in instructions(data) if name in ("MovElemInt", "AddElem")]
    if [name for name, _, _ in stores] != ["MovElemInt", "AddElem"]:
        failures.append("element stores found: %s" % stores)
    for name, at, ops in stores:
        got = run_changed(image, data, at, 1, (ops[1][0], LONG, ops[1][2]))
        if got[0] != "stop" or "typed 5 into an array whose elements are typed 4" not in got[1]:
            failures.append("%s typed long: %s %s" % (name, *got))


def check_wrong_kinds(image, data, failures):
    if image_eval.evaluate(image) != ("result", 26):
        failures.append("the wrong-kind image as written does not return 26")
    code = instructions(data)
    literal = next(after + ops[1][2] for name, _, ops, after in code if ops[1:2] and ops[1][0] == 30)
    for name, index, operand, stop in WRONG_KINDS:
        at, after = next((at, after) for n, at, _, after in code if n == name)
        if operand == STRING_LITERAL:
            operand, stop = (30, 4, literal - after), stop % literal
        got = run_changed(image, data, at, index, operand)
        want = ("stop", "%s at 0x%X: %s" % (name, at, stop))
        if got != want:
            failures.append("%s operand %d made %s: expected %s, got %s" % (name, index, operand, want[1], got))


# An array initialiser's values come from a resource record: the evaluator
# takes as many bytes as the instruction names only when the record holds
# exactly those, and never a length that runs past the image.
INITIALISED = b"int main(String[] args) { int[] a = {7, 8, 9}; return a[2]; }\n"


def check_initialiser_lengths(image, data, failures):
    if image_eval.evaluate(image) != ("result", 9):
        failures.append("the initialiser image as written does not return 9")
    at, ops, after = next((at, ops, after) for name, at, ops, after in instructions(data) if name == "Initarray")
    got = run_changed(image, data, at, 1, (ops[1][0], ops[1][1], 16))
    if got[0] != "stop" or "initarray takes 16 bytes of a resource that holds 12" not in got[1]:
        failures.append("initarray naming 16 bytes: %s %s" % got)
    record = after + ops[2][2]
    changed = bytearray(data)
    struct.pack_into("<q", changed, record + 20, len(data))
    got = run_bytes(image, changed)
    if got[0] != "stop" or "past the image's end" not in got[1]:
        failures.append("a resource longer than the image: %s %s" % got)


# Programs the evaluator must stop on with "not modelled" (or its subset's
# edge) rather than guess: (source of main's body, what the stop says).
UNMODELLED = [
    (b"List<int> l = new List<int>(); l.add(1); return l.get(1);",
     "List's method get (slot 7): get at 1 of 1 items is not modelled"),
    (b"Map<int, int> m = new Map<int, int>(); m.put(1, 2); return m.get(3);",
     "Map's method get (slot 2): a Map's value of the missing key the integer 3 is not modelled"),
    (b'String[] p = "a,,b".split(\',\'); return p.length;', 'split of the String "a,,b", which has empty pieces'),
    (b"Object o = new Object(); return o.toString().length();",
     "using the runtime's text of an object beyond its equality is not modelled"),
    (b"int s = 0; int x; for (x : 3) s += x; return s;", "JLOOP mode 1 is outside the evaluated subset"),
    # Which of two equal cases a compare chain takes is the runtime's.
    (b'String s = "a"; switch (s) { case "a": return 1; case "a": return 2; } return 0;',
     "a switch whose selector equals 2 of its cases is not modelled"),
    (b"const int M = args.length; int v = 0; switch (v) { case M: return 1; case 0: return 2; } return 3;",
     "a switch whose selector equals 2 of its cases is not modelled"),
    (b'return "aaa".countString("aa");', 'counting the String "aa" in the String "aaa", where occurrences overlap'),
    (b'byte[] b = __kPackageResource("eval_embedded.bin"); b[0] = 1; return b[0];',
     "a store into the bytes of a file embedded in the image is not modelled"),
    (b"String s = nilptr; return s == nilptr ? 1 : 0;",
     "`==` or `!=` through an operator method with nilptr on its left is not modelled"),
    (b"int r = 1; try { r = r + 1; } finally { if (r > 0) return 99; } return r;",
     "a return inside finally when the try was not left by a return is not modelled"),
    # Of compare() only the sign is known, of hash() only that it is the same for the same object.
    (b'return "b".compare("a") == 1 ? 1 : 0;', "the answer of compare() used beyond its sign is not modelled"),
    (b"Object o = new Object(); long h = o.hash(); return h > 0 ? 1 : 0;",
     "a hash() value used beyond equality is not modelled"),
    # Where an iterator stands after an insert or a remove through it.
    (b"List<int> l = new List<int>(); l.add(1); List.Iterator<int> i = l.iterator(); l.insert(i, 2); return l.size();",
     "List's method insert (slot 3) is not modelled"),
    (b"List<int> l = new List<int>(); l.add(1); List.Iterator<int> i = l.iterator(); l.remove(i); return l.size();",
     "List's method remove (slot 4) is not modelled"),
    (b"Map<int, int> m = new Map<int, int>(); m.put(1, 1); m.put(2, 2); Map.Iterator<int, int> i = m.iterator();"
     b" m.remove(i); return i.getKey();",
     "Map.Iterator's method getKey (slot 3): the iterator after the Map's remove through it is not modelled"),
    # An iterator whose entry another way removed; a loop whose body changes what it walks.
    (b"Map<int, int> m = new Map<int, int>(); m.put(1, 1); Map.Iterator<int, int> i = m.iterator(); m.remove(1);"
     b" m.put(2, 2); return i.getKey();",
     "Map.Iterator's method getKey (slot 3): the iterator, whose entry was removed another way, is not modelled"),
    (b"List<int> l = new List<int>(); l.add(1); l.add(2); int s = 0; int x; for (x : l) { s += x; l.clear(); }"
     b" return s;", "a for-each over a List whose body changed it is not modelled"),
    (b'StringBuffer b = new StringBuffer(); b.append("\xc3\xa9"); return b.length();',
     "a text beyond ASCII ('\xe9') is not modelled"),
    (b"List<int> l = new List<int>(); l.add(1); l.add(0); l.remove(0); return l.size();",
     "List's method remove (slot 5): an int given to a List<int>, where it may be an element"),
]
# Programs an iterator that counted positions ran wrong: (main's body, its result).
ENTRIES_KEPT = [
    # On key 5 when a smaller key comes: still on 5.
    (b"Map<int, int> m = new Map<int, int>(); m.put(5, 50); Map.Iterator<int, int> i = m.iterator(); m.put(1, 10);"
     b" return i.getKey();", 5),
    # On key 5 when the entry before it goes: still on 5, and behind it nothing.
    (b"Map<int, int> m = new Map<int, int>(); m.put(1, 10); m.put(5, 50); Map.Iterator<int, int> i = m.iterator();"
     b" i.next(); m.remove(1); int k = i.getValue(); i.next(); return i.hasNext() ? 0 : k;", 50),
    # On 10 when 5 is added at the head: next gives 10.
    (b"List<int> l = new List<int>(); l.add(10); l.add(20); List.Iterator<int> i = l.iterator(); l.add(0, 5);"
     b" return i.next();", 10),
]
# The file the embedding program names, beside its source.
EMBEDDED = ("eval_embedded.bin", b"\x05")
# A lock taken in a synchronized block is given back on the way out: an
# image whose unlock does nothing returns from f still holding it.
LOCKED = b"""class Box { public int v; };
int f(Box b) { synchronized (b) { return b.v + 1; } }
int main(String[] args) { Box b = new Box(); b.v = 4; return f(b); }
"""


def check_lock_given_back(korvo, work, failures):
    image, data = compile_source(korvo, work, LOCKED)
    if image_eval.evaluate(image) != ("result", 5):
        failures.append("the synchronized image as written does not return 5")
    code, at = image_eval.Image(data), 192
    while True:
        name, ops, after = code.decode(at)
        if name == "Unlock":
            break
        at = after
    changed = bytearray(data)
    struct.pack_into("<I", changed, at, 8)  # setef: no operands, does nothing here
    got = run_bytes(image, changed)
    if got[0] != "stop" or "1 locks held (0 at the call)" not in got[1]:
        failures.append("an unlock that does nothing: %s %s" % got)


# One row of the evaluator serves several overloads of a library method, but
# each slot takes its own parameter list only: a call that names a sibling's
# slot is a fault in the image. (slot called, the slot it is made to name,
# the stop.)
OVERLOADS = b"""int main(String[] args) {
    StringBuffer b = new StringBuffer(16);
    b.append("abc");
    b.insert(0, 'x');
    return "abc".indexOf("b") + b.indexOf('c') + "abc".substring(1).length();
}
"""
OVERLOAD_SLOTS = [
    (20, 21, 'String\'s method indexOf (slot 21) given (the String "b"), not its own parameters (char)'),
    (22, 21, "StringBuffer's method indexOf (slot 21) given (the integer 99), not its own parameters (String)"),
    (11, 10, "String's method substring (slot 10) given (the integer 1), not its own parameters (int, int)"),
    (29, 28, "StringBuffer's method insert (slot 28) given (the integer 0, the integer 120), not its own"
             " parameters (int, String)"),
]


def check_overload_slots(image, data, failures):
    if run_bytes(image, data) != ("result", 6):
        failures.append("the overload image as written does not return 6")
    code = instructions(data)
    for slot, other, stop in OVERLOAD_SLOTS:
        at, ops = next((at, ops) for name, at, ops, _ in code if name == "Call" and ops[0][::2] == (16, slot))
        got = run_changed(image, data, at, 0, (16, ops[0][1], other))
        if got != ("stop", "Call at 0x%X: %s" % (at, stop)):
            failures.append("slot %d called as %d: %s %s" % (slot, other, *got))
    # The constructor is called through its record, whose descriptor names slot 2 (capacity): made slot 0.
    ops, after = next((ops, after) for name, _, ops, after in code if name == "Call")
    changed = bytearray(data)
    struct.pack_into("<I", changed, after + ops[0][2] + 8, 0)
    got = run_bytes(image, changed)
    want = "StringBuffer's method StringBuffer (slot 0) given (the integer 16), not its own parameters ()"
    if got[0] != "stop" or want not in got[1]:
        failures.append("the constructor of slot 2 called as 0: %s %s" % got)


def check_unmodelled(korvo, work, failures):
    with open(os.path.join(work, EMBEDDED[0]), "wb") as f:
        f.write(EMBEDDED[1])
    for body, stop in UNMODELLED:
        got = run_image(compile_source(korvo, work, b"int main(String[] args) { " + body + b" }\n")[0])
        if got[0] != "stop" or stop not in got[1]:
            failures.append("%s: expected a stop saying %r, got %s %s" % (body.decode(), stop, *got))
    for body, result in ENTRIES_KEPT:
        got = run_image(compile_source(korvo, work, b"int main(String[] args) { " + body + b" }\n")[0])
        if got != ("result", result):
            failures.append("%s: expected result %d, got %s %s" % (body.decode(), result, *got))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    korvo = os.path.join(os.path.abspath(parser.parse_args().bin), "korvo")
    failures = []
    with tempfile.TemporaryDirectory(prefix="korvo-eval-") as work:
        check_element_types(*compile_source(korvo, work, ELEMENTS), failures)
        check_wrong_kinds(*compile_source(korvo, work, KINDS), failures)
        check_initialiser_lengths(*compile_source(korvo, work, INITIALISED), failures)
        check_unmodelled(korvo, work, failures)
        check_overload_slots(*compile_source(korvo, work, OVERLOADS), failures)
        check_lock_given_back(korvo, work, failures)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
