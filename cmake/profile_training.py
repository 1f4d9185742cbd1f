#!/usr/bin/env python3
"""Runs the counting compiler of a profiled release build over its training
set, so that the release tree can compile every object by those counts (see
cmake/KorvoProfile.cmake).

The training set is what users run and what the compiler is measured on:
a program of the bench's varied generator (bench/varied_program.py, of
another seed than the one the bench times) and every .k under examples/ and
tests/, hello world among them, each in the output modes (an image, a static
and a shared link library, native sources, a compressed image and an
executable where the runtime stubs are built). A source that does not
compile trains the diagnostics; what a run prints and returns is not looked
at.

The counts are those of the current counting compiler alone: its earlier
counts and those the build's tools left while it was built are removed
first. A compiler, training script and program generator already trained on
leave the counts and the stamp as they are, so that a build with nothing
changed compiles nothing again.

Usage: profile_training.py --korvo KORVO --counts DIR --stamp FILE
"""
import argparse
import concurrent.futures
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
import varied_program  # noqa: E402

# Lines of the varied program: enough that its constructs outweigh the
# catalogue every run builds, few enough for a counting compiler to take a
# second or two.
VARIED_LINES = 100000
# Not the bench's seed: the programs the bench times are not the one trained on.
VARIED_SEED = 2
MODES = (["-c"], ["-c", "-lik"], ["-c", "-kl"], ["-gs"])
EXAMPLE_MODES = MODES + (["-c", "-z"], ["-ce"])
# A run that hangs (none should) does not hold the build up for longer.
RUN_SECONDS = 120


def digest(*paths):
    hashed = hashlib.sha256()
    for path in paths:
        hashed.update(pathlib.Path(path).read_bytes())
    return hashed.hexdigest()


def compile_once(korvo, source, mode, place):
    place.mkdir()
    output = place / "out"
    try:
        subprocess.run([korvo, *mode, str(source), "-o", str(output)], cwd=source.parent, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        pass
    if output.is_dir():
        shutil.rmtree(output)
    elif output.exists():
        output.unlink()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvo", required=True)
    parser.add_argument("--counts", required=True)
    parser.add_argument("--stamp", required=True)
    args = parser.parse_args()
    korvo = os.path.abspath(args.korvo)
    counts = pathlib.Path(args.counts)
    stamp = pathlib.Path(args.stamp)
    trained = counts.parent / "trained-on"
    # The counting compiler, this script and the generator of its program.
    key = digest(korvo, __file__, varied_program.__file__)
    if stamp.exists() and trained.exists() and trained.read_text() == key:
        return

    if counts.exists():
        shutil.rmtree(counts)
    work = counts.parent / "training-work"
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    varied = work / "varied.k"
    varied.write_text(varied_program.generate(VARIED_LINES, VARIED_SEED)["korvo"])

    runs = [(varied, mode) for mode in MODES]
    runs += [(source, mode) for source in sorted((ROOT / "examples").rglob("*.k")) for mode in EXAMPLE_MODES]
    runs += [(source, mode) for source in sorted((ROOT / "tests").rglob("*.k")) for mode in MODES]
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        list(pool.map(lambda n: compile_once(korvo, *runs[n], work / str(n)), range(len(runs))))
    shutil.rmtree(work)
    if not any(counts.rglob("*.gcda")):
        sys.exit("profile_training.py: the counting compiler wrote no counts to %s" % counts)
    trained.write_text(key)
    stamp.write_text(key + "\n")
    print("profile_training.py: %d runs counted in %s" % (len(runs), counts))


if __name__ == "__main__":
    main()
