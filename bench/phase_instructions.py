#!/usr/bin/env python3
"""Counts the instructions of one `korvo -c` by phase, under callgrind.

A compile runs its phases one after the other, so callgrind dumps its
counters as each phase begins (--dump-before on the function that begins
it) and the instructions between two dumps are the phase's that began the
first:
- start: the process's start (the loader's work, static constructors) up to
  the catalogue, and the command line;
- catalogue: the built-in classes every compilation declares;
- parse: the sources read into the syntax tree;
- declaration: the declarations of the whole tree, up to the first body
  compiled (a class declares its own members again as it is compiled: those
  count in compile);
- compile: the bodies compiled, the classes queued on the way, the entry;
- image: the image written (CRC-32 included) and the process's end.

Programs: hello (examples/hello.k) and the varied program of
bench/varied_program.py at the line counts given; printed per program are
each phase's instructions, its share and, for the varied program, its
instructions a source line (a linear compiler keeps them from size to size).

Usage: phase_instructions.py --korvo KORVO [--lines 10000,100000] [--no-hello]
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

import varied_program

HELLO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "hello.k")
# (phase, the function whose entry begins it); the phases before the first
# trigger are "start".
PHASES = (
    ("catalogue", "registerBuiltinClasses*"),
    ("parse", "qeSourceProcessor::parseProject*"),
    ("declaration", "compileUnit*"),
    ("compile", "compileTree*"),
    ("image", "writeImage*"),
)


def phase_counts(korvo, source, work):
    """Instructions of each phase of `korvo -c source`, or None on failure."""
    for old in glob.glob(os.path.join(work, "callgrind.out.*")):
        os.remove(old)
    out = os.path.join(work, "callgrind.out.%p")
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
    command += ["--dump-before=" + function for _, function in PHASES]
    command += [korvo, "-c", source, "-o", os.path.join(work, "prog.kb")]
    result = subprocess.run(command, cwd=work, capture_output=True)
    if result.returncode != 0:
        print("callgrind failed: %s" % result.stderr.decode("utf-8", "replace")[-600:], file=sys.stderr)
        return None
    counts = {"start": 0}
    counts.update({phase: 0 for phase, _ in PHASES})
    dumps = []
    for path in glob.glob(os.path.join(work, "callgrind.out.*")):
        with open(path, errors="replace") as f:
            text = f.read()
        part = re.search(r"^part: (\d+)$", text, re.M)
        trigger = re.search(r"^desc: Trigger: (.*)$", text, re.M)
        total = re.search(r"^(?:summary|totals): (\d+)", text, re.M)
        dumps.append((int(part.group(1)) if part else 0, trigger.group(1) if trigger else "",
                      int(total.group(1)) if total else 0))
    phase = "start"
    for _, trigger, total in sorted(dumps):
        # A dump closes the phase before it; its trigger begins the next.
        counts[phase] += total
        for name, function in PHASES:
            if trigger.startswith("--dump-before=" + function.rstrip("*")):
                phase = name
    return counts


def report(label, counts, lines):
    total = sum(counts.values())
    print("%s: %d instructions%s" % (label, total, " (%.0f a line)" % (total / lines) if lines else ""))
    for phase in ["start"] + [name for name, _ in PHASES]:
        n = counts[phase]
        print("  %-12s %13d %6.1f%%%s" % (phase, n, 100.0 * n / total if total else 0,
                                         " %9.0f a line" % (n / lines) if lines else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--korvo", required=True)
    parser.add_argument("--lines", default="", help="line counts of the varied program, comma-separated")
    parser.add_argument("--no-hello", action="store_true")
    args = parser.parse_args()
    if not shutil.which("valgrind"):
        print("valgrind is not installed", file=sys.stderr)
        return 1
    korvo = os.path.abspath(args.korvo)
    work = tempfile.mkdtemp(prefix="korvo-phases-")
    try:
        if not args.no_hello:
            counts = phase_counts(korvo, os.path.abspath(HELLO), work)
            if counts is None:
                return 1
            report("hello", counts, 0)
        for size in [int(s) for s in args.lines.split(",") if s]:
            path = os.path.join(work, "varied%d.k" % size)
            text = varied_program.generate(size)["korvo"]
            with open(path, "w") as f:
                f.write(text)
            counts = phase_counts(korvo, path, work)
            if counts is None:
                return 1
            report("varied %d" % size, counts, text.count("\n"))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
