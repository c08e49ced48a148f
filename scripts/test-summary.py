#!/usr/bin/env python3
"""Sums up the ctest runs of a test command from the JUnit files ctest wrote (--output-junit):
each skipped test with the reason its output gives, each failed test, then one closing line
`N passed, N failed, N skipped` counting every test of every run, as ctest counts them.

  test-summary.py [--name NAME] [--status N] [--part] FILE...

FILE names its run by its name without .xml (ci.xml: "ci"). --status is the command's exit status
so far: a command that failed with no test failed (a build, say) stopped before its end, and its
line then says so instead of claiming the counts of what ran. --part, for a command run within a
larger one that sums up its runs itself: the closing line only, named ("NAME: ..."), so that the
larger command's line is the only one of its kind. Exits with 0 when every test passed or skipped
and --status is 0, 1 otherwise, and 2 when a run left no readable results (then no closing line).
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

GTEST_SKIPPED = re.compile(r":\s*Skipped$")
GTEST_END = re.compile(r"^\[\s+SKIPPED\s+\]")
QT_SKIP = re.compile(r"^SKIP\s+:\s+(\S+\(.*?\))\s*(.*)$")


def gtest_reason(lines):
    """The message of GTEST_SKIP(): the lines after `file:line: Skipped`, up to `[  SKIPPED ]`."""
    for i, line in enumerate(lines):
        if GTEST_SKIPPED.search(line):
            message = []
            for after in lines[i + 1:]:
                if GTEST_END.match(after):
                    break
                if after.strip():
                    message.append(after.strip())
            return " ".join(message) or "(GTEST_SKIP() without a message)"
    return None


def qt_skips(lines):
    """Qt Test's QSKIP lines: `SKIP   : Class::case() message`."""
    return [(m.group(1), m.group(2).strip() or "(QSKIP without a message)")
            for m in map(QT_SKIP.match, lines) if m]


def read_run(path):
    """The tests of one JUnit file: (name, outcome, reason, inner skips), outcome being passed,
    failed or skipped as ctest counts them."""
    tests = []
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name", "?")
        status = case.get("status", "")
        out = case.findtext("system-out") or ""
        lines = out.splitlines()
        skipped = case.find("skipped")
        message = skipped.get("message", "") if skipped is not None else ""
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            tests.append((name, "failed", None, []))
        elif status in ("notrun", "disabled") or skipped is not None:
            # ctest counts as skipped the tests its skip rules matched and the disabled ones; a
            # test that could not run (its program missing, a fixture failed) counts as failed.
            if message.startswith("SKIP_") or message == "Disabled" or status == "disabled":
                if message == "Disabled" or status == "disabled":
                    reason = "disabled"
                else:
                    inner = qt_skips(lines)
                    reason = gtest_reason(lines) or "; ".join(f"{c}: {r}" for c, r in inner) or \
                        "(its output gives no reason)"
                tests.append((name, "skipped", reason, []))
            else:
                tests.append((name, "failed", message or "not run", []))
        else:
            tests.append((name, "passed", None, qt_skips(lines)))
    return tests


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--name", default="the test command")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--part", action="store_true")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    runs = []
    for path in args.files:
        label = os.path.basename(path)
        label = label[:-4] if label.endswith(".xml") else label
        try:
            runs.append((label, read_run(path)))
        except (OSError, ET.ParseError) as e:
            print(f"test-summary: the {label} run left no readable results ({path}: {e})", file=sys.stderr)
            sys.exit(2)

    counts = {"passed": 0, "failed": 0, "skipped": 0}
    for _, tests in runs:
        for _, outcome, _, _ in tests:
            counts[outcome] += 1
    line = f"{counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped"
    stopped = args.status != 0 and counts["failed"] == 0

    if not args.part:
        # A test that skips or fails alike in several runs is one line, naming the runs.
        skipped, failed = {}, {}
        for label, tests in runs:
            for name, outcome, reason, inner in tests:
                if outcome == "skipped":
                    skipped.setdefault((name, reason), []).append(label)
                elif outcome == "failed":
                    failed.setdefault((name, reason), []).append(label)
                for case, why in inner:
                    skipped.setdefault((f"{case}, a case of {name}, which passed", why), []).append(label)
        if skipped:
            print("Skipped, with their reasons [in the runs]:")
            for (name, reason), labels in skipped.items():
                print(f"  {name} [{', '.join(labels)}]: {reason}")
        if failed:
            print("Failed [in the runs]:")
            for (name, reason), labels in failed.items():
                print(f"  {name} [{', '.join(labels)}]" + (f": {reason}" if reason else ""))

    if stopped:
        print(f"{args.name}: stopped with exit status {args.status} before its end; the tests it ran: {line}")
    elif args.part:
        print(f"{args.name}: {line}")
    else:
        print(line)
    sys.exit(0 if args.status == 0 and counts["failed"] == 0 else 1)


if __name__ == "__main__":
    main()
