#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user of the installed folder
# gets: the three deliverables side by side, the README's C program built against the installed
# header through pkg-config that runs without any library path set, and Terravane that binds the
# library beside it and starts the viewer from there.
#   tests/e2e/check-install.sh BUILD_DIR [SAVE]
set -euo pipefail
build=$1
save=${2:-}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/terravane-install.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null
for f in bin/Terravane bin/Quenmoril bin/libBrindlex.so include/brindlex/brindlex.h; do
  [[ -e "$prefix/$f" ]] || fail "$f was not installed"
done
pc=$(find "$prefix" -name brindlex.pc | head -n 1)
[[ -n "$pc" ]] || fail "no pkg-config file was installed"

# The README's C caller of the library, as a user copies it from there.
readme="$(cd "$(dirname "$0")/../.." && pwd)/README.md"
awk '/^```c$/ {inside = 1; next} inside && /^```$/ {exit} inside {print}' "$readme" > "$prefix/limit.c"
grep -q OpenSavFile "$prefix/limit.c" || fail "no C example in $readme"
export PKG_CONFIG_PATH="$(dirname "$pc")"
cc -std=c11 -Wall -Werror -o "$prefix/limit" "$prefix/limit.c" $(pkg-config --cflags --libs brindlex)
unset LD_LIBRARY_PATH
if [[ -n "$save" && -f "$save" ]]; then
  [[ "$("$prefix/limit" "$save")" == "domination limit 1226, "* ]] || fail "the C program did not read the save's domination limit"
fi
# A file that is no save: it says why, and fails.
status=0
"$prefix/limit" "$prefix/no such save.SAV" > /dev/null 2> "$prefix/limit.err" || status=$?
[[ $status -eq 1 ]] || fail "the C program gave $status for a missing save"
grep -q 'not a save Brindlex can read' "$prefix/limit.err" || fail "the C program did not say why"

# Terravane from the installed folder: no library error, and the viewer starts beside it.
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "check-install: no Xvfb or xdotool; Terravane not started"; exit 0; }
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$prefix/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '[0-9]' "$prefix/display" && break; sleep 0.1; done
export DISPLAY=":$(tr -dc '0-9' < "$prefix/display")" QT_QPA_PLATFORM=xcb
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
wait_window() {
  for _ in $(seq 150); do [[ -n "$(window "$1")" ]] && return 0; sleep 0.2; done
  return 1
}
printf '[Config]\r\nOutputDir=%s\r\n' "$prefix" > "$prefix/bin/Terravane.INI"
"$prefix/bin/Terravane" > "$prefix/terravane.out" 2>&1 &
pids+=($!)
# Without a game the first box is the warning; a library that was not found would add an error.
wait_window Warning || fail "Terravane did not start"
xdotool windowfocus --sync "$(window Warning)" key Return
wait_window "Terravane 2005 v6\\.4" || fail "the main window did not show"
sleep 0.5
[[ -z "$(window Error)" ]] || fail "Terravane did not find libBrindlex.so beside it"
# File opens on its first entry; two down (separators are passed over): "Launch Report Module".
xdotool windowfocus --sync "$(window 'Terravane 2005 v6\.4')" key alt+f
sleep 0.3
xdotool key Down Down Return
wait_window "Terravane Report" || fail "Terravane did not start Quenmoril beside it"
echo "check-install: the installed folder works"
