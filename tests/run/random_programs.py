#!/usr/bin/env python3
"""Differential test: random well-typed programs whose result a reference
computed here (Python, with 32- and 64-bit wrapping) must equal what the
image korvo writes computes under tests/run/image_eval.py.

    random_programs.py --bin BUILD --seeds 1-40      the fixed set CI runs
    random_programs.py --bin BUILD --forever [--from N]
    random_programs.py --show SEED                   print one program

Programs use int, long, double, bool, byte and short locals; fields and
methods of objects, some made as the subclass that overrides a method, held
in locals and in an array of objects; arrays of int, long, double, byte and
short; static fields (one read before its initialiser has run) and static
methods; helper functions called with calls as arguments; overloads chosen
by the argument's type; a recursive function; compound assignments and
increments; if/else, counted and while loops with break and continue,
switches, try/catch/finally around code that may throw: a thrown Ex, a
recursive function that throws through its callers, a division by zero or an
index outside an array, which the catch clauses take by class, by Exception
or not at all (the program may then end with the exception); conditions
joined by && and ||; Strings in locals and in an array, joined with
numbers, chars, bools and other Strings, their length(), ==, !=, equals()
and the sign of compare(), and switches over Strings. Outside a try divisors are never zero and indexes are
masked into the array; shift counts are constants below the width, and no
+ - * << joins two literals (those fold in 64 bits). --size N bounds the
statements of main (small sizes give small programs to read).
Switches add what a known fault still breaks: --with-conditional-operands
puts ?: and && / || values inside arithmetic and arguments;
--with-field-initialisers gives the objects a field initialised where it is
declared; --with-this-values reads fields through a method returning this;
--with-super-calls makes the overriding methods call the ones they override
through super; --with-mixed-choices makes ?: choose between values of two
numeric types (int and long, int and byte, double and int);
--with-enclosing-names adds a class whose nested classes (one or two levels
in) store, compound-assign, increment and read its fields and call its
method by their simple names, a static nested class reading its static
field, and anonymous subclasses reading the locals and parameters of the
function or method making them (and, in a method, a field of its class);
no captured local changes after the object is made; --with-nesting-corners
adds anonymous classes made in static methods, returned and run later,
named classes declared inside anonymous classes, anonymous and named classes
two and three levels in reading the locals of the function making the
outermost object, classes derived from a class nested beside them, from a
nested class of their enclosing class's base, from a static nested class or
from a top-level class (base methods reading the names around the base), a
field and a method of the enclosing class named like a global and a global
function, and locals and parameters named like a field, stepped by ++ and
--; it draws after main's body, leaving the rest of the program as the
other switches make it. --with-constructors, drawn after those, adds a
base with a parameterless constructor, a middle and a derived class without
constructors of their own, a derived class whose constructor takes an
argument, a template and anonymous classes on that base, objects of them
made in a function, in static methods and in a method of another class
whose parameter is named like its field (read: the parameter; stepped and
stored: the field). --with-library, drawn last, adds what users write with
the runtime library: Vectors, Lists and Maps of ints, Strings and an item
class of the program's own, and containers of containers, held in locals,
in an object's fields (made where declared or in its constructor), made
by a function and passed to one; add, insert, get, [], set, remove by
position and by value, pollHead and pollLast, indexOf, lastIndexOf,
contains, size, clear, addAll, for-each with break and continue, List and
Map iterators, Map put, [], get, remove, containsKey and setValue (a
Map's walks sum what they see: their order is the runtime's); String
methods (searches, counts, compare by its sign, case, replace, substring,
charAt, [], parseInt, and after the rest: equalsIgnoreCase,
countStringIgnoreCase, trim, ltrim and rtrim of texts padded with spaces,
append, insert, getBytes, String.fill) and a StringBuffer appended and
inserted into (and after the rest read as a String is, and changed in
place by replace, upper, lower and appendFill); after the rest too, a
Vector's removeRange, a Map's find of a key it holds, a List iterator's
get and set, and a List of Strings or items removing by position;
generic classes of the program's own (a stack with a private nested node
class and a nested walker, a queue, a template deriving from the stack,
one deriving from a Vector or a List), template functions and methods,
static and instance, given ints, Strings and items. Every value read is
folded into the result; nothing depends on what the library leaves to
the runtime (no String.compare beyond its sign, no hash, no container
changed while a for-each walks it, no charAt past the end, no Map key
missing where it is looked for, no blank but spaces where a trim stops,
no fill with the character 0, ASCII only).
--with-derived-container-loops (with --with-library) walks the template
deriving from a Vector or a List by `for (T e : this)` and from outside by
a for-each over it; without it those walks go by index or through a
parameter of the container's type. A mismatch
prints the seed and keeps the program in the folder given by --keep
(default: the current one) as random_<seed>.k. --seeds A-B runs a range
(and A-B,N,... several ranges and seeds);
--forever runs from --from on until stopped.
"""
import argparse
import itertools
import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_program  # noqa: E402


def wrap(value, bits=32):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


def cdiv(x, y):
    q = abs(x) // abs(y)
    return q if (x < 0) == (y < 0) else -q


def cmod(x, y):
    return x - cdiv(x, y) * y


# String literals of the programs; switches over "k" + n meet the k ones.
STRINGS = ["", "a", "ab", "k0", "k1", "k2", "xyz"]
BINARY = {"+": lambda x, y: x + y, "-": lambda x, y: x - y, "*": lambda x, y: x * y,
          "&": lambda x, y: x & y, "|": lambda x, y: x | y, "^": lambda x, y: x ^ y}
COMPARE = {"<": lambda x, y: x < y, "<=": lambda x, y: x <= y, ">": lambda x, y: x > y,
           ">=": lambda x, y: x >= y, "==": lambda x, y: x == y, "!=": lambda x, y: x != y}


def constant(text):
    """Literals alone: the compiler folds them in 64 bits, so + - * << of two
    of them could leave the int range the program computes in."""
    return re.search("[a-z]", text) is None


class Thrown(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


class Raised(Exception):
    """An exception the machine raises: a class of the runtime catalogue."""

    def __init__(self, name):
        super().__init__(name)
        self.name = name


class Break(Exception):
    pass


class Continue(Exception):
    pass


def loop_body(body, env):
    """Runs one pass of a loop body; False when it breaks out."""
    try:
        body(env)
    except Break:
        return False
    except Continue:
        pass
    return True


class Gen:
    """Makes source text and, beside it, a Python function computing the same."""

    def __init__(self, seed, features, size=12):
        self.r = random.Random(seed)
        self.sub = self.r.randrange(2) == 1  # o is made as the class that overrides mix
        self.size = size
        self.conditional = "conditional-operands" in features
        self.fields = ["a", "b"] + (["c"] if "field-initialisers" in features else [])
        self.this_values = "this-values" in features
        self.super_calls = "super-calls" in features
        self.mixed = "mixed-choices" in features
        self.enclosing_names = "enclosing-names" in features
        self.nesting_corners = "nesting-corners" in features
        self.written_constructors = "constructors" in features
        self.library = Library(self, "derived-container-loops" in features) if "library" in features else None
        self.stat = {}  # the static fields of Stat while the reference runs
        self.rec = None  # the reference of rec once made (its own body does not call it)
        self.helpers = []  # (name, arity, function)
        self.loop_serial = 0
        self.in_helper = False  # helpers see their parameters only, not main's o, arr and big
        self.try_depth = 0  # throw only inside a try body, where a catch takes it

    # Expressions: (text, evaluate(env)) ------------------------------------
    def mix(self, o, k):
        """Obj.mix or, for an object made as a Sub, its override."""
        if not o["sub"]:
            return wrap(o["a"] * k + o["b"])
        own = wrap(o["a"] - k * o["b"])
        return wrap(own + wrap(o["a"] * (k & 7) + o["b"])) if self.super_calls else own

    def variable(self, env_names):
        name = self.r.choice(env_names)
        return name, (lambda env: env[name])

    def int_expr(self, env_names, depth):
        r = self.r
        choice = r.randrange(21 if depth > 0 else 4)
        if self.in_helper and choice in (3, 4):
            choice = 1
        if choice >= 13:
            found = self.more_int_expr(choice, env_names, depth)
            if found:
                return found
        if choice == 0:
            value = r.choice([0, 1, 2, 3, 7, 10, 100, -1, -5, 255, 65536, 2147483647, r.randrange(-999, 999)])
            return ("(%d)" % value if value < 0 else str(value)), (lambda env, v=value: v)
        if choice in (1, 2):
            return self.variable(env_names)
        if choice == 3:
            field = r.choice(self.fields)
            obj = r.choice(["o", "p"])
            via = ".self()" if self.this_values and r.randrange(2) else ""
            return obj + via + "." + field, (lambda env, f=field: env[obj][f])
        if choice == 4:
            index, fi = self.int_expr(env_names, depth - 1)
            return "arr[(%s) & 3]" % index, (lambda env: env["arr"][fi(env) & 3])
        if choice in (5, 6, 7):
            op = r.choice(list(BINARY))
            (ta, fa), (tb, fb) = self.int_expr(env_names, depth - 1), self.int_expr(env_names, depth - 1)
            if op in "+-*" and constant(ta) and constant(tb):
                ta, fa = self.variable(env_names)
            return "(%s %s %s)" % (ta, op, tb), (lambda env, f=BINARY[op]: wrap(f(fa(env), fb(env))))
        if choice == 8:
            op = r.choice(["/", "%"])
            (ta, fa), (tb, fb) = self.int_expr(env_names, depth - 1), self.int_expr(env_names, depth - 1)
            f = cdiv if op == "/" else cmod
            return "(%s %s ((%s & 7) + 1))" % (ta, op, tb), (lambda env: wrap(f(fa(env), (fb(env) & 7) + 1)))
        if choice == 9:
            op, count = r.choice(["<<", ">>"]), r.randrange(0, 32)
            ta, fa = self.int_expr(env_names, depth - 1)
            if op == "<<" and constant(ta):
                ta, fa = self.variable(env_names)
            if op == "<<":
                return "(%s << %d)" % (ta, count), (lambda env: wrap(fa(env) << count))
            return "(%s >> %d)" % (ta, count), (lambda env: fa(env) >> count)
        if choice == 10 and self.helpers:
            name, arity, fn = r.choice(self.helpers)
            args = [self.int_expr(env_names, depth - 1) for _ in range(arity)]
            return ("%s(%s)" % (name, ", ".join(t for t, _ in args)),
                    lambda env: fn([f(env) for _, f in args]))
        if choice == 10 and not self.in_helper:
            ta, fa = self.int_expr(env_names, depth - 1)
            form, obj = r.randrange(3), r.choice(["o", "p"])
            if form == 2:  # both objects through a function's parameters
                other = "p" if obj == "o" else "o"
                return ("pair(%s, %s, %s)" % (obj, other, ta),
                        lambda env: wrap(self.mix(env[obj], fa(env)) - self.mix(env[other], wrap(fa(env) + 1))))
            return "%s.mix(%s)" % (obj, ta), (lambda env: self.mix(env[obj], fa(env)))
        if choice == 12:
            op = r.choice("~-")
            ta, fa = self.int_expr(env_names, depth - 1)
            if op == "-" and self.mixed:
                ta = "(int)%s" % ta  # the negation of a byte or a short keeps its type
            return "(%s%s)" % (op, ta), (lambda env: wrap(~fa(env) if op == "~" else -fa(env)))
        if self.conditional:
            (tc, fc), (ta, fa), (tb, fb) = (self.cond(env_names, depth - 1), self.int_expr(env_names, depth - 1),
                                            self.int_expr(env_names, depth - 1))
            return "(%s ? %s : %s)" % (tc, ta, tb), (lambda env: fa(env) if fc(env) else fb(env))
        return self.int_expr(env_names, depth - 1)

    def safe_int_expr(self, env_names, depth):
        """An expression that cannot throw, for an index or the object of a
        call: whether it is evaluated before the value stored or the call's
        arguments (which may throw) or after them is not for these programs
        to decide."""
        saved, self.try_depth = self.try_depth, 0
        try:
            return self.int_expr(env_names, depth)
        finally:
            self.try_depth = saved

    def index(self, env_names, mask=3):
        ti, fi = self.safe_int_expr(env_names, 1)
        return "(%s) & %d" % (ti, mask), (lambda env: fi(env) & mask)

    def more_int_expr(self, choice, names, depth):
        """Statics, overloads, recursion, the other arrays, objects in an
        array, what may throw and choices of mixed types; None when the
        choice does not fit here."""
        r = self.r
        if choice == 13:
            form = r.randrange(5)
            if form == 0:
                return "Stat.count", (lambda env: self.stat["count"])
            if form == 1:
                return "Stat.early", (lambda env: self.stat["early"])
            ta, fa = self.int_expr(names, depth - 1)
            if form == 2:
                return "Stat.held.mix(%s)" % ta, (lambda env: self.mix(self.stat["held"], fa(env)))
            if form == 3:
                return "Stat.held.b", (lambda env: self.stat["held"]["b"])
            return "Stat.scale(%s)" % ta, (lambda env: wrap(fa(env) * 3 + self.stat["count"]))
        if choice == 14:
            form = r.randrange(4 if self.in_helper else 5)
            if form == 0:
                ta, fa = self.int_expr(names, depth - 1)
                # A byte or short argument would fit every one-argument overload.
                return "ov((int)(%s))" % ta, (lambda env: wrap(fa(env) * 3 + 1))
            if form == 1:
                (ta, fa), (tb, fb) = self.int_expr(names, depth - 1), self.int_expr(names, depth - 1)
                return "ov(%s, %s)" % (ta, tb), (lambda env: wrap(fa(env) - fb(env) * 2))
            if form in (2, 3):
                ta, fa = self.long_expr(names, depth - 1)
                return "ov(%s)" % ta, (lambda env: wrap(fa(env) ^ (fa(env) >> 29)))
            return "ov(dv)", (lambda env: int(env["dv"] * 0.5))
        if choice == 15 and self.rec:
            (ta, fa), (tb, fb) = self.index(names, 7), self.int_expr(names, depth - 1)
            return "rec(%s, %s)" % (ta, tb), (lambda env: self.rec(fa(env), fb(env)))
        if self.in_helper:
            return None
        if choice == 16:
            # A bare byte or short element as a branch of ?: makes a choice
            # of mixed types.
            name = r.choice(["ba", "sa"])
            ti, fi = self.index(names)
            return ("%s[%s]" if self.mixed else "(int)%s[%s]") % (name, ti), (lambda env: env[name][fi(env)])
        if choice == 17:
            ti, fi = self.index(names)
            slot = lambda env: env["objs"][fi(env) % 3]  # noqa: E731
            if r.randrange(2):
                field = r.choice(["a", "b"])
                return "objs[(%s) %% 3].%s" % (ti, field), (lambda env: slot(env)[field])
            ta, fa = self.int_expr(names, depth - 1)
            return "objs[(%s) %% 3].mix(%s)" % (ti, ta), (lambda env: self.mix(slot(env), fa(env)))
        if choice == 18 and self.try_depth:
            form = r.randrange(3)
            if form == 0:  # a divisor that may be zero
                (ta, fa), (tb, fb) = self.int_expr(names, depth - 1), self.variable(names)

                def divide(env):
                    x, y = fa(env), fb(env) & 3
                    if y == 0:
                        raise Raised("DivByZeroException")
                    return wrap(cdiv(x, y))
                return "(%s / (%s & 3))" % (ta, tb), divide
            if form == 1:  # an index that may fall outside (a variable: a constant one would be refused)
                tv, fv = self.variable(names)
                ti, fi = "(%s) & 7" % tv, (lambda env: fv(env) & 7)

                def element(env):
                    i = fi(env)
                    if i >= 4:
                        raise Raised("IndexOutOfBoundsException")
                    return env["arr"][i]
                return "arr[%s]" % ti, element
            (tn, fn), (tx, fx) = self.index(names), self.int_expr(names, depth - 1)
            limit = r.randrange(-20, 60)
            return "relay(%s, %s, %d)" % (tn, tx, limit), (lambda env: self.relay(fn(env), fx(env), limit))
        if choice == 20:
            ts, fs = self.str_expr(names, depth - 1)
            return "%s.length()" % ts, (lambda env: len(fs(env)))
        if choice == 19 and self.mixed:
            tc, fc = self.cond(names, depth - 1)
            ta, fa = self.int_expr(names, depth - 1)
            other = r.choice(["bt", "sh"])
            if r.randrange(2):
                return "(%s ? %s : %s)" % (tc, ta, other), (lambda env: fa(env) if fc(env) else env[other])
            return "(%s ? %s : %s)" % (tc, other, ta), (lambda env: env[other] if fc(env) else fa(env))
        return None

    def relay(self, n, x, limit):
        """relay(n, x, limit) and risky(x, limit) of the program."""
        if n <= 0:
            if x > limit:
                raise Thrown(wrap(x - limit))
            return wrap(x + 1)
        return wrap(self.relay(n - 1, wrap(x + n), limit) * 2)

    def long_expr(self, env_names, depth):
        r = self.r
        choice = r.randrange(8 if depth > 0 else 2)
        if choice == 0 and not self.in_helper:
            return "big", (lambda env: env["big"])
        if choice == 5 and not self.in_helper:
            ti, fi = self.index(env_names)
            return "la[%s]" % ti, (lambda env: env["la"][fi(env)])
        if choice == 6 and self.mixed:
            tc, fc = self.cond(env_names, depth - 1)
            if r.randrange(2):
                value = r.choice([5000000000, -7000000001, 1 << 40])
                tl, fl = "%dL" % value, (lambda env: value)
            else:
                tl, fl = self.long_expr(env_names, depth - 1)
            ti, fi = self.int_expr(env_names, depth - 1)
            if r.randrange(2):
                return "(%s ? %s : %s)" % (tc, tl, ti), (lambda env: fl(env) if fc(env) else fi(env))
            return "(%s ? %s : %s)" % (tc, ti, tl), (lambda env: fi(env) if fc(env) else fl(env))
        if choice in (0, 1, 2, 5, 6):
            ta, fa = self.int_expr(env_names, depth - 1)
            return "(long)%s" % ta if ta[0] == "(" else "(long)(%s)" % ta, fa
        op = r.choice(["+", "-", "*", "^"])
        (ta, fa), (tb, fb) = self.long_expr(env_names, depth - 1), self.long_expr(env_names, depth - 1)
        return "(%s %s %s)" % (ta, op, tb), (lambda env, f=BINARY[op]: wrap(f(fa(env), fb(env)), 64))

    def cond(self, env_names, depth):
        r = self.r
        choice = r.randrange(7 if depth > 0 else 1)
        if choice == 6 and not self.in_helper:
            return self.str_cond(env_names, depth)
        if choice == 4 and not self.in_helper and r.randrange(2):
            return "flag", (lambda env: env["flag"])
        if choice == 5 and not self.in_helper:
            op = r.choice(list(COMPARE))
            ta, fa = self.int_expr(env_names, depth - 1)
            if r.randrange(2):
                ti, fi = self.index(env_names)
                return ("da[%s] %s (double)(%s)" % (ti, op, ta),
                        lambda env, f=COMPARE[op]: f(env["da"][fi(env)], float(fa(env))))
            return "dv %s (double)(%s)" % (op, ta), (lambda env, f=COMPARE[op]: f(env["dv"], float(fa(env))))
        if choice <= 1 or depth <= 0 or choice == 5:
            op = r.choice(list(COMPARE))
            (ta, fa), (tb, fb) = self.int_expr(env_names, depth - 1), self.int_expr(env_names, depth - 1)
            return "%s %s %s" % (ta, op, tb), (lambda env, f=COMPARE[op]: f(fa(env), fb(env)))
        if choice == 2:
            tc, fc = self.cond(env_names, depth - 1)
            return "!(%s)" % tc, (lambda env: not fc(env))
        op = r.choice(["&&", "||"])
        (ta, fa), (tb, fb) = self.cond(env_names, depth - 1), self.cond(env_names, depth - 1)
        if op == "&&":
            return "(%s) && (%s)" % (ta, tb), (lambda env: fa(env) and fb(env))
        return "(%s) || (%s)" % (ta, tb), (lambda env: fa(env) or fb(env))

    # Strings: s1, s2 and the elements of sn ---------------------------------
    def str_expr(self, names, depth):
        """A literal, a String variable, or one of them joined by + with
        numbers, chars, bools and literals: a variable at most once, so a loop
        lengthens a String by steps."""
        r = self.r
        form = r.randrange(5)
        if form == 0:
            value = r.choice(STRINGS)
            return '"%s"' % value, (lambda env, v=value: v)
        if form in (1, 2):
            name = r.choice(["s1", "s2"])
            head, fh = name, (lambda env: env[name])
        else:
            ti, fi = self.index(names)
            head, fh = "sn[%s]" % ti, (lambda env: env["sn"][fi(env)])
        if form == 1:
            return head, fh
        if r.randrange(3) == 0:
            value = r.choice(STRINGS)
            head, fh = '"%s"' % value, (lambda env, v=value: v)
        parts = [head]
        pieces = [fh]
        for _ in range(r.randrange(1, 3)):
            kind = r.randrange(6)
            if kind in (0, 1) and (kind == 0 or depth <= 0):
                value = r.choice(STRINGS)
                parts.append('"%s"' % value)
                pieces.append(lambda env, v=value: v)
            elif kind == 1 and depth > 0:
                ts, fs = self.str_expr(names, 0)
                parts.append(ts)
                pieces.append(fs)
            elif kind == 2:
                ta, fa = self.long_expr(names, depth)
                parts.append(ta)
                pieces.append(lambda env, f=fa: str(f(env)))
            elif kind == 3:
                parts.append("flag")
                pieces.append(lambda env: "true" if env["flag"] else "false")
            elif kind == 4:
                c = r.choice("qZ0_ ")
                parts.append("'%s'" % c)
                pieces.append(lambda env, c=c: c)
            else:
                ta, fa = self.int_expr(names, depth)
                parts.append(ta)
                pieces.append(lambda env, f=fa: str(f(env)))
        if re.search(r"\bs[12]\b|\bsn\[", " ".join(parts[1:])):
            # A second variable could double a String in every pass of a loop.
            return head, fh
        return "(%s)" % " + ".join(parts), (lambda env: "".join(f(env) for f in pieces))

    def str_cond(self, names, depth):
        r = self.r
        (ta, fa), (tb, fb) = self.str_expr(names, depth - 1), self.str_expr(names, depth - 1)
        form = r.randrange(4)
        if form == 0:
            op = r.choice(["==", "!="])
            return "%s %s %s" % (ta, op, tb), (lambda env: (fa(env) == fb(env)) == (op == "=="))
        if form == 1:
            op = r.choice(["<", ">", "=="])
            return ("%s.compare(%s) %s 0" % (ta, tb, op),
                    lambda env: COMPARE[op]((fa(env) > fb(env)) - (fa(env) < fb(env)), 0))
        if form == 2:
            return "%s.equals(%s)" % (ta, tb), (lambda env: fa(env) == fb(env))
        n = r.randrange(0, 6)
        return "%s.length() > %d" % (ta, n), (lambda env: len(fa(env)) > n)

    def str_assign(self, names):
        r = self.r
        te, fe = self.str_expr(names, 1)
        if r.randrange(3):
            name = r.choice(["s1", "s2"])
            return ["%s = %s;" % (name, te)], (lambda env: env.__setitem__(name, fe(env)))
        ti, fi = self.index(names)

        def run(env):
            value = fe(env)
            env["sn"][fi(env)] = value
        return ["sn[%s] = %s;" % (ti, te)], run

    # Statements: (lines, run(env)) ----------------------------------------
    def assign(self, names, targets, depth):
        r = self.r
        kind = r.randrange(3 if self.in_helper else 15)
        if kind >= 10:
            return self.more_assign(kind, names, depth)
        if kind == 9:
            # byte (unsigned) and short keep their own width through every store.
            name, bits = r.choice([("bt", 8), ("sh", 16)])
            narrow = (lambda v: v & 0xFF) if bits == 8 else (lambda v: wrap(v, 16))
            te, fe = self.int_expr(names, depth)
            op = r.choice(["=", "+=", "-=", "*=", "^=", "++", "--"])
            if op in ("++", "--"):
                return (["%s%s;" % (name, op)],
                        lambda env: env.__setitem__(name, narrow(env[name] + (1 if op == "++" else -1))))
            if op == "=":
                return ["%s = %s;" % (name, te)], lambda env: env.__setitem__(name, narrow(fe(env)))
            return (["%s %s %s;" % (name, op, te)],
                    lambda env: env.__setitem__(name, narrow(BINARY[op[0]](env[name], fe(env)))))
        if kind == 8:
            tc, fc = self.cond(names, 2)
            return ["flag = %s;" % tc], (lambda env: env.__setitem__("flag", bool(fc(env))))
        if kind == 7:
            te, fe = self.int_expr(names, depth)

            obj = r.choice(["o", "p"])

            def run(env):
                self.add(env[obj], fe(env))
            return ["%s.add(%s);" % (obj, te)], run
        if kind == 6:
            te, fe = self.int_expr(names, depth)
            form = r.randrange(4)
            if form == 0:
                return (["dv = (dv * 0.5) + (double)((%s) & 1023);" % te],
                        lambda env: env.__setitem__("dv", env["dv"] * 0.5 + float(fe(env) & 1023)))
            if form == 1:
                return (["dv += (double)((%s) & 255) * 0.25;" % te],
                        lambda env: env.__setitem__("dv", env["dv"] + float(fe(env) & 255) * 0.25))
            if form == 2:
                return ["dv *= 0.5;"], lambda env: env.__setitem__("dv", env["dv"] * 0.5)
            return ["dv -= 1.5;"], lambda env: env.__setitem__("dv", env["dv"] - 1.5)
        if kind == 5:
            te, fe = self.long_expr(names, depth)
            op = r.choice(["=", "+=", "-=", "^="])

            def run(env):
                v = fe(env)
                env["big"] = wrap(v if op == "=" else BINARY[op[0]](env["big"], v), 64)
            return ["big %s %s;" % (op, te)], run
        if kind == 4:
            index, fi = self.safe_int_expr(names, 1)
            target, get, put = "arr[(%s) & 3]" % index, None, None
            get = lambda env: env["arr"][fi(env) & 3]  # noqa: E731

            def put(env, v):
                env["arr"][fi(env) & 3] = v
        elif kind == 3:
            field = r.choice(self.fields)
            obj = r.choice(["o", "p"])
            target = obj + "." + field
            get = lambda env: env[obj][field]  # noqa: E731

            def put(env, v):
                env[obj][field] = v
        else:
            name = r.choice(targets)
            target = name
            get = lambda env: env[name]  # noqa: E731

            def put(env, v):
                env[name] = v
        form = r.randrange(10)
        if form == 0:
            op = r.choice(["++", "--"])
            text = ("%s%s;" % (op, target)) if r.randrange(2) else ("%s%s;" % (target, op))
            return [text], (lambda env: put(env, wrap(get(env) + (1 if op == "++" else -1))))
        if form == 1:
            op, count = r.choice(["<<=", ">>="]), r.randrange(0, 32)
            if op == "<<=":
                return ["%s <<= %d;" % (target, count)], (lambda env: put(env, wrap(get(env) << count)))
            return ["%s >>= %d;" % (target, count)], (lambda env: put(env, get(env) >> count))
        te, fe = self.int_expr(names, depth)
        op = r.choice(["=", "=", "+=", "-=", "*=", "&=", "|=", "^="])
        if op == "=":
            return ["%s = %s;" % (target, te)], (lambda env: put(env, fe(env)))

        def run(env):
            v = fe(env)
            put(env, wrap(BINARY[op[0]](get(env), v)))
        return ["%s %s %s;" % (target, op, te)], run

    def more_assign(self, kind, names, depth):
        """Stores into the arrays of other types, into objects in an array
        and into statics."""
        r = self.r
        ti, fi = self.index(names)
        if kind == 10:
            te, fe = self.long_expr(names, depth)
            op = r.choice(["=", "+=", "-=", "^="])

            def run(env):
                i, v = fi(env), fe(env)
                la = env["la"]
                la[i] = wrap(v if op == "=" else BINARY[op[0]](la[i], v), 64)
            return ["la[%s] %s %s;" % (ti, op, te)], run
        if kind == 11:
            te, fe = self.int_expr(names, depth)
            form = r.randrange(3)
            if form == 0:
                text, value = "da[%s] = dv * 0.5;" % ti, (lambda env, old: env["dv"] * 0.5)
            elif form == 1:
                text = "da[%s] += (double)((%s) & 255) * 0.25;" % (ti, te)
                value = lambda env, old: old + float(fe(env) & 255) * 0.25  # noqa: E731
            else:
                text, value = "da[%s] *= 0.5;" % ti, (lambda env, old: old * 0.5)

            def run(env):
                i = fi(env)
                env["da"][i] = value(env, env["da"][i])
            return [text], run
        if kind == 12:
            # byte (unsigned) and short elements keep their own width through every store.
            name = r.choice(["ba", "sa"])
            narrow = (lambda v: v & 0xFF) if name == "ba" else (lambda v: wrap(v, 16))
            te, fe = self.int_expr(names, depth)
            op = r.choice(["=", "+=", "-=", "^=", "++", "--"])

            def run(env):
                i = fi(env)
                box = env[name]
                if op in ("++", "--"):
                    box[i] = narrow(box[i] + (1 if op == "++" else -1))
                else:
                    v = fe(env)
                    box[i] = narrow(v if op == "=" else BINARY[op[0]](box[i], v))
            if op in ("++", "--"):
                return ["%s[%s]%s;" % (name, ti, op)], run
            return ["%s[%s] %s %s;" % (name, ti, op, te)], run
        if kind == 13:
            form = r.randrange(3)
            if form == 0:
                tj, fj = self.index(names)

                def run(env):
                    objs = env["objs"]
                    objs[fi(env) % 3] = objs[fj(env) % 3]
                return ["objs[(%s) %% 3] = objs[(%s) %% 3];" % (ti, tj)], run
            te, fe = self.int_expr(names, depth)
            if form == 1:
                def run(env):
                    target = env["objs"][fi(env) % 3]
                    target["a"] = fe(env)
                return ["objs[(%s) %% 3].a = %s;" % (ti, te)], run

            def run(env):
                target, k = env["objs"][fi(env) % 3], fe(env)
                self.add(target, k)
            return ["objs[(%s) %% 3].add(%s);" % (ti, te)], run
        te, fe = self.int_expr(names, depth)
        form = r.randrange(4)
        if form == 0:
            def run(env):
                k = fe(env)
                self.stat["count"] = wrap(self.stat["count"] + k)
                self.stat["total"] = wrap(self.stat["total"] + k * 5, 64)
            return ["Stat.bump(%s);" % te], run
        if form == 1:
            return ["Stat.held.add(%s);" % te], (lambda env: self.add(self.stat["held"], fe(env)))
        op = r.choice(["=", "+=", "^="])

        def run(env):
            v = fe(env)
            self.stat["count"] = wrap(v if op == "=" else BINARY[op[0]](self.stat["count"], v))
        return ["Stat.count %s %s;" % (op, te)], run

    def add(self, o, k):
        """Obj.add or, for an object made as a Sub with super calls, its override."""
        o["a"] = wrap(o["a"] + k)
        o["b"] ^= k
        if o["sub"] and self.super_calls:
            o["a"] = wrap(o["a"] + 1)

    def block(self, names, targets, depth, in_loop, count):
        lines, runs = [], []
        for _ in range(count):
            text, run = self.statement(names, targets, depth, in_loop)
            lines += text
            runs.append(run)

        def run_all(env):
            for run in runs:
                run(env)
        return lines, run_all

    def statement(self, names, targets, depth, in_loop):
        r = self.r
        kind = r.randrange(15 if depth > 0 and not self.in_helper else 10 if depth > 0 else 5)
        if kind == 13:
            return self.str_assign(names)
        if kind == 14:
            return self.switch_statement(names, targets, depth, in_loop, strings=True)
        if kind in (2, 3) and self.try_depth:
            tc, fc = self.cond(names, 1)
            te, fe = self.int_expr(names, 1)

            def run(env):
                if fc(env):
                    raise Thrown(fe(env))
            return ["if (%s) throw new Ex(%s);" % (tc, te)], run
        if kind == 12:
            return self.switch_statement(names, targets, depth, in_loop)
        if kind >= 10:
            return self.try_statement(names, targets, depth, in_loop)
        if in_loop and kind == 4:
            tc, fc = self.cond(names, 1)
            word = r.choice(in_loop)

            def run(env):
                if fc(env):
                    raise Break() if word == "break" else Continue()
            return ["if (%s) %s;" % (tc, word)], run
        if kind < 5:
            return self.assign(names, targets, 2)
        if kind in (5, 6):
            tc, fc = self.cond(names, 2)
            (ta, fa), (tb, fb) = (self.block(names, targets, depth - 1, in_loop, r.randrange(1, 3)),
                                  self.block(names, targets, depth - 1, in_loop, r.randrange(0, 2)))
            lines = ["if (%s) {" % tc] + ["    " + t for t in ta] + (["} else {"] + ["    " + t for t in tb] if tb else []) + ["}"]
            return lines, (lambda env: fa(env) if fc(env) else fb(env))
        self.loop_serial += 1
        var = "i%d" % self.loop_serial
        inner = names + [var]
        body, fb = self.block(inner, targets, depth - 1, ("break", "continue"), r.randrange(1, 4))
        if kind in (7, 8):
            # The bound is a literal or a local of its own (the body never
            # changes it), so every loop ends.
            start, end = r.randrange(-2, 3), r.randrange(0, 7)
            down = r.randrange(3) == 0
            step = r.choice([1, 2]) if kind == 8 else 1
            strict = r.randrange(3) > 0
            before, bound, fixed = [], str(start if down else end), None
            if r.randrange(2):
                te, fe = self.int_expr(names, 1)
                bound, fixed = "n" + var[1:], fe
                before = ["int %s = (%s) & 7;" % (bound, te)]
            op = (">" if strict else ">=") if down else ("<" if strict else "<=")
            head = "for (int %s = %d; %s %s %s; %s%s) {" % (
                var, end if down else start, var, op, bound, var,
                ("--" if down else "++") if step == 1 else (" -= 2" if down else " += 2"))

            def run(env):
                limit = fixed(env) & 7 if fixed else (start if down else end)
                env[var] = end if down else start
                while COMPARE[op](env[var], limit) and loop_body(fb, env):
                    env[var] += -step if down else step
            return before + [head] + ["    " + t for t in body] + ["}"], run
        times = r.randrange(0, 6)

        def run(env):
            env[var] = times
            while env[var] > 0:
                env[var] -= 1
                if not loop_body(fb, env):
                    break
        return (["int %s = %d;" % (var, times), "while (%s > 0) {" % var, "    %s--;" % var]
                + ["    " + t for t in body] + ["}"]), run

    def switch_statement(self, names, targets, depth, in_loop, strings=False):
        """Cases close together (a jump table), far apart (a lookup) or
        Strings (a compare chain), some falling through, a default anywhere or
        none; break leaves the switch."""
        r = self.r
        te, fe = self.int_expr(names, 1)
        spread = r.choice([1, 1000])
        if strings:
            if r.randrange(2):
                te, fe = self.str_expr(names, 1)
                select, fs = te, fe
            else:
                select, fs = '("k" + ((%s) & 3))' % te, (lambda env: "k%d" % (fe(env) & 3))
            values = r.sample(STRINGS + ["k3"], r.randrange(1, 5))
            labels = ['case "%s":' % v for v in values]
        else:
            values = sorted(r.sample(range(-2, 8), r.randrange(1, 5)))
            labels = ["case %d:" % (v * spread) for v in values]
        if r.randrange(3):
            labels.insert(r.randrange(len(labels) + 1), "default:")
        jumps = ("break",) + (("continue",) if "continue" in in_loop else ())
        cases = []
        for label in labels:
            text, run = self.block(names, targets, depth - 1, jumps, r.randrange(0, 3))
            cases.append((label, text, run, r.randrange(3) > 0))
        lines = ["switch (%s) {" % select if strings else "switch ((%s) & 7) {" % te if spread == 1
                 else "switch (((%s) & 7) * 1000) {" % te]
        for label, text, _, stops in cases:
            lines += [label] + ["    " + t for t in text] + (["    break;"] if stops else [])
        lines.append("}")

        def run(env):
            value = fs(env) if strings else (fe(env) & 7) * spread
            keys = [None if l == "default:" else l[6:-2] if strings else int(l[5:-1]) for l, _, _, _ in cases]
            start = keys.index(value) if value in keys else keys.index(None) if None in keys else len(cases)
            try:
                for _, _, body, stops in cases[start:]:
                    body(env)
                    if stops:
                        break
            except Break:
                pass
        return lines, run

    def try_statement(self, names, targets, depth, in_loop):
        r = self.r
        self.try_depth += 1
        body, fb = self.block(names, targets, depth - 1, in_loop, r.randrange(1, 4))
        self.try_depth -= 1
        self.loop_serial += 1
        caught, target = "e%d" % self.loop_serial, r.choice(targets)
        handler, fh = self.block(names, targets, depth - 1, in_loop, r.randrange(0, 2))
        # The machine's exceptions: taken by their class, by Exception (last), or left to go on.
        others = [name for name in ("DivByZeroException", "IndexOutOfBoundsException") if r.randrange(2)]
        r.shuffle(others)
        if r.randrange(3) == 0:
            others.append("Exception")
        amounts = {name: r.randrange(1, 100) for name in others}
        finish, ff = (self.block(names, targets, 0, (), r.randrange(1, 3)) if r.randrange(2) else (None, None))
        lines = (["try {"] + ["    " + t for t in body] + ["} catch (Ex %s) {" % caught,
                 "    %s ^= %s.code;" % (target, caught)] + ["    " + t for t in handler])
        for number, name in enumerate(others):
            lines += ["} catch (%s x%d_%d) {" % (name, self.loop_serial, number),
                      "    %s += %d;" % (target, amounts[name])]
        lines += (["} finally {"] + ["    " + t for t in finish] if finish else []) + ["}"]

        def run(env):
            try:
                fb(env)
            except Thrown as thrown:
                env[target] ^= thrown.code
                fh(env)
            except Raised as raised:
                taken = next((name for name in others if name in (raised.name, "Exception")), None)
                if taken is None:
                    raise
                env[target] = wrap(env[target] + amounts[taken])
            finally:
                if ff:
                    ff(env)
        return lines, run

    # Names of the enclosing scope: nested and anonymous classes ------------
    def plain_expr(self, names, depth, call=None):
        """An int expression of names and literals only; call, when given, is
        (name, function) of a one-argument method it may call."""
        r = self.r
        choice = r.randrange(6 if depth > 0 else 3)
        if choice == 0:
            value = r.choice([0, 1, 2, 3, 7, 100, -1, -5, 65536, r.randrange(-999, 999)])
            return ("(%d)" % value if value < 0 else str(value)), (lambda env, v=value: v)
        if choice in (1, 2):
            return self.variable(names)
        if choice == 5 and call:
            ta, fa = self.plain_expr(names, depth - 1)
            return "%s(%s)" % (call[0], ta), (lambda env: call[1](env, fa(env)))
        op = r.choice(list(BINARY))
        (ta, fa), (tb, fb) = self.plain_expr(names, depth - 1, call), self.plain_expr(names, depth - 1, call)
        if op in "+-*" and constant(ta) and constant(tb):
            ta, fa = self.variable(names)
        return "(%s %s %s)" % (ta, op, tb), (lambda env, f=BINARY[op]: wrap(f(fa(env), fb(env))))

    def plain_stores(self, targets, names, count, call=None):
        """Stores, compound assignments and increments of targets by name."""
        lines, runs = [], []
        for _ in range(count):
            target, kind = self.r.choice(targets), self.r.randrange(5)
            if kind == 4:
                op = self.r.choice(["++", "--"])
                lines.append("%s%s;" % (target, op))
                runs.append(lambda env, t=target, d=(1 if op == "++" else -1): env.__setitem__(t, wrap(env[t] + d)))
                continue
            op = ["=", "+=", "-=", "^="][kind]
            te, fe = self.plain_expr(names, 2, call)
            lines.append("%s %s %s;" % (target, op, te))
            apply = {"=": lambda x, y: y, "+=": lambda x, y: x + y, "-=": lambda x, y: x - y,
                     "^=": lambda x, y: x ^ y}[op]
            runs.append(lambda env, t=target, fe=fe, a=apply: env.__setitem__(t, wrap(a(env[t], fe(env)))))

        def run(env):
            for f in runs:
                f(env)
        return lines, run

    def enclosing(self):
        """Outer's nested classes change and read Outer's fields by their
        simple names; Base's anonymous subclasses read the locals and
        parameters of the function or method making them. Returns the source
        and enc(x, y), the value of encTest(x, y)."""
        r = self.r
        fields = ["e0", "e1"]
        em_k = r.randrange(2, 6)
        call = ("em", lambda env, k: wrap(env["e0"] * k - env["e1"]))
        init = {"e0": r.randrange(-20, 20), "e1": r.randrange(-20, 20), "g": r.randrange(-9, 9),
                "d": r.randrange(-9, 9), "st": r.randrange(-30, 30)}
        mid_lines, mid_run = self.plain_stores(fields + ["g"], fields + ["g", "k"], r.randrange(1, 5), call)
        deep = r.randrange(2) == 1
        if deep:
            deep_lines, deep_run = self.plain_stores(fields + ["g", "d"], fields + ["g", "d", "k"],
                                                     r.randrange(1, 4), call)
        tk, fk = self.plain_expr(["st", "k"], 2)
        anon_m, fm = self.plain_expr(["e0", "e1", "loc", "p"], 2)
        tl, fl = self.plain_expr(["e0", "p"], 1)
        anon_f, ff = self.plain_expr(["loc", "p", "q"], 2)
        tfl, ffl = self.plain_expr(["p", "q"], 1)
        out = ["class Base { public int f() { return 0; } };",
               "class Outer {",
               "    public int e0 = %d;" % init["e0"],
               "    public int e1 = %d;" % init["e1"],
               "    public static int st = %d;" % init["st"],
               "    public int em(int k) { return e0 * k - e1; }",
               "    class Mid {",
               "        public int g = %d;" % init["g"]]
        if deep:
            out += ["        class Deep {",
                    "            public int d = %d;" % init["d"],
                    "            public int go(int k) {"]
            out += ["                " + t for t in deep_lines]
            out += ["                return d;", "            }", "        };"]
        out += ["        public int work(int k) {"]
        out += ["            " + t for t in mid_lines]
        if deep:
            # g is read after go, which may change it
            out += ["            Deep dd = new Deep();", "            int dv = dd.go(k + 1);", "            g += dv;"]
        out += ["            return g;", "        }", "    };",
                "    static class Keep { public int get(int k) { return %s + st * 2; } };" % tk,
                "    public int anon(int p) {",
                "        int loc = %s;" % tl,
                "        Base b = new Base() { public int f() override { return %s + loc * 3 - p + e1; } };" % anon_m,
                "        return b.f();", "    }",
                "    public int run(int k) {",
                "        Mid m = new Mid();", "        int w = m.work(k);",
                "        Keep kp = new Keep();",
                "        return w * 3 + m.g * 5 + kp.get(k) * 7 + anon(k - 1) * 11 + e0 * 13 + e1 * 17;",
                "    }",
                "};",
                "int anonFn(int p, int q) {",
                "    int loc = %s;" % tfl,
                "    Base b = new Base() { public int f() override { return %s + loc * 5 - p * 7 + q; } };" % anon_f,
                "    return b.f();",
                "}",
                "int encTest(int x, int y) { Outer t = new Outer(); return t.run(x) + anonFn(x, y) * 19; }"]

        def enc(x, y):
            obj = dict(init)
            obj["k"] = x
            mid_run(obj)
            if deep:
                env = dict(obj, k=wrap(x + 1))
                deep_run(env)
                for name in fields + ["g"]:
                    obj[name] = env[name]
                obj["g"] = wrap(obj["g"] + env["d"])
            w = obj["g"]
            keep = wrap(fk({"st": init["st"], "k": x}) + init["st"] * 2)
            p = wrap(x - 1)
            aenv = {"e0": obj["e0"], "e1": obj["e1"], "p": p, "loc": fl({"e0": obj["e0"], "p": p})}
            am = wrap(fm(aenv) + aenv["loc"] * 3 - p + obj["e1"])
            run = wrap(w * 3 + obj["g"] * 5 + keep * 7 + am * 11 + obj["e0"] * 13 + obj["e1"] * 17)
            fenv = {"p": x, "q": y}
            fenv["loc"] = ffl(fenv)
            return wrap(run + wrap(ff(fenv) + fenv["loc"] * 5 - x * 7 + y) * 19)
        return out, enc

    # Corners of nesting ------------------------------------------------------
    def corners(self):
        """Anonymous classes made in static methods, named classes inside
        anonymous classes, captures two and three classes in, derived nested
        classes and nearer names over globals and fields. Returns the source
        and nest(x, y), the value of nestTest(x, y)."""
        r = self.r
        units = [self.static_makers(), self.chain(1, ["anon", "named"], False)]
        for serial in range(2, 2 + r.randrange(1, 3)):
            units.append(self.chain(serial, r.choice([["anon", "anon"], ["anon", "named"], ["anon", "anon", "anon"],
                                                      ["anon", "anon", "named"], ["anon", "named", "anon"],
                                                      ["anon", "named", "named"]]), True))
        for serial in range(1, 1 + r.randrange(1, 3)):
            units.append(self.derived_nested(serial))
        units += [self.nearer_global(), self.shadowing_local()]
        out, nest = self.gathered(units, "nestTest", 3)
        return ["class Task { public int run(int k) { return 0; } };"] + out, nest

    @staticmethod
    def gathered(units, test, weight):
        """The units' lines and a function test(x, y) summing their
        functions, the i-th times 2 * i + weight; with its value."""
        out = []
        for lines, _, _ in units:
            out += lines
        out.append("int %s(int x, int y) {" % test)
        out += ["    int n%d = %s(x, y);" % (i, name) for i, (_, name, _) in enumerate(units)]
        out.append("    return %s;" % " + ".join("n%d * %d" % (i, 2 * i + weight) for i in range(len(units))))
        out.append("}")

        def value(x, y):
            return wrap(sum(fn(x, y) * (2 * i + weight) for i, (_, _, fn) in enumerate(units)))
        return out, value

    def static_makers(self):
        """Util's static methods make anonymous Tasks that capture their
        parameters and locals (and may read Util's static field); the Tasks
        are returned and run later, from a function or from a method of an
        object whose slots are not Util's."""
        r = self.r
        us, own = r.randrange(-30, 30), r.randrange(-9, 9)
        static = ["us"] if r.randrange(2) else []
        tl, fl = self.plain_expr(["k", "j"], 1)
        grows = r.randrange(2) == 1
        tg, fg = self.plain_expr(["n", "k", "own"], 1)
        tb, fb = self.plain_expr(["n", "k", "j", "loc", "own"] + static, 2)
        held = r.choice(["k", "j", "loc"])
        tb, fb = "%s + %s * 3 + own" % (tb, held), (lambda env, f=fb: wrap(f(env) + env[held] * 3 + env["own"]))
        body = ("own += %s; " % tg if grows else "") + "return %s;" % tb
        anon = "new Task() { public int own = %d; public int run(int n) override { %s } }" % (own, body)
        lines = ["class Util {",
                 "    public int inst = %d;" % r.randrange(-9, 9),
                 "    public static int us = %d;" % us,
                 "    public static Task maker(int k, int j) {",
                 "        int loc = %s;" % tl]
        if r.randrange(2):
            lines += ["        return %s;" % anon]
        else:
            lines += ["        Task t = %s;" % anon, "        return t;"]
        lines.append("    }")
        direct = r.randrange(2) == 1
        if direct:
            tw, fw = self.plain_expr(["k"], 1)
            td, fd = self.plain_expr(["n", "k", "w"] + static, 2)
            td, fd = "%s + w * 3 + k" % td, (lambda env, f=fd: wrap(f(env) + env["w"] * 3 + env["k"]))
            lines += ["    public static int direct(int k) {",
                      "        int w = %s;" % tw,
                      "        Task t = new Task() { public int run(int n) override { return %s; } };" % td,
                      "        return t.run(k + 1);",
                      "    }"]
        lines.append("};")
        use = ["Task c1 = Util.maker(x, y);", "Task c2 = Util.maker(y, x + 1);",
               "int a1 = c1.run(x);", "int a2 = c2.run(y);", "int a3 = c1.run(y + 2);",
               "int a4 = %s;" % ("Util.direct(y)" if direct else "0"),
               "return a1 * 3 + a2 * 5 + a3 * 7 + a4 * 11;"]
        if r.randrange(2):
            # Called from a method: this is a Holder there, not a Util.
            lines += ["class Holder {", "    public int h = %d;" % r.randrange(-9, 9),
                      "    public int use(int x, int y) {"] + ["        " + t for t in use] + ["    }", "};",
                      "int ncStatic(int x, int y) { Holder hd = new Holder(); return hd.use(x, y); }"]
        else:
            lines += ["int ncStatic(int x, int y) {"] + ["    " + t for t in use] + ["}"]

        def maker(k, j):
            return {"k": k, "j": j, "loc": fl({"k": k, "j": j}), "own": own, "us": us}

        def run(task, n):
            env = dict(task, n=n)
            if grows:
                task["own"] = env["own"] = wrap(env["own"] + fg(env))
            return fb(env)

        def fn(x, y):
            c1, c2 = maker(x, y), maker(y, wrap(x + 1))
            a1, a2, a3 = run(c1, x), run(c2, y), run(c1, wrap(y + 2))
            a4 = 0
            if direct:
                env = {"k": y, "us": us}
                env["w"] = fw(env)
                env["n"] = wrap(y + 1)
                a4 = fd(env)
            return wrap(a1 * 3 + a2 * 5 + a3 * 7 + a4 * 11)
        return lines, "ncStatic", fn

    def chain(self, serial, kinds, reach):
        """capN(p, q): an anonymous Task made in the function, and inside it
        classes one or two levels further in: an anonymous Task made in the
        method of the level around it, or a named class declared in its body
        and made in that method. Level i has a field f<i> and a method with
        the parameter k<i>, the local m<i> and the value r<i> of the next
        level. With reach, a level reads the fields of the levels around it
        and the locals it captures, and the innermost one of the function's;
        without, a named level reads its own names only."""
        r = self.r
        count = len(kinds)

        def level(i, outer_fields, captured):
            """(declaration in the body around, lines making and running it
            in the method around, run(state)); state holds every field and
            local by its own name, as each level is made and run once."""
            kind = kinds[i - 1]
            field, param, local, result = "f%d" % i, "k%d" % i, "m%d" % i, "r%d" % i
            sees_out = reach or kind == "anon"
            fields = (outer_fields if sees_out else []) + [field]
            names = fields + (captured if sees_out else []) + [param]
            init = r.randrange(-20, 20)
            tm, fm = self.plain_expr(names, 1)
            stores, fs = self.plain_stores(fields, names + [local], r.randrange(0, 3))
            body = ["int %s = %s;" % (local, tm)] + stores
            decl, run_child = [], None
            if i < count:
                inner = captured + [param, local] if kinds[i] == "anon" else captured
                decl, make_child, run_child = level(i + 1, fields, inner)
                body += make_child
            tr, fr = self.plain_expr(names + [local] + ([result] if run_child else []), 2)
            # The value shows the level's field, the next level's value and,
            # innermost with reach, one of the function's locals.
            shown = [field] + ([result] if run_child else [])
            if reach and i == count:
                shown.append(r.choice(["p", "q", "loc"]))
            tr = " + ".join([tr] + ["%s * %d" % (n, 2 * j + 3) for j, n in enumerate(shown)])
            fr = (lambda env, f=fr, shown=shown:
                  wrap(f(env) + sum(env[n] * (2 * j + 3) for j, n in enumerate(shown))))
            body.append("return %s;" % tr)
            ta, fa = self.plain_expr(["p", "q", "loc"] if i == 1 else ["k%d" % (i - 1), "m%d" % (i - 1)], 1)
            members = ["public int %s = %d;" % (field, init)] + decl
            if kind == "anon":
                members += ["public int run(int %s) override {" % param] + ["    " + t for t in body] + ["}"]
                declaration = []
                make = (["Task t%d = new Task() {" % i] + ["    " + t for t in members]
                        + ["};", "int r%d = t%d.run(%s);" % (i - 1, i, ta)])
            else:
                name = "P%d_%d" % (serial, i)
                members += ["public int get(int %s) {" % param] + ["    " + t for t in body] + ["}"]
                declaration = ["class %s {" % name] + ["    " + t for t in members] + ["};"]
                make = ["%s c%d = new %s();" % (name, i, name), "int r%d = c%d.get(%s);" % (i - 1, i, ta)]

            def run(state):
                arg = fa(state)
                state[field], state[param] = init, arg
                state[local] = fm(state)
                fs(state)
                if run_child:
                    state[result] = run_child(state)
                return fr(state)
            return declaration, make, run

        tl, fl = self.plain_expr(["p", "q"], 1)
        _, make, run = level(1, [], ["p", "q", "loc"])
        name = "cap%d" % serial
        lines = (["int %s(int p, int q) {" % name, "    int loc = %s;" % tl] + ["    " + t for t in make]
                 + ["    return r0 * 3 + loc;", "}"])

        def fn(x, y):
            state = {"p": x, "q": y}
            state["loc"] = fl(state)
            return wrap(run(state) * 3 + state["loc"])
        return lines, name, fn

    def derived_nested(self, serial):
        """Block<s> derives from a class nested beside it (in Town<s> or one
        level in, in Street<s>), from Census<s> of Town<s> while nested in
        City<s> : Town<s>, from Rate<s>, a static class of Town<s>, or from
        the top-level Meter<s>; the base's methods read the names around the
        base by their simple names. Each class is made once, each method run
        once, so one state holds every field by its own name."""
        r = self.r
        shape = r.choice(["sibling", "derived-outer", "static", "top"])
        depth = 1 if shape == "derived-outer" else r.randrange(1, 3)
        town, street, block = "Town%d" % serial, "Street%d" % serial, "Block%d" % serial
        base = {"sibling": "Census", "derived-outer": "Census", "static": "Rate", "top": "Meter"}[shape] + str(serial)
        init = {"pop": r.randrange(-30, 30), "st": r.randrange(-30, 30), "hs": r.randrange(-9, 9),
                "area": r.randrange(-9, 9), "bv": r.randrange(-9, 9), "own": r.randrange(-9, 9)}
        factor = r.randrange(2, 6)
        tw = ("tw", lambda env, v: wrap(env["pop"] * factor - v))
        static = shape == "static"
        # The names around each class, innermost last.
        town_names = ["pop"] + (["st"] if static else [])
        around = town_names + (["hs"] if depth == 2 else []) + (["area"] if shape == "derived-outer" else [])
        if shape in ("sibling", "derived-outer"):
            base_around, base_call = town_names + (["hs"] if depth == 2 and shape == "sibling" else []), tw
        else:
            base_around, base_call = (["st"] if static else []), None
        b_stores, fbs = self.plain_stores(base_around + ["bv"], base_around + ["bv", "k"], r.randrange(0, 2),
                                          base_call)
        tt, ft = self.plain_expr(base_around + ["bv", "k"], 2, base_call)
        # City's Block sees Town's nested classes that are not private.
        modifier = {"static": "static ", "derived-outer": "protected "}.get(shape, "")
        base_lines = (["%sclass %s {" % (modifier, base), "    public int bv = %d;" % init["bv"],
                       "    public int total(int k) {"] + ["        " + t for t in b_stores]
                      + ["        return %s;" % tt, "    }", "};"])
        built = r.randrange(2) == 1
        overrides = r.randrange(2) == 1
        block_lines = ["class %s : %s {" % (block, base), "    public int own = %d;" % init["own"]]
        if built:
            tc, fc = self.plain_expr(["v"], 1)
            block_lines.append("    public %s(int v) { bv = %s; }" % (block, tc))
        if overrides:
            to, fo = self.plain_expr(["own", "k"], 1)
            block_lines.append("    public int total(int k) override { return super.total(k) + %s; }" % to)
        s_stores, fss = self.plain_stores(around + ["own", "bv"], around + ["own", "bv", "k"], r.randrange(0, 3),
                                          tw)
        ts, fsum = self.plain_expr(around + ["own", "bv", "k"], 2, tw)
        ts, fsum = "%s + own * 5 + bv * 7" % ts, (lambda env, f=fsum: wrap(f(env) + env["own"] * 5 + env["bv"] * 7))
        block_lines += (["    public int sum(int k) {"] + ["        " + t for t in s_stores]
                        + ["        int t = total(k);", "        return t * 3 + %s;" % ts, "    }", "};"])
        make = ["%s b = new %s(%s);" % (block, block, "k + 1" if built else ""), "int g = b.sum(k);"]
        lines = []
        if shape == "top":
            lines += base_lines
        lines += ["class %s {" % town, "    public int pop = %d;" % init["pop"]]
        if static:
            lines.append("    public static int st = %d;" % init["st"])
        lines.append("    public int tw(int v) { return pop * %d - v; }" % factor)
        if shape in ("derived-outer", "static") or shape == "sibling" and depth == 1:
            lines += ["    " + t for t in base_lines]
        ran = ["pop", "area"] if shape == "derived-outer" else town_names
        r_stores, frs = self.plain_stores(ran, ran + ["k"], r.randrange(0, 2))
        if depth == 2:
            g_stores, fgs = self.plain_stores(["hs", "pop"], ["hs", "pop", "k"], r.randrange(0, 2))
            lines += ["    class %s {" % street, "        public int hs = %d;" % init["hs"]]
            if shape == "sibling":
                lines += ["        " + t for t in base_lines]
            lines += ["        " + t for t in block_lines]
            lines += (["        public int go(int k) {"] + ["            " + t for t in g_stores + make]
                      + ["            return g * 3 + hs;", "        }", "    };"])
            inner = ["%s s = new %s();" % (street, street), "int g = s.go(k);"]
        elif shape != "derived-outer":
            lines += ["    " + t for t in block_lines]
            inner = make
        outer = town
        if shape == "derived-outer":
            lines += ["};", "class City%d : %s {" % (serial, town), "    public int area = %d;" % init["area"]]
            lines += ["    " + t for t in block_lines]
            inner, outer = make, "City%d" % serial
        lines += (["    public int run(int k) {"] + ["        " + t for t in r_stores + inner]
                  + ["        return g * 3 + pop;", "    }", "};",
                     "int ncDerived%d(int x, int y) { %s t = new %s(); return t.run(x) * 7 + y; }"
                     % (serial, outer, outer)])

        def fn(x, y):
            env = dict(init, k=x)
            frs(env)

            def made_and_summed():
                env["bv"], env["own"] = init["bv"], init["own"]
                if built:
                    env["bv"] = fc({"v": wrap(x + 1)})
                fss(env)
                fbs(env)
                total = ft(env)
                if overrides:
                    total = wrap(total + fo(env))
                return wrap(total * 3 + fsum(env))
            if depth == 2:
                env["hs"] = init["hs"]
                fgs(env)
                g = wrap(made_and_summed() * 3 + env["hs"])
            else:
                g = made_and_summed()
            return wrap(wrap(g * 3 + env["pop"]) * 7 + y)
        return lines, "ncDerived%d" % serial, fn

    def nearer_global(self):
        """Gate's field lim and method tally share their names with a global
        and a global function; in Gate's nested classes (and an anonymous
        class made in its method) Gate's members are the nearer names."""
        r = self.r
        glob, add, gate, factor = r.randrange(-30, 30), r.randrange(-9, 9), r.randrange(-30, 30), r.randrange(2, 6)
        init = {"c": r.randrange(-9, 9), "d": r.randrange(-9, 9)}
        tally = ("tally", lambda env, v: wrap(v * factor - env["lim"]))
        c_stores, fcs = self.plain_stores(["lim", "c"], ["lim", "c", "k"], r.randrange(0, 3), tally)
        deep = r.randrange(2) == 1
        if deep:
            d_stores, fds = self.plain_stores(["lim", "d"], ["lim", "c", "d", "k"], r.randrange(0, 3), tally)
            td, fd = self.plain_expr(["lim", "c", "d", "k"], 2, tally)
        tc, fc = self.plain_expr(["lim", "c", "k"] + (["e"] if deep else []), 2, tally)
        seen = ["c", "lim"] + (["e"] if deep else [])
        tc = " + ".join([tc] + ["%s * %d" % (n, 2 * j + 3) for j, n in enumerate(seen)])
        fc = (lambda env, f=fc: wrap(f(env) + sum(env[n] * (2 * j + 3) for j, n in enumerate(seen))))
        probe = r.randrange(2) == 1
        if probe:
            tp, fp = self.plain_expr(["lim", "n", "k"], 2, tally)
        lines = ["int lim = %d;" % glob,
                 "int tally(int v) { return v * 3 + (%d); }" % add,
                 "class Gate {",
                 "    public int lim = %d;" % gate,
                 "    public int tally(int v) { return v * %d - lim; }" % factor,
                 "    class Check {",
                 "        public int c = %d;" % init["c"]]
        if deep:
            lines += (["        class Far {", "            public int d = %d;" % init["d"],
                       "            public int get(int k) {"] + ["                " + t for t in d_stores]
                      + ["                return %s;" % td, "            }", "        };"])
        lines += ["        public int get(int k) {"] + ["            " + t for t in c_stores]
        if deep:
            lines += ["            Far dp = new Far();", "            int e = dp.get(k + 1);"]
        lines += ["            return %s;" % tc, "        }", "    };"]
        if probe:
            lines += ["    public int probe(int k) {",
                      "        Task t = new Task() { public int run(int n) override { return %s; } };" % tp,
                      "        return t.run(k + 1);", "    }"]
        lines += ["    public int run(int k) {", "        Check ch = new Check();", "        int g = ch.get(k);",
                  "        int a = %s;" % ("probe(k)" if probe else "0"),
                  "        return g * 3 + a * 5 + lim + tally(k);", "    }", "};",
                  "int ncNear(int x, int y) {", "    lim += y;", "    Gate g = new Gate();", "    int a = g.run(x);",
                  "    return a * 3 + lim * 5 + tally(y);", "}"]

        def fn(x, y):
            top = wrap(glob + y)
            env = dict(init, lim=gate, k=x)
            fcs(env)
            if deep:
                inner = dict(env, k=wrap(x + 1))
                fds(inner)
                env["lim"] = inner["lim"]
                env["e"] = fd(inner)
            g = fc(env)
            a = fp(dict(env, k=x, n=wrap(x + 1))) if probe else 0
            run = wrap(g * 3 + a * 5 + env["lim"] + tally[1](env, x))
            return wrap(run * 3 + top * 5 + wrap(y * 3 + add))
        return lines, "ncNear", fn

    def shadowing_local(self):
        """A local named as a field of the class, or of the class around, is
        the one ++, --, and compound assignments change. (A parameter so
        named is not: a store ranks a parameter behind a field.)"""
        r = self.r
        field = r.randrange(-30, 30)

        def steps(names):
            lines, runs = [], []
            for _ in range(r.randrange(1, 5)):
                kind = r.randrange(6)
                if kind < 4:
                    op = ["++", "--"][kind % 2]
                    lines.append(("%stotal;" if kind < 2 else "total%s;") % op)
                    runs.append(lambda env, d=(1 if op == "++" else -1):
                                env.__setitem__("total", wrap(env["total"] + d)))
                else:
                    more, fm = self.plain_stores(["total"], names, 1)
                    lines += more
                    runs.append(fm)
            if not any(t.endswith(("++;", "--;")) or t[:2] in ("++", "--") for t in lines):
                lines.append("total++;")
                runs.append(lambda env: env.__setitem__("total", wrap(env["total"] + 1)))

            def run(env):
                for f in runs:
                    f(env)
            return lines, run
        tl, fl = self.plain_expr(["k"], 1)
        run_steps, frun = steps(["total", "k"])
        own = r.randrange(2) == 1
        lines = ["class Acc {", "    public int total = %d;" % field, "    public int run(int k) {",
                 "        int total = %s;" % tl] + ["        " + t for t in run_steps]
        if own:
            lines.append("        this.total += k;")
        lines += ["        return total * 3 + this.total;", "    }"]
        nested = r.randrange(2) == 1
        if nested:
            tn, fn_init = self.plain_expr(["k"], 1)
            nested_steps, fnested = steps(["total", "k"])
            lines += (["    class Inner {", "        public int work(int k) {", "            int total = %s;" % tn]
                      + ["            " + t for t in nested_steps]
                      + ["            return total;", "        }", "    };",
                         "    public int inner(int k) { Inner i = new Inner(); return i.work(k); }"])
        lines += ["};", "int ncShadow(int x, int y) {", "    Acc a = new Acc();", "    int r1 = a.run(x);",
                  "    int r3 = %s;" % ("a.inner(x + y)" if nested else "0"),
                  "    return r1 * 3 + r3 * 7 + a.total * 11 + y * 0;", "}"]

        def fn(x, y):
            env = {"k": x}
            env["total"] = fl(env)
            frun(env)
            kept = wrap(field + x) if own else field
            r1 = wrap(env["total"] * 3 + kept)
            r3 = 0
            if nested:
                env = {"k": wrap(x + y)}
                env["total"] = fn_init(env)
                fnested(env)
                r3 = env["total"]
            return wrap(r1 * 3 + r3 * 7 + kept * 11)
        return lines, "ncShadow", fn

    # Written constructors ----------------------------------------------------
    def constructors(self):
        """Units of constructed objects; returns the source and ctors(x, y),
        the value of ctorTest(x, y)."""
        units = [self.constructed(serial) for serial in range(1, 1 + self.r.randrange(1, 3))]
        return self.gathered(units, "ctorTest", 5)

    def constructed(self, s):
        """CBase has a parameterless constructor (after its field's
        initialiser); CMid (a field initialised where declared) and CLeaf
        have none, CArg one taking an argument, CTpl is a template on CBase,
        and anonymous CBases are made in a method and in a static method.
        Each object whose class has no constructor runs CBase's on itself,
        never on the object whose method makes it: CUser's fields stand in
        CBase's slots. CUser.make's parameter is named like CUser's field
        total: reads take the parameter, stores (=, +=, ++, --) the field."""
        r = self.r
        b0, b1, init = r.randrange(-20, 20), r.randrange(-20, 20), r.randrange(-9, 9)
        mul, extra, anon = r.randrange(1, 6), r.randrange(-9, 9), r.randrange(-9, 9)
        u0, t0 = r.randrange(-30, 30), r.randrange(-30, 30)
        bp, bq = b0, wrap(init * 2 + b1)
        lines = ["class CBase%d {" % s, "    public int bp;", "    public int bq = %d;" % init,
                 "    public CBase%d() { bp = %d; bq = bq * 2 + (%d); }" % (s, b0, b1),
                 "    public int sum(int k) { return bp * %d + bq + k; }" % mul, "};",
                 "class CMid%d : CBase%d { public int extra = %d; };" % (s, s, extra),
                 "class CLeaf%d : CMid%d { };" % (s, s),
                 "class CArg%d : CMid%d {" % (s, s), "    public int w;",
                 "    public CArg%d(int w0) { w = w0 + bp; }" % s, "};",
                 "class CTpl%d<T> : CBase%d { public T item; };" % (s, s)]

        def sum_of(k):
            return wrap(bp * mul + bq + k)
        # make(total): each step reads the parameter (env "total") or stores
        # the field (env "field"); acc gathers what the objects give.
        steps, runs = [], []
        for _ in range(r.randrange(2, 7)):
            kind = r.randrange(8)
            if kind == 0:
                steps.append("CLeaf%d f = new CLeaf%d(); acc += f.sum(total) + f.extra;" % (s, s))
                runs.append(lambda env: env.__setitem__("acc", wrap(env["acc"] + sum_of(env["total"]) + extra)))
            elif kind == 1:
                steps.append("CBase%d a = new CBase%d() { public int sum(int k) override { return bp - k + (%d); } };"
                             " acc += a.sum(total);" % (s, s, anon))
                runs.append(lambda env: env.__setitem__("acc", wrap(env["acc"] + wrap(bp - env["total"] + anon))))
            elif kind == 2:
                steps.append("CTpl%d<int> t = new CTpl%d<int>(); t.item = total; acc += t.sum(1) * 3 + t.item;"
                             % (s, s))
                runs.append(lambda env: env.__setitem__("acc", wrap(env["acc"] + sum_of(1) * 3 + env["total"])))
            elif kind == 3:
                steps.append("CArg%d g = new CArg%d(total); acc += g.w + g.bq;" % (s, s))
                runs.append(lambda env: env.__setitem__("acc", wrap(env["acc"] + wrap(env["total"] + bp) + bq)))
            elif kind == 4:
                op = r.choice(["++", "--"])
                steps.append(r.choice(["total%s;", "%stotal;"]) % op)
                runs.append(lambda env, d=(1 if op == "++" else -1): env.__setitem__("field", wrap(env["field"] + d)))
            elif kind == 5:
                op = r.choice(["=", "+="])
                te, fe = self.plain_expr(["total", "acc"], 2)
                steps.append("total %s %s;" % (op, te))
                runs.append(lambda env, fe=fe, add=(op == "+="):
                            env.__setitem__("field", wrap((env["field"] if add else 0) + fe(env))))
            else:
                te, fe = self.plain_expr(["total", "acc"], 2)
                steps.append("acc += %s;" % te)
                runs.append(lambda env, fe=fe: env.__setitem__("acc", wrap(env["acc"] + fe(env))))
        # Each step in a block of its own: the locals' names repeat.
        lines += ["class CUser%d {" % s, "    public int u = %d;" % u0, "    public int total = %d;" % t0,
                  "    public static CBase%d build() { return new CLeaf%d(); }" % (s, s),
                  "    public static CBase%d scaled(int m) {" % s,
                  "        return new CBase%d() { public int sum(int k) override { return bp + k * m; } };" % s,
                  "    }",
                  "    public int make(int total) {", "        int acc = 0;"]
        lines += ["        { %s }" % step for step in steps]
        lines += ["        return acc * 3 + u * 5 + this.total * 7;", "    }", "};",
                  "int ctor%d(int x, int y) {" % s,
                  "    CUser%d user = new CUser%d();" % (s, s),
                  "    int m1 = user.make(x);",
                  "    CBase%d st = CUser%d.build();" % (s, s),
                  "    int m2 = st.sum(y);",
                  "    CLeaf%d leaf = new CLeaf%d();" % (s, s),
                  "    int m3 = leaf.bp * 3 + leaf.bq + leaf.extra;",
                  "    int m4 = CUser%d.scaled(y).sum(x);" % s,
                  "    return m1 * 3 + m2 * 5 + m3 * 7 + m4 * 11 + user.total * 13 + user.u;",
                  "}"]

        def fn(x, y):
            env = {"total": x, "field": t0, "acc": 0}
            for run in runs:
                run(env)
            m1 = wrap(env["acc"] * 3 + u0 * 5 + env["field"] * 7)
            m2, m3 = sum_of(y), wrap(bp * 3 + bq + extra)
            m4 = wrap(bp + wrap(x * y))
            return wrap(m1 * 3 + m2 * 5 + m3 * 7 + m4 * 11 + env["field"] * 13 + u0)
        return lines, "ctor%d" % s, fn

    # Whole program ----------------------------------------------------------
    def helper(self, index):
        name, params = "h%d" % index, ["p", "q"][:self.r.randrange(1, 3)]
        names = params + ["t"]
        te, fe = self.int_expr(params, 2)
        body, fb = self.block(names, names, 1, (), self.r.randrange(1, 4))
        tr, fr = self.int_expr(names, 2)
        def call(args):
            env = dict(zip(params, args))
            env["t"] = fe(env)
            fb(env)
            return fr(env)
        lines = (["int %s(%s) {" % (name, ", ".join("int " + p for p in params)),
                  "    int t = %s;" % te] + ["    " + t for t in body] + ["    return %s;" % tr, "}"])
        return name, len(params), call, lines

    def recursive(self):
        """rec(n, k): n levels down, each mixing in an expression of n and k."""
        (t0, f0), (t1, f1), (t2, f2) = (self.int_expr(["k"], 1), self.int_expr(["n", "k"], 2),
                                         self.int_expr(["n", "k"], 2))
        op = self.r.choice(["+", "-", "^"])

        def rec(n, k):
            if n <= 0:
                return f0({"k": k})
            env = {"n": n, "k": k}
            return wrap(BINARY[op](rec(n - 1, f1(env)), f2(env)))
        lines = ["int rec(int n, int k) {", "    if (n <= 0) return %s;" % t0,
                 "    return rec(n - 1, %s) %s %s;" % (t1, op, t2), "}"]
        return rec, lines

    def program(self):
        r = self.r
        out = ["class Obj {", "    public int a;", "    public int b;",
               "    public Obj(int x, int y) { a = x; b = y; }",
               "    public int mix(int k) { return a * k + b; }",
               "    public void add(int k) { a += k; b ^= k; }"]
        if "c" in self.fields:
            out.append("    public int c = 7;")
        if self.this_values:
            out.append("    public Obj self() { return this; }")
        sub_mix = "a - k * b + super.mix(k & 7)" if self.super_calls else "a - k * b"
        out += ["};",
                "class Sub : Obj {", "    public Sub(int x, int y) { super(x, y); }",
                "    public int mix(int k) override { return %s; }" % sub_mix]
        if self.super_calls:
            out.append("    public void add(int k) override { super.add(k); a += 1; }")
        out += ["};",
                "class Ex : Exception { public int code; public Ex(int c) { code = c; } };",
                "class Stat {",
                "    public static int early = late * 2 + 1;",
                "    public static int late = 9;",
                "    public static int count = 3;",
                "    public static long total = 0;",
                "    public static Obj held = new Obj(5, 6);",
                "    public static int scale(int x) { return x * 3 + count; }",
                "    public static void bump(int k) { count += k; total += (long)k * 5; }",
                "};",
                "int pair(Obj x, Obj y, int k) { return x.mix(k) - y.mix(k + 1); }",
                "int ov(int x) { return x * 3 + 1; }",
                "int ov(long x) { return (int)(x ^ (x >> 29)); }",
                "int ov(double x) { return (int)(x * 0.5); }",
                "int ov(int x, int y) { return x - y * 2; }",
                "int risky(int x, int limit) throws Ex { if (x > limit) throw new Ex(x - limit); return x + 1; }",
                "int relay(int n, int x, int limit) throws Ex {",
                "    if (n <= 0) return risky(x, limit);",
                "    return relay(n - 1, x + n, limit) * 2;",
                "}"]
        self.in_helper = True
        self.rec, lines = self.recursive()
        out += lines
        for i in range(r.randrange(0, 4)):
            name, arity, call, lines = self.helper(i)
            out += lines
            self.helpers.append((name, arity, call))
        self.in_helper = False
        enc = None
        if self.enclosing_names:
            lines, enc = self.enclosing()
            out += lines
        names = ["v0", "v1", "v2", "v3"]
        init = [r.randrange(-50, 50) for _ in names]
        third_sub = r.randrange(2) == 1
        body, fb = self.block(names, names, 3, (), r.randrange(1, self.size))
        nest = None
        if self.nesting_corners:
            # Drawn after main's body, which stays as the other switches make it.
            lines, nest = self.corners()
            out += lines
        ctors = None
        if self.written_constructors:
            # Drawn last, as the corners are.
            lines, ctors = self.constructors()
            out += lines
        lib = None
        if self.library:
            # Drawn last, as the constructors are.
            lines, lib = self.library.units()
            out += lines
        out += ["int main(String[] args) {"]
        out += ["    int %s = %d;" % (n, v) for n, v in zip(names, init)]
        out += ["    long big = 3;", "    double dv = 1.5;", "    bool flag = false;", "    byte bt = 200;",
                "    short sh = -300;",
                "    Obj o = new %s(%d, %d);" % ("Sub" if self.sub else "Obj", init[0], init[1]),
                "    Obj p = new Obj(%d, %d);" % (init[2], init[3]),
                "    int[] arr = new int[4];", "    arr[1] = 5;", "    arr[3] = -9;",
                "    long[] la = new long[4];", "    la[1] = 7;", "    la[3] = -5000000000L;",
                "    double[] da = new double[4];", "    da[2] = 0.5;",
                "    byte[] ba = new byte[4];", "    ba[3] = 250;",
                "    short[] sa = new short[4];", "    sa[0] = -7;",
                "    String s1 = \"k1\";", "    String s2 = \"ab\";", "    String[] sn = new String[4];",
                "    sn[0] = \"a\";", "    sn[1] = \"k2\";", "    sn[2] = \"\";", "    sn[3] = \"xyz\";",
                "    Obj[] objs = new Obj[3];", "    objs[0] = o;", "    objs[1] = p;",
                "    objs[2] = new %s(%d, %d);" % ("Sub" if third_sub else "Obj", init[1], init[2])]
        if enc:
            out.append("    int enc = encTest(v0, v1);")
        if nest:
            out.append("    int nest = nestTest(v0, v1);")
        if ctors:
            out.append("    int ctors = ctorTest(v0, v1);")
        if lib:
            out.append("    int lib = libTest(v0, v1);")
        out += ["    " + t for t in body] + ["    if (flag) arr[0] += 1000;"]
        out += ["    long lsum = la[0] + la[1] * 3 + la[2] * 5 + la[3] * 7;",
                "    return v0 + v1 * 3 + v2 * 7 + v3 * 11 + o.a * 13 + o.b * 17 + arr[0] + arr[1] * 19"
                " + arr[2] * 23 + arr[3] * 29 + (int)(big ^ (big >> 32)) * 31 + (int)(dv * 4) * 37"
                " + bt * 41 + sh * 43"
                " + p.a * 47 + p.b * 53%s" % (" + o.c * 59 + p.c * 61" if "c" in self.fields else ""),
                "        + (int)(lsum ^ (lsum >> 32)) * 67 + (int)(da[0] * 4 + da[1] * 8 + da[2] * 16 + da[3] * 32) * 71"
                " + (ba[0] + ba[1] * 3 + ba[2] * 5 + ba[3] * 7) * 73 + (sa[0] + sa[1] * 3 + sa[2] * 5 + sa[3] * 7) * 79"
                " + objs[0].a * 83 + objs[1].b * 89 + objs[2].a * 97 + objs[2].b * 101"
                " + Stat.count * 103 + (int)(Stat.total ^ (Stat.total >> 32)) * 107 + Stat.early * 109"
                " + Stat.held.a * 113 + Stat.held.b * 127",
                "        + s1.length() * 131 + s2.length() * 137"
                " + (sn[0].length() + sn[1].length() * 3 + sn[2].length() * 5 + sn[3].length() * 7) * 139%s%s%s%s;"
                % (" + enc * 149" if enc else "", " + nest * 151" if nest else "", " + ctors * 157" if ctors else "",
                   " + lib * 163" if lib else ""),
                "}"]
        env = dict(zip(names, init))
        obj = lambda a, b, sub: {"a": a, "b": b, "c": 7, "sub": sub}  # noqa: E731
        env.update(big=3, dv=1.5, flag=False, bt=200, sh=-300, o=obj(init[0], init[1], self.sub),
                   p=obj(init[2], init[3], False), arr=[0, 5, 0, -9], la=[0, 7, 0, -5000000000],
                   da=[0.0, 0.0, 0.5, 0.0], ba=[0, 0, 0, 250], sa=[-7, 0, 0, 0],
                   s1="k1", s2="ab", sn=["a", "k2", "", "xyz"])
        env["objs"] = [env["o"], env["p"], obj(init[1], init[2], third_sub)]
        self.stat.update(early=1, late=9, count=3, total=0, held=obj(5, 6, False))
        try:
            fb(env)
        except Raised as raised:
            return "\n".join(out) + "\n", ("throw", raised.name)
        if env["flag"]:
            env["arr"][0] = wrap(env["arr"][0] + 1000)
        la, da, ba, sa, objs, stat = env["la"], env["da"], env["ba"], env["sa"], env["objs"], self.stat
        sn = env["sn"]
        lsum = wrap(la[0] + la[1] * 3 + la[2] * 5 + la[3] * 7, 64)
        total = stat["total"]
        result = wrap(env["v0"] + env["v1"] * 3 + env["v2"] * 7 + env["v3"] * 11 + env["o"]["a"] * 13
                      + env["o"]["b"] * 17 + env["arr"][0] + env["arr"][1] * 19 + env["arr"][2] * 23
                      + env["arr"][3] * 29 + wrap(wrap(env["big"] ^ (env["big"] >> 32), 64)) * 31
                      + int(env["dv"] * 4) * 37 + env["bt"] * 41 + env["sh"] * 43
                      + env["p"]["a"] * 47 + env["p"]["b"] * 53
                      + ((env["o"]["c"] * 59 + env["p"]["c"] * 61) if "c" in self.fields else 0)
                      + wrap(lsum ^ (lsum >> 32)) * 67 + wrap(int(da[0] * 4 + da[1] * 8 + da[2] * 16 + da[3] * 32)) * 71
                      + (ba[0] + ba[1] * 3 + ba[2] * 5 + ba[3] * 7) * 73 + (sa[0] + sa[1] * 3 + sa[2] * 5 + sa[3] * 7) * 79
                      + objs[0]["a"] * 83 + objs[1]["b"] * 89 + objs[2]["a"] * 97 + objs[2]["b"] * 101
                      + stat["count"] * 103 + wrap(total ^ (total >> 32)) * 107 + stat["early"] * 109
                      + stat["held"]["a"] * 113 + stat["held"]["b"] * 127
                      + len(env["s1"]) * 131 + len(env["s2"]) * 137
                      + (len(sn[0]) + len(sn[1]) * 3 + len(sn[2]) * 5 + len(sn[3]) * 7) * 139
                      + (enc(init[0], init[1]) * 149 if enc else 0)
                      + (nest(init[0], init[1]) * 151 if nest else 0)
                      + (ctors(init[0], init[1]) * 157 if ctors else 0)
                      + (lib(init[0], init[1]) * 163 if lib else 0))
        return "\n".join(out) + "\n", ("result", result)


# The runtime library as users call it: containers, Strings, StringBuffers and
# generic classes of the program's own ---------------------------------------
# Texts of the library units: a search text never overlaps itself (whether
# overlapping occurrences count is the runtime's), none is empty.
WORDS = ["a", "bc", "k1", "xyz", "ab", "Q", ""]
SEARCHES = ["a", "b", "k", "ab", "x", "Q"]
CHARS = "abkxQ"
SCALARS = ("int", "String", "CItem")
KEYS = ("int", "String", "CKey")  # a CKey orders and equals by its operators


def text_hash(s):
    """cstr of the program: the length, then every character."""
    h = len(s)
    for c in s:
        h = wrap(h * 31 + ord(c))
    return h


class Item:
    """A CItem of the program."""

    def __init__(self, w, s):
        self.w, self.s = w, s

    def weight(self):
        return wrap(self.w * 3 + text_hash(self.s))


class Key:
    """A CKey of the program: a Map key equal to another of the same n."""

    def __init__(self, n):
        self.n = n

    def __eq__(self, other):
        return self.n == other.n

    def __hash__(self):
        return self.n


def eval_bound(text, s):
    """A bound string_query wrote: 0 or the length divided by 2 or 3."""
    return 0 if text == "0" else len(s) // int(text[-1])


def equal(a, b):
    """== of the language: numbers and Strings by value, objects by identity."""
    if isinstance(a, (int, str)) and isinstance(b, (int, str)):
        return a == b
    return a is b


def type_name(t):
    return t if isinstance(t, str) else "%s<%s>" % (t[0], ", ".join(type_name(a) for a in t[1:]))


def empty_of(t):
    return {} if t[0] == "Map" else []


LIBRARY_CLASSES = [
    "class CItem {",
    "    public int w;",
    "    public String s;",
    "    public CItem(int a, String b) { w = a; s = b; }",
    "    public int weight() { return w * 3 + cstr(s); }",
    "};",
    "class CKey {",
    "    public int n;",
    "    public CKey(int a) { n = a; }",
    "    public bool operator == (CKey o) { return n == o.n; }",
    "    public bool operator != (CKey o) { return n != o.n; }",
    "    public bool operator < (CKey o) { return n < o.n; }",
    "    public bool operator > (CKey o) { return n > o.n; }",
    "};",
    "int cbit(bool b) {",
    "    if (b) return 1;",
    "    return 2;",
    "}",
    "int cstr(String s) {",
    "    int h = s.length();",
    "    for (int i = 0; i < s.length(); i++) h = h * 31 + s.charAt(i);",
    "    return h;",
    "}"]


class Library:
    """Units of library use, each a function of (x, y) whose result folds
    every value it reads; beside the source, a model of what it computes."""

    def __init__(self, gen, derived_loops):
        self.g, self.r = gen, gen.r
        self.derived_loops = derived_loops  # for (T e : this) in a template deriving from a container
        self.serial = 0

    def fresh(self, stem):
        self.serial += 1
        return "%s%d" % (stem, self.serial)

    # Pure values ------------------------------------------------------------
    def number(self, names, small=False):
        t, f = self.g.plain_expr(names, 1)
        if small or self.r.randrange(2):
            return "(%s & 7)" % t, (lambda env: f(env) & 7)
        return t, f

    def string(self, names, held=True):
        r = self.r
        form = r.randrange(6)
        if form <= 1 or (form == 2 and not held):
            v = r.choice(WORDS)
            return '"%s"' % v, (lambda env: v)
        if form == 2:
            return "s0", (lambda env: env["s0"])
        if form == 3:
            t, f = self.number(names, True)
            return '("n" + %s)' % t, (lambda env: "n%d" % f(env))
        if form == 4:
            tail = r.choice(WORDS[:-1])
            head, fh = ("s0", lambda env: env["s0"]) if held and r.randrange(2) else self.string(names, False)
            return '(%s + "%s")' % (head, tail), (lambda env: fh(env) + tail)
        t, f = self.number(names)
        return '("v" + %s)' % t, (lambda env: "v%d" % f(env))

    def value(self, t, names, held=True):
        """A value of type t: a new object, or a held one."""
        if t == "int":
            return self.number(names)
        if t == "String":
            return self.string(names, held)
        if t == "CItem":
            if held and self.r.randrange(2):
                name = self.r.choice(["it0", "it1"])
                return name, (lambda env: env[name])
            (ta, fa), (tb, fb) = self.number(names), self.string(names, held)
            return "new CItem(%s, %s)" % (ta, tb), (lambda env: Item(fa(env), fb(env)))
        return "new %s()" % type_name(t), (lambda env: empty_of(t))

    def probe(self, t, names):
        """A value to look for: one that may well be held."""
        if t == "int":
            return self.number(names, True)
        if t == "String":
            v = self.r.choice(WORDS)
            return '"%s"' % v, (lambda env: v)
        name = self.r.choice(["it0", "it1"])
        return name, (lambda env: env[name])

    def key(self, t, names):
        if t == "int":
            return self.number(names, True)
        if t == "CKey":
            tn, fn = self.number(names, True)
            return "new CKey(%s)" % tn, (lambda env: Key(fn(env)))
        if self.r.randrange(3):
            v = self.r.choice(WORDS[:5])
            return '"%s"' % v, (lambda env: v)
        tn, fn = self.number(names, True)
        return '("n" + (%s & 3))' % tn, (lambda env: "n%d" % (fn(env) & 3))

    @staticmethod
    def fold(t, text, f):
        """An int that tells a value of type t: a String's text, an item's
        fields, a container's size."""
        if t == "int":
            return text, f
        if t == "String":
            return "cstr(%s)" % text, (lambda env: text_hash(f(env)))
        if t == "CItem":
            return "%s.weight()" % text, (lambda env: f(env).weight())
        if t == "CKey":
            return "%s.n" % text, (lambda env: f(env).n)
        return "%s.size()" % text, (lambda env: len(f(env)))

    @staticmethod
    def folded(text, f):
        """acc takes in one more value."""
        def run(env):
            env["acc"] = wrap(env["acc"] * 31 + f(env))
        return "acc = acc * 31 + %s;" % text, run

    def test_of(self, t, text, f):
        """A condition on an element, for break and continue."""
        n = self.r.randrange(0, 6)
        if t == "int":
            return "%s > %d" % (text, n), (lambda env: f(env) > n)
        if t == "String":
            return "%s.length() > %d" % (text, n % 3), (lambda env: len(f(env)) > n % 3)
        if t == "CItem":
            return "%s.w > %d" % (text, n), (lambda env: f(env).w > n)
        return "%s.size() > %d" % (text, n % 3), (lambda env: len(f(env)) > n % 3)

    # Strings and StringBuffers ---------------------------------------------
    def string_query(self, names):
        """An int a String's methods give."""
        r = self.r
        ts, fs = self.string(names)
        form = r.randrange(18)
        word, c = r.choice(SEARCHES), r.choice(CHARS)
        if form == 0:
            return "%s.indexOf(\"%s\")" % (ts, word), (lambda env: fs(env).find(word))
        if form == 1:
            return "%s.indexOf('%s')" % (ts, c), (lambda env: fs(env).find(c))
        if form == 2:
            tn, fn = self.number(names, True)
            return ("%s.indexOf(\"%s\", %s %% (%s.length() + 1))" % (ts, word, tn, ts),
                    lambda env: fs(env).find(word, fn(env) % (len(fs(env)) + 1)))
        if form == 3:
            return "%s.lastIndexOf(\"%s\")" % (ts, word), (lambda env: fs(env).rfind(word))
        if form == 4:
            return "%s.lastIndexOf('%s')" % (ts, c), (lambda env: fs(env).rfind(c))
        if form == 5:
            return "%s.countChar('%s')" % (ts, c), (lambda env: fs(env).count(c))
        if form == 6:
            return "%s.countString(\"%s\")" % (ts, word), (lambda env: fs(env).count(word))
        if form == 7:
            return "cbit(%s.startsWith(\"%s\"))" % (ts, word), (lambda env: 1 if fs(env).startswith(word) else 2)
        if form == 8:
            return "cbit(%s.endsWith(\"%s\"))" % (ts, word), (lambda env: 1 if fs(env).endswith(word) else 2)
        tt, ft = self.string(names)
        if form == 9:
            return "cbit(%s.equals(%s))" % (ts, tt), (lambda env: 1 if fs(env) == ft(env) else 2)
        if form == 10:
            op = r.choice(["==", "!="])
            return ("cbit(%s %s %s)" % (ts, op, tt),
                    lambda env: 1 if (fs(env) == ft(env)) == (op == "==") else 2)
        if form == 11:
            op = r.choice(["<", ">"])
            return ("cbit(%s.compare(%s) %s 0)" % (ts, tt, op),
                    lambda env: 1 if COMPARE[op]((fs(env) > ft(env)) - (fs(env) < ft(env)), 0) else 2)
        if form == 12:
            how = r.choice(["upper", "lower"])
            return "cstr(%s.%s())" % (ts, how), (lambda env: text_hash(getattr(fs(env), how)()))
        if form == 13:
            new = r.choice(WORDS)
            return ("cstr(%s.replace(\"%s\", \"%s\"))" % (ts, word, new),
                    lambda env: text_hash(fs(env).replace(word, new)))
        if form == 14:
            # Bounds within the text whatever its length.
            lo, hi = r.choice([("%s.length() / 2", None), ("0", "%s.length() / 2"),
                               ("%s.length() / 3", "%s.length() / 2")])
            cut = lambda s: s[eval_bound(lo, s):len(s) if hi is None else eval_bound(hi, s)]  # noqa: E731
            args = (lo % ts if "%" in lo else lo) + ("" if hi is None else ", " + hi % ts)
            return "cstr(%s.substring(%s))" % (ts, args), (lambda env: text_hash(cut(fs(env))))
        if form == 15:
            new = r.choice(WORDS)
            return ("cstr(%s.replace(0, %s.length() / 2, \"%s\"))" % (ts, ts, new),
                    lambda env: text_hash(new + fs(env)[len(fs(env)) // 2:]))
        if form == 16:
            tn, fn = self.number(names)
            return "(\"\" + %s).parseInt()" % tn, fn
        return "%s.length()" % ts, (lambda env: len(fs(env)))

    def string_statement(self, names):
        """A statement over s0 and the StringBuffer sb."""
        r = self.r
        form = r.randrange(14)
        if form <= 5:
            text, f = self.string_query(names)
            line, run = self.folded(text, f)
            return [line], run
        if form == 6:
            ts, fs = self.string(names)
            return ["s0 = %s;" % ts], (lambda env: env.__setitem__("s0", fs(env)))
        if form == 7:
            tn, fn = self.number(names, True)
            line, run = self.folded("s0.charAt(%s %% s0.length())" % tn,
                                    lambda env: ord(env["s0"][fn(env) % len(env["s0"])]))
            return ["if (s0.length() > 0) " + line], self.guarded(lambda env: len(env["s0"]) > 0, run)
        if form == 8:
            tn, fn = self.number(names, True)
            line, run = self.folded("s0[%s %% s0.length()]" % tn,
                                    lambda env: ord(env["s0"][fn(env) % len(env["s0"])]))
            return ["if (s0.length() > 0) " + line], self.guarded(lambda env: len(env["s0"]) > 0, run)
        # The buffer: appended to, inserted into, read back.
        if form == 9:
            if r.randrange(2):
                ts, fs = self.string(names)
            else:
                ts, fn = self.number(names)
                fs = lambda env: str(fn(env))  # noqa: E731
            op = r.choice(["sb.append(%s);", "sb += %s;"])
            return [op % ts], (lambda env: env.__setitem__("sb", env["sb"] + fs(env)))
        if form == 10:
            tn, fn = self.number(names, True)
            if r.randrange(2):
                ts, fs = self.string(names)
            else:
                c = r.choice(CHARS)
                ts, fs = "'%s'" % c, (lambda env: c)

            def run(env):
                at = fn(env) % (len(env["sb"]) + 1)
                env["sb"] = env["sb"][:at] + fs(env) + env["sb"][at:]
            return ["sb.insert(%s %% (sb.length() + 1), %s);" % (tn, ts)], run
        if form == 11:
            line, run = self.folded("sb.length()", lambda env: len(env["sb"]))
            return [line], run
        if form == 12:
            if r.randrange(4) == 0:
                return ["sb.clear();"], (lambda env: env.__setitem__("sb", ""))
            return ["s0 = sb.toString();"], (lambda env: env.__setitem__("s0", env["sb"]))
        line, run = self.folded("cstr(sb.toString())", lambda env: text_hash(env["sb"]))
        return [line], run

    @staticmethod
    def guarded(test, run):
        def guarded_run(env):
            if test(env):
                run(env)
        return guarded_run

    # Containers ---------------------------------------------------------------
    def container_type(self):
        r = self.r
        form = r.randrange(10)
        if form < 5:
            return (r.choice(["Vector", "List"]), r.choice(SCALARS))
        if form < 8:
            return ("Map", r.choice(KEYS), r.choice(SCALARS))
        if form == 8:
            return (r.choice(["Vector", "List"]), (r.choice(["Vector", "List"]), r.choice(["int", "String"])))
        return ("Map", r.choice(KEYS), (r.choice(["Vector", "List"]), r.choice(SCALARS)))

    def index_of(self, a, fa, names):
        """A position within the container (guarded by its size > 0)."""
        tn, fn = self.number(names)
        return "(%s & 15) %% %s.size()" % (tn, a), (lambda env: (fn(env) & 15) % len(fa(env)))

    def sequence_statement(self, a, fa, t, names):
        """One use of the Vector or List a of type t."""
        r = self.r
        kind, e = t
        form = r.randrange(20)
        some = lambda env: len(fa(env)) > 0  # noqa: E731
        if form <= 2:
            n, i = r.randrange(1, 5), self.fresh("i")
            tv, fv = self.value(e, names + [i])

            def run(env):
                for step in range(n):
                    env[i] = step
                    fa(env).append(fv(env))
            return ["for (int %s = 0; %s < %d; %s++) %s.add(%s);" % (i, i, n, i, a, tv)], run
        if form == 3:
            tv, fv = self.value(e, names)
            return ["%s.add(%s);" % (a, tv)], (lambda env: fa(env).append(fv(env)))
        if form == 4:
            tn, fn = self.number(names, True)
            tv, fv = self.value(e, names)
            call = "insert" if kind == "Vector" else "add"

            def run(env):
                seq = fa(env)
                seq.insert(fn(env) % (len(seq) + 1), fv(env))
            return ["%s.%s(%s %% (%s.size() + 1), %s);" % (a, call, tn, a, tv)], run
        if form in (5, 6):
            ti, fi = self.index_of(a, fa, names)
            how = "%s.get(%s)" if kind == "List" or r.randrange(2) else "%s[%s]"
            line, run = self.folded(*self.fold(e, how % (a, ti), lambda env: fa(env)[fi(env)]))
            return ["if (%s.size() > 0) %s" % (a, line)], self.guarded(some, run)
        if form == 7 and kind == "Vector":
            ti, fi = self.index_of(a, fa, names)
            tv, fv = self.value(e, names)
            # (A compound store through [] is no call of the class's [].)
            how = r.choice(["%s.set(%s, %s);", "%s[%s] = %s;"])

            def run(env):
                seq, at = fa(env), fi(env)
                seq[at] = fv(env)
            return ["if (%s.size() > 0) %s" % (a, how % (a, ti, tv))], self.guarded(some, run)
        if form == 8 and kind == "Vector":
            ti, fi = self.index_of(a, fa, names)

            def run(env):
                del fa(env)[fi(env)]
            return ["if (%s.size() > 0) %s.remove(%s);" % (a, a, ti)], self.guarded(some, run)
        if form == 8 and kind == "List":
            end = r.choice(["pollHead", "pollLast"])
            line, run = self.folded(*self.fold(e, "%s.%s()" % (a, end),
                                               lambda env: fa(env).pop(0 if end == "pollHead" else -1)))
            return ["if (%s.size() > 0) %s" % (a, line)], self.guarded(some, run)
        if form == 9 and e in ("String", "CItem"):
            # Removed by value where it is held once (with none or several,
            # which one goes is the runtime's).
            tp, fp = self.probe(e, names)

            def once(env):
                found = [x for x in fa(env) if equal(x, fp(env))]
                return len(found) == 1

            def run(env):
                seq = fa(env)
                del seq[next(n for n, x in enumerate(seq) if equal(x, fp(env)))]
            return (["if (%s.indexOf(%s) >= 0 && %s.indexOf(%s) == %s.lastIndexOf(%s)) %s.remove(%s);"
                     % (a, tp, a, tp, a, tp, a, tp)], self.guarded(once, run))
        if form in (9, 10, 11) and isinstance(e, str):
            tp, fp = self.probe(e, names)
            how = r.choice(["indexOf", "lastIndexOf", "contains"])

            def find(env):
                seq, want = fa(env), fp(env)
                found = [n for n, x in enumerate(seq) if equal(x, want)]
                if how == "contains":
                    return 1 if found else 2
                return (found[0] if how == "indexOf" else found[-1]) if found else -1
            text = ("cbit(%s.contains(%s))" if how == "contains" else "%s." + how + "(%s)") % (a, tp)
            line, run = self.folded(text, find)
            return [line], run
        if form == 12:
            line, run = self.folded("%s.size()" % a, lambda env: len(fa(env)))
            return [line], run
        if form == 13 and r.randrange(3) == 0:
            return ["%s.clear();" % a], (lambda env: fa(env).clear())
        if form == 14 and kind == "List":
            it = self.fresh("t")
            line, run = self.folded(*self.fold(e, "%s.next()" % it, lambda env: env[it].pop(0)))

            def walk(env):
                env[it] = list(fa(env))
                while env[it]:
                    run(env)
            return (["List.Iterator<%s> %s = %s.iterator();" % (type_name(e), it, a),
                     "while (%s.hasNext()) %s" % (it, line)], walk)
        if form == 15 and e in ("int", "String"):
            arr = self.fresh("ar")
            values = [self.value(e, names) for _ in range(r.randrange(1, 4))]

            def run(env):
                fa(env).extend(f(env) for _, f in values)
            return (["%s[] %s = {%s};" % (e, arr, ", ".join(t for t, _ in values)), "%s.addAll(%s);" % (a, arr)],
                    run)
        if form == 16 and not isinstance(e, str):
            # An element container's own add.
            ti, fi = self.index_of(a, fa, names)
            tv, fv = self.value(e[1], names)

            def run(env):
                fa(env)[fi(env)].append(fv(env))
            return ["if (%s.size() > 0) %s.get(%s).add(%s);" % (a, a, ti, tv)], self.guarded(some, run)
        if form >= 17 or r.randrange(3) == 0:
            return self.each(a, fa, e)
        tv, fv = self.value(e, names)
        return ["%s.add(%s);" % (a, tv)], (lambda env: fa(env).append(fv(env)))

    def each(self, a, fa, e):
        """for (E x : a), breaking or going on at an element; into an
        element container's elements too."""
        r = self.r
        x = self.fresh("e")
        inner = not isinstance(e, str) and r.randrange(2)
        if inner:
            y = self.fresh("e")
            line, run = self.folded(*self.fold(e[1], y, lambda env: env[y]))
            body = ["for (%s %s : %s) %s" % (type_name(e[1]), y, x, line)]

            def one(env):
                for v in list(env[x]):
                    env[y] = v
                    run(env)
        else:
            line, one = self.folded(*self.fold(e, x, lambda env: env[x]))
            body = [line]
        word = r.choice([None, None, "break", "continue"])
        if word:
            tc, fc = self.test_of(e, x, lambda env: env[x])
            body.insert(0, "if (%s) %s;" % (tc, word))

        def run_all(env):
            for v in list(fa(env)):
                env[x] = v
                if word and fc(env):
                    if word == "break":
                        break
                    continue
                one(env)
        return ["for (%s %s : %s) {" % (type_name(e), x, a)] + ["    " + t for t in body] + ["}"], run_all

    def map_statement(self, a, fa, t, names):
        """One use of the Map a of type t; its walks sum what they see (the
        walk's order is the runtime's)."""
        r = self.r
        _, kt, vt = t
        form = r.randrange(14)
        tk, fk = self.key(kt, names)
        has = lambda env: fk(env) in fa(env)  # noqa: E731
        if form <= 3:
            tv, fv = self.value(vt, names)
            how = r.choice(["%s.put(%s, %s);", "%s[%s] = %s;"])

            def run(env):
                k = fk(env)
                fa(env)[k] = fv(env)
            return [how % (a, tk, tv)], run
        if form == 4:
            how = r.choice(["%s.get(%s)", "%s[%s]"]) % (a, tk)
            line, run = self.folded(*self.fold(vt, how, lambda env: fa(env)[fk(env)]))
            return ["if (%s.containsKey(%s)) %s" % (a, tk, line)], self.guarded(has, run)
        if form == 5:
            line, run = self.folded(*self.fold(vt, "%s.remove(%s)" % (a, tk), lambda env: fa(env).pop(fk(env))))
            return ["if (%s.containsKey(%s)) %s" % (a, tk, line)], self.guarded(has, run)
        if form == 6:
            line, run = self.folded("cbit(%s.containsKey(%s))" % (a, tk), lambda env: 1 if has(env) else 2)
            return [line], run
        if form == 7:
            line, run = self.folded("%s.size()" % a, lambda env: len(fa(env)))
            return [line], run
        if form == 8 and r.randrange(3) == 0:
            return ["%s.clear();" % a], (lambda env: fa(env).clear())
        if form == 9 and not isinstance(vt, str):
            # A value container made at the key's first use.
            tv, fv = self.value(vt[1], names)

            def run(env):
                k = fk(env)
                fa(env).setdefault(k, []).append(fv(env))
            return (["if (!%s.containsKey(%s)) %s.put(%s, new %s());" % (a, tk, a, tk, type_name(vt)),
                     "%s.get(%s).add(%s);" % (a, tk, tv)], run)
        if form == 10 and vt in ("int", "String"):
            # setValue through the iterator: each entry's value from its key and value.
            it = self.fresh("t")
            tkf, fkf = self.fold(kt, "%s.getKey()" % it, lambda env: env[it][0])
            if vt == "int":
                new, fnew = "%s.getValue() * 3 + %s" % (it, tkf), (lambda env: wrap(env[it][1] * 3 + fkf(env)))
            else:
                new, fnew = "%s.getValue() + \"s\"" % it, (lambda env: env[it][1] + "s")

            def run(env):
                m = fa(env)
                for k in list(m):
                    env[it] = (k, m[k])
                    m[k] = fnew(env)
            return (["Map.Iterator<%s> %s = %s.iterator();" % (", ".join(type_name(x) for x in (kt, vt)), it, a),
                     "while (%s.hasNext()) {" % it, "    %s.setValue(%s);" % (it, new), "    %s.next();" % it, "}"],
                    run)
        total, it = self.fresh("sm"), self.fresh("t" if form == 11 else "e")
        if form == 11:
            tkf, fkf = self.fold(kt, "%s.getKey()" % it, lambda env: env[it][0])
            tvf, fvf = self.fold(vt, "%s.getValue()" % it, lambda env: env[it][1])
            lines = ["Map.Iterator<%s> %s = %s.iterator();" % (", ".join(type_name(x) for x in (kt, vt)), it, a),
                     "int %s = 0;" % total,
                     "while (%s.hasNext()) {" % it, "    %s += %s ^ %s;" % (total, tkf, tvf), "    %s.next();" % it,
                     "}"]
            term = lambda env: fkf(env) ^ fvf(env)  # noqa: E731
        else:
            # the loop's variable is the key
            tkf, fkf = self.fold(kt, it, lambda env: env[it][0])
            tvf, fvf = self.fold(vt, "%s.get(%s)" % (a, it), lambda env: env[it][1])
            lines = ["int %s = 0;" % total,
                     "for (%s %s : %s) %s += %s * 7 + %s;" % (type_name(kt), it, a, total, tkf, tvf)]
            term = lambda env: wrap(fkf(env) * 7 + fvf(env))  # noqa: E731
        line, run = self.folded(total, lambda env: env[total])

        def walk(env):
            env[total] = 0
            m = fa(env)
            for k in list(m):
                env[it] = (k, m[k])
                env[total] = wrap(env[total] + term(env))
            run(env)
        return lines + [line], walk

    # A unit of containers -----------------------------------------------------
    def container_unit(self, s):
        """Containers held in locals and in the fields of an object, made
        by a function, walked by one they are passed to; Strings and a
        StringBuffer beside them. Returns (lines, name, fn)."""
        r = self.r
        names = ["k", "j"]
        lines, inits, runs = [], [], []
        holder, fields = "CHold%d" % s, []
        ctor_made = r.randrange(2)
        slots = []  # (access text, type, model key)
        for n in range(r.randrange(2, 5)):
            t = self.container_type()
            where = r.randrange(4)
            key = "c%d" % n
            if where == 0:
                fields.append((key, t))
                slots.append(("h.%s" % key, t, key))
                continue
            slots.append((key, t, key))
            if where == 1 and t[0] != "Map" and isinstance(t[1], str):
                maker = "cmake%d_%d" % (s, n)
                tv, fv = self.value(t[1], ["i", "n", "b"], held=False)
                lines += ["%s %s(int n, int b) {" % (type_name(t), maker),
                          "    %s v = new %s();" % (type_name(t), type_name(t)),
                          "    for (int i = 0; i < n; i++) v.add(%s);" % tv,
                          "    return v;", "}"]
                tn, fn = self.number(names, True)

                def made(env, key=key, fv=fv, fn=fn):
                    count, b = fn(env) & 3, env["j"]
                    env[key] = []
                    for i in range(count):
                        env[key].append(fv({"i": i, "n": count, "b": b}))
                inits.append("%s %s = %s(%s & 3, j);" % (type_name(t), key, maker, tn))
                runs.append(made)
            else:
                inits.append("%s %s = new %s();" % (type_name(t), key, type_name(t)))
                runs.append(lambda env, key=key, t=t: env.__setitem__(key, empty_of(t)))
        if fields:
            lines += ["class %s {" % holder]
            for key, t in fields:
                lines.append("    public %s %s;" % (type_name(t), key) if ctor_made
                             else "    public %s %s = new %s();" % (type_name(t), key, type_name(t)))
            lines.append("    public int adds = 0;")
            if ctor_made:
                lines.append("    public %s() {" % holder)
                lines += ["        %s = new %s();" % (key, type_name(t)) for key, t in fields]
                lines.append("    }")
            for key, t in fields:
                if t[0] != "Map":
                    lines.append("    public void put%s(%s e) { %s.add(e); adds++; }" % (key, type_name(t[1]), key))
            lines.append("};")
            inits.append("%s h = new %s();" % (holder, holder))
            runs.append(lambda env: env.__setitem__("adds", 0))
            for key, t in fields:
                runs.append(lambda env, key=key, t=t: env.__setitem__(key, empty_of(t)))
        # Walkers: a container passed as an argument.
        walkers = {}
        for access, t, key in slots:
            if type_name(t) in walkers:
                continue
            walker = "cwalk%d_%d" % (s, len(walkers))
            walkers[type_name(t)] = walker
            if t[0] == "Map":
                tkf, tvf = self.fold(t[1], "e", None)[0], self.fold(t[2], "l.get(e)", None)[0]
                lines += ["int %s(%s l) {" % (walker, type_name(t)), "    int h = 0;",
                          "    for (%s e : l) h += %s * 5 + %s;" % (type_name(t[1]), tkf, tvf),
                          "    return h;", "}"]
            else:
                tf = self.fold(t[1], "e", None)[0]
                lines += ["int %s(%s l) {" % (walker, type_name(t)), "    int h = 0;",
                          "    for (%s e : l) h = h * 31 + %s;" % (type_name(t[1]), tf),
                          "    return h;", "}"]

        def walked(t, value):
            if t[0] == "Map":
                fk, fv = self.fold(t[1], "", lambda env: env["k"])[1], self.fold(t[2], "", lambda env: env["v"])[1]
                return wrap(sum(wrap(fk({"k": k}) * 5 + fv({"v": v})) for k, v in value.items()))
            fe = self.fold(t[1], "", lambda env: env["e"])[1]
            h = 0
            for e in value:
                h = wrap(h * 31 + fe({"e": e}))
            return h
        body, body_runs = [], []
        for _ in range(r.randrange(4, 4 + self.g.size)):
            access, t, key = r.choice(slots)
            fa = lambda env, key=key: env[key]  # noqa: E731
            form = r.randrange(10)
            if form <= 1:
                text, run = self.string_statement(names)
            elif form == 2 and r.randrange(2):
                line, run = self.folded("%s(%s)" % (walkers[type_name(t)], access),
                                        lambda env, t=t, fa=fa: walked(t, fa(env)))
                text = [line]
            elif form == 3 and access.startswith("h.") and t[0] != "Map":
                tv, fv = self.value(t[1], names)

                def run(env, fa=fa, fv=fv):
                    fa(env).append(fv(env))
                    env["adds"] += 1
                text = ["h.put%s(%s);" % (key, tv)]
            elif form == 4 and r.randrange(2):
                tv, fv = self.number(names)
                target = r.choice(names)
                text, run = ["%s = %s;" % (target, tv)], (lambda env, t=target, fv=fv: env.__setitem__(t, fv(env)))
            elif t[0] == "Map":
                text, run = self.map_statement(access, fa, t, names)
            else:
                text, run = self.sequence_statement(access, fa, t, names)
            body += text
            body_runs.append(run)
        w0, w1 = r.randrange(-9, 9), r.randrange(-9, 9)
        sb_start, s0_value = r.choice(WORDS), r.choice(WORDS)
        name = "cont%d" % s
        lines += ["int %s(int x, int y) {" % name, "    int k = x;", "    int j = y;", "    int acc = 0;",
                  "    String s0 = \"%s\";" % s0_value,
                  "    StringBuffer sb = new StringBuffer(%s);" % ('"%s"' % sb_start if sb_start else ""),
                  "    CItem it0 = new CItem(%d, \"a\");" % w0, "    CItem it1 = new CItem(%d, \"bc\");" % w1]
        lines += ["    " + t for t in inits + body]
        tail = " + ".join(["acc"] + ["%s(%s) * %d" % (walkers[type_name(t)], access, 2 * i + 3)
                                     for i, (access, t, _) in enumerate(slots)]
                          + (["h.adds * 7"] if fields else []) + ["cstr(sb.toString()) * 11", "cstr(s0) * 13"])
        lines += ["    return %s;" % tail, "}"]

        def fn(x, y):
            env = {"k": x, "j": y, "acc": 0, "s0": s0_value, "sb": sb_start,
                   "it0": Item(w0, "a"), "it1": Item(w1, "bc")}
            for run in runs + body_runs:
                run(env)
            total = env["acc"] + sum(walked(t, env[key]) * (2 * i + 3) for i, (_, t, key) in enumerate(slots))
            total += env["adds"] * 7 if fields else 0
            return wrap(total + text_hash(env["sb"]) * 11 + text_hash(env["s0"]) * 13)
        return lines, name, fn

    # A unit of generic classes ---------------------------------------------
    def generic_unit(self, s):
        """A stack and a queue of the program's own (private nested node
        classes, public nested walkers), a template deriving from the stack,
        one deriving from a Vector or a List, template functions and
        methods, static and instance; instances of them for ints, Strings
        and items. Returns (lines, name, fn)."""
        r = self.r
        base = r.choice(["Vector", "List"])
        override = r.randrange(2) == 1
        stack, queue, tally, bag, util = ("%s%d" % (c, s) for c in ("CStack", "CQueue", "CTally", "CBag", "CUtil"))
        if self.derived_loops:
            occurs = "for (T e : this) { if (e == x) n++; }"
            last = "T r = get(0); for (T e : this) r = e; return r;"
        else:
            occurs = "for (int i = 0; i < size(); i++) { if (get(i) == x) n++; }"
            last = "return get(size() - 1);"
        lines = ["class %s<T> {" % stack,
                 "    class Node {",
                 "        public T value;",
                 "        public Node next;",
                 "        public Node(T v, Node n) { value = v; next = n; }",
                 "    };",
                 "    public class Walker {",
                 "        Node at;",
                 "        public Walker() { at = top; }",
                 "        public bool more() { return at != nilptr; }",
                 "        public T next() { T v = at.value; at = at.next; return v; }",
                 "    };",
                 "    Node top;",
                 "    int count;",
                 "    public void push(T v) { top = new Node(v, top); count++; }",
                 "    public T pop() { T v = top.value; top = top.next; count--; return v; }",
                 "    public T peek() { return top.value; }",
                 "    public int size() { return count; }",
                 "    public Walker walk() { return new Walker(); }",
                 "    public int occurs(T x) {",
                 "        int n = 0;",
                 "        Walker w = walk();",
                 "        while (w.more()) { if (w.next() == x) n++; }",
                 "        return n;",
                 "    }",
                 "};",
                 "class %s<T> {" % queue,
                 "    static class Cell {",
                 "        public T item;",
                 "        public Cell after;",
                 "    };",
                 "    public class Reader {",
                 "        Cell at;",
                 "        public Reader() { at = head; }",
                 "        public bool more() { return at != nilptr; }",
                 "        public T next() { T v = at.item; at = at.after; return v; }",
                 "    };",
                 "    Cell head;",
                 "    Cell tail;",
                 "    public void put(T v) {",
                 "        Cell c = new Cell();",
                 "        c.item = v;",
                 "        if (tail == nilptr) head = c;",
                 "        else tail.after = c;",
                 "        tail = c;",
                 "    }",
                 "    public T take() {",
                 "        Cell c = head;",
                 "        head = c.after;",
                 "        if (head == nilptr) tail = nilptr;",
                 "        return c.item;",
                 "    }",
                 "    public bool empty() { return head == nilptr; }",
                 "    public Reader reader() { return new Reader(); }",
                 "};",
                 "class %s<T> : %s<T> {" % (tally, stack),
                 "    public int pushes;",
                 "    public void twice(T v) { push(v); push(v); pushes += 2; }"]
        if override:
            lines.append("    public void push(T v) override { pushes++; super.push(v); }")
        lines += ["};",
                  "class %s<T> : %s<T> {" % (bag, base),
                  "    public int hits;",
                  "    public int occurs(T x) {",
                  "        int n = 0;",
                  "        " + occurs,
                  "        hits++;",
                  "        return n;",
                  "    }",
                  "    public T lastOf() { %s }" % last,
                  "};",
                  "<T> T cpick%d(bool first, T a, T b) {" % s,
                  "    if (first) return a;",
                  "    return b;",
                  "}",
                  "class %s {" % util,
                  "    public int calls;",
                  "    public static <T> T firstOf(T a, T b, int n) {",
                  "        if (n > 0) return a;",
                  "        return b;",
                  "    }",
                  "    public <T> int same(T a, T b) {",
                  "        calls++;",
                  "        if (a == b) return 1;",
                  "        return 2;",
                  "    }",
                  "    public <T> int pushBoth(%s<T> st, T a, T b) {" % stack,
                  "        st.push(a);",
                  "        st.push(b);",
                  "        calls++;",
                  "        return st.size();",
                  "    }",
                  "};"]
        names = ["k", "j"]
        held = []  # (name, class, element type)
        inits, runs = [], []
        for n in range(r.randrange(2, 6)):
            klass, e = r.choice([stack, queue, tally, bag]), r.choice(SCALARS)
            name = "g%d" % n
            held.append((name, klass, e))
            inits.append("%s<%s> %s = new %s<%s>();" % (klass, e, name, klass, e))
            runs.append(lambda env, name=name: env.__setitem__(name, {"items": [], "pushes": 0, "hits": 0}))
        walkers = {}
        for _, klass, e in held:
            if klass == bag and e not in walkers:
                walkers[e] = "cbwalk%d_%d" % (s, len(walkers))
                tf = self.fold(e, "e", None)[0]
                lines += ["int %s(%s<%s> l) {" % (walkers[e], base, e), "    int h = 0;",
                          "    for (%s e : l) h = h * 31 + %s;" % (e, tf), "    return h;", "}"]

        def walked(e, items):
            fe = self.fold(e, "", lambda env: env["e"])[1]
            h = 0
            for v in items:
                h = wrap(h * 31 + fe({"e": v}))
            return h

        body, body_runs = [], []
        for _ in range(r.randrange(4, 4 + self.g.size)):
            name, klass, e = r.choice(held)
            text, run = self.generic_statement(name, klass, e, names, (stack, queue, tally, bag, util), override,
                                               walkers, walked)
            body += text
            body_runs.append(run)
        w0, w1 = r.randrange(-9, 9), r.randrange(-9, 9)
        fname = "gen%d" % s
        lines += ["int %s(int x, int y) {" % fname, "    int k = x;", "    int j = y;", "    int acc = 0;",
                  "    String s0 = \"k1\";",
                  "    CItem it0 = new CItem(%d, \"a\");" % w0, "    CItem it1 = new CItem(%d, \"bc\");" % w1,
                  "    %s u = new %s();" % (util, util)]
        lines += ["    " + t for t in inits + body]
        sizes = [("(%s.hits * 3 + %s.size()) * %d" % (name, name, 2 * i + 3) if klass == bag else
                  "%s.size() * %d" % (name, 2 * i + 3))
                 for i, (name, klass, _) in enumerate(held) if klass != queue]
        pushes = ["%s.pushes * %d" % (name, 4 * i + 5) for i, (name, klass, _) in enumerate(held) if klass == tally]
        lines += ["    return %s;" % " + ".join(["acc", "u.calls * 17"] + sizes + pushes), "}"]

        def fn(x, y):
            env = {"k": x, "j": y, "acc": 0, "s0": "k1", "it0": Item(w0, "a"), "it1": Item(w1, "bc"), "calls": 0}
            for run in runs + body_runs:
                run(env)
            total = env["acc"] + env["calls"] * 17
            for i, (name, klass, _) in enumerate(held):
                if klass != queue:
                    total += (env[name]["hits"] * 3 if klass == bag else 0) * (2 * i + 3)
                    total += len(env[name]["items"]) * (2 * i + 3)
                if klass == tally:
                    total += env[name]["pushes"] * (4 * i + 5)
            return wrap(total)
        return lines, fname, fn

    def generic_statement(self, name, klass, e, names, classes, override, walkers, walked):
        r = self.r
        stack, queue, tally, bag, util = classes
        fg = lambda env: env[name]  # noqa: E731
        items = lambda env: env[name]["items"]  # noqa: E731
        form = r.randrange(12)
        some = lambda env: len(items(env)) > 0  # noqa: E731
        if form <= 2:
            tv, fv = self.value(e, names)
            if klass == queue:
                call = "put"
            elif klass == bag:
                call = "add"
            else:
                call = "twice" if klass == tally and r.randrange(2) else "push"

            def run(env):
                v = fv(env)
                g = fg(env)
                for _ in range(2 if call == "twice" else 1):
                    g["items"].append(v)
                    if klass == tally and override:
                        g["pushes"] += 1
                if call == "twice":
                    g["pushes"] += 2
            return ["%s.%s(%s);" % (name, call, tv)], run
        if form == 3 and klass in (stack, tally):
            how = r.choice(["pop", "peek"])
            line, run = self.folded(*self.fold(e, "%s.%s()" % (name, how),
                                               lambda env: items(env).pop() if how == "pop" else items(env)[-1]))
            return ["if (%s.size() > 0) %s" % (name, line)], self.guarded(some, run)
        if form == 3 and klass == queue:
            line, run = self.folded(*self.fold(e, "%s.take()" % name, lambda env: items(env).pop(0)))
            return ["if (!%s.empty()) %s" % (name, line)], self.guarded(some, run)
        if form == 4 and klass != queue:
            tp, fp = self.probe(e, names)

            def count(env):
                if klass == bag:
                    fg(env)["hits"] += 1
                return sum(1 for v in items(env) if equal(v, fp(env)))
            line, run = self.folded("%s.occurs(%s)" % (name, tp), count)
            return [line], run
        if form == 5:
            # Walked by the nested class, by a for-each or as the container it is.
            w = self.fresh("w")
            if klass == bag:
                if self.derived_loops and r.randrange(2):
                    return self.each(name, items, e)
                line, run = self.folded("%s(%s)" % (walkers[e], name), lambda env: walked(e, items(env)))
                return [line], run
            line, run = self.folded(*self.fold(e, "%s.next()" % w, lambda env: env[w].pop(0)))
            if klass == queue:
                head, order = "%s<%s>.Reader %s = %s.reader();" % (queue, e, w, name), (lambda env: list(items(env)))
            else:
                head, order = ("%s<%s>.Walker %s = %s.walk();" % (stack, e, w, name),
                               lambda env: list(reversed(items(env))))

            def walk(env):
                env[w] = order(env)
                while env[w]:
                    run(env)
            return [head, "while (%s.more()) %s" % (w, line)], walk
        if form == 6 and klass == bag:
            line, run = self.folded(*self.fold(e, "%s.lastOf()" % name, lambda env: items(env)[-1]))
            return ["if (%s.size() > 0) %s" % (name, line)], self.guarded(some, run)
        if form == 7 and klass == tally:
            # Pushed through the base class's type: an override still counts.
            tv, fv = self.value(e, names)
            alias = self.fresh("b")

            def run(env):
                fg(env)["items"].append(fv(env))
                if override:
                    fg(env)["pushes"] += 1
            return ["%s<%s> %s = %s;" % (stack, e, alias, name), "%s.push(%s);" % (alias, tv)], run
        if form == 8 and klass in (stack, tally):
            (ta, fa), (tb, fb) = self.value(e, names), self.value(e, names)

            def both(env):
                g = fg(env)
                for v in (fa(env), fb(env)):
                    g["items"].append(v)
                    if klass == tally and override:
                        g["pushes"] += 1
                env["calls"] += 1
                return len(g["items"])
            line, run = self.folded("u.pushBoth(%s, %s, %s)" % (name, ta, tb), both)
            return [line], run
        if form < 9:
            return self.generic_statement(name, klass, e, names, classes, override, walkers, walked)
        # Template functions and methods on a value of this element type.
        (ta, fa), (tb, fb) = self.value(e, names), self.value(e, names)
        form -= 9
        if form in (0, 1):
            # The result goes to a local first: a template method's type
            # arguments come from the type its value is wanted as.
            if form == 0:
                (tl, fl), (tr, fr), op = self.number(names), self.number(names), r.choice(list(COMPARE))
                # The condition in parentheses: in `f(a < b, c)` the parser
                # takes `b, c` for a generic type's arguments.
                call = "cpick%s((%s %s %s), %s, %s)" % (util[len("CUtil"):], tl, op, tr, ta, tb)
                pick = lambda env: fa(env) if COMPARE[op](fl(env), fr(env)) else fb(env)  # noqa: E731
            else:
                tn, fn = self.number(names)
                call = "%s.firstOf(%s, %s, %s)" % (util, ta, tb, tn)
                pick = lambda env: fa(env) if fn(env) > 0 else fb(env)  # noqa: E731
            p = self.fresh("p")
            line, run = self.folded(*self.fold(e, p, lambda env: env[p]))

            def picked(env):
                env[p] = pick(env)
                run(env)
            return ["%s %s = %s;" % (e, p, call), line], picked
        else:
            (ta, fa), (tb, fb) = self.probe(e, names), self.probe(e, names)

            def same(env):
                env["calls"] += 1
                return 1 if equal(fa(env), fb(env)) else 2
            line, run = self.folded("u.same(%s, %s)" % (ta, tb), same)
            return [line], run

    # More of the library's methods: Strings that ignore case, trim, append,
    # insert, give their bytes or are filled; the StringBuffer read and
    # changed in place; a Vector's ranges, a Map's entries found, a List's
    # iterator reading and writing and a List removing at a position.
    def method_unit(self):
        """One function over s0, a StringBuffer, a Vector, a List and a Map:
        (lines, name, fn)."""
        r = self.r
        names = ["k", "j"]
        ve, le = r.choice(["int", "String"]), r.choice(["String", "CItem"])
        kt, vt = r.choice(["int", "String"]), r.choice(["int", "String"])
        types = {"v": ("Vector", ve), "l": ("List", le), "m": ("Map", kt, vt)}
        body, runs = [], []
        for _ in range(r.randrange(6, 8 + self.g.size)):
            text, run = self.method_statement(names, types)
            body += text
            runs.append(run)
        sb0 = r.choice(WORDS)
        lines = ["int cbyte(byte[] b, int n) {", "    if (b.length == 0) return -1;",
                 "    return b[n % b.length];", "}",
                 "int cmeth(int x, int y) {", "    int k = x;", "    int j = y;", "    int acc = 0;",
                 "    String s0 = \"k1\";", "    StringBuffer sb = new StringBuffer(\"%s\");" % sb0,
                 "    CItem it0 = new CItem(2, \"a\");", "    CItem it1 = new CItem(-3, \"bc\");"]
        lines += ["    %s %s = new %s();" % (type_name(t), n, type_name(t)) for n, t in sorted(types.items())]
        lines += ["    " + t for t in body]
        lines += ["    return acc + v.size() * 3 + l.size() * 5 + m.size() * 7 + cstr(sb.toString()) * 11"
                  " + cstr(s0) * 13;", "}"]

        def fn(x, y):
            env = {"k": x, "j": y, "acc": 0, "s0": "k1", "sb": sb0, "it0": Item(2, "a"), "it1": Item(-3, "bc"),
                   "v": [], "l": [], "m": {}}
            for run in runs:
                run(env)
            return wrap(env["acc"] + len(env["v"]) * 3 + len(env["l"]) * 5 + len(env["m"]) * 7
                        + text_hash(env["sb"]) * 11 + text_hash(env["s0"]) * 13)
        return lines, "cmeth", fn

    def method_statement(self, names, types):
        """A statement of method_unit's function."""
        r = self.r
        form = r.randrange(16)
        if form <= 4:
            text, f = self.method_query(names)
            line, run = self.folded(text, f)
            return [line], run
        if form <= 7:
            return self.buffer_change(names)
        if form == 8:
            return self.string_statement(names)
        return self.container_method(names, types, form - 9)

    def method_query(self, names):
        """An int from the Strings' and the buffer's methods."""
        r = self.r
        ts, fs = self.string(names)
        word, c = r.choice(SEARCHES), r.choice(CHARS)
        form = r.randrange(15)
        if form == 0:
            # The other text, or the same one in another case.
            tt, ft = self.string(names)
            if r.randrange(2):
                how = r.choice(["upper", "lower"])
                tt, ft = "%s.%s()" % (ts, how), (lambda env: getattr(fs(env), how)())
            return ("cbit(%s.equalsIgnoreCase(%s))" % (ts, tt),
                    lambda env: 1 if fs(env).lower() == ft(env).lower() else 2)
        if form == 1:
            return ("%s.countStringIgnoreCase(\"%s\")" % (ts, word),
                    lambda env: fs(env).lower().count(word.lower()))
        if form == 2:
            # Only spaces around: which other characters are blank is the runtime's.
            left, right = " " * r.randrange(3), " " * r.randrange(3)
            how, flag = r.choice(["trim", "ltrim", "rtrim"]), r.choice(["true", "false"])
            cut = {"trim": str.strip, "ltrim": str.lstrip, "rtrim": str.rstrip}[how]
            return ("cstr((\"%s\" + %s + \"%s\").%s(%s))" % (left, ts, right, how, flag),
                    lambda env: text_hash(cut(left + fs(env) + right, " ")))
        if form == 3:
            if r.randrange(2):
                tv, fv = self.string(names)
            else:
                tv, fn = self.number(names)
                fv = lambda env: str(fn(env))  # noqa: E731
            return "cstr(%s.append(%s))" % (ts, tv), (lambda env: text_hash(fs(env) + fv(env)))
        if form == 4:
            tn, fn = self.number(names, True)
            tv, fv = self.string(names)

            def inserted(env):
                s = fs(env)
                at = fn(env) % (len(s) + 1)
                return text_hash(s[:at] + fv(env) + s[at:])
            return "cstr(%s.insert(%s %% (%s.length() + 1), %s))" % (ts, tn, ts, tv), inserted
        if form == 5:
            tn, fn = self.number(names, True)
            return "cstr(String.fill('%s', %s))" % (c, tn), (lambda env: text_hash(c * fn(env)))
        if form == 6:
            tn, fn = self.number(names, True)
            # Its bytes: the length, and one of them when there is one.
            if r.randrange(2):
                return "%s.getBytes().length" % ts, (lambda env: len(fs(env)))
            return ("cbyte(%s.getBytes(), %s)" % (ts, tn),
                    lambda env: ord(fs(env)[fn(env) % len(fs(env))]) if fs(env) else -1)
        # The buffer's reads, as a String's.
        sb = lambda env: env["sb"]  # noqa: E731
        if form == 7:
            return "sb.indexOf(\"%s\")" % word, (lambda env: sb(env).find(word))
        if form == 8:
            return "sb.lastIndexOf('%s')" % c, (lambda env: sb(env).rfind(c))
        if form == 9:
            how = r.choice(["countChar('%s')" % c, "countString(\"%s\")" % word])
            return "sb.%s" % how, (lambda env: sb(env).count(c if how.startswith("countChar") else word))
        if form == 10:
            how = r.choice(["startsWith", "endsWith"])
            return ("cbit(sb.%s(\"%s\"))" % (how, word),
                    lambda env: 1 if (str.startswith if how == "startsWith" else str.endswith)(sb(env), word) else 2)
        if form == 11:
            tt, ft = self.string(names)
            if r.randrange(2):
                return "cbit(sb.equals(%s))" % tt, (lambda env: 1 if sb(env) == ft(env) else 2)
            op = r.choice(["<", ">"])
            return ("cbit(sb.compare(%s) %s 0)" % (tt, op),
                    lambda env: 1 if COMPARE[op]((sb(env) > ft(env)) - (sb(env) < ft(env)), 0) else 2)
        if form == 12:
            # Bounds within the text whatever its length (None: its end).
            lo, hi = r.choice([("sb.length() / 2", None), ("0", "sb.length() / 2"),
                               ("sb.length() / 3", "sb.length() / 2")])
            cut = lambda s: s[eval_bound(lo, s):len(s) if hi is None else eval_bound(hi, s)]  # noqa: E731
            args = lo + ", " + (hi or "sb.length()") if hi or r.randrange(2) else lo
            return "cstr(sb.substring(%s))" % args, (lambda env: text_hash(cut(sb(env))))
        return "sb.length()", (lambda env: len(sb(env)))

    def buffer_change(self, names):
        """The buffer changed in place: the methods give it back."""
        r = self.r
        tn, fn = self.number(names, True)
        form = r.randrange(5)
        if form == 0:
            how = r.choice(["sb.charAt(%s %% sb.length())", "sb[%s %% sb.length()]"]) % tn
            line, run = self.folded(how,
                                    lambda env: ord(env["sb"][fn(env) % len(env["sb"])]))
            return ["if (sb.length() > 0) " + line], self.guarded(lambda env: len(env["sb"]) > 0, run)
        if form == 1:
            word, new = r.choice(SEARCHES), r.choice(WORDS)
            call, change = "replace(\"%s\", \"%s\")" % (word, new), (lambda s: s.replace(word, new))
        elif form == 2:
            how = r.choice(["upper", "lower"])
            call, change = "%s()" % how, (lambda s: getattr(s, how)())
        else:
            c = r.choice(CHARS)
            call, change = "appendFill('%s', %s)" % (c, tn), None

        def run(env):
            env["sb"] = change(env["sb"]) if change else env["sb"] + c * fn(env)
        if r.randrange(2):
            return ["sb.%s;" % call], run
        line, fold = self.folded("sb.%s.length()" % call, lambda env: len(env["sb"]))

        def both(env):
            run(env)
            fold(env)
        return [line], both

    def container_method(self, names, types, form):
        """A use of v, l or m (types gives theirs) by the form-th way."""
        r = self.r
        vec, seq, mp = (lambda env: env["v"]), (lambda env: env["l"]), (lambda env: env["m"])
        if form <= 1:
            # Filled first, some of the time.
            which = r.choice(["v", "l", "m"])
            t = types[which]
            if which == "m":
                (tk, fk), (tv, fv) = self.key(t[1], names), self.value(t[2], names)
                return ["m.put(%s, %s);" % (tk, tv)], (lambda env: mp(env).__setitem__(fk(env), fv(env)))
            tv, fv = self.value(t[1], names)
            i, n = self.fresh("i"), r.randrange(1, 5)

            def run(env):
                for step in range(n):
                    env[i] = step
                    env[which].append(fv(env))
            return ["for (int %s = 0; %s < %d; %s++) %s.add(%s);" % (i, i, n, i, which, tv)], run
        tn, fn = self.number(names, True)
        if form == 2:
            tc, fc = self.number(names, True)
            p = self.fresh("p")

            def run(env):
                at = fn(env) % len(vec(env))
                del vec(env)[at:at + fc(env) % (len(vec(env)) - at + 1)]
            return ["if (v.size() > 0) {", "    int %s = %s %% v.size();" % (p, tn),
                    "    v.removeRange(%s, %s %% (v.size() - %s + 1));" % (p, tc, p), "}"], \
                self.guarded(lambda env: len(vec(env)) > 0, run)
        if form == 3:
            kt, vt = types["m"][1:]
            tk, fk = self.key(kt, names)
            f = self.fresh("f")
            how = r.choice(["getKey", "getValue"])
            line, run = self.folded(*self.fold(vt if how == "getValue" else kt, "%s.%s()" % (f, how),
                                               lambda env: env[f]))

            def found(env):
                key = fk(env)
                if key in mp(env):
                    env[f] = mp(env)[key] if how == "getValue" else key
                    run(env)
            return ["if (m.containsKey(%s)) {" % tk,
                    "    Map.Iterator<%s, %s> %s = m.find(%s);" % (kt, vt, f, tk),
                    "    " + line, "}"], found
        if form == 4:
            e = types["l"][1]
            t = self.fresh("t")
            tv, fv = self.value(e, names)
            line, fold = self.folded(*self.fold(e, "%s.get()" % t, lambda env: env[t]))

            def walk(env):
                items = seq(env)
                for at in range(len(items)):
                    env[t] = items[at]
                    fold(env)
                    if at % 2 == 0:
                        items[at] = fv(env)
            n = self.fresh("n")
            return ["List.Iterator<%s> %s = l.iterator();" % (e, t), "int %s = 0;" % n,
                    "while (%s.hasNext()) {" % t, "    " + line,
                    "    if (%s %% 2 == 0) %s.set(%s);" % (n, t, tv), "    %s++;" % n, "    %s.next();" % t, "}"], walk
        if form == 5:
            def run(env):
                del seq(env)[fn(env) % len(seq(env))]
            return ["if (l.size() > 0) l.remove(%s %% l.size());" % tn], \
                self.guarded(lambda env: len(seq(env)) > 0, run)
        which = r.choice(["v", "l", "m"])
        line, run = self.folded("%s.size()" % which, lambda env: len(env[which]))
        return [line], run

    def units(self):
        """The library's units and the function that sums them: (lines, name, fn)."""
        r = self.r
        units = [self.container_unit(s) for s in range(1, 1 + r.randrange(1, 3))]
        units += [self.generic_unit(s) for s in range(1, 1 + r.randrange(1, 3))]
        # Drawn after the others, so that what they draw stays as it was.
        units.append(self.method_unit())
        out, value = self.g.gathered(units, "libTest", 7)
        return LIBRARY_CLASSES + out, value


FEATURES = ("conditional-operands", "field-initialisers", "this-values", "super-calls", "mixed-choices",
            "enclosing-names", "nesting-corners", "constructors", "library", "derived-container-loops")


def make(seed, features, size=12):
    source, (how, value) = Gen(seed, features, size).program()
    return "// expect-%s: %s\n// generated by random_programs.py, seed %d\n%s" % (how, value, seed, source)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin")
    parser.add_argument("--seeds", default="1-40", help="A-B (inclusive) or N, several joined by commas")
    parser.add_argument("--forever", action="store_true")
    parser.add_argument("--from", dest="start", type=int, default=1000)
    parser.add_argument("--show", type=int)
    for feature in FEATURES:
        parser.add_argument("--with-" + feature, action="store_true")
    parser.add_argument("--keep", default=".")
    parser.add_argument("--size", type=int, default=12, help="at most this many statements in main")
    args = parser.parse_args()
    features = {f for f in FEATURES if getattr(args, "with_" + f.replace("-", "_"))}
    if args.show is not None:
        sys.stdout.write(make(args.show, features, args.size))
        return 0
    if not args.bin:
        parser.error("--bin is needed unless --show")
    korvo = os.path.join(os.path.abspath(args.bin), "korvo")
    if args.forever:
        seeds = itertools.count(args.start)
    else:
        seeds = []
        for part in args.seeds.split(","):
            low, _, high = part.partition("-")
            seeds += range(int(low), int(high or low) + 1)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="korvo-random-") as work:
        for seed in seeds:
            text = make(seed, features, args.size)
            path = os.path.join(work, "random_%d.k" % seed)
            open(path, "w").write(text)
            want = run_program.expectation(text)
            got = run_program.compile_and_run(korvo, path)
            if got != want:
                failed += 1
                kept = os.path.join(args.keep, "random_%d.k" % seed)
                open(kept, "w").write(text)
                print("FAIL seed %d: expected %s %s, got %s %s (kept in %s)" % (seed, *want, *got, kept))
            elif args.forever and seed % 50 == 0:
                print("seed %d ok, %d failed so far" % (seed, failed), flush=True)
    if not args.forever:
        print("random programs: %d of %d differ" % (failed, len(seeds)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
