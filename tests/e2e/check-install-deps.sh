#!/usr/bin/env bash
# install-deps.sh run by a user without root and without sudo, with packages missing: it says
# which packages and what to do, installs nothing and never claims to be installing.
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

run=(env -i PATH="$work/bin" "$BASH" "$script" run)
if [[ $(id -u) -eq 0 ]]; then
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
fi
status=0
"${run[@]}" > "$work/out" 2>&1 || status=$?
fail() { echo "check-install-deps: $*"; cat "$work/out"; exit 1; }
[[ $status -eq 1 ]] || fail "exit status $status, expected 1"
grep -q 'Installing' "$work/out" && fail "it claims to be installing"
grep -q 'missing: .*cmake' "$work/out" || fail "the missing packages are not named"
grep -q 'then run the same command again' "$work/out" || fail "it does not say to run the command again"
echo "check-install-deps: passed"
