#!/usr/bin/env bash
# The test command's closing lines (scripts/test-summary.py) over a made-up ctest run, with ctest's
# JUnit file as the test command has it written: a test that passes, one that fails, one that
# cannot run, a GoogleTest test that skips and a Qt Test program that passes with a case skipped
# after more output than ctest keeps of a passing test by default.
#   check-test-summary.sh CTEST
set -euo pipefail
ctest=$1
here=$(cd "$(dirname "$0")" && pwd)
summary="$here/../../scripts/test-summary.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-test-summary: $*"; exit 1; }

mkdir "$work/run"
cat > "$work/run/CTestTestfile.cmake" <<'EOF'
add_test(Suite.Passes "/bin/sh" "-c" "echo '[       OK ] Suite.Passes (0 ms)'")
add_test(Suite.Fails "/bin/sh" "-c" "echo '[  FAILED  ] Suite.Fails (0 ms)'; exit 1")
add_test(Suite.Skips "/bin/sh" "-c" "printf '%s\\n' '[ RUN      ] Suite.Skips' 'SuiteTest.cpp:12: Skipped' 'no test data at \"/data/a.sav\"' '' 'see the README' '[  SKIPPED ] Suite.Skips (0 ms)'")
set_tests_properties(Suite.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(form_tests "/bin/sh" "-c" "i=0; while [ $i -lt 60 ]; do echo 'PASS   : FormTest::aCaseWithAName() and some words more'; i=$((i+1)); done; echo 'SKIP   : FormTest::needsData(big) the real saves are not beside the project'; echo '   Loc: [FormTest.cpp(9)]'")
add_test(not_built "/nonexistent/not_built")
EOF
# As scripts/test.sh runs ctest.
(cd "$work/run" && "$ctest" --output-junit "$work/ci.xml" --test-output-size-passed 4000000 > "$work/ctest.out" 2>&1) &&
  fail "ctest passed a run with a failing test"
cp "$work/ci.xml" "$work/asan.xml"

status=0
python3 "$summary" --name test.sh --status 8 "$work/ci.xml" "$work/asan.xml" > "$work/out" 2>&1 || status=$?
[[ $status -eq 1 ]] || { cat "$work/out"; fail "exit status $status for failed tests, expected 1"; }
expected='Skipped, with their reasons [in the runs]:
  Suite.Skips [ci, asan]: no test data at "/data/a.sav" see the README
  FormTest::needsData(big), a case of form_tests, which passed [ci, asan]: the real saves are not beside the project
Failed [in the runs]:
  Suite.Fails [ci, asan]
  not_built [ci, asan]: Unable to find executable
4 passed, 4 failed, 2 skipped'
diff <(echo "$expected") "$work/out" || fail "the summary differs (above: - expected, + written)"

# Every test passed or skipped: the run without its failed ones.
python3 - "$work/ci.xml" <<'EOF'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
root = tree.getroot()
for case in list(root):
    if case.get("name") in ("Suite.Fails", "not_built"):
        root.remove(case)
tree.write(sys.argv[1])
EOF
status=0
python3 "$summary" --name test.sh "$work/ci.xml" > "$work/out" 2>&1 || status=$?
[[ $status -eq 0 ]] || { cat "$work/out"; fail "exit status $status for a run that passed, expected 0"; }
[[ "$(tail -n 1 "$work/out")" == "2 passed, 0 failed, 1 skipped" ]] || { cat "$work/out"; fail "wrong closing line"; }

# Part of a larger command: its line only, named.
python3 "$summary" --name test.sh --part "$work/ci.xml" > "$work/out" 2>&1
[[ "$(cat "$work/out")" == "test.sh: 2 passed, 0 failed, 1 skipped" ]] || { cat "$work/out"; fail "wrong part line"; }

# A command that failed with every test passed (a build failed) claims no plain closing line.
status=0
python3 "$summary" --name test.sh --status 2 "$work/ci.xml" > "$work/out" 2>&1 || status=$?
[[ $status -eq 1 ]] || fail "exit status $status for a command that stopped, expected 1"
[[ "$(tail -n 1 "$work/out")" == "test.sh: stopped with exit status 2 before its end; the tests it ran: 2 passed, 0 failed, 1 skipped" ]] ||
  { cat "$work/out"; fail "a stopped command's line is wrong"; }

# A run that left no results: no closing line at all.
status=0
python3 "$summary" --name test.sh "$work/ci.xml" "$work/gone.xml" > "$work/out" 2>&1 || status=$?
[[ $status -eq 2 ]] || fail "exit status $status for a missing run, expected 2"
grep -q 'passed' "$work/out" && { cat "$work/out"; fail "a closing line without a run's results"; }
echo "check-test-summary: passed"
