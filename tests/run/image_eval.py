#!/usr/bin/env python3
"""Runs a compiled program image: reads the file korvo wrote and executes the
part of the instruction set whole-program tests use (integer, long, bool and
double arithmetic, moves, compares and jumps, switch tables, the loop
instructions, calls of source methods and of `==`/`!=` operator methods,
fields, arrays and array casts, classes nested in classes and anonymous
classes, classes deriving from Object, casts, throw/catch/finally with the
exception classes of the runtime catalogue (their constructors, with a
message or without, and getMessage), synchronized blocks (their action
scopes and locks), the object intrinsics hash(), toString(), getClass(),
instanceOf, extendsOf, isArrayObject and fromHash, the Class value's
getSuperClass() and newInstance(), the Array class's operations (get, set,
isArray, getLength, arrayCopy, getComponentType, newArray), the compiler's
own constants (__line__, __column__, __file__, __k_ver__ and the version
texts and numbers, which are immediates and string resources), files a
program embeds with __kPackageResource, and the runtime library users call
most: String's and StringBuffer's methods, Vector, List, Map and their
iterators, and for-each loops over them, also through a class deriving from
one of them (the table LIBRARY below says which methods, and what each
means). Any other opcode stops the run with a message naming it.
Reflection over fields and methods (their names, their order) is the
runtime's own and not modelled.

    image_eval.py IMAGE [--trace]
prints "result: N" (the value main returned) or "throw: CLASS" (an exception
nobody caught) and exits 0; a program the evaluator cannot run, or an image
that breaks a rule of the machine, exits 2 with "eval error: ..." naming the
instruction and its address.

Conventions the images leave to the machine that runs them, as taken here:
binary operators leave their result in eax and keep their operands; compound
forms store into their first operand and leave the new value in eax; a call
moves its argument count of pushed values into the callee's first stack
slots, and at its return the pushed values, saved registers, `this` loads and
open protected regions are as they were at the call; pushar saves the four
registers and popar restores them (argument code runs between them, `new`
keeps its object in eax across it); alloc runs the class's instance code,
whose `ret this` gives `this` back. A class member of a class (a nested
class) is a field of each instance that holds the class bound to that
instance; an anonymous class is bound to the frame that makes it. `this[n]`
is the object n steps out: an instance's enclosing instance, or the frame
that made it and then that frame's `this`. `closesure[n]` is slot n of the
frame that made `this`, as its makeclosesure (the first step of the object's
initialiser) found the frame's values. A catch handler finds the caught
object in the exception register and in its catch variable, the first local
of the handler's block: the slot after every slot declared before the handler.
The machine raises the catalogue's DivByZeroException,
IndexOutOfBoundsException, NullPointerException and ClassCastException as
objects a catch takes like thrown ones. A static read before its initialiser
has run reads the type's zero; main's args is an empty array. An
intrinsic's instruction takes the arguments pushed before it. An object of
a class deriving from Vector, List or Map holds the container's items
itself; the container's methods, the first slots of the class's table,
act on them. A String is a
value (equal texts are one String); of compare() only the sign is known, of
hash() only that one object gives one hash, and texts beyond ASCII, whose
length the runtime counts its own way, are not run (in a StringBuffer either).
A resource operand denotes what its record's kind says: a string resource
is a String; an embedded file is a byte[] of the file's bytes, one array per
record, into which a store stops (whether the runtime lets a program change
its image's data is its own); raw data and translated string tables read as
values are not modelled. An element store converts by the type its index operand carries, which must
be the array's element type (the generic mov_elem with a long immediate
index, which packs surplus arguments into an Object[], stores by the array's
own). A stack slot, field or static read through a String or object operand
holds a reference, or a number stored or pushed through such an operand (an enum's
value): a number stored as a value is refused there. An operand of a value type (byte to bool) holds
a number, and so does every operand of arithmetic, increments, compares of
loops and complements: anything else there stops the run. The message of an
exception the machine raises is the runtime's own, and a read of it stops.
"""
import argparse
import collections
import json
import lzma
import math
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opcode_table import OPCODES  # noqa: E402


class EvalError(Exception):
    pass


class Thrown(Exception):
    def __init__(self, obj):
        super().__init__(obj)
        self.obj = obj


# Type codes of operands: 1 byte, 2 char, 3 short, 4 int, 5 long, 6 float, 7 double, 8 bool;
# byte and char are unsigned.
NUMERIC = {1, 2, 3, 4, 5, 6, 7}
# Built-in class numbers (a cast's target) to type codes: bool, byte, char,
# short, int, long, float, double.
SYSCLASS_TYPE = {1: 8, 2: 1, 3: 2, 4: 3, 5: 4, 6: 5, 7: 6, 8: 7}
UNSET = object()
RUNTIME_MESSAGE = object()  # the message of an exception the machine raises
TYPE_NAMES = {1: "a byte", 2: "a char", 3: "a short", 4: "an int", 5: "a long", 6: "a float", 7: "a double",
              8: "a bool", 9: "a String", 11: "an object"}
VALUE_TYPES = (1, 2, 3, 4, 5, 6, 7, 8)
REFERENCE_TYPES = (9, 11)  # String and object operands carry references
INT_OPS = {"add": lambda x, y: x + y, "sub": lambda x, y: x - y, "mul": lambda x, y: x * y,
           "shl": lambda x, y: x << y, "shr": lambda x, y: x >> y, "and": lambda x, y: x & y,
           "or": lambda x, y: x | y, "xor": lambda x, y: x ^ y}


def wrap(value, bits):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


def convert(value, dtype, where="the value is"):
    """The value as the operand's data type reads it; a value type's operand
    takes numbers only (`where` names it in the stop)."""
    if value is UNSET:
        raise EvalError("read of a slot never written")
    if value is RUNTIME_MESSAGE:
        raise EvalError("%s %s, outside the evaluated subset" % (where, describe(value)))
    if isinstance(value, Opaque):
        return value if dtype not in VALUE_TYPES or dtype in value.types else value.beyond()
    if dtype not in VALUE_TYPES:
        return value
    numeric(value, where, TYPE_NAMES[dtype])
    if dtype == 7:
        return float(value)
    if dtype == 6:
        try:
            return struct.unpack("<f", struct.pack("<f", float(value)))[0]
        except OverflowError:
            raise EvalError("%s %s, beyond every float: its rounding is outside the evaluated subset"
                            % (where, describe(value))) from None
    if isinstance(value, float):
        if not math.isfinite(value):
            raise EvalError("%s %s: its conversion to %s is outside the evaluated subset"
                            % (where, describe(value), TYPE_NAMES[dtype]))
        value = int(value)  # truncation toward zero
    value = int(value)
    if dtype == 8:
        return 1 if value else 0
    if dtype in (1, 2):  # byte and char are unsigned
        return value & (0xFF if dtype == 1 else 0xFFFF)
    return wrap(value, {3: 16, 4: 32, 5: 64}[dtype])


def numeric(value, where, wanted="a number"):
    """The value, which the instruction needs to be a number."""
    if isinstance(value, Opaque):
        value.beyond()
    if isinstance(value, (int, float)):
        return value
    raise EvalError("%s %s, not %s" % (where, describe(value), wanted))


class Coded(int):
    """An integral or bool value as a push passes it, with the data type of
    the pushed operand: a parameter of any type (String's `+`) is given the
    value and its type, and a character reads otherwise than its code. Code
    11 marks a number stored through an object operand (reference_typed)."""

    def __new__(cls, value, code):
        obj = super().__new__(cls, value)
        obj.code = code
        return obj


class Opaque:
    """A number of which the runtime fixes only a part: of String's compare()
    the sign, of an object's hash() that it is the same for the same object
    (one Opaque per object). It moves through variables of its types (and
    through references); any other use stops."""

    def __init__(self, what, known, value, types):
        self.what, self.known, self.value, self.types = what, known, value, types

    def beyond(self):
        not_modelled("%s used beyond %s" % (self.what, self.known))

    def __repr__(self):
        return self.what


def opaque_order(a, b):
    """The flags of a compare where a or b is an Opaque: a sign against zero,
    a hash against a hash (equal or not; which is greater stays unknown)."""
    if isinstance(a, Opaque) and isinstance(b, Opaque) and a.value is None and b.value is None:
        return 0 if a is b else UNEQUAL
    for sign, other, direction in ((a, b, 1), (b, a, -1)):
        if isinstance(sign, Opaque) and sign.value is not None and not isinstance(other, Opaque) and other == 0:
            return sign.value * direction
    return (a if isinstance(a, Opaque) else b).beyond()


class Unequal:
    """The flags of two different hashes: unequal, in an order nobody knows."""

    def __eq__(self, other):
        return False

    def __ne__(self, other):
        return True

    def order(self, other):
        not_modelled("the order of two different hash() values")

    __lt__ = __le__ = __gt__ = __ge__ = order
    __hash__ = None


UNEQUAL = Unequal()


def reference_typed(value, dtype):
    """A number stored through a String or object operand (an enum's value
    is typed by its enum class) is kept as one the code takes for such."""
    if dtype in REFERENCE_TYPES and isinstance(value, int) and not as_reference(value):
        return Coded(value, 11)
    return value


def as_reference(value):
    return isinstance(value, Coded) and value.code == 11


class Obj:
    def __init__(self, klass, nfields, outer=None):
        self.klass = klass
        self.fields = [UNSET] * nfields
        self.outer = outer  # the enclosing instance, or the Closure that made it
        # Of a class deriving from Vector, List or Map: the container's own
        # state, which lives in the derived object.
        self.native = None

    def __repr__(self):
        return "an object of class %s" % self.klass.name


class Arr:
    def __init__(self, items, code, elem=None, dims=1, embedded=False):
        self.items = items
        # The bytes of a file embedded in the image: whether a store into
        # them is allowed, and seen by the next read, is the runtime's own.
        self.embedded = embedded
        self.code = code  # the element type: a type code, 11 for objects and arrays
        # The innermost element class, ("sys", number) or ("holder", address),
        # and the number of dimensions: what an array cast tests.
        self.elem, self.dims = elem, dims

    def __repr__(self):
        return "an array of %d" % len(self.items)


class Native:
    """An object of a runtime-library class: a StringBuffer (its text), a
    Vector or a List (its items), a Map (its keys in order and their values,
    and the key class's operator slots), an iterator (what it walks and the
    entry it stands on)."""

    def __init__(self, number):
        self.number = number
        self.text, self.items, self.values, self.operators = "", [], [], None
        # One token per item, which stays with the item while others come and
        # go: what an iterator keeps. The version counts every change, so a
        # loop over the container sees one its body made.
        self.entries, self.version = [], 0
        self.element = None  # a Vector's or a List's element type, by its link name
        # An iterator: its container, the token of the entry it stands on
        # (None behind the last, as the container's version was then), and
        # why it may no longer be used.
        self.owner, self.entry, self.seen, self.spent = None, None, 0, None

    def __repr__(self):
        return "an object of the runtime's %s" % LIBRARY_CLASSES[self.number]


class RuntimeText:
    """What toString() gives for an object: a text the runtime formats. Of it
    only this is known: it equals the text of the same object."""

    def __init__(self, obj):
        self.obj = obj

    def __repr__(self):
        return "the runtime's text of %s" % describe(self.obj)


class ClassValue:
    """What getClass() gives: one value per class, so the same class compares equal."""

    def __init__(self, ident):
        self.ident = ident

    def __repr__(self):
        return "the Class value of %s" % (self.ident,)


class Closure:
    """The frame that made an object of an anonymous class, with its `this`."""

    def __init__(self, frame, this):
        self.frame, self.this = frame, this


class ClassRef:
    """A class bound to what its instances are made inside of."""

    def __init__(self, klass, outer):
        self.klass, self.outer = klass, outer

    def __repr__(self):
        return "the class %s" % self.klass.name


def describe(value):
    """A value as a stop names it."""
    if value is None:
        return "nilptr"
    if value is UNSET:
        return "nothing"
    if value is RUNTIME_MESSAGE:
        return "the runtime's own message of an exception it raised"
    if isinstance(value, str):
        return "the String %s" % json.dumps(value, ensure_ascii=False)
    if isinstance(value, float):
        return "the double %r" % value
    if isinstance(value, int):
        return "the integer %d" % value
    if isinstance(value, Closure):
        return "the frame of a method"
    if isinstance(value, tuple):
        return {"class": "a class (a static call's `this`)", "type": "a type id",
                "addr": "a code address"}.get(value[0], repr(value))
    return repr(value)


class Klass:
    def __init__(self, name, base, ident, dynamic=(), static=(), nfields=0):
        self.name, self.base, self.ident = name, base, ident
        self.dynamic, self.static, self.nfields = list(dynamic), list(static), nfields
        self.instance = self.holder = None
        self.class_fields = []  # (field index, holder of the nested class)
        self.anonymous = []     # holders of the anonymous classes, by index


# The exception classes of the runtime catalogue: number -> (name, base number).
CATALOGUE_EXCEPTIONS = {
    20: ("Exception", None), 21: ("Error", 20), 22: ("IOException", 20), 23: ("InterruptedException", 20),
    24: ("RuntimeException", 20), 25: ("RuntimeError", 21), 26: ("DivByZeroException", 20),
    27: ("IndexOutOfBoundsException", 20), 28: ("ArrayStoreException", 20), 29: ("ClassCastException", 20),
    30: ("IllegalArgumentException", 20), 31: ("NullPointerException", 20), 32: ("OutOfMemoryError", 21),
    33: ("InvalidIteratorException", 20), 34: ("StackOverflowException", 20), 35: ("TimeoutException", 20)}
OBJECT_CLASS = 9  # the root class every object derives from
EXCEPTION, DIV_BY_ZERO, INDEX_OUT_OF_BOUNDS, CLASS_CAST, NULL_POINTER = 20, 26, 27, 29, 31
# Exception's own fields, which every exception object starts with: message, errcode.
EXCEPTION_FIELDS = (None, 0)
MESSAGE = 0
# A catalogue method's link name: its result type's link name, "@", its
# class's, "/", its name ("#C" after the name of one that is not virtual),
# then its parameter types' link names in parentheses.
CATALOGUE_LINK = re.compile(r"(?P<result>[^@]*)@/(?P<owner>\w+)/(?P<name>\w+)(?:#C)?\((?P<params>.*)\)")
STATIC_CALL = 26  # the call kind of a static method's descriptor; 16 is an instance method's
CatalogueMethod = collections.namedtuple("CatalogueMethod", "number static link result owner name params")


def catalogue_method(number, static, link):
    """A catalogue method: the class its descriptor numbers, whether it is
    static, and what its link name declares."""
    found = CATALOGUE_LINK.fullmatch(link)
    if not found:
        raise EvalError("a catalogue method with the link name %r" % link)
    method = CatalogueMethod(number, static, link, **found.groupdict())
    if number in CATALOGUE_EXCEPTIONS and CATALOGUE_EXCEPTIONS[number][0] != method.owner:
        raise EvalError("the catalogue method %s, whose descriptor numbers the class %d" % (link, number))
    return method


def exception_methods(number, name):
    """The instance methods of a catalogue exception class by slot:
    Exception's, in the order it declares them, then the class's own two
    constructors (its base was set before they were declared, so a base's
    own constructors are not among them)."""
    methods = [catalogue_method(EXCEPTION, False, link) for link in (
        "/Exception@/Exception/Exception()", "/Exception@/Exception/Exception(/String)",
        "/String@/Exception/getMessage#C()", "/long@/Exception/getErrorCode#C()")]
    if number != EXCEPTION:
        methods += [catalogue_method(number, False, "/Exception@/{0}/{0}({1})".format(name, params))
                    for params in ("", "/String")]
    return methods


SYS_KLASS = {number: Klass(name, None if base is None else ("sys", base), ("sys", number),
                           dynamic=exception_methods(number, name), nfields=2)
             for number, (name, base) in CATALOGUE_EXCEPTIONS.items()}


# Every object's root class: no fields, no methods of its own.
SYS_KLASS[OBJECT_CLASS] = Klass("Object", None, ("sys", OBJECT_CLASS))
# The runtime-library classes whose methods the evaluator runs (the table LIBRARY).
LIBRARY_CLASSES = {10: "String", 37: "StringBuffer", 40: "Vector", 41: "List", 42: "List.Iterator", 43: "Map",
                   44: "Map.Iterator"}
STRING, BUFFER, VECTOR, LIST, LIST_ITERATOR, MAP, MAP_ITERATOR = 10, 37, 40, 41, 42, 43, 44
# The containers a program's class may derive from; their methods (the
# first slots of the derived class's table) act on the state the derived
# object carries.
CONTAINERS = (VECTOR, LIST, MAP)
for _number in CONTAINERS:
    SYS_KLASS[_number] = Klass(LIBRARY_CLASSES[_number], None, ("sys", _number))
# A method of a runtime-library class as its descriptor names it.
LibraryMethod = collections.namedtuple("LibraryMethod", "number slot static link")


def catalogue_klass(number):
    if number not in SYS_KLASS:
        raise EvalError("the catalogue class %d is outside the evaluated subset" % number)
    return SYS_KLASS[number]


def runtime_exception(number):
    """An exception object the machine raises itself, whose message is the
    runtime's own."""
    obj = Obj(SYS_KLASS[number], 2)
    obj.fields[:] = EXCEPTION_FIELDS
    obj.fields[MESSAGE] = RUNTIME_MESSAGE
    return obj


def zero_of(dtype):
    """What a variable of the data type holds before its first store."""
    if dtype in (1, 2, 3, 4, 5, 8):
        return 0
    if dtype in (6, 7):
        return 0.0
    if dtype in (9, 11, 12):
        return None
    return UNSET


class Frame:
    def __init__(self, code, args, ret, machine):
        self.code, self.slots, self.nargs, self.ret = code, list(args), len(args), ret
        self.loops = {}  # end of a loop's code -> its state while it runs
        # What a return must find as it was at the call.
        self.depths = machine.depths()


class Image:
    def __init__(self, data):
        if data[:4] != b"KB! ":
            raise EvalError("not a program image")
        if struct.unpack_from("<Q", data, 28)[0] & 1:
            raw = struct.unpack_from("<Q", data, 72)[0]
            data = data[:136] + lzma.decompress(data[136 + raw:], format=lzma.FORMAT_ALONE)
        self.data = data
        self.cache = {}
        self.classes = None
        self.embedded = {}  # record address -> the byte[] of an embedded file

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def decode(self, at):
        """(opcode name, operands [(kind, dtype, value)], next position)."""
        if at in self.cache:
            return self.cache[at]
        if not 0 <= at <= len(self.data) - 4:
            raise EvalError("jump outside the image: %d" % at)
        number = self.u32(at)
        name, count = OPCODES.get(number, ("opcode %d" % number, None))
        if count is None:
            raise EvalError("%s at 0x%X is outside the evaluated subset" % (name, at))
        operands = []
        for i in range(count):
            word, value = struct.unpack_from("<Iq", self.data, at + 4 + 12 * i)
            operands.append((word & 0xFFFFFF, word >> 24, value))
        self.cache[at] = result = (name, operands, at + 4 + 12 * count)
        return result

    def text_ref(self, field):
        rel, length = struct.unpack_from("<qI", self.data, field)
        start = field + rel - 12
        return self.data[start:start + length].decode("utf-8", "replace")

    def resource_bytes(self, at):
        """The bytes of the resource record at `at`, whose length its head
        gives: a record that is none, or runs past the image, stops the run."""
        if at < 0 or at + 28 > len(self.data) or self.u32(at) != 155:
            raise EvalError("resource operand names 0x%X, which holds no resource" % at)
        length = struct.unpack_from("<q", self.data, at + 20)[0]
        if length < 0 or at + 28 + length > len(self.data):
            raise EvalError("the resource at 0x%X claims %d bytes, past the image's end" % (at, length))
        return self.data[at + 28:at + 28 + length]

    def resource_text(self, at):
        return self.resource_bytes(at).decode("utf-8", "replace")

    def resource(self, at):
        """What a resource operand denotes, by the kind its record's second
        operand carries: a string's text is a String; a file the program
        embeds (__kPackageResource) is a byte[] of the file's bytes, one
        array per record. Raw data is read only by the instructions that
        take it (an array initialiser), and which text of a translated table
        a program sees is the runtime's choice by its language."""
        payload = self.resource_bytes(at)
        kind = self.u32(at + 16) & 0xFFFFFF
        if kind == 0:
            return payload.decode("utf-8", "replace")
        if kind == 2:
            if at not in self.embedded:
                self.embedded[at] = Arr(list(payload), 1, ("sys", TYPE_SYSCLASS[1]), embedded=True)
            return self.embedded[at]
        what = {1: "raw data", 4: "a translated string table"}.get(kind, "kind %d" % kind)
        not_modelled("the resource at 0x%X (%s) read as a value" % (at, what))

    def container(self, at):
        """(kind, [(tag, body position)], end) of a member container."""
        kind, count = struct.unpack_from("<II", self.data, at)
        entries, at = [], at + 8
        for _ in range(count):
            tag = self.u32(at)
            body = at + 32
            size = 32
            if tag == 23:
                size = 64 if self.u32(body) != 3 else 96
            entries.append((tag, body))
            at = body + size
        return kind, entries, at

    def find_classes(self):
        """Class records by the code address their first operand names."""
        self.classes = {}
        for match in re.finditer(re.escape(struct.pack("<I", 154)), self.data):
            at = match.start()
            try:
                words = [struct.unpack_from("<Iq", self.data, at + 4 + 12 * i) for i in range(9)]
                if words[2][0] & 0xFFFFFF != 30 or words[6][0] & 0xFFFFFF != 30:
                    continue
                tables, pos = [], at + 116
                for want in (16, 34, 14, 15, 13):
                    kind, entries, pos = self.container(pos)
                    if kind != want:
                        raise ValueError
                    tables.append(entries)
            except (struct.error, ValueError):
                continue
            end = pos
            holder = end + words[0][1]
            base_kind, base_value = words[5][0] & 0xFFFFFF, words[5][1]
            base = ("sys", base_value) if base_kind == 31 else (end + base_value if base_kind in (19, 39) else None)
            name = self.resource_text(end + words[2][1])
            klass = Klass(name, base, ("holder", holder), [b for _, b in tables[0]], [b for _, b in tables[1]],
                          len(tables[2]))
            if words[3][0] & 0xFFFFFF == 19 and words[3][1] != 0:
                klass.instance = end + words[3][1]
            klass.holder = holder
            # A class entry's value leads from its body to the class's holder.
            klass.class_fields = [(i, b + struct.unpack_from("<q", self.data, b)[0])
                                  for i, (tag, b) in enumerate(tables[2]) if tag == 31]
            klass.anonymous = [b + struct.unpack_from("<q", self.data, b)[0] if tag == 31 else None
                               for tag, b in tables[4]]
            self.classes[holder] = klass

    def catalogue_method(self, record):
        """The catalogue method a record declares: its descriptor, then its
        link name."""
        _, ops, after = self.decode(record)
        if ops[1][0] != 30:
            raise EvalError("catalogue method record at 0x%X without its link name" % record)
        descriptor = ops[0][2]
        link = self.resource_text(after + ops[1][2])
        if descriptor >> 48 in LIBRARY_CLASSES:
            return LibraryMethod(descriptor >> 48, descriptor & 0xFFFFFFFF,
                                 (descriptor >> 32) & 0xFFFF == STATIC_CALL, link)
        return catalogue_method(descriptor >> 48, (descriptor >> 32) & 0xFFFF == STATIC_CALL, link)

    def member_path(self, body):
        """The path (link name) of a member container's entry, by its body."""
        return self.text_ref(body - 16)

    def klass(self, holder):
        if self.classes is None:
            self.find_classes()
        if holder not in self.classes:
            raise EvalError("no class record for the class at 0x%X" % holder)
        return self.classes[holder]


# The runtime-library classes' methods as the catalogue declares them: the
# instance methods in slot order, then after "|" the static ones (slots S0,
# S1 ...), each with its parameters' types. A slot takes its own parameter
# list only, though one row of LIBRARY may serve several overloads.
DECLARED = {
    STRING: """String(byte[]) String(byte[],int,int) String(char[],bool) String(char[],int,int,bool)
        String(byte[],String) String(byte[],int,int,String) String(String) length() find(String)
        find(String,int,int) substring(int,int) substring(int) escape() split(String) split(char) +(Object)
        startsWith(String) endsWith(String) indexOf(String,int) indexOf(char,int) indexOf(String) indexOf(char)
        lastIndexOf(String,int) lastIndexOf(char,int) lastIndexOf(String) lastIndexOf(char) append(Object)
        insert(int,Object) getBytes() getBytes(String) toCharArray(bool) isDigit() parseLong() parseHex() parseInt()
        parseBool() parseFloat() parseDouble() replace(int,int,String) replace(String,String) lower() upper()
        equals(String) equalsIgnoreCase(String) countChar(char) countString(String) countStringIgnoreCase(String)
        appendPath(String) trim(bool) ltrim(bool) rtrim(bool) replaceExtension(String) removeExtension()
        replaceFilenameAndExtension(String) replaceFilename(String) findExtension() findFilenameAndExtension()
        findFilename() findPathFilename() findVolume() findVolumePath() isDot() toRelativePath(String,bool,bool)
        toAbsolutePath(String) charAt(int) decodeURI() encodeURI(bool) charset() compare(String) ==(String)
        !=(String) parseMarkdown() parseDate(String,int) [](int)
        | detectCharset(byte[],int,int) fill(char,int) formatPath(String,bool) format(String,Object[])
        formatDate(String,long)""",
    BUFFER: """StringBuffer() StringBuffer(byte[]) StringBuffer(int) StringBuffer(byte[],int,int)
        StringBuffer(char[],bool) StringBuffer(char[],int,int,bool) StringBuffer(byte[],String)
        StringBuffer(byte[],int,int,String) StringBuffer(String) length() find(String) find(String,int,int)
        substring(int,int) escape() split(String) split(char) +=(Object) startsWith(String) endsWith(String)
        indexOf(String,int) indexOf(char,int) indexOf(String) indexOf(char) lastIndexOf(String,int)
        lastIndexOf(char,int) lastIndexOf(String) lastIndexOf(char) append(Object) insert(int,String)
        insert(int,char) getBytes() getBytes(String) toCharArray(bool) isDigit() parseLong() parseHex() parseInt()
        parseBool() parseFloat() parseDouble() replace(int,int,String) replace(String,String) lower() upper()
        equals(String) equalsIgnoreCase(String) countChar(char) countString(String) countStringIgnoreCase(String)
        appendPath(String) trim(bool) ltrim(bool) rtrim(bool) replaceExtension(String) removeExtension()
        replaceFilenameAndExtension(String) replaceFilename(String) findExtension() findFilenameAndExtension()
        findFilename() findPathFilename() findVolume() findVolumePath() isDot() toRelativePath(String,bool,bool)
        toAbsolutePath(String) charAt(int) appendFill(char,int) decodeURI() encodeURI(bool) charset()
        compare(String) capacity() resizeCapacity(int) toString() append(byte[],int,int) append(char[],int,int,bool)
        clear() finalize() substring(int) [](int)
        | formatPath(bool)""",
    VECTOR: """Vector() Vector(int) size() add(Element) insert(int,Element) get(int) remove(int) remove(Object)
        indexOf(Object) lastIndexOf(Object) contains(Element) removeRange(int,int) clear() toArray(Element[])
        set(int,Element) [](int,Element) [](int) addAll(Element[]) finalize()""",
    LIST: """List() add(Element) add(int,Element) insert(Iterator,Element) remove(Iterator) remove(int)
        remove(Object) get(int) clear() iterator() pollLast() pollHead() toArray(Element[]) contains(Element)
        indexOf(Element) lastIndexOf(Element) addAll(Element[]) size() finalize()""",
    LIST_ITERATOR: """hasNext() next() hasPrevious() set(Element) get() getPrev() getNext() head() tail() clone()
        equals(Iterator) finalize()""",
    MAP: """Map() put(Key,Value) get(Key) findHigher(Key,bool) findLower(Key,bool) containsKey(Key) remove(Key)
        remove(Iterator) clear() iterator() find(Key) [](Key,Value) [](Key) size() finalize()""",
    MAP_ITERATOR: """hasNext() next() hasPrevious() getKey() getValue() setValue(Value) head() tail() previous()
        clone() equals(Iterator) finalize()""",
}
DECLARATION = re.compile(r"(\S+?)\(([^)]*)\)")


def declared_methods():
    """(class number, slot) -> (name, parameter types); a static slot is "S" and its number."""
    found = {}
    for number, text in DECLARED.items():
        for static, part in enumerate(text.split("|")):
            for slot, (name, params) in enumerate(DECLARATION.findall(part)):
                found[(number, "S%d" % slot if static else slot)] = (name, params.split(",") if params else [])
    return found


LIBRARY_METHODS = declared_methods()
assert [sum(key[0] == n for key in LIBRARY_METHODS) for n in sorted(DECLARED)] == [79, 82, 19, 19, 12, 15, 12]


def ascii_only(text):
    """Past ASCII, what a length or an order counts (bytes or characters) is
    the runtime's own; such texts stay outside the subset."""
    if not text.isascii():
        not_modelled("a text beyond ASCII (%r)" % text)
    return text


def text_of(value):
    """What String's `+` appends for a value of the type it was pushed with."""
    if isinstance(value, str):
        return value
    if isinstance(value, Opaque):
        value.beyond()
    code = value.code if isinstance(value, Coded) else None
    if code == 8:
        return "true" if value else "false"
    if code == 2:
        return ascii_only(chr(value))
    if code in (1, 3, 4, 5):
        return str(int(value))
    raise EvalError("String + %s is outside the evaluated subset" % describe(value))


def operand_name(op, next_pc):
    """The slot or value an operand names, as a stop names it."""
    kind, _, value = op
    names = {9: "stack[%d]", 11: "closesure[%d]", 14: "field %d of this", 21: "register %d",
             13: "class ptr [this + %d]"}
    if kind in names:
        return names[kind] % value
    if kind in (19, 39, 30):
        return "%s 0x%X" % ("the String literal at" if kind == 30 else "address",
                            (next_pc + value) & 0xFFFFFFFFFFFFFFFF)
    if kind == 12:
        return "this[%d]" % value if value else "this"
    if kind == 20:
        return "the exception register"
    if kind == 0 and op[1] == 11:
        return "the nilptr operand"
    return "the operand of kind %d" % kind


def holding(op, next_pc):
    """The start of a stop that names what an operand reads."""
    return operand_name(op, next_pc) + (" holds" if op[0] in (9, 11, 14, 19, 20, 21, 39) else " is")


class Machine:
    STEP_LIMIT = 20_000_000

    def __init__(self, image, trace=False):
        self.img = image
        self.trace = trace
        self.regs = [0, 0, 0, 0]
        self.special = {"exc": None}
        self.stack = []
        self.this = None
        self.this_stack = []
        self.saved_regs = []  # pushar .. popar
        self.frames = []
        self.flags = 0
        self.statics = {}
        self.seh = []          # installed protected regions
        self.pending_catch = []  # mapseh entries waiting for their inst seh
        self.exit_code = 0
        self.finally_stack = []
        self.catch_slots = {}
        self.pc = 192
        self.result = None
        self.steps = 0
        self.seh_floor = 0  # regions below it belong to the caller of a method the runtime runs
        self.locks = []  # lock records held, innermost last
        self.closing = []  # where each action scope whose cleanup runs goes on
        self.hashes = {}  # id of an object -> (the object, its hash: an Opaque)
        self.class_values = {}
        self.library_link = None  # the link name of the library method being called

    def depths(self):
        return (len(self.stack), len(self.saved_regs), len(self.this_stack), len(self.seh),
                len(self.pending_catch), len(self.finally_stack), len(self.locks))

    def region(self):
        """What a protected region or an action scope restores when an
        exception leaves it."""
        return {"frames": len(self.frames), "stack": len(self.stack), "this": len(self.this_stack),
                "saved": len(self.saved_regs), "self": self.this, "finally": len(self.finally_stack),
                "pending": len(self.pending_catch), "action": False}

    # Operands -------------------------------------------------------------
    def field_object(self):
        if self.this is None:
            raise Thrown(runtime_exception(NULL_POINTER))
        if not isinstance(self.this, Obj):
            raise EvalError("field of `this` without an object (`this` is %s)" % describe(self.this))
        return self.this

    def outward(self, steps):
        """The object `steps` steps out of `this`."""
        here = self.this
        for _ in range(steps):
            if isinstance(here, Obj) and here.outer is not None:
                here = here.outer
            elif isinstance(here, Closure):
                here = here.this
            else:
                raise EvalError("this[%d]: %s has nothing around it" % (steps, describe(here)))
        if isinstance(here, Closure):
            raise EvalError("this[%d] names the frame of a method, not an object" % steps)
        return here

    def read(self, op, next_pc):
        kind, dtype, value = op
        if 1 <= kind <= 8:
            if kind == 7:
                return struct.unpack("<d", struct.pack("<q", value))[0]
            if kind == 6:
                return struct.unpack("<f", struct.pack("<I", value & 0xFFFFFFFF))[0]
            return convert(value, kind if kind != 8 else 8)
        if kind == 0 and dtype == 11:
            found = None  # nilptr
        elif kind == 12:
            found = self.field_object() if value == 0 else self.outward(value)
        elif kind == 13:
            found = self.anonymous_class(value)
        elif kind == 30:
            found = self.img.resource(next_pc + value)
        else:
            box, key = self.cell(op, next_pc)
            if box[key] is UNSET:
                raise EvalError("read of %s before any store" % operand_name(op, next_pc))
            found = box[key]
            # A machine that counts references by operand type would take a
            # number stored as a value for a reference. (A number stored
            # through a reference operand, an enum's value, is read so; so is
            # an argument as it was pushed, since a parameter of an enum type
            # receives its items as ints; registers hold whatever the last
            # instruction left.)
            if dtype in REFERENCE_TYPES and kind != 21 and isinstance(found, (int, float)) and not isinstance(found, Coded):
                raise EvalError("%s %s, read as %s" % (holding(op, next_pc), describe(found), TYPE_NAMES[dtype]))
        return convert(found, dtype, holding(op, next_pc))

    def number(self, op, next_pc):
        """The operand's value, which the instruction needs to be a number
        whatever type the operand carries."""
        return numeric(self.read(op, next_pc), holding(op, next_pc))

    def anonymous_class(self, index):
        """class ptr [this + n]: an anonymous class of the class of `this`,
        bound to the frame that runs."""
        here = self.this
        klass = here.klass if isinstance(here, Obj) else (
            self.img.klass(here[1]) if isinstance(here, tuple) and here[0] == "class" else None)
        if klass is None or not 0 <= index < len(klass.anonymous) or klass.anonymous[index] is None:
            raise EvalError("class ptr [this + %d] of %s" % (index, describe(here)))
        target = self.img.klass(klass.anonymous[index])
        return ClassRef(target, Closure(self.frames[-1], here) if isinstance(here, Obj) else None)

    def read_index(self, op, next_pc):
        return self.read((op[0], 4, op[2]), next_pc)

    def cell(self, op, next_pc):
        """(container, key) of a writable operand."""
        kind, dtype, value = op
        if kind == 9:
            frame = self.frames[-1]
            if not 0 <= value < len(frame.slots):
                raise EvalError("stack[%d] outside the frame of %d slots" % (value, len(frame.slots)))
            return frame.slots, value
        if kind == 21:
            if not 0 <= value < len(self.regs):
                raise EvalError("register %d, of %d" % (value, len(self.regs)))
            return self.regs, value
        if kind == 14:
            obj = self.field_object()
            if not 0 <= value < len(obj.fields):
                raise EvalError("field %d of %r, which has %d" % (value, obj, len(obj.fields)))
            return obj.fields, value
        if kind in (19, 39):
            where = next_pc + value
            if not 192 <= where < len(self.img.data):
                raise EvalError("operand names 0x%X, outside the image" % (where & 0xFFFFFFFFFFFFFFFF))
            # The image's data is zero before any initialiser stores into it.
            if self.statics.get(where, UNSET) is UNSET:
                self.statics[where] = zero_of(dtype)
            return self.statics, where
        if kind == 20:
            return self.special, "exc"
        if kind == 11:
            return self.closure_cell(value)
        raise EvalError("operand kind %d is outside the evaluated subset" % kind)

    def closure_cell(self, index):
        """Slot `index` of the closure of `this`."""
        closure = getattr(self.this, "closure", None) if isinstance(self.this, Obj) else None
        if closure is None:
            raise EvalError("closesure[%d] where `this` (%s) has no closure" % (index, describe(self.this)))
        if not 0 <= index < len(closure):
            raise EvalError("closesure[%d] outside a closure of %d slots" % (index, len(closure)))
        return closure, index

    def write(self, op, value, next_pc):
        box, key = self.cell(op, next_pc)
        box[key] = reference_typed(convert(value, op[1], operand_name(op, next_pc) + " is given"), op[1])

    def member_cell(self, obj, field_op):
        if obj is None:
            raise Thrown(runtime_exception(NULL_POINTER))
        if not isinstance(obj, Obj):
            raise EvalError("field access on %s" % describe(obj))
        if field_op[0] != 14:
            raise EvalError("member operand of kind %d" % field_op[0])
        if not 0 <= field_op[2] < len(obj.fields):
            raise EvalError("field %d of %r, which has %d" % (field_op[2], obj, len(obj.fields)))
        return obj.fields, field_op[2]

    def element_cell(self, arr, index):
        if arr is None:
            raise Thrown(runtime_exception(NULL_POINTER))
        if not isinstance(arr, Arr):
            raise EvalError("element of %s" % describe(arr))
        if not 0 <= index < len(arr.items):
            raise Thrown(runtime_exception(INDEX_OUT_OF_BOUNDS))
        return arr.items, index

    # Arithmetic -----------------------------------------------------------
    @staticmethod
    def result_type(a, b):
        """The type of a binary result: the wider operand, at least int."""
        if a in NUMERIC and b in NUMERIC:
            return max(a, b, 4)
        return a if a in NUMERIC else b if b in NUMERIC else a or b

    @staticmethod
    def operation_type(name, a, b):
        """A shift has its left operand's type (at least int); the others
        the wider operand's."""
        if name in ("shl", "shr"):
            return max(a, 4) if a in NUMERIC else a
        return Machine.result_type(a, b)

    @staticmethod
    def arith(name, x, y, dtype):
        numeric(x, "its first operand is")
        numeric(y, "its second operand is")
        if dtype not in (6, 7) and (isinstance(x, float) or isinstance(y, float)):
            raise EvalError("%s of %s and %s in integers" % (name, describe(x), describe(y)))
        if name in ("div", "mod") and dtype not in (6, 7) and y == 0:
            raise Thrown(runtime_exception(DIV_BY_ZERO))
        if dtype in (6, 7):
            x, y = float(x), float(y)
            ops = {"add": x + y, "sub": x - y, "mul": x * y}
            if name in ops:
                return ops[name]
            if name == "div":
                if y == 0:
                    raise EvalError("double division by zero")
                return x / y
            raise EvalError("%s on doubles" % name)
        bits = 64 if dtype == 5 else 32
        if name in ("shl", "shr"):
            y &= bits - 1
        if name == "div":
            q = abs(x) // abs(y)
            return q if (x < 0) == (y < 0) else -q
        if name == "mod":
            r = abs(x) % abs(y)
            return r if x >= 0 else -r
        return INT_OPS[name](x, y)

    # Classes --------------------------------------------------------------
    def base_of(self, klass):
        base = klass.base
        if base is None:
            return None
        if isinstance(base, tuple):
            return catalogue_klass(base[1])
        return self.img.klass(base)

    def derives(self, klass, want):
        """Whether klass is the class want names, ("holder", address) or
        ("sys", number), or derives from it."""
        if want == ("sys", OBJECT_CLASS):
            return True
        while klass is not None:
            if klass.ident == want:
                return True
            klass = self.base_of(klass)
        return False

    def is_instance(self, value, want):
        """Whether a value (not nilptr) is an object of the class want names."""
        if want == ("sys", OBJECT_CLASS):
            return True
        if want[0] == "sys" and want[1] in LIBRARY_CLASSES:
            return library_object(value) == want[1] or (isinstance(value, Obj) and want[1] in CONTAINERS
                                                         and self.derives(value.klass, want))
        if want[0] == "sys" and want[1] not in CATALOGUE_EXCEPTIONS:
            catalogue_klass(want[1])
        return isinstance(value, Obj) and self.derives(value.klass, want)

    def element_fits(self, have, want):
        """Whether an array whose elements are of the class have is an array of want."""
        if have == want:
            return True
        if have[0] == "sys" and have[1] in SYSCLASS_TYPE:
            return False  # an array of a value type is that type's array only
        if want == ("sys", OBJECT_CLASS):
            return True
        klass = self.img.klass(have[1]) if have[0] == "holder" else catalogue_klass(have[1])
        return self.derives(klass, want)

    def new_object(self, klass, outer):
        obj = Obj(klass, klass.nfields, outer)
        for index, holder in klass.class_fields:
            obj.fields[index] = ClassRef(self.img.klass(holder), obj)
        if self.derives(klass, ("sys", 20)):
            obj.fields[:2] = EXCEPTION_FIELDS
        container = next((n for n in CONTAINERS if self.derives(klass, ("sys", n))), None)
        if container is not None:
            obj.native = Native(container)
        return obj

    # Control --------------------------------------------------------------
    def enter(self, code, args, ret):
        self.frames.append(Frame(code, args, ret, self))
        if len(self.frames) > 2000:
            raise EvalError("call depth above 2000")
        return code

    def call(self, target_op, nargs, at, next_pc):
        kind, _, value = target_op
        if kind in (19, 37, 39):
            record = next_pc + value
        elif kind == 16 and library_object(self.this) is not None:
            return self.library_call(library_object(self.this), value & 0xFFFFFFFF, self.pop_args(nargs), next_pc)
        elif kind in (16, 34):
            klass = self.klass_of(self.this)
            table = klass.dynamic if kind == 16 else klass.static
            slot = value & 0xFFFFFFFF
            if slot >= len(table):
                raise EvalError("method slot %d of %s" % (slot, klass.name))
            record = table[slot]
        else:
            raise EvalError("call through operand kind %d" % kind)
        args = self.pop_args(nargs)
        if isinstance(record, CatalogueMethod):  # a method of a catalogue class, by slot
            return self.catalogue_call(record, args, next_pc)
        number = self.img.u32(record)
        if number == 2:  # a catalogue method
            method = self.img.catalogue_method(record)
            if isinstance(method, LibraryMethod):
                if not method.static and library_state(self.this)[0] != method.number:
                    raise EvalError("%s's method of slot %d called on %s"
                                    % (LIBRARY_CLASSES[method.number], method.slot, describe(self.this)))
                return self.library_call(method.number, method.slot, args, next_pc, method.static, method.link)
            return self.catalogue_call(method, args, next_pc)
        # A function's record is a jmp to its code; a base class's instance
        # code is called at its first instruction.
        name, ops, after = self.img.decode(record)
        code = after + ops[0][2] if name == "Jmp" and ops[0][0] == 19 else record
        return self.enter(code, args, next_pc)

    def catalogue_call(self, method, args, next_pc):
        """A catalogue method as its declaration means it. A constructor
        (named after its class) without parameters sets nothing up that the
        object does not already hold; an exception class's constructor with
        a message stores it as the object's message, which Exception's
        getMessage gives back. The object being made stays where it was
        (eax after a construction by new, `this` inside a constructor)."""
        if len(args) != (method.params.count(",") + 1 if method.params else 0):
            raise EvalError("call of %s with %d arguments" % (method.link, len(args)))
        constructor = method.name == method.owner and not method.static
        exception = method.number in CATALOGUE_EXCEPTIONS
        if constructor and not method.params and (exception or method.result == "/" + method.owner):
            return next_pc
        if constructor and exception and method.params == "/String":
            message = args[0]
            if message is not None and not isinstance(message, str):
                raise EvalError("%s given %s for its message" % (method.link, describe(message)))
            self.exception_fields(method)[MESSAGE] = message
            return next_pc
        if method.number == EXCEPTION and method.name == "getMessage" and not method.params:
            fields = self.exception_fields(method)
            self.regs[0] = convert(fields[MESSAGE], 9, "%s of %r is" % (method.name, self.this))
            return next_pc
        raise EvalError("call of the catalogue method %s is outside the evaluated subset" % method.link)

    def exception_fields(self, method):
        """The fields of the exception object a catalogue method is called on."""
        if self.this is None:
            raise Thrown(runtime_exception(NULL_POINTER))
        if not isinstance(self.this, Obj) or not self.derives(self.this.klass, ("sys", EXCEPTION)):
            raise EvalError("%s called on %s, not an exception object" % (method.link, describe(self.this)))
        return self.this.fields

    def pop_args(self, nargs):
        if nargs > len(self.stack):
            raise EvalError("call of %d arguments with %d pushed" % (nargs, len(self.stack)))
        args = self.stack[len(self.stack) - nargs:] if nargs else []
        del self.stack[len(self.stack) - nargs:]
        return args

    # The runtime library ------------------------------------------------------
    def library_call(self, number, slot, args, next_pc, static=False, link=None):
        """A method of a runtime-library class, called on `this` (a static
        one on nothing), given the arguments its slot declares, as its row of
        LIBRARY means it; its result goes to eax. The link name of the
        method's record, when the call names one, tells a row the
        container's type arguments."""
        key = "S%d" % slot if static else slot
        if (number, key) not in LIBRARY_METHODS:
            raise EvalError("%s has no method of slot %s" % (LIBRARY_CLASSES[number], key))
        name, params = LIBRARY_METHODS[(number, key)]
        method = "%s's method %s (slot %s)" % (LIBRARY_CLASSES[number], name, key)
        if len(args) != len(params) or not all(map(argument_fits, args, params)):
            raise EvalError("%s given (%s), not its own parameters (%s)"
                            % (method, ", ".join(map(describe, args)), ", ".join(params)))
        function = LIBRARY.get((number, key))
        if function is None:
            not_modelled(method)
        self.library_link = link
        try:
            result = function(self, None if static else library_state(self.this)[1], *args)
        except EvalError as error:
            raise EvalError("%s: %s" % (method, error)) from None
        if result is not NO_RESULT:
            self.regs[0] = result
        return next_pc

    def invoke(self, obj, slot, args):
        """Runs the method of obj's class at the dynamic slot, as the runtime
        calls a program's method (a Map's key operator), to its return: the
        value it leaves in eax."""
        record = self.klass_of(obj).dynamic[slot]
        if isinstance(record, CatalogueMethod):
            raise EvalError("the runtime's call of the catalogue method %s" % record.link)
        return self.run_code(obj, self.code_of(record), args)

    def code_of(self, record):
        """A function's record is a jmp to its code."""
        name, ops, after = self.img.decode(record)
        return after + ops[0][2] if name == "Jmp" and ops[0][0] == 19 else record

    def run_code(self, obj, code, args, instance=False):
        """Runs code on obj to its return, as the runtime runs a program's
        code (instance code, ended by `ret this`, when instance is set): the
        value it leaves in eax. The registers are the caller's again after
        it; an exception it lets out is the caller's."""
        saved = (self.pc, list(self.regs), self.seh_floor)
        self.this_stack.append(self.this)
        self.this = obj
        depth = len(self.frames)
        self.pc = self.enter(code, list(args), -1)
        self.seh_floor = len(self.seh)
        try:
            self.run(depth)
        finally:
            self.pc, self.seh_floor = saved[0], saved[2]
        result = self.regs[0]
        self.regs = saved[1]
        if not instance:
            self.this = self.this_stack.pop()
        return result

    @staticmethod
    def truth(value):
        if value not in (0, 1):
            raise EvalError("a key operator answered %s, not a bool" % describe(value))
        return bool(value)

    def leave(self):
        """Pops the frame of a return, which must leave the machine as the call found it."""
        frame = self.frames[-1]
        now = self.depths()
        if now != frame.depths:
            parts = ("pushed values", "saved register sets", "`this` loads", "open protected regions",
                     "mapseh entries", "pending finally exits", "locks held")
            diff = ["%d %s (%d at the call)" % (n, part, w) for part, n, w in zip(parts, now, frame.depths) if n != w]
            raise EvalError("return with %s: a fault in the image" % ", ".join(diff))
        self.frames.pop()
        return frame

    def klass_of(self, obj):
        if obj is None:
            raise Thrown(runtime_exception(NULL_POINTER))
        if not isinstance(obj, Obj):
            raise EvalError("virtual call on %s, not an object" % describe(obj))
        return obj.klass

    def throw(self, obj):
        """Unwinds to the innermost region that takes obj; returns the next pc."""
        while len(self.seh) > self.seh_floor:
            region = self.seh[-1]
            while len(self.frames) > region["frames"]:
                self.frames.pop()
            del self.stack[region["stack"]:]
            del self.this_stack[region["this"]:]
            del self.saved_regs[region["saved"]:]
            del self.pending_catch[region["pending"]:]
            self.this = region["self"]
            del self.finally_stack[region["finally"]:]
            if region["action"]:
                self.seh.pop()
                if region["cleanup"] is not None:
                    self.closing.append(("throw", obj))
                    return region["cleanup"]
                continue
            if not region["handling"]:
                for want, handler in region["catches"]:
                    if isinstance(obj, Obj) and self.derives(obj.klass, want):
                        region["handling"] = True
                        self.special["exc"] = obj
                        frame = self.frames[-1]
                        slot = self.catch_slot(frame.code, handler, frame.nargs)
                        frame.slots.extend([UNSET] * (slot + 1 - len(frame.slots)))
                        frame.slots[slot] = obj
                        return handler
            self.seh.pop()
            if region["finally_pc"] is not None:
                self.stack.append(self.regs[0])
                self.finally_stack.append(("throw", obj, self.exit_code))
                return region["finally_pc"]
        raise Thrown(obj)

    def catch_slot(self, code, handler, nargs):
        """The slot of a handler's catch variable. Locals take the frame's
        slots in the order they are declared and keep them; the catch variable
        is declared first in its handler's block. So its slot follows every
        slot the function's code before the handler names (each declared local
        has its initial value stored where it is declared) and the catch
        variable of every handler before it."""
        key = (code, handler)
        if key not in self.catch_slots:
            top, earlier, at = nargs - 1, [], code
            while at < handler:
                name, ops, at = self.img.decode(at)
                top = max([top] + [v for k, _, v in ops if k == 9])
                if name == "Mapseh" and at + ops[1][2] < handler:
                    earlier.append(at + ops[1][2])
            for other in earlier:
                top = max(top, self.catch_slot(code, other, nargs))
            self.catch_slots[key] = top + 1
        return self.catch_slots[key]

    # The loop ---------------------------------------------------------------
    def run(self, depth=None):
        """Runs to main's return, or (depth given) until the frames are
        back to depth."""
        name, at = "the start", self.pc
        while self.result is None and (depth is None or len(self.frames) > depth):
            self.steps += 1
            if self.steps > self.STEP_LIMIT:
                raise EvalError("step limit reached at 0x%X (a loop that does not end?)" % self.pc)
            try:
                decoded = self.img.decode(self.pc)
            except EvalError as error:
                raise EvalError("after %s at 0x%X: %s" % (name, at, error)) from None
            self.previous_at, at = at, self.pc
            name, ops, next_pc = decoded
            if self.trace:
                print("0x%06X %-14s %s" % (at, name, ops), file=sys.stderr)
            handler = HANDLERS.get(name)
            try:
                if handler is None:
                    raise EvalError("outside the evaluated subset")
                try:
                    self.pc = handler(self, ops, at, next_pc)
                except Thrown as thrown:
                    self.pc = self.throw(thrown.obj)
            except EvalError as error:
                raise EvalError("%s at 0x%X: %s" % (name, at, error)) from None
            except (ValueError, IndexError, KeyError, AttributeError, struct.error) as error:
                raise EvalError("%s at 0x%X: %s: %s" % (name, at, type(error).__name__, error)) from None
        return self.result


# The runtime library -------------------------------------------------------
# Each method the evaluator runs is one row of LIBRARY, keyed by (class
# number, slot of the class's method table; "S" and the number for a static
# one), with its plain meaning: what its name and its declaration in DECLARED
# (parameters, result, the exceptions it declares) say. Where they leave the
# answer to the runtime (an order it chooses, a text it formats, an index out
# of range in a method that declares no exception for it, an empty piece of
# a split, more of a number than its sign) the run stops with "not
# modelled"; where a declaration names the one exception a method throws for
# a bad argument, the evaluator raises it. A row's function is given the
# machine, the object the method is called on (None for a static one) and
# the pushed arguments, which are of the slot's declared types; it returns
# the result, which goes to eax, or NO_RESULT.
LIBRARY = {}
NO_RESULT = object()  # a constructor or a void method: eax keeps what it held
ILLEGAL_ARGUMENT = 30


def library(number, *slots):
    def add(function):
        for slot in slots:
            LIBRARY[(number, slot)] = function
        return function
    return add


# The data type a value of a parameter's type is pushed with.
PARAMETER_CODES = {"bool": 8, "char": 2, "int": 4, "long": 5}


def argument_fits(value, wanted):
    """Whether a pushed value is one of the declared parameter type; a
    container's own types (Element, Key, Value) and Object take any value."""
    if isinstance(value, Opaque) and wanted in PARAMETER_CODES:
        value.beyond()
    if wanted in PARAMETER_CODES:
        return isinstance(value, Coded) and value.code == PARAMETER_CODES[wanted]
    if wanted == "String":
        return value is None or isinstance(value, (str, RuntimeText))
    if wanted.endswith("[]"):
        return value is None or isinstance(value, Arr)
    if wanted == "Iterator":
        return value is None or library_object(value) in (LIST_ITERATOR, MAP_ITERATOR)
    return True


def not_modelled(what):
    raise EvalError("%s is not modelled" % what)


def plain(value):
    """A pushed value as a container keeps it: an integral value without the
    type it was pushed with."""
    return int(value) if isinstance(value, Coded) else value


def text(value, what="a String parameter"):
    """A String argument or receiver, whose length and order the evaluator knows."""
    if isinstance(value, RuntimeText):
        not_modelled("using the runtime's text of an object beyond its equality")
    if not isinstance(value, str):
        raise EvalError("%s is %s, not a String" % (what, describe(value)))
    return ascii_only(value)


def search_text(value):
    found = text(value)
    return found if found else not_modelled("searching for the empty String")


def character(value):
    return ascii_only(chr(numeric(value, "the character is")))


def throw_unless(good, number):
    if not good:
        raise Thrown(runtime_exception(number))


def same_value(a, b):
    """Element equality of the containers: numbers and Strings by value,
    objects by identity."""
    if isinstance(a, Opaque) or isinstance(b, Opaque):
        return opaque_order(a, b) == 0
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if isinstance(a, str) and isinstance(b, str):
        return a == b
    return a is b


def string_order(a, b):
    a, b = text(a).encode(), text(b).encode()
    return (a > b) - (a < b)


def string_sign(a, b):
    """compare() of two texts: of the runtime's answer only the sign is known."""
    return Opaque("the answer of compare()", "its sign", string_order(a, b), (4, 5))


def strings_equal(a, b):
    """== of two String values; texts of objects are equal when they are of
    the same object, and otherwise unknown."""
    if isinstance(a, RuntimeText) or isinstance(b, RuntimeText):
        if isinstance(a, RuntimeText) and isinstance(b, RuntimeText) and a.obj is b.obj:
            return True
        not_modelled("comparing the runtime's text of an object with another text")
    if b is not None and not isinstance(b, str):
        raise EvalError("a String compared with %s" % describe(b))
    return a == b


@library(STRING, 7)
def string_length(m, s):
    return len(text(s))


@library(STRING, 10, 11)
def string_substring(m, s, start, end=None):
    whole = text(s)
    end = len(whole) if end is None else end
    throw_unless(0 <= start <= end <= len(whole), ILLEGAL_ARGUMENT)
    return whole[start:end]


@library(STRING, 13, 14)
def string_split(m, s, separator):
    separator = text(separator) if isinstance(separator, str) else character(separator)
    if not separator:
        not_modelled("split on the empty String")
    pieces = text(s).split(separator)
    if "" in pieces:
        not_modelled("split of %s, which has empty pieces" % describe(s))
    return Arr(pieces, 9, ("sys", STRING))


@library(STRING, 15, 26)
def string_join(m, s, value):
    return text(s) + text_of(value)


@library(STRING, 16)
def string_starts(m, s, prefix):
    return int(text(s).startswith(text(prefix)))


@library(STRING, 17)
def string_ends(m, s, suffix):
    return int(text(s).endswith(text(suffix)))


@library(STRING, 18, 19, 20, 21)
def string_index(m, s, find, offset=0):
    whole = text(s)
    throw_unless(0 <= offset <= len(whole), ILLEGAL_ARGUMENT)
    return whole.find(search_text(find) if isinstance(find, str) else character(find), offset)


@library(STRING, 22, 23, 24, 25)
def string_last_index(m, s, find, offset=None):
    """The last occurrence that starts at or before offset; where one that
    ends behind offset decides the answer, the runtime's reading of the
    offset does."""
    whole = text(s)
    find = search_text(find) if isinstance(find, str) else character(find)
    if offset is None:
        return whole.rfind(find)
    throw_unless(0 <= offset <= len(whole), ILLEGAL_ARGUMENT)
    found = whole.rfind(find, 0, offset + len(find))
    if found != whole.rfind(find, 0, offset):
        not_modelled("lastIndexOf of %s from %d in %s" % (describe(find), offset, describe(s)))
    return found


def parse_integer(s, bits):
    digits = text(s)
    if not re.fullmatch(r"[+-]?[0-9]+", digits):
        not_modelled("parsing %s as a number" % describe(s))
    value = int(digits)
    if not -(1 << (bits - 1)) <= value < 1 << (bits - 1):
        not_modelled("parsing %s, beyond the type" % describe(s))
    return value


@library(STRING, 32)
def string_parse_long(m, s):
    return parse_integer(s, 64)


@library(STRING, 34)
def string_parse_int(m, s):
    return parse_integer(s, 32)


@library(STRING, 38)
def string_replace_range(m, s, start, end, new):
    whole = text(s)
    throw_unless(0 <= start <= end <= len(whole), ILLEGAL_ARGUMENT)
    return whole[:start] + text(new) + whole[end:]


@library(STRING, 39)
def string_replace(m, s, find, new):
    return text(s).replace(search_text(find), text(new))


@library(STRING, 40)
def string_lower(m, s):
    return text(s).lower()


@library(STRING, 41)
def string_upper(m, s):
    return text(s).upper()


@library(STRING, 42, 69)
def string_equals(m, s, other):
    return int(strings_equal(s, other))


@library(STRING, 70)
def string_differs(m, s, other):
    return int(not strings_equal(s, other))


@library(STRING, 44)
def string_count_char(m, s, c):
    return text(s).count(character(c))


@library(STRING, 45)
def string_count(m, s, find, fold=lambda t: t):
    """Occurrences of find; where overlapping ones would count otherwise than
    separate ones, which the runtime counts is its own."""
    whole, find = fold(text(s)), fold(search_text(find))
    apart = whole.count(find)
    if apart != sum(whole.startswith(find, i) for i in range(len(whole))):
        not_modelled("counting %s in %s, where occurrences overlap" % (describe(find), describe(s)))
    return apart


@library(STRING, 64)
def string_char_at(m, s, index):
    whole = text(s)
    throw_unless(0 <= index < len(whole), ILLEGAL_ARGUMENT)
    return ord(whole[index])


@library(STRING, 68)
def string_compare(m, s, other):
    return string_sign(s, other)


@library(STRING, 73)
def string_byte_at(m, s, index):
    whole = text(s)
    throw_unless(0 <= index < len(whole), INDEX_OUT_OF_BOUNDS)
    return ord(whole[index])


@library(STRING, 27)
def string_insert(m, s, offset, value):
    whole = text(s)
    throw_unless(0 <= offset <= len(whole), ILLEGAL_ARGUMENT)
    return whole[:offset] + text_of(value) + whole[offset:]


@library(STRING, 28)
def string_bytes(m, s):
    return Arr([ord(c) for c in text(s)], 1, ("sys", TYPE_SYSCLASS[1]))


@library(STRING, 43)
def string_equals_ignoring_case(m, s, other):
    return int(other is not None and text(s).lower() == text(other).lower())


@library(STRING, 46)
def string_count_ignoring_case(m, s, find):
    return string_count(m, s, find, str.lower)


def trimmed(s, left, right):
    """The text without the spaces at its ends. Which other characters
    count as blank (a tab, a line end, a control character, and what the
    flag adds) is the runtime's: where one would be the new end, the run
    stops."""
    whole = text(s)
    kept = whole.lstrip(" ") if left else whole
    kept = kept.rstrip(" ") if right else kept
    ends = (kept[:1] if left else "") + (kept[-1:] if right else "")
    if any(c <= " " or c == "\x7f" for c in ends):
        not_modelled("trimming %s, which ends in a character other than a space that may be blank" % describe(s))
    return kept


@library(STRING, 48)
def string_trim(m, s, extended):
    return trimmed(s, True, True)


@library(STRING, 49)
def string_left_trim(m, s, extended):
    return trimmed(s, True, False)


@library(STRING, 50)
def string_right_trim(m, s, extended):
    return trimmed(s, False, True)


def filled(c, length):
    throw_unless(length >= 0, ILLEGAL_ARGUMENT)
    if c == 0:
        not_modelled("a text filled with the character 0")
    return character(c) * length


@library(STRING, "S1")
def string_fill(m, _, c, length):
    return filled(c, length)


# StringBuffer: its text grows by the texts String's `+` joins; past ASCII,
# its length is the runtime's own, as a String's is.
@library(BUFFER, 0, 2)
def buffer_make(m, b, capacity=0):
    b.text = ""
    return NO_RESULT


@library(BUFFER, 8)
def buffer_make_from(m, b, s):
    b.text = text(s)
    return NO_RESULT


@library(BUFFER, 9)
def buffer_length(m, b):
    return len(b.text)


@library(BUFFER, 16, 27)
def buffer_append(m, b, value):
    b.text += ascii_only(text_of(value))
    return b


@library(BUFFER, 28, 29)
def buffer_insert(m, b, offset, value):
    throw_unless(0 <= offset <= len(b.text), ILLEGAL_ARGUMENT)
    b.text = b.text[:offset] + (text(value) if isinstance(value, str) else character(value)) + b.text[offset:]
    return b


@library(BUFFER, 74)
def buffer_to_string(m, b):
    return b.text


@library(BUFFER, 77)
def buffer_clear(m, b):
    b.text = ""
    return NO_RESULT


def on_text(row):
    """A String method's row run on the buffer's text."""
    return lambda m, b, *args: row(m, b.text, *args)


def into_buffer(row):
    """A String method's row whose text the buffer takes; it gives the buffer back."""
    def change(m, b, *args):
        b.text = row(m, b.text, *args)
        return b
    return change


for _slots, _row in (((12, 79), string_substring), ((17,), string_starts), ((18,), string_ends),
                     ((19, 20, 21, 22), string_index), ((23, 24, 25, 26), string_last_index),
                     ((44,), string_equals), ((46,), string_count_char), ((47,), string_count),
                     ((71,), string_compare), ((80,), string_char_at)):
    library(BUFFER, *_slots)(on_text(_row))
for _slots, _row in (((40,), string_replace_range), ((41,), string_replace), ((42,), string_lower),
                     ((43,), string_upper)):
    library(BUFFER, *_slots)(into_buffer(_row))


@library(BUFFER, 66)
def buffer_char_at(m, b, position):
    """charAt declares no exception: past the text, what it gives is the runtime's."""
    if not 0 <= position < len(b.text):
        not_modelled("the position %d of %d characters" % (position, len(b.text)))
    return ord(b.text[position])


@library(BUFFER, 67)
def buffer_append_fill(m, b, c, length):
    b.text += filled(c, length)
    return b


# Vector, List and Map: their items in order (a Map's keys in the order of
# its key operators, and a value per key). Every change goes through
# put_item, take_item or changed, which keep each item's entry token (what an
# iterator stands on) and count the container's version (what a for-each
# over it checks).
def put_item(c, index, item, value=None):
    c.items.insert(index, plain(item))
    c.entries.insert(index, object())
    if c.number == MAP:
        c.values.insert(index, plain(value))
    changed(c)


def take_item(c, index):
    """Removes the item at index: gives its value for a Map, the item otherwise."""
    item = c.items.pop(index)
    del c.entries[index]
    changed(c)
    return c.values.pop(index) if c.number == MAP else item


def changed(c):
    c.version += 1


# The link names of the built-in types an element may be a number of (bool
# among them: whether an int may be one is the runtime's).
NUMBER_LINKS = {"/byte", "/char", "/short", "/int", "/long", "/float", "/double", "/bool"}


@library(VECTOR, 0)
@library(LIST, 0)
def sequence_make(m, seq):
    """The constructor's link name gives the element type (the class's type
    argument), which tells what an int given to List's remove(int) is."""
    found = re.fullmatch(r"/\w+<(.*)>/\w+\(\)", m.library_link or "")
    seq.element = found.group(1) if found else None
    container_clear(m, seq)
    return NO_RESULT


@library(VECTOR, 2)
@library(LIST, 17)
@library(MAP, 13)
def container_size(m, c):
    return len(c.items)


@library(VECTOR, 3)
@library(LIST, 1)
def sequence_add(m, seq, element):
    put_item(seq, len(seq.items), element)
    return NO_RESULT


@library(VECTOR, 12)
@library(LIST, 8)
@library(MAP, 8)
def container_clear(m, c):
    c.items, c.values, c.entries = [], [], []
    changed(c)
    return NO_RESULT


@library(VECTOR, 8)
@library(LIST, 14)
def sequence_index(m, seq, element):
    return next((i for i, item in enumerate(seq.items) if same_value(item, plain(element))), -1)


@library(VECTOR, 9)
@library(LIST, 15)
def sequence_last_index(m, seq, element):
    found = [i for i, item in enumerate(seq.items) if same_value(item, plain(element))]
    return found[-1] if found else -1


@library(VECTOR, 10)
@library(LIST, 13)
def sequence_contains(m, seq, element):
    return int(sequence_index(m, seq, element) >= 0)


@library(VECTOR, 17)
@library(LIST, 16)
def sequence_add_all(m, seq, array):
    if not isinstance(array, Arr):
        not_modelled("addAll of %s" % describe(array))
    for item in array.items:
        put_item(seq, len(seq.items), item)
    return NO_RESULT


def remove_once(seq, element):
    """Removes the one item equal to element; with none or several, which
    the runtime removes (or whether it raises) is its own."""
    found = [i for i, item in enumerate(seq.items) if same_value(item, plain(element))]
    if len(found) != 1:
        not_modelled("remove of %s, found %d times" % (describe(plain(element)), len(found)))
    take_item(seq, found[0])
    return NO_RESULT


@library(VECTOR, 4)
def vector_insert(m, v, position, element):
    throw_unless(0 <= position <= len(v.items), INDEX_OUT_OF_BOUNDS)
    put_item(v, position, element)
    return NO_RESULT


@library(VECTOR, 5)
def vector_get(m, v, position):
    throw_unless(0 <= position < len(v.items), ILLEGAL_ARGUMENT)
    return v.items[position]


@library(VECTOR, 6)
def vector_remove_at(m, v, position):
    throw_unless(0 <= position < len(v.items), ILLEGAL_ARGUMENT)
    take_item(v, position)
    return NO_RESULT


@library(VECTOR, 7)
def vector_remove(m, v, element):
    return remove_once(v, element)


@library(VECTOR, 11)
def vector_remove_range(m, v, position, size):
    """The size items from position on."""
    throw_unless(0 <= position and 0 <= size and position + size <= len(v.items), ILLEGAL_ARGUMENT)
    for _ in range(size):
        take_item(v, position)
    return NO_RESULT


def in_range(seq, position, what):
    if not 0 <= position < len(seq.items):
        not_modelled("%s at %d of %d items" % (what, position, len(seq.items)))
    return position


@library(VECTOR, 14)
def vector_set(m, v, position, element):
    v.items[in_range(v, position, "set")] = plain(element)
    changed(v)
    return NO_RESULT


@library(VECTOR, 15)
def vector_store(m, v, position, element):
    vector_set(m, v, position, element)
    return v.items[position]


@library(VECTOR, 16)
def vector_load(m, v, position):
    return v.items[in_range(v, position, "[]")]


@library(LIST, 2)
def list_add_at(m, seq, position, element):
    if not 0 <= position <= len(seq.items):
        not_modelled("add at %d of %d items" % (position, len(seq.items)))
    put_item(seq, position, element)
    return NO_RESULT


def iterator_of(m, it, number, owner):
    if not isinstance(it, Native) or it.number != number or it.owner is not owner:
        raise EvalError("%s given %s, not an iterator of it" % (describe(owner), describe(it)))
    return it


# List's insert and remove through an iterator (slots 3 and 4) have no row:
# which side of the entry the new item goes, which entry an iterator that
# has given its item stands on, and where it stands after, are the runtime's.
@library(LIST, 5)
def list_remove_index(m, seq, index):
    """remove(int) of a List whose elements are not numbers: the int can
    only be a position."""
    if seq.element is None or seq.element in NUMBER_LINKS:
        not_modelled("an int given to a List<%s>, where it may be an element as well as a position,"
                     % (seq.element or "?").lstrip("/"))
    take_item(seq, in_range(seq, index, "remove"))
    return NO_RESULT


@library(LIST, 6)
def list_remove(m, seq, element):
    return remove_once(seq, element)


@library(LIST, 7)
def list_get(m, seq, position):
    return seq.items[in_range(seq, position, "get")]


@library(LIST, 10)
def list_poll_last(m, seq):
    return take_item(seq, in_range(seq, len(seq.items) - 1, "pollLast"))


@library(LIST, 11)
def list_poll_head(m, seq):
    return take_item(seq, in_range(seq, 0, "pollHead"))


# An iterator stands on an entry (or behind the last) and keeps it while
# others come and go: hasNext() tells whether it stands on one, List's next()
# gives its item and moves to the next entry, Map's next() moves on and
# getKey()/getValue() read the entry it stands on. So
# `while (it.hasNext())` walks every item once, in order. Where what it
# stands on is not plain (its entry removed another way, the container
# changed while it stood behind the last, a Map's remove through it), its
# next use stops.
def make_iterator(owner, index):
    it = Native(LIST_ITERATOR if owner.number == LIST else MAP_ITERATOR)
    it.owner = owner
    stand(it, index)
    return it


def stand(it, index):
    """Puts the iterator on the entry at index, behind the last at the end."""
    it.entry = it.owner.entries[index] if index < len(it.owner.entries) else None
    it.seen = it.owner.version


def position(it):
    """The index of the entry the iterator stands on; behind the last, the number of items."""
    owner = it.owner
    if it.spent is not None:
        not_modelled("the iterator after %s" % it.spent)
    if it.entry is None:
        if it.seen != owner.version:
            not_modelled("the iterator, which stood behind the last entry before its %s changed,"
                          % LIBRARY_CLASSES[owner.number])
        return len(owner.items)
    if not any(entry is it.entry for entry in owner.entries):
        not_modelled("the iterator, whose entry was removed another way,")
    return owner.entries.index(it.entry)


def standing(it):
    """The index of the entry the iterator stands on, which it must."""
    index = position(it)
    if index == len(it.owner.items):
        not_modelled("the iterator behind the last entry")
    return index


@library(LIST, 9)
@library(MAP, 9)
def container_iterator(m, c):
    return make_iterator(c, 0)


@library(LIST_ITERATOR, 0)
@library(MAP_ITERATOR, 0)
def iterator_has_next(m, it):
    return int(position(it) < len(it.owner.items))


@library(LIST_ITERATOR, 1)
def list_iterator_next(m, it):
    index = standing(it)
    stand(it, index + 1)
    return it.owner.items[index]


@library(LIST_ITERATOR, 3)
def list_iterator_set(m, it, element):
    it.owner.items[standing(it)] = plain(element)
    changed(it.owner)
    return NO_RESULT


@library(LIST_ITERATOR, 4)
def list_iterator_get(m, it):
    return it.owner.items[standing(it)]


@library(MAP_ITERATOR, 1)
def map_iterator_next(m, it):
    stand(it, standing(it) + 1)
    return NO_RESULT


@library(MAP_ITERATOR, 3)
def map_iterator_key(m, it):
    return it.owner.items[standing(it)]


@library(MAP_ITERATOR, 4)
def map_iterator_value(m, it):
    return it.owner.values[standing(it)]


@library(MAP_ITERATOR, 5)
def map_iterator_set_value(m, it, value):
    it.owner.values[standing(it)] = plain(value)
    changed(it.owner)
    return NO_RESULT


# Map: its keys in the order of their key operators, and a value per key.
KEY_OPERATORS = (">", "<", "==", "!=")  # the order the code that makes a map pushes their slots in


@library(MAP, 0)
def map_make(m, mp):
    """The slots of the key class's operators were pushed before the
    constructor is called (four zeros for keys of the built-in types)."""
    if len(m.stack) < 4 or not all(isinstance(v, int) for v in m.stack[-4:]):
        raise EvalError("Map constructor without the four key operator slots pushed before it")
    mp.operators = dict(zip(KEY_OPERATORS, (int(v) for v in m.stack[-4:])))
    del m.stack[-4:]
    container_clear(m, mp)
    return NO_RESULT


def key_order(m, mp, a, b):
    """-1, 0 or 1: how key a stands to key b."""
    if isinstance(a, Obj) and isinstance(b, Obj) and any(mp.operators.values()):
        if m.truth(m.invoke(a, mp.operators["=="], [b])):
            return 0
        less, more = m.truth(m.invoke(a, mp.operators["<"], [b])), m.truth(m.invoke(a, mp.operators[">"], [b]))
        if less == more:
            raise EvalError("the key operators of %r say neither <, > nor == of two keys" % a)
        return -1 if less else 1
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return (a > b) - (a < b)
    if isinstance(a, str) and isinstance(b, str):
        return string_order(a, b)
    return not_modelled("the order of the keys %s and %s" % (describe(a), describe(b)))


def key_place(m, mp, key):
    """(index, found): where key stands among the map's keys."""
    key = plain(key)
    for index, other in enumerate(mp.items):
        order = key_order(m, mp, key, other)
        if order <= 0:
            return index, order == 0
    return len(mp.items), False


def store_entry(m, mp, key, value):
    index, found = key_place(m, mp, key)
    if found:
        mp.values[index] = plain(value)
        changed(mp)
    else:
        put_item(mp, index, key, value)
    return index


@library(MAP, 1)
def map_put(m, mp, key, value):
    return make_iterator(mp, store_entry(m, mp, key, value))


@library(MAP, 11)
def map_store(m, mp, key, value):
    return mp.values[store_entry(m, mp, key, value)]


def entry(m, mp, key, what="value"):
    index, found = key_place(m, mp, key)
    if not found:
        not_modelled("a Map's %s of the missing key %s" % (what, describe(plain(key))))
    return index


@library(MAP, 2, 12)
def map_get(m, mp, key):
    return mp.values[entry(m, mp, key)]


@library(MAP, 5)
def map_contains(m, mp, key):
    return int(key_place(m, mp, key)[1])


@library(MAP, 6)
def map_remove(m, mp, key):
    return take_item(mp, entry(m, mp, key))


@library(MAP, 7)
def map_remove_at(m, mp, it):
    """The entry the iterator stands on; where the iterator stands after, or
    whether it still may be used, is the runtime's."""
    it = iterator_of(m, it, MAP_ITERATOR, mp)
    take_item(mp, standing(it))
    it.spent = "the Map's remove through it"
    return NO_RESULT


@library(MAP, 10)
def map_find(m, mp, key):
    """An iterator on the key's entry; what it gives for a missing key is the runtime's."""
    return make_iterator(mp, entry(m, mp, key, "find"))


def library_object(value):
    """The class number of a value whose methods LIBRARY holds, or None."""
    if isinstance(value, (str, RuntimeText)):
        return STRING
    if isinstance(value, Native):
        return value.number
    return None


def library_state(value):
    """(class number, what LIBRARY's rows act on) of a value the runtime's
    methods may be called on: a library value itself, or the container an
    object of a derived class carries; (None, None) for any other."""
    if isinstance(value, Obj):
        return (value.native.number, value.native) if value.native is not None else (None, None)
    number = library_object(value)
    return (number, value if number is not None else None)


def binary(name):
    def op(m, ops, at, nxt):
        dtype = m.operation_type(name, ops[0][1], ops[1][1])
        m.regs[0] = convert(m.arith(name, m.number(ops[0], nxt), m.number(ops[1], nxt), dtype), dtype)
        return nxt
    return op


def compound(name):
    def op(m, ops, at, nxt):
        dtype = ops[0][1]
        value = convert(m.arith(name, m.number(ops[0], nxt), m.number(ops[1], nxt),
                                m.operation_type(name, dtype, ops[1][1])), dtype)
        m.write(ops[0], value, nxt)
        m.regs[0] = value
        return nxt
    return op


def move(m, ops, at, nxt):
    m.write(ops[0], m.read(ops[1], nxt), nxt)
    m.regs[0] = m.read(ops[0], nxt)
    return nxt


def step(delta, prefix):
    def op(m, ops, at, nxt):
        old = m.number(ops[0], nxt)
        m.write(ops[0], old + delta, nxt)
        m.regs[0] = m.read(ops[0], nxt) if prefix else old
        return nxt
    return op


def store_in(box, key, value, dtype, op_name, where):
    """Stores value, or for a compound operation the result of it on the old
    value, into box[key], which `where` names."""
    old = box[key]
    if op_name is None:
        new = value
    else:
        if old is UNSET:
            raise EvalError("compound store into %s, never written" % where)
        new = Machine.arith(op_name, numeric(old, where + " holds"), value, Machine.result_type(dtype, dtype))
    box[key] = reference_typed(convert(new, dtype, where + " is given"), dtype)
    return box[key]


def step_in(box, key, stepper, dtype, where):
    """++ or -- of box[key]: the value the instruction leaves in eax."""
    old = box[key]
    if old is UNSET:
        raise EvalError("increment of %s, never written" % where)
    box[key] = convert(numeric(old, where + " holds") + stepper[0], dtype, where + " is given")
    return box[key] if stepper[1] else old


def element_type(arr, dtype):
    """The type an element store converts by: the one its index operand
    carries, which must be the array's element type; None for references.
    (The generic mov_elem with a long immediate index, which packs surplus
    arguments into an Object[], stores by the array's own type.)"""
    if dtype != arr.code:
        raise EvalError("element store typed %d into an array whose elements are typed %d" % (dtype, arr.code))
    return dtype if dtype in (1, 2, 3, 4, 5, 6, 7, 8) else None


def element(op_name, stepper=None, generic=False):
    def op(m, ops, at, nxt):
        arr = m.read(ops[0], nxt)
        box, key = m.element_cell(arr, m.read_index(ops[1], nxt))
        if arr.embedded:
            not_modelled("a store into the bytes of a file embedded in the image")
        own_type = generic and ops[1][:2] == (5, 5) and isinstance(arr, Arr)
        dtype = element_type(arr, arr.code if own_type else ops[1][1])
        where = "element %d of %r" % (key, arr)
        if stepper is not None:
            if dtype is None:
                raise EvalError("increment of an element of an array of %d" % arr.code)
            m.regs[0] = step_in(box, key, stepper, dtype, where)
        else:
            value = m.read(ops[2], nxt) if op_name is None else m.number(ops[2], nxt)
            m.regs[0] = store_in(box, key, value, dtype, op_name, where)
        return nxt
    return op


def prop(op_name, stepper=None):
    def op(m, ops, at, nxt):
        obj = m.read(ops[0], nxt)
        box, key = m.member_cell(obj, ops[1])
        dtype, where = ops[1][1], "field %d of %r" % (key, obj)
        if stepper is not None:
            result = step_in(box, key, stepper, dtype, where)
        else:
            value = m.read(ops[3], nxt) if op_name is None else m.number(ops[3], nxt)
            result = store_in(box, key, value, dtype, op_name, where)
        m.write(ops[2], result, nxt)
        return nxt
    return op


def jump_if(test):
    def op(m, ops, at, nxt):
        return nxt + ops[0][2] if test(m.flags) else nxt
    return op


def op_cmp(m, ops, at, nxt):
    a, b = m.read(ops[0], nxt), m.read(ops[1], nxt)
    if isinstance(a, Opaque) or isinstance(b, Opaque):
        m.flags = opaque_order(a, b)
    elif isinstance(a, (int, float)) and isinstance(b, (int, float)):
        m.flags = (a > b) - (a < b)
    else:
        m.flags = 0 if a is b else 1
    return nxt


def op_push(m, ops, at, nxt):
    kind = ops[0][0]
    if kind == 23 or kind == 31:
        m.stack.append(("type", kind, ops[0][2]))
    elif kind in (19, 39) and ops[0][1] == 0:
        m.stack.append(("class", nxt + ops[0][2]))
    else:
        # A number pushed through an object operand (an enum's value, as an
        # element load leaves it in eax) is kept as a mov through one keeps it.
        value = m.read(ops[0], nxt)
        m.stack.append(Coded(value, ops[0][1]) if isinstance(value, int) and ops[0][1] in (1, 2, 3, 4, 5, 8)
                       else reference_typed(value, ops[0][1]))
    return nxt


def op_push_addr(m, ops, at, nxt):
    m.stack.append(("addr", nxt + ops[0][2]))
    return nxt


def op_autoswitch(m, ops, at, nxt):
    """A compare chain: pushed before it, the address of its head, then each
    case's value and body; the case equal to the selector is taken, else the
    default. Operand 4 says what is compared: 2 Strings, 0 integral values
    (case labels that are named constants, read as the program runs). Which
    of two equal cases the runtime takes is its own, so a selector equal to
    more than one stops."""
    mode, count = ops[4][2], ops[2][2]
    if mode not in (0, 2):
        raise EvalError("autoswitch of mode %d is outside the evaluated subset" % mode)
    if len(m.stack) < 2 * count + 1:
        raise EvalError("autoswitch of %d cases with %d values pushed" % (count, len(m.stack)))
    pushed = m.stack[len(m.stack) - 2 * count - 1:]
    del m.stack[len(m.stack) - 2 * count - 1:]
    if not all(isinstance(p, tuple) and p[0] == "addr" for p in pushed[0::2]):
        raise EvalError("autoswitch without its head's and bodies' addresses")
    if mode == 2:
        wanted, fits = "a String", lambda v: isinstance(v, str)
    else:
        wanted, fits = "an integral value", lambda v: isinstance(v, int)
    selector = m.read(ops[1], nxt)
    if not fits(selector):
        raise EvalError("autoswitch over %s, not %s" % (describe(selector), wanted))
    taken = []
    for value, (_, body) in zip(pushed[1::2], pushed[2::2]):
        if not fits(value):
            raise EvalError("autoswitch case %s, not %s" % (describe(value), wanted))
        if value == selector:
            taken.append(body)
    if len(taken) > 1:
        not_modelled("a switch whose selector equals %d of its cases" % len(taken))
    return taken[0] if taken else nxt + ops[3][2]


def op_pop(m, ops, at, nxt):
    if not m.stack:
        raise EvalError("pop from an empty stack")
    m.write(ops[0], m.stack.pop(), nxt)
    return nxt


def op_call(m, ops, at, nxt):
    return m.call(ops[0], ops[1][2], at, nxt)


def op_ret(m, ops, at, nxt):
    frame = m.leave()
    if frame.ret is None:
        if not isinstance(m.regs[0], int):
            raise EvalError("main returned %s, not an int" % describe(m.regs[0]))
        m.result = ("result", convert(m.regs[0], 4))
        return nxt
    return frame.ret


def op_ret_this(m, ops, at, nxt):
    """The end of instance code: this goes back to what it was before the code."""
    m.regs[0] = m.this
    frame = m.leave()
    if not m.this_stack:
        raise EvalError("ret this without the `this` its code was entered with")
    m.this = m.this_stack.pop()
    return frame.ret


def op_push_this(m, ops, at, nxt):
    m.this_stack.append(m.this)
    return nxt


def op_allocesp(m, ops, at, nxt):
    frame = m.frames[-1]
    frame.slots.extend([UNSET] * (ops[0][2] - len(frame.slots)))
    return nxt


def op_pushload_this(m, ops, at, nxt):
    """Loads the object a method is called on: a call on nilptr raises."""
    kind, dtype, value = ops[0]
    # A class is named with no data type; a static object field has one.
    this = ("class", nxt + value) if kind in (19, 39) and dtype == 0 else m.read(ops[0], nxt)
    if this is None:
        raise Thrown(runtime_exception(NULL_POINTER))
    if isinstance(this, ClassRef):
        this = ("class", this.klass.holder)
    m.this_stack.append(m.this)
    m.this = this
    return nxt


def op_pushload_this_equality(m, ops, at, nxt):
    """Loads the left side of `==` or `!=` through an operator method: the
    machine has an opcode of its own for it, so what it does with a nilptr
    there (a comparison by reference, most likely) is its own business, not
    the NullPointerException of an ordinary call."""
    kind, dtype, value = ops[0]
    if kind not in (19, 39) and m.read(ops[0], nxt) is None:
        not_modelled("`==` or `!=` through an operator method with nilptr on its left")
    return op_pushload_this(m, ops, at, nxt)


def op_pop_this(m, ops, at, nxt):
    if len(m.this_stack) <= (m.frames[-1].depths[2] if m.frames else 0):
        raise EvalError("pop this without a `this` load in this frame")
    m.this = m.this_stack.pop()
    return nxt


def op_this_to_eax(m, ops, at, nxt):
    m.regs[0] = m.this
    return nxt


def op_makeclosesure(m, ops, at, nxt):
    """The object being made keeps the values of the frame that makes it
    (the one below its initialiser's) as its closure."""
    if not isinstance(m.this, Obj) or len(m.frames) < 2:
        raise EvalError("makeclosesure outside the initialiser of an object")
    m.this.closure = list(m.frames[-2].slots)
    return nxt


def op_alloc(m, ops, at, nxt):
    """A new object of a class named directly, of a catalogue exception
    class, of a nested class bound to `this` (a field of it) or of an
    anonymous class bound to the running frame."""
    kind, _, value = ops[0]
    if kind == 31 and value in LIBRARY_CLASSES and value != STRING:
        m.regs[0] = Native(value)
        return nxt
    if kind == 31:
        m.regs[0] = m.new_object(catalogue_klass(value), None)
        return nxt
    if kind in (19, 39):
        target = ClassRef(m.img.klass(nxt + value), None)
    else:
        target = m.read(ops[0], nxt)
        if isinstance(target, tuple) and target[:1] == ("class",):
            target = ClassRef(m.img.klass(target[1]), None)
        if not isinstance(target, ClassRef):
            raise EvalError("alloc of %s, not a class" % describe(target))
    obj = m.new_object(target.klass, target.outer)
    m.regs[0] = obj
    if target.klass.instance is None:
        return nxt
    m.this_stack.append(m.this)
    m.this = obj
    return m.enter(target.klass.instance, [], nxt)


def op_alloc_array(m, ops, at, nxt):
    """Pushed before it: the element class, its type id, then one size per
    dimension; every dimension is made."""
    sizes = []
    while m.stack and not (isinstance(m.stack[-1], tuple) and m.stack[-1][:2] == ("type", 23)):
        sizes.insert(0, m.stack.pop())
    if not m.stack or not sizes:
        raise EvalError("alloc array without its type id and sizes")
    code = m.stack.pop()[2]
    elem = element_class(m.stack.pop())
    default = 0.0 if code in (6, 7) else 0 if code in (1, 2, 3, 4, 5, 8) else None

    def make(level):
        size = sizes[level]
        if not isinstance(size, int) or size < 0:
            raise EvalError("array size %s" % describe(size))
        last = level + 1 == len(sizes)
        return Arr([default if last else make(level + 1) for _ in range(size)], code if last else 11, elem,
                   len(sizes) - level)
    made = m.regs[0] = make(0)
    if ops:  # alloc array N: the N values pushed before the class are the first elements
        count = ops[0][2]
        values = m.stack[len(m.stack) - count:] if count else []
        del m.stack[len(m.stack) - count:]
        if count > len(made.items):
            raise EvalError("%d initial values for %d elements" % (count, len(made.items)))
        # An initial element is one of the outer array's: a row of a nested
        # initialiser is stored as it is.
        made.items[:count] = [convert(plain(v), made.code, "an initial element is") for v in values]
    return nxt


# Type codes of the value types to their built-in class numbers.
TYPE_SYSCLASS = {code: number for number, code in SYSCLASS_TYPE.items()}


def element_class(pushed):
    """The element class an array allocation was given: ("sys", number) or
    ("holder", address)."""
    if isinstance(pushed, tuple) and pushed[:2] == ("type", 31):
        return ("sys", pushed[2])
    if isinstance(pushed, tuple) and pushed[0] == "class":
        return ("holder", pushed[1])
    if isinstance(pushed, ClassRef):  # a member class, read from the instance it is bound to
        return pushed.klass.ident
    raise EvalError("alloc array given %s for its element class" % describe(pushed))


# Layouts of the element values an array initialiser's resource holds, by type id.
ELEMENT_FORMATS = {1: "B", 2: "H", 3: "h", 4: "i", 5: "q", 6: "f", 7: "d", 8: "?"}


def op_initarray(m, ops, at, nxt):
    code, size = ops[0][2], ops[1][2]
    if ops[0][0] != 23 or code not in ELEMENT_FORMATS or ops[2][0] != 30:
        raise EvalError("initarray of type id %d (operand kinds %d, %d)" % (code, ops[0][0], ops[2][0]))
    payload = m.img.resource_bytes(nxt + ops[2][2])
    if size != len(payload):
        raise EvalError("initarray takes %d bytes of a resource that holds %d" % (size, len(payload)))
    fmt = ELEMENT_FORMATS[code]
    values = [v for (v,) in struct.iter_unpack("<" + fmt, payload)]
    m.regs[0] = Arr([int(v) if fmt == "?" else v for v in values], code, ("sys", TYPE_SYSCLASS[code]))
    return nxt


def op_load_element(m, ops, at, nxt):
    box, key = m.element_cell(m.read(ops[0], nxt), m.read_index(ops[1], nxt))
    m.regs[0] = box[key]
    return nxt


def op_member(m, ops, at, nxt):
    owner = m.read(ops[0], nxt)
    if isinstance(owner, Arr) and ops[1][:1] == (14,) and ops[1][2] == 0:  # an array's length
        m.write(ops[2], len(owner.items), nxt)
        return nxt
    box, key = m.member_cell(owner, ops[1])
    if box[key] is UNSET:
        raise EvalError("read of field %d of a %s before any store" % (key, owner.klass.name))
    m.write(ops[2], convert(box[key], ops[1][1], "field %d of %r holds" % (key, owner)), nxt)
    return nxt


def op_cast(m, ops, at, nxt):
    """A cast to a built-in value type converts; a
    cast to a class passes nilptr and an object of the class, and raises
    ClassCastException for anything else."""
    kind, _, value = ops[0]
    obj = m.read(ops[1], nxt)
    if kind == 31 and value in SYSCLASS_TYPE:
        m.regs[0] = convert(obj, SYSCLASS_TYPE[value], operand_name(ops[1], nxt) + " holds")
        return nxt
    if obj is not None and not m.is_instance(obj, class_operand(m, ops[0], nxt)):
        raise Thrown(runtime_exception(CLASS_CAST))
    m.regs[0] = obj
    return nxt


def class_operand(m, op, nxt):
    """("sys", number) or the class's ident, of an operand naming a class."""
    kind, _, value = op
    if kind == 31:
        return ("sys", value)
    if kind in (19, 39):
        return m.img.klass(nxt + value).ident
    # A member class: its slot holds the class bound to the instance.
    named = m.read(op, nxt)
    if isinstance(named, ClassRef):
        return named.klass.ident
    raise EvalError("a class named by operand kind %d, which holds %s" % (kind, describe(named)))


def op_cast_array(m, ops, at, nxt):
    """An array cast: passes nilptr and an array whose dimensions are the
    target's and whose element class is the target's element class (or, for
    references, derives from it); anything else raises ClassCastException."""
    want, dims = class_operand(m, ops[0], nxt), ops[2][2] + 1
    arr = m.read(ops[1], nxt)
    if arr is not None:
        if isinstance(arr, Arr) and arr.elem is None:
            not_modelled("a cast of an array whose element class is unknown")
        if not (isinstance(arr, Arr) and arr.dims == dims and m.element_fits(arr.elem, want)):
            raise Thrown(runtime_exception(CLASS_CAST))
    m.regs[0] = arr
    return nxt


def op_complement(m, ops, at, nxt):
    """`~` compiles to not, `!` to cpl: both flip a bool, complement an integer."""
    if ops[0][1] == 8:
        m.regs[0] = 0 if m.read(ops[0], nxt) else 1
        return nxt
    value = m.number(ops[0], nxt)
    if isinstance(value, float):
        raise EvalError("%s holds %s, not an integer" % (operand_name(ops[0], nxt), describe(value)))
    m.regs[0] = convert(~value, m.result_type(ops[0][1], ops[0][1]))
    return nxt


def op_entry(m, ops, at, nxt):
    m.stack.append(Arr([], 9, ("sys", STRING)))  # main's String[] args: no command-line arguments
    target = m.call((19, 0, ops[0][2]), 1, at, nxt)
    m.frames[-1].ret = None
    return target


def op_exit(m, ops, at, nxt):
    raise EvalError("program ended without returning from main")


def op_throw(m, ops, at, nxt):
    obj = m.read(ops[0], nxt)
    if obj is None:
        raise Thrown(runtime_exception(NULL_POINTER))
    if not isinstance(obj, Obj) or not m.derives(obj.klass, ("sys", 20)):
        raise EvalError("throw of %s, not an exception object" % describe(obj))
    raise Thrown(obj)


def op_mapseh(m, ops, at, nxt):
    kind, _, value = ops[0]
    want = ("sys", value) if kind == 31 else ("holder", nxt + value)
    m.pending_catch.append((want, nxt + ops[1][2]))
    return nxt


def op_inst_seh(m, ops, at, nxt):
    count = ops[0][2]
    catches = m.pending_catch[len(m.pending_catch) - count:] if count else []
    del m.pending_catch[len(m.pending_catch) - count:]
    finally_pc = nxt + ops[1][2] if ops[1][0] in (19, 39) else None
    region = m.region()
    region.update({"catches": catches, "finally_pc": finally_pc, "handling": False})
    m.seh.append(region)
    return nxt


def op_uist_seh(m, ops, at, nxt):
    if not m.seh or m.seh[-1]["frames"] != len(m.frames):
        raise EvalError("uist seh without its region")
    region = m.seh.pop()
    m.exit_code = ops[0][2]
    if region["finally_pc"] is not None:
        m.stack.append(m.regs[0])
        m.finally_stack.append(("resume", nxt, m.exit_code))
        return region["finally_pc"]
    return nxt


def op_exit_finally(m, ops, at, nxt):
    how, where, code = m.finally_stack.pop()
    # A `return` inside the finally block reaches exit_finally through the
    # pop and push just before it, the value it returns on the stack. Taking
    # the place of a pending return's value is what that sequence says; what
    # the machine does with it after the try was left by its end, by `break`
    # or `continue`, or by a throw, the sequence does not say.
    if m.previous_at == at - 16 and (how == "throw" or code != 1):
        not_modelled("a return inside finally when the try was not left by a return")
    m.regs[0] = m.stack.pop()
    m.exit_code = code
    if how == "throw":
        raise Thrown(where)
    return where


def op_jex(m, ops, at, nxt):
    return nxt + ops[1][2] if m.exit_code == ops[0][2] else nxt


def op_setef(m, ops, at, nxt):
    return nxt


def op_jloop(m, ops, at, nxt):
    """A three-clause loop: the machine tests the condition before each pass
    and steps the stepped operand after it."""
    end = nxt + ops[5][2]
    m.frames[-1].loops[end] = ("counted", ops, nxt, None)
    return nxt if loop_holds(m, ops, nxt) else loop_done(m, end)


def op_jloop_each(m, ops, at, nxt):
    """A range loop (mode 0: from the start to the end value, both included),
    a loop over an array's elements (mode 2) or over a Vector's or a List's
    items or a Map's keys (modes 40, 41, 43); the machine keeps the count
    and assigns the loop variable before each pass. The source and the end
    value are read once, as the loop begins."""
    end, mode = nxt + ops[5][2], ops[2][2]
    if mode == 0:
        if ops[3][0] == 0:
            raise EvalError("a range loop whose start is not integral is outside the evaluated subset")
        first, last = m.number(ops[1], nxt), m.number(ops[3], nxt)
        if first > last:
            raise EvalError("range loop from %d down to %d: its direction is outside the evaluated subset"
                            % (first, last))
        state = {"next": first, "last": last, "items": None}
    elif mode == 2:
        arr = m.read(ops[1], nxt)
        if arr is None:
            raise Thrown(runtime_exception(NULL_POINTER))
        if not isinstance(arr, Arr):
            raise EvalError("loop over the elements of %s" % describe(arr))
        state = {"next": 0, "items": arr.items}
    elif mode in (VECTOR, LIST, MAP):  # a container's items, a Map's keys in their order
        source = m.read(ops[1], nxt)
        if source is None:
            raise Thrown(runtime_exception(NULL_POINTER))
        number, container = library_state(source)
        if number != mode:
            raise EvalError("a loop of mode %d over %s" % (mode, describe(source)))
        state = {"next": 0, "items": container.items, "source": container, "version": container.version}
    else:
        raise EvalError("JLOOP mode %d is outside the evaluated subset" % mode)
    m.frames[-1].loops[end] = ("each", ops, nxt, state)
    return next_pass(m, ops, nxt, end, state)


def next_pass(m, ops, body, end, state):
    """The next pass, if any; what a loop over a container walks once its
    body changed the container is the runtime's."""
    source = state.get("source")
    if source is not None and source.version != state["version"]:
        not_modelled("a for-each over a %s whose body changed it" % LIBRARY_CLASSES[source.number])
    items, index = state["items"], state["next"]
    if (index >= len(items)) if items is not None else (index > state["last"]):
        return loop_done(m, end)
    m.write(ops[0], items[index] if items is not None else index, body)
    state["next"] = index + 1
    return body


def loop_done(m, end):
    del m.frames[-1].loops[end]
    return end


def loop_holds(m, ops, nxt):
    a, b = m.number(ops[0], nxt), m.number(ops[1], nxt)
    return [a == b, a != b, a < b, a > b, a <= b, a >= b][ops[2][2]]


def loop_trailer(offset, action):
    """jspin and jcontinue: the next pass; jbreak: out of the loop; jret: on
    to the function's way out."""
    def op(m, ops, at, nxt):
        end = at + offset
        loops = m.frames[-1].loops
        if end not in loops:
            raise EvalError("loop trailer without its running JLOOP")
        how, loop, body, state = loops[end]
        if action == "step":
            if how == "each":
                return next_pass(m, loop, body, end, state)
            m.write(loop[3], m.number(loop[3], body) + (1 if loop[4][2] == 1 else -1), body)
            return body if loop_holds(m, loop, body) else loop_done(m, end)
        loop_done(m, end)
        return end if action == "break" else body + loop[6][2]
    return op


def op_pushar(m, ops, at, nxt):
    m.saved_regs.append(list(m.regs))
    return nxt


def op_popar(m, ops, at, nxt):
    if not m.saved_regs:
        raise EvalError("popar without pushar")
    m.regs = m.saved_regs.pop()
    return nxt


def op_jump_table(m, ops, at, nxt):
    """Dense switch: the operand is the byte offset of a jmp in the table behind."""
    if ops[0][0] == 19:
        return nxt + ops[0][2]
    offset = m.number(ops[0], nxt)
    if not isinstance(offset, int):
        raise EvalError("%s holds %s, not a byte offset" % (operand_name(ops[0], nxt), describe(offset)))
    return nxt + offset


def op_lookup(m, ops, at, nxt):
    """Sparse switch: the cjmp entries behind hold the case values; none
    taken goes to the default at the third operand."""
    value = m.read(ops[0], nxt)
    entry = nxt
    for _ in range(ops[1][2]):
        name, case, after = m.img.decode(entry)
        if name != "Cjmp":
            raise EvalError("lookup at 0x%X without its cjmp entries" % at)
        if m.read(case[0], after) == value:
            return after + case[1][2]
        entry = after
    return nxt + ops[2][2]


def op_nop(m, ops, at, nxt):
    return nxt


# The object intrinsics, as far as their results can be judged: a hash is the
# same for the same object, a class value is one per class, and the text of
# an object is the runtime's own (equal for the same object, unknown beyond).
def receiver(m, ops, nxt, what, classes=False):
    """The object an intrinsic is called on; a class named directly is the
    class ("class", its holder) where the intrinsic's meaning for a class
    is plain (classes set)."""
    kind, dtype, value = ops[0]
    if kind in (19, 39) and dtype == 0:
        if not classes:
            not_modelled("%s of a class named directly" % what)
        return ("class", nxt + value)
    value = m.read(ops[0], nxt)
    if value is None or value is UNSET:
        not_modelled("%s of nilptr" % what)
    return value


def op_hash(m, ops, at, nxt):
    obj = receiver(m, ops, nxt, "hash()")
    if isinstance(obj, (int, float, str, RuntimeText)):
        not_modelled("the hash of %s" % describe(obj))
    if id(obj) not in m.hashes:
        m.hashes[id(obj)] = (obj, Opaque("a hash() value", "equality", None, (5,)))
    m.regs[0] = m.hashes[id(obj)][1]
    return nxt


def op_to_string(m, ops, at, nxt):
    value = receiver(m, ops, nxt, "toString()")
    if isinstance(value, (str, RuntimeText)):
        m.regs[0] = value
    elif isinstance(value, int):
        m.regs[0] = text_of(Coded(value, ops[0][1]))
    elif isinstance(value, float):
        not_modelled("the text of %s" % describe(value))
    else:
        m.regs[0] = RuntimeText(value)
    return nxt


def op_get_class(m, ops, at, nxt):
    value = receiver(m, ops, nxt, "getClass()", classes=True)
    if isinstance(value, Obj):
        ident = value.klass.ident
    elif isinstance(value, tuple) and value[0] == "class":  # the class named: its own Class value
        ident = m.img.klass(value[1]).ident
    elif library_object(value) is not None:
        ident = ("sys", library_object(value))
    else:
        return not_modelled("the class of %s" % describe(value))
    m.regs[0] = class_value(m, ident)
    return nxt


def class_value(m, ident):
    return m.class_values.setdefault(ident, ClassValue(ident))


def class_argument(m, what):
    """The Class value pushed as an intrinsic's one argument."""
    value = m.pop_args(1)[0]
    if not isinstance(value, ClassValue):
        not_modelled("%s given %s, not a Class value" % (what, describe(value)))
    return value.ident


def klass_named(m, ident):
    return m.img.klass(ident[1]) if ident[0] == "holder" else catalogue_klass(ident[1])


def op_instance_of(m, ops, at, nxt):
    """instanceOf(Class): whether the object is of the class or of one
    deriving from it."""
    want = class_argument(m, "instanceOf")
    value = receiver(m, ops, nxt, "instanceOf")
    if not isinstance(value, (Obj, Native)):
        not_modelled("instanceOf of %s" % describe(value))
    m.regs[0] = int(m.is_instance(value, want))
    return nxt


def op_extends_of(m, ops, at, nxt):
    """extendsOf(Class): whether the object's class, or the class named,
    derives from the class; whether a class extends itself is the runtime's
    own."""
    want = class_argument(m, "extendsOf")
    value = receiver(m, ops, nxt, "extendsOf", classes=True)
    if isinstance(value, tuple) and value[0] == "class":
        klass = m.img.klass(value[1])
    elif isinstance(value, Obj):
        klass = value.klass
    else:
        return not_modelled("extendsOf of %s" % describe(value))
    if klass.ident == want:
        not_modelled("extendsOf of the very class it is given")
    m.regs[0] = int(m.derives(klass, want))
    return nxt


def op_is_array(m, ops, at, nxt):
    """isArrayObject(): an array is one; an object or a String is not."""
    value = receiver(m, ops, nxt, "isArrayObject()")
    if not isinstance(value, (Arr, Obj, Native, str)):
        not_modelled("isArrayObject() of %s" % describe(value))
    m.regs[0] = int(isinstance(value, Arr))
    return nxt


def op_from_hash(m, ops, at, nxt):
    """fromHash(hash): the object whose hash() gave that hash."""
    hash_value = m.pop_args(1)[0]
    found = [obj for obj, hashed in m.hashes.values() if hashed is hash_value]
    if not found:
        not_modelled("fromHash of %s, the hash of no object hash() gave" % describe(hash_value))
    m.regs[0] = found[0]
    return nxt


def op_super_class(m, ops, at, nxt):
    """getSuperClass() of a Class value: the Class value of its direct base."""
    value = receiver(m, ops, nxt, "getSuperClass()")
    if not isinstance(value, ClassValue):
        not_modelled("getSuperClass() of %s" % describe(value))
    base = klass_named(m, value.ident).base
    if base is None or value.ident == ("sys", OBJECT_CLASS):
        not_modelled("getSuperClass() of %s, which names no base" % describe(value))
    m.regs[0] = class_value(m, base if isinstance(base, tuple) else m.img.klass(base).ident)
    return nxt


CONSTRUCTOR_PATH = re.compile(r"/([^@/]+)/\1\((.*)\)")


def op_new_instance(m, ops, at, nxt):
    """newInstance() of a Class value: a new object of the class, made as
    `new` makes it without arguments: its instance code runs, then the
    class's own parameterless constructor. What the runtime makes of a class
    whose only constructors take arguments, or that takes its constructor
    from a base, is its own."""
    value = receiver(m, ops, nxt, "newInstance()")
    if not isinstance(value, ClassValue) or value.ident[0] != "holder":
        not_modelled("newInstance() of %s" % describe(value))
    klass = m.img.klass(value.ident[1])
    constructors = [(found.group(1), found.group(2), body) for body in klass.dynamic if isinstance(body, int)
                    for found in [CONSTRUCTOR_PATH.fullmatch(m.img.member_path(body))] if found]
    own = [body for name, params, body in constructors if name == klass.name and not params]
    if constructors and not own:
        not_modelled("newInstance() of the class %s, which has no parameterless constructor of its own"
                     % klass.name)
    obj = m.new_object(klass, None)
    if klass.instance is not None:
        m.run_code(obj, klass.instance, [], instance=True)
    if own:
        m.run_code(obj, m.code_of(own[0]), [])
    m.regs[0] = obj
    return nxt


# The operations of the Array class on any array: their arguments are
# pushed, their result goes to eax. None declares an exception, so an index
# or a range outside the array is the runtime's own affair.
def array_argument(value, what):
    if not isinstance(value, Arr):
        not_modelled("%s of %s" % (what, describe(value)))
    return value


def array_index(arr, index, what, end=False):
    index = plain(index)
    if not isinstance(index, int) or not 0 <= index <= len(arr.items) - (0 if end else 1):
        not_modelled("%s at %s of %r" % (what, describe(index), arr))
    return index


def array_operation(count):
    def wrap_operation(function):
        def op(m, ops, at, nxt):
            result = function(m, *m.pop_args(count))
            if result is not NO_RESULT:
                m.regs[0] = result
            return nxt
        return op
    return wrap_operation


@array_operation(2)
def op_array_get(m, arr, index):
    arr = array_argument(arr, "Array.get")
    return arr.items[array_index(arr, index, "Array.get")]


@array_operation(3)
def op_array_set(m, arr, index, value):
    """The element becomes the value, which an element of the array must be
    able to hold unchanged."""
    arr = array_argument(arr, "Array.set")
    index, value = array_index(arr, index, "Array.set"), plain(value)
    if arr.code in VALUE_TYPES:
        if not isinstance(value, (int, float)) or convert(value, arr.code) != value:
            not_modelled("Array.set of %s into %r" % (describe(value), arr))
        value = convert(value, arr.code)
    elif arr.code == 9:
        if value is not None and not isinstance(value, str):
            not_modelled("Array.set of %s into an array of Strings" % describe(value))
    elif value is not None and not (isinstance(value, Obj) and arr.dims == 1 and arr.elem is not None
                                    and m.is_instance(value, arr.elem)):
        not_modelled("Array.set of %s into %r" % (describe(value), arr))
    arr.items[index] = value
    return NO_RESULT


@array_operation(1)
def op_array_is_array(m, value):
    if not isinstance(value, (Arr, Obj, Native, str)):
        not_modelled("Array.isArray of %s" % describe(value))
    return int(isinstance(value, Arr))


@array_operation(1)
def op_array_length(m, arr):
    return len(array_argument(arr, "Array.getLength").items)


@array_operation(5)
def op_array_copy(m, src, src_at, dest, dest_at, length):
    """Copies length elements of src from src_at on into dest from dest_at
    on; arrays of one element type only, and never a range onto itself."""
    src, dest = array_argument(src, "Array.arrayCopy"), array_argument(dest, "Array.arrayCopy")
    length = plain(length)
    if not isinstance(length, int) or length < 0:
        not_modelled("Array.arrayCopy of %s elements" % describe(length))
    src_at = array_index(src, src_at, "Array.arrayCopy from", end=True)
    dest_at = array_index(dest, dest_at, "Array.arrayCopy into", end=True)
    if src_at + length > len(src.items) or dest_at + length > len(dest.items):
        not_modelled("Array.arrayCopy of %d elements beyond the end of an array" % length)
    if (src.code, src.elem, src.dims) != (dest.code, dest.elem, dest.dims):
        not_modelled("Array.arrayCopy from %r into %r of another element type" % (src, dest))
    if src is dest and src_at < dest_at + length and dest_at < src_at + length:
        not_modelled("Array.arrayCopy between overlapping ranges of one array")
    dest.items[dest_at:dest_at + length] = src.items[src_at:src_at + length]
    return NO_RESULT


@array_operation(1)
def op_array_component(m, arr):
    """The Class value of the elements of a one-dimensional array."""
    arr = array_argument(arr, "Array.getComponentType")
    if arr.dims != 1 or arr.elem is None:
        not_modelled("Array.getComponentType of %r" % arr)
    return class_value(m, arr.elem)


@array_operation(2)
def op_array_new(m, component, length):
    """A one-dimensional array of the component class, as `new` makes one."""
    length = plain(length)
    if not isinstance(component, ClassValue) or not isinstance(length, int) or length < 0:
        not_modelled("Array.newArray of %s and %s" % (describe(component), describe(length)))
    ident = component.ident
    code = SYSCLASS_TYPE.get(ident[1], 11) if ident[0] == "sys" else 11
    code = 9 if ident == ("sys", STRING) else code
    return Arr([zero_of(code) for _ in range(length)], code, ident)


# Action scopes (a synchronized block): new_actionscope opens one; every way
# out of its body pushes where it goes (0: on behind the scope, or the
# target's address) and jumps to close_actionscope, which runs the cleanup
# (the unlock) up to exit_actionscope and then goes there. An exception
# leaving the body runs the cleanup too, then goes on unwinding.
def op_new_actionscope(m, ops, at, nxt):
    cleanup = nxt + ops[0][2] if ops[0][0] in (19, 39) else None
    region = m.region()
    region.update({"action": True, "cleanup": cleanup})
    m.seh.append(region)
    return nxt


def op_close_actionscope(m, ops, at, nxt):
    if not m.seh or not m.seh[-1].get("action") or m.seh[-1]["frames"] != len(m.frames):
        raise EvalError("close_actionscope without its scope")
    region = m.seh.pop()
    if not m.stack:
        raise EvalError("close_actionscope without the way out pushed")
    way = m.stack.pop()
    if isinstance(way, tuple) and way[0] == "addr":
        target = way[1]
    elif way == 0 and not isinstance(way, tuple):
        target = nxt
    else:
        raise EvalError("close_actionscope given %s for its way out" % describe(way))
    if region["cleanup"] is None:
        return target
    m.closing.append(("go", target))
    return region["cleanup"]


def op_exit_actionscope(m, ops, at, nxt):
    if not m.closing:
        raise EvalError("exit_actionscope outside a scope's cleanup")
    how, where = m.closing.pop()
    if how == "throw":
        raise Thrown(where)
    return where


LOCK_KINDS = {"Lock": "Unlock", "Lockread": "Unlockread", "Lockwrite": "Unlockwrite"}


def op_lock(kind):
    def op(m, ops, at, nxt):
        m.locks.append((kind, nxt + ops[0][2]))
        return nxt
    return op


def op_unlock(kind):
    def op(m, ops, at, nxt):
        if not m.locks or m.locks[-1][0] != kind:
            raise EvalError("%s where %s is held" % (LOCK_KINDS[kind].lower(),
                                                    "no lock" if not m.locks else "a %s lock" % m.locks[-1][0]))
        m.locks.pop()
        return nxt
    return op


def op_push_ref(m, ops, at, nxt):
    """push ref of a code label: where a way out of an action scope goes."""
    if ops[0][0] not in (19, 39):
        not_modelled("push ref of %s" % operand_name(ops[0], nxt))
    m.stack.append(("addr", nxt + ops[0][2]))
    return nxt


HANDLERS = {
    "Cmp": op_cmp, "Jmp": lambda m, ops, at, nxt: nxt + ops[0][2],
    "PushAddr": op_push_addr, "Autoswitch": op_autoswitch, "Push": op_push, "PushDouble": op_push, "PushInt": op_push, "PushLong": op_push, "PushChar": op_push,
    "PushByte": op_push, "PushShort": op_push, "PushPtr": op_push, "PushFloat": op_push, "Pop": op_pop,
    "Pushar": op_pushar, "Popar": op_popar, "Checkesp": op_nop, "Checketp": op_nop,
    "Call": op_call, "CallEqu": op_call, "CallNequ": op_call, "Ret": op_ret, "RetDelesp": op_ret,
    "RetThis": op_ret_this, "Allocesp": op_allocesp, "Makeclosesure": op_makeclosesure,
    "PushloadThis": op_push_this, "PushloadThisOperand": op_pushload_this, "PushloadThisCall": op_pushload_this_equality, "PopThis": op_pop_this,
    "ThisToEax": op_this_to_eax, "Alloc": op_alloc, "AllocArray": op_alloc_array, "AllocArrayN": op_alloc_array, "Initarray": op_initarray,
    "LoadElement": op_load_element, "Member": op_member, "Cast": op_cast, "Not": op_complement, "Cpl": op_complement,
    "Entry": op_entry, "Exit": op_exit, "Throw": op_throw, "Mapseh": op_mapseh, "InstSeh": op_inst_seh,
    "UistSeh": op_uist_seh, "ExitFinally": op_exit_finally, "Jex": op_jex, "Setef": op_setef,
    "JLoop": op_jloop, "JLoop209": op_jloop_each, "JmpTable": op_jump_table, "Lookup": op_lookup, "Jspin": loop_trailer(16, "step"), "Jbreak": loop_trailer(12, "break"),
    "Jcontinue": loop_trailer(8, "step"), "Jret": loop_trailer(4, "return"),
    "Finc": step(1, True), "Fdec": step(-1, True), "Binc": step(1, False), "Bdec": step(-1, False),
    "CastTo": op_cast_array, "Getobjecthash": op_hash, "Tostring": op_to_string, "Getclass": op_get_class,
    "Instanceof": op_instance_of, "Extendsof": op_extends_of, "Isarray": op_is_array,
    "GetobjectFromhash": op_from_hash, "Getsuperclass": op_super_class,
    "NewinstanceDefault": op_new_instance,
    "ArrayGet": op_array_get, "ArraySet": op_array_set, "ArrayIsArray": op_array_is_array,
    "ArrayGetLength": op_array_length, "ArrayCopy": op_array_copy, "ArrayGetComponentType": op_array_component,
    "ArrayNewArray": op_array_new,
    "NewActionscope": op_new_actionscope, "CloseActionscope": op_close_actionscope,
    "ExitActionscope": op_exit_actionscope, "PushRef": op_push_ref,
}
for _lock, _unlock in LOCK_KINDS.items():
    HANDLERS[_lock], HANDLERS[_unlock] = op_lock(_lock), op_unlock(_lock)
for _names, _test in ((("Je", "Je92"), lambda f: f == 0), (("Jne", "Jne93"), lambda f: f != 0),
                      (("Jg", "Jg89"), lambda f: f > 0), (("Jng", "Jng91"), lambda f: f <= 0),
                      (("Jb", "Jb88"), lambda f: f < 0), (("Jnb", "Jnb90"), lambda f: f >= 0)):
    for _name in _names:
        HANDLERS[_name] = jump_if(_test)
for _op in ("Shl", "Shr", "Add", "Sub", "Mul", "Div", "Mod", "And", "Or", "Xor"):
    HANDLERS[_op] = binary(_op.lower())
    HANDLERS[_op + "m" if _op != "Xor" else "Xorm"] = compound(_op.lower())
for _name in ("Mov", "MovDouble", "MovInt", "MovLong", "MovChar", "MovBool", "MovShort", "MovByte", "MovString",
              "MovObject", "MovFloat", "Movbox"):
    HANDLERS[_name] = move
HANDLERS["MovElem"] = element(None, generic=True)
for _name in ("MovElemDouble", "MovElemInt", "MovElemLong", "MovElemChar", "MovElemBool",
              "MovElemShort", "MovElemByte", "MovElemString", "MovElemObject", "MovElemFloat", "MovElemBox"):
    HANDLERS[_name] = element(None)
for _name in ("MovProp", "MovPropf", "MovPropi", "MovPropl", "MovPropc", "MovPropb", "MovProps", "MovPropt",
              "MovPropa", "MovProp200", "MovPropsf", "MovPropBox"):
    HANDLERS[_name] = prop(None)
for _stem, _op in (("Shl", "shl"), ("Shr", "shr"), ("Add", "add"), ("Sub", "sub"), ("Mul", "mul"), ("Div", "div"),
                   ("Mod", "mod"), ("Bitand", "and"), ("Bitor", "or"), ("Bitxor", "xor")):
    HANDLERS[_stem + "Elem"] = element(_op)
    HANDLERS[_stem + "Prop"] = prop(_op)
for _stem, _delta in (("Finc", (1, True)), ("Fdec", (-1, True)), ("Binc", (1, False)), ("Bdec", (-1, False))):
    HANDLERS[_stem + "Elem"] = element(None, _delta)
    HANDLERS[_stem + "Prop"] = prop(None, _delta)


def evaluate(path, trace=False):
    """("result", n) or ("throw", class name)."""
    machine = Machine(Image(open(path, "rb").read()), trace)
    try:
        return machine.run()
    except Thrown as thrown:
        obj = thrown.obj
        return ("throw", obj.klass.name if isinstance(obj, Obj) else obj[1] if isinstance(obj, tuple) else repr(obj))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("image")
    parser.add_argument("--trace", action="store_true", help="print every instruction to stderr")
    args = parser.parse_args()
    try:
        how, value = evaluate(args.image, args.trace)
    except EvalError as error:
        print("eval error:", error)
        return 2
    print("%s: %s" % (how, value))
    return 0


if __name__ == "__main__":
    sys.exit(main())
