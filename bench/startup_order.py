#!/usr/bin/env python3
"""Writes the list of functions a small compile runs, which the release link
places side by side at the front of the program's code.

A compile's first run of each page of code costs a trip to the kernel (on a
virtual machine, to the host as well), and the functions hello world runs lay
scattered over the whole program, a few hundred bytes used of each page:
linked side by side they take a third fewer pages. What hello world runs is
what every compile runs first (the catalogue, the parse, the writer), so the
list serves all of them. A function the list names that no longer exists is
simply not found by the linker, and one missing from it is placed as before:
the list only ever costs speed when it is out of date, never a build.

Usage: startup_order.py --korvo KORVO [--out cmake/startup_order.txt]
(KORVO: a release build; the list is read from callgrind's record of a run.)
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
HELLO = os.path.join(ROOT, "examples", "hello.k")
HEADER = ("# Written by bench/startup_order.py: the sections of the functions hello world\n"
          "# runs, placed first by the release link (see CMakeLists.txt).\n")

# A constructor or destructor is emitted once under its base-object name and
# called under its complete-object name too (an alias): both are listed.
SIBLINGS = (("C1E", "C2E"), ("C2E", "C1E"), ("D1E", "D2E"), ("D2E", "D1E"))


def functions_run(korvo, work):
    out = os.path.join(work, "callgrind.out")
    command = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
               korvo, "-c", HELLO, "-o", os.path.join(work, "hello.kb")]
    result = subprocess.run(command, cwd=work, capture_output=True)
    if result.returncode != 0:
        sys.exit("callgrind failed: %s" % result.stderr.decode("utf-8", "replace")[-600:])
    names = {}
    run = set()
    with open(out, encoding="utf-8", errors="replace") as record:
        for line in record:
            found = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if not found:
                continue
            kind, number, name = found.groups()
            if name:
                names[number] = name
            if kind == "fn" and number in names:
                run.add(names[number])
    return run


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvo", required=True)
    parser.add_argument("--out", default=os.path.join(ROOT, "cmake", "startup_order.txt"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        run = functions_run(os.path.abspath(args.korvo), work)
    sections = set()
    for name in run:
        # Only symbols a section can be named after: not the loader's
        # "0x..." places nor callgrind's "(below main)".
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", name):
            continue
        sections.add(name)
        for one, other in SIBLINGS:
            if one in name:
                sections.add(name.replace(one, other, 1))
    with open(args.out, "w") as listing:
        listing.write(HEADER)
        for name in sorted(sections):
            # Static constructors and main are emitted as start-up code.
            if name == "main" or name.startswith("_GLOBAL__sub_I_"):
                listing.write(".text.startup.%s\n" % name)
                continue
            # A profiled build names the section of a function its training
            # ran often .text.hot.NAME: each name is listed both ways.
            listing.write(".text.%s\n.text.hot.%s\n" % (name, name))
    print("%d functions written to %s" % (len(sections), args.out))


if __name__ == "__main__":
    main()
