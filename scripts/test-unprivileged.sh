#!/usr/bin/env bash
# Runs the test suite of the ci build again as a user who is not root. CI runs as root, whom file
# modes do not stop and who may mount file systems and make devices; a test that holds only for
# root fails here. Run as root, after the test command has built and tested the ci preset:
#   scripts/test-unprivileged.sh [USER]      USER defaults to terravane-ci, made when missing
# The user is given the build folder for the run (ctest and the install test write there) and
# gets it back to its owner afterwards. Where the user cannot reach the project (a clone in
# root's home), a copy of it is built and tested in a folder of the user's instead. It ends, as the
# test command does, with the skipped tests and their reasons and `N passed, N failed, N skipped`
# (with TERRAVANE_TEST_RESULTS=DIR, its results left in DIR and only its line, named).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
user=${1:-terravane-ci}
die() { echo "test-unprivileged: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || die "run it as root: run by $(id -un) the test command already tests without root's rights"
[[ -f build/ci/CTestTestfile.cmake ]] || die "build and test the ci preset first (bash scripts/test.sh)"
if ! id -u "$user" >/dev/null 2>&1; then
  echo "test-unprivileged: making the user $user"
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
fi

# The run's own temporary, runtime and home folders, as the test command gives them.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/terravane-unprivileged.XXXXXX")
chmod 755 "$run_tmp"
mkdir -m 700 "$run_tmp/runtime"
mkdir -m 755 "$run_tmp/home" "$run_tmp/tmp"
chown "$user:" "$run_tmp/runtime" "$run_tmp/home" "$run_tmp/tmp"
build_owner=$(stat -c %u:%g build/ci)
# ctest's results, in a folder the user writes, every test's output whole (for the skip reasons).
results="$run_tmp/tmp/ci-not-root.xml"
finish() {
  local status=$?
  [[ -n "${given:-}" ]] && chown -R "$build_owner" build/ci
  if [[ -f "$results" ]]; then
    local part=()
    if [[ -n "${TERRAVANE_TEST_RESULTS:-}" ]]; then
      cp "$results" "$TERRAVANE_TEST_RESULTS/" && part=(--part)
    fi
    python3 scripts/test-summary.py --name test-unprivileged.sh --status "$status" "${part[@]}" "$results" || true
  else
    echo "test-unprivileged.sh: stopped with exit status $status before any test ran"
  fi
  rm -rf "$run_tmp"
}
trap finish EXIT

as_user() {
  setpriv --reuid="$user" --regid="$user" --init-groups \
    env HOME="$run_tmp/home" USER="$user" LOGNAME="$user" TMPDIR="$run_tmp/tmp" \
    XDG_RUNTIME_DIR="$run_tmp/runtime" XDG_CONFIG_HOME="$run_tmp/home/.config" \
    XDG_CACHE_HOME="$run_tmp/home/.cache" XDG_DATA_HOME="$run_tmp/home/.local/share" \
    XDG_STATE_HOME="$run_tmp/home/.local/state" "$@"
}
jobs=$(nproc)

if as_user test -r "$repo/CMakeLists.txt" -a -x "$repo/build/ci/bin"; then
  echo "== the tests again as $user, who is not root (ci preset)"
  given=1
  chown -R "$user:" build/ci
  as_user ctest --preset ci -j"$jobs" --output-junit "$results" --test-output-size-passed 4000000
else
  # A copy without the builds, beside the test data as the project is (when the user may read them).
  copy="$run_tmp/home/work"
  mkdir -p "$copy/terravane"
  tar -C "$repo" --exclude=./build -cf - . | tar -C "$copy/terravane" -xf -
  if [[ -d "$repo/../shared" ]] && as_user test -r "$repo/../shared" -a -x "$repo/../shared"; then
    ln -s "$(cd "$repo/../shared" && pwd)" "$copy/shared"
  fi
  chown -R "$user:" "$copy"
  echo "== $user cannot reach $repo: the ci preset built and tested as $user in a copy"
  as_user bash -c 'cd "$1" && cmake --preset ci >/dev/null && cmake --build --preset ci -j"$2" &&
    ctest --preset ci -j"$2" --output-junit "$3" --test-output-size-passed 4000000' build-as-user \
    "$copy/terravane" "$jobs" "$results"
fi
