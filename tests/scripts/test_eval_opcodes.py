#!/usr/bin/env python3
"""The evaluator decodes images by its own opcode table; the compiler writes
them by its own. The two must agree row for row: number, listing text and
operand count (a record on both sides where one is a record). Where they
differ one of them misreads the other, and the judge would not see it if it
shared the compiler's rows."""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "run"))
from opcode_table import ROWS  # noqa: E402
from probe_support import Probe  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    probe = Probe(parser.parse_args().bin)
    status, out = probe.run("opcodes")
    probe.check(status == 0, "korvo-probe opcodes exits %d" % status)
    compiler = {}
    for line in out.decode("utf-8").splitlines():
        number, mnemonic, shape = line.split("\t")
        compiler[int(number)] = (mnemonic.rstrip(" "), None if shape == "record" else int(shape))
    judge = {number: (mnemonic, count) for number, _, mnemonic, count in ROWS}
    probe.check(len(judge) == len(ROWS), "the evaluator's table numbers an opcode twice")
    for number in sorted(set(compiler) | set(judge)):
        want, have = judge.get(number), compiler.get(number)
        probe.check(want == have, "opcode %d: the evaluator reads %s, the compiler writes %s" % (number, want, have))
    probe.finish("test_eval_opcodes")


if __name__ == "__main__":
    main()
