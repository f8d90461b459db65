#!/usr/bin/env python3
"""summary.py RUN_DIR [CRASH_FILE...]: the closing summary of tests/harness/run-all-tests.sh.

RUN_DIR holds, for each layer NAME, NAME.status ("rc start end"), NAME.xml (CTest's JUnit
output) and e2e-times.tsv (each end-to-end test's time, "seconds<TAB>name", written by the
harness) and e2e/*.log (each module's output). Each CRASH_FILE is a build tree's wine-exit-crashes.tsv, in which cmake/wine-run.sh
records every Windows-side program that died by a signal at exit after GoogleTest had reported
every test passed ("time<TAB>program<TAB>signal<TAB>cases"); those runs count as passed, so
their number is printed here to keep them in sight. Prints each layer's wall time and counts,
the slowest tests of the run, the notes the end-to-end tests printed, those exit crashes, and last a line "tests: N passed, N failed".
"""

import collections
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

SLOWEST = 15


def junit(path: Path):
    """(name, seconds, outcome) of each test case in a CTest JUnit file."""
    if not path.exists():
        return []
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return []
    cases = []
    for case in root.iter("testcase"):
        status = case.get("status", "run")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            outcome = "failed"
        elif case.find("skipped") is not None or status in ("notrun", "disabled"):
            outcome = "skipped"
        else:
            outcome = "passed"
        cases.append((case.get("name", "?"), float(case.get("time", "0") or 0), outcome))
    return cases


def main(argv):
    run = Path(argv[1])
    crash_files = [Path(p) for p in argv[2:]]
    layers = sorted(p.stem for p in run.glob("*.status"))
    order = {"native": 0, "win32": 1, "win64": 2, "e2e": 3}
    layers.sort(key=lambda n: (order.get(n, 9), n))
    starts, ends = [], []
    timed = []
    passed = failed = 0
    print("== summary")
    print(f"{'layer':8} {'status':>6} {'wall s':>7} {'tests':>6} {'failed':>6} {'skipped':>7}")
    for name in layers:
        rc, start, end = (run / f"{name}.status").read_text().split()
        starts.append(float(start))
        ends.append(float(end))
        cases = junit(run / f"{name}.xml")
        bad = sum(1 for c in cases if c[2] == "failed")
        skipped = sum(1 for c in cases if c[2] == "skipped")
        passed += sum(1 for c in cases if c[2] == "passed")
        failed += bad
        if rc != "0" and not bad:
            failed += 1  # the layer failed outside any test case (a session that did not start)
        print(f"{name:8} {rc:>6} {float(end) - float(start):7.1f} {len(cases):6} {bad:6} {skipped:7}")
        if name != "e2e":
            timed += [(secs, f"{name}: {case}") for case, secs, _ in cases]
    if starts:
        print(f"{'all':8} {'':>6} {max(ends) - min(starts):7.1f}")
    times = run / "e2e-times.tsv"
    if times.exists():
        for line in times.read_text().splitlines():
            secs, _, what = line.partition("\t")
            try:
                timed.append((float(secs), what))
            except ValueError:
                pass
    # The end-to-end modules as CTest timed them, beside the tests within them.
    timed += [(secs, f"{case} (module)") for case, secs, _ in junit(run / "e2e.xml")]
    timed.sort(reverse=True)
    print(f"slowest {min(SLOWEST, len(timed))} (end-to-end: each test, each class's fixtures "
          "and each module as a whole):")
    for secs, what in timed[:SLOWEST]:
        print(f"  {secs:7.1f} s  {what}")

    # What the end-to-end tests noted while they passed (an unusual state of Wine they met and
    # went around, say): CTest shows a module's output only when it fails.
    notes = []
    for log in sorted((run / "e2e").glob("*.log")):
        notes += [f"  {log.stem}: {line.strip()}" for line in
                  log.read_text("utf-8", "replace").splitlines() if line.startswith("note:")]
    print(f"notes of the end-to-end tests: {len(notes)}")
    for line in notes:
        print(line[:600])

    crashes = []
    for f in crash_files:
        if f.exists():
            for line in f.read_text().splitlines():
                parts = line.split("\t")
                if len(parts) >= 3:
                    crashes.append((f.parent.name, parts[1], parts[2], parts[3] if len(parts) > 3 else ""))
    print(f"Windows-side programs that died by a signal at exit after every test had passed "
          f"(counted as passed): {len(crashes)}")
    for (tree, program, sig), n in sorted(collections.Counter(c[:3] for c in crashes).items()):
        cases = sorted({c[3] for c in crashes if c[:3] == (tree, program, sig)})
        print(f"  {n:3} x {tree} {program} {sig}: {', '.join(cases)[:300]}")
    print(f"tests: {passed} passed, {failed} failed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
