#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the full suite, a build at
# release settings, the cross-built Windows DLL's export table, then the library, platform and
# rule-table tests again under AddressSanitizer and UndefinedBehaviorSanitizer. It ends with the
# skipped tests and their reasons, the failed ones, and one line for every test of both ctest runs:
# `N passed, N failed, N skipped`. With CI=true warnings are errors and the builds start clean.
# With TERRAVANE_TEST_RESULTS=DIR (.ci/run) the runs' results are left in DIR for the caller to sum
# up with its own, and the closing line is named "test.sh: ...".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

werror=OFF
if [[ "${CI:-}" == "true" ]]; then
  werror=ON
  rm -rf build/ci build/asan build/release
fi
jobs=$(nproc)

# What the run leaves in temporary folders (Qt's runtime folder, the tests' own files) goes with it:
# the tests' processes take TMPDIR, Qt XDG_RUNTIME_DIR. Debian's Wine keeps its server folders in
# /run/user/<uid>/wine where that exists, else in TMPDIR: the searches under Wine remove their own.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/terravane-test.XXXXXX")
chmod 755 "$run_tmp" # tests that drop to an unprivileged user reach their folders in it
mkdir -m 700 "$run_tmp/runtime"
export TMPDIR="$run_tmp" XDG_RUNTIME_DIR="$run_tmp/runtime"

# The run has a home of its own: Qt keeps its file dialogs' history in the home's config folder
# and openbox its log in the cache folder, and neither may be left in the user's home.
user_home=${HOME:-}
marker="$run_tmp/started"
touch "$marker"
mkdir -m 755 "$run_tmp/home"
export HOME="$run_tmp/home" XDG_CONFIG_HOME="$run_tmp/home/.config" XDG_CACHE_HOME="$run_tmp/home/.cache" \
  XDG_DATA_HOME="$run_tmp/home/.local/share" XDG_STATE_HOME="$run_tmp/home/.local/state"
# Each ctest run's results, every test's output whole (the skip reasons are in the output of tests
# that pass too, Qt Test's), for the closing lines.
results=${TERRAVANE_TEST_RESULTS:-$run_tmp/results}
mkdir -p "$results"
runs=()
run_ctest() {
  local run=$1
  shift
  runs+=("$results/$run.xml")
  rm -f "$results/$run.xml"
  "$@" --output-junit "$results/$run.xml" --test-output-size-passed 4000000
}
finish() {
  local status=$?
  if [[ -n "$user_home" && -d "$user_home" ]]; then
    changed=$(find "$user_home" -xdev -path "$PWD" -prune -o -newer "$marker" -print 2>/dev/null | head -5 || true)
    [[ -z "$changed" ]] || printf 'test.sh: written into %s during the run:\n%s\n' "$user_home" "$changed" >&2
  fi
  if ((${#runs[@]})); then
    local part=()
    [[ -n "${TERRAVANE_TEST_RESULTS:-}" ]] && part=(--part)
    python3 scripts/test-summary.py --name test.sh --status "$status" "${part[@]}" "${runs[@]}" || true
  else
    echo "test.sh: stopped with exit status $status before any test ran"
  fi
  rm -rf "$run_tmp"
}
trap finish EXIT

echo "== build and test (ci preset)"
cmake --preset ci -DTERRAVANE_WERROR=$werror >/dev/null
cmake --build --preset ci -j"$jobs"
run_ctest ci ctest --preset ci -j"$jobs"

# Everything at release settings, the run command's (app preset) among them: the optimiser warns
# of more there than above, and a user's first build must print no warning.
echo "== build at release settings (release preset)"
cmake --preset release -DTERRAVANE_WERROR=$werror >/dev/null
cmake --build --preset release -j"$jobs"

echo "== Windows DLL: cross-build and export table"
bash scripts/windows-dll-check.sh

echo "== build and test under the sanitizers (asan preset)"
cmake --preset asan -DTERRAVANE_WERROR=$werror >/dev/null
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest asan ctest --preset asan -j"$jobs"
