#!/usr/bin/env bash
# install-deps.sh run by a user without root, with packages missing. Without sudo: it says which
# packages and what to do, installs nothing and never claims to be installing. With sudo: apt-get
# runs through sudo with debconf's noninteractive front end on its command line, as sudo drops
# the variable from the environment.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A copy the unprivileged user can read wherever the clone is (a home folder may be private).
script="$work/install-deps.sh"
install -m 644 "$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh" "$script"
# A PATH with no sudo; dpkg-query finds nothing installed.
mkdir "$work/bin"
ln -s "$(command -v id)" "$work/bin/id"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
chmod 755 "$work/bin/dpkg-query"

run_without_root() {
  local run=(env -i PATH="$1" "$BASH" "$script" run)
  if [[ $(id -u) -eq 0 ]]; then
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
  fi
  status=0
  "${run[@]}" > "$work/out" 2>&1 || status=$?
}
fail() { echo "check-install-deps: $*"; cat "$work/out"; exit 1; }

run_without_root "$work/bin"
[[ $status -eq 1 ]] || fail "without sudo: exit status $status, expected 1"
grep -q 'Installing' "$work/out" && fail "without sudo: it claims to be installing"
grep -q 'missing: .*cmake' "$work/out" || fail "without sudo: the missing packages are not named"
grep -q 'then run the same command again' "$work/out" || fail "without sudo: it does not say to run the command again"

# A sudo that notes each command it is given, in a PATH of its own, and runs none.
mkdir "$work/sudo-bin"
ln -s "$work/bin/id" "$work/bin/dpkg-query" "$work/sudo-bin/"
printf '#!/bin/sh\necho "$*" >> %q\n' "$work/sudo.log" > "$work/sudo-bin/sudo"
chmod 755 "$work/sudo-bin/sudo"
: > "$work/sudo.log"
chmod 666 "$work/sudo.log"
run_without_root "$work/sudo-bin"
[[ $status -eq 0 ]] || fail "with sudo: exit status $status, expected 0"
expected="env DEBIAN_FRONTEND=noninteractive apt-get update -qq
env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends build-essential"
[[ "$(cut -d' ' -f1-8 "$work/sudo.log")" == "$expected" ]] ||
  { cat "$work/sudo.log" >> "$work/out"; fail "with sudo: apt-get not run as expected: $expected"; }
echo "check-install-deps: passed"
