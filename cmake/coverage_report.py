#!/usr/bin/env python3
"""Line coverage of the code-generation folders, told apart by what checks
the code: `make coverage` runs it over build-coverage/.

    coverage_report.py --build build-coverage [--jobs N]

Runs the whole suite, then the run-checked programs alone (the run cases of
tests/golden/run/ and the random programs with CI's seeds, the tests whose
result is judged by running the program), each from zeroed counters, and
prints per folder the lines each run reaches, then

    run-checked: N of M code-generation lines (P%)

M: the lines the whole suite reaches; N: those of them the run-checked
programs reach. The other golden cases compare bytes or listings recorded
when they were written, which proves the code unchanged, not right. The
HTML reports (gcovr) land in BUILD/coverage/suite/ and BUILD/coverage/run-checked/.
Exits 1 when a test failed or gcovr is missing; the figures are printed all
the same."""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys

FOLDERS = ("declare", "classes", "statements", "expressions", "codegen")
# The ctest names of the run-checked programs (tests/CMakeLists.txt).
RUN_CHECKED = r"^(golden/run/.*|run/random_programs)$"


def zero_counters(build):
    for folder, _, files in os.walk(build):
        for name in files:
            if name.endswith(".gcda"):
                os.remove(os.path.join(folder, name))


def run_tests(source, build, jobs, select=None):
    """The number of tests that failed; ctest's own output goes through."""
    command = ["ctest", "--test-dir", build, "-j", str(jobs), "--output-on-failure"]
    if select:
        command += ["-R", select]
    done = subprocess.run(command, cwd=source)
    return 0 if done.returncode == 0 else 1


def gather(source, build, jobs, json_path):
    """Runs gcovr over the counters: {relative file: set of reached lines}
    and {relative file: set of instrumented lines}."""
    # A line whose count a thread's race left negative (counters of builds
    # made before -fprofile-update=atomic) is skipped, not a stop: gcovr
    # otherwise hangs on its workers after the error.
    subprocess.run(["gcovr", "--root", source, "--object-directory", build, "-j", str(jobs),
                    "--gcov-ignore-parse-errors",
                    "--exclude", os.path.join(source, "tests") + "/",
                    "--exclude", os.path.join(source, "fuzz") + "/",
                    "--exclude", os.path.join(source, "bench") + "/",
                    "--exclude", os.path.abspath(build) + "/",
                    # The targets' object folders only: tests leave counters
                    # of programs of their own in their scratch folders, and
                    # cmake of its compiler check.
                    "--json", json_path] + sorted(glob.glob(os.path.join(build, "CMakeFiles", "*.dir")) +
                                                  glob.glob(os.path.join(build, "tests", "CMakeFiles", "*.dir"))),
                   cwd=source, check=True, stdout=subprocess.DEVNULL)
    with open(json_path, encoding="utf-8") as f:
        data = json.load(f)
    reached, lines = {}, {}
    for record in data["files"]:
        name = record["file"]
        code = {line["line_number"] for line in record["lines"] if not line.get("gcovr/noncode")}
        lines.setdefault(name, set()).update(code)
        reached.setdefault(name, set()).update(
            line["line_number"] for line in record["lines"] if line["count"] > 0 and not line.get("gcovr/noncode"))
    return reached, lines


def html(source, json_path, folder):
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["gcovr", "--root", source, "--add-tracefile", json_path, "--html-details",
                    os.path.join(folder, "index.html")], cwd=source, check=True, stdout=subprocess.DEVNULL)


def folder_of(name):
    top = name.replace("\\", "/").split("/", 1)[0]
    return top if top in FOLDERS else None


def per_folder(files):
    counts = {folder: 0 for folder in FOLDERS}
    for name, found in files.items():
        folder = folder_of(name)
        if folder is not None:
            counts[folder] += len(found)
    return counts


def percent(part, whole):
    return 100.0 * part / whole if whole else 0.0


def tables(suite, lines, checked):
    """The report's text: two tables and the closing line."""
    # Reached by the run-checked programs and by the suite (the suite runs
    # them too, so this is all they reach, barring a run that differs).
    both = {name: checked.get(name, set()) & found for name, found in suite.items()}
    instrumented, by_suite, by_checked = per_folder(lines), per_folder(suite), per_folder(both)
    out = ["lines reached by the whole suite", "%-13s %8s %8s %7s" % ("folder", "lines", "reached", "%")]
    for folder in FOLDERS:
        out.append("%-13s %8d %8d %6.1f%%" % (folder + "/", instrumented[folder], by_suite[folder],
                                              percent(by_suite[folder], instrumented[folder])))
    total_lines, total_suite, total_checked = (sum(d.values()) for d in (instrumented, by_suite, by_checked))
    out.append("%-13s %8d %8d %6.1f%%" % ("total", total_lines, total_suite, percent(total_suite, total_lines)))
    out += ["", "lines of those reached by the run-checked programs",
            "%-13s %8s %8s %7s" % ("folder", "suite", "run", "%")]
    for folder in FOLDERS:
        out.append("%-13s %8d %8d %6.1f%%" % (folder + "/", by_suite[folder], by_checked[folder],
                                              percent(by_checked[folder], by_suite[folder])))
    out.append("%-13s %8d %8d %6.1f%%" % ("total", total_suite, total_checked, percent(total_checked, total_suite)))
    out += ["", "run-checked: %d of %d code-generation lines (%.0f%%)" % (total_checked, total_suite,
                                                                       percent(total_checked, total_suite))]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(args.build)
    if shutil.which("gcovr") is None:
        print("coverage: gcovr is not installed (Debian package gcovr)")
        return 1
    report = os.path.join(build, "coverage")
    os.makedirs(report, exist_ok=True)
    runs = {}
    failed = 0
    for name, select in (("suite", None), ("run-checked", RUN_CHECKED)):
        print("== %s" % name, flush=True)
        zero_counters(build)
        failed += run_tests(source, build, args.jobs, select)
        json_path = os.path.join(report, name + ".json")
        runs[name] = gather(source, build, args.jobs, json_path)
        html(source, json_path, os.path.join(report, name))
    suite, lines = runs["suite"]
    checked, _ = runs["run-checked"]
    print(tables(suite, lines, checked))
    print("HTML: %s/{suite,run-checked}/index.html" % report)
    if failed:
        print("coverage: a test failed in a run above; the figures count what ran")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
