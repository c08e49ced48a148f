#!/usr/bin/env bash
# Renders the pictures of docs/ from the real programs on a private X server: the main window,
# and the whole screen with the stand-in game under it, during a short search against the
# stand-in game, the setup dialog on each tab, and the viewer's
# map list, screenshot page and two dialogs over the maps that search kept.
#
#   scripts/screenshots.sh [--bin DIR]     (default: the ci preset's bin folder)
#
# Needs the real saves in ../shared/testdata/saves, Xvfb, xdotool, xwd and convert.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
bin="$repo/build/ci/bin"
[[ "${1:-}" == "--bin" ]] && bin=$(cd "$2" && pwd)
saves="$repo/../shared/testdata/saves"
docs="$repo/docs"
die() { echo "screenshots: $*" >&2; exit 1; }
[[ -d "$saves" ]] || die "the real saves are not in $saves"
for tool in Xvfb openbox xdotool xwd xwininfo convert; do command -v "$tool" >/dev/null || die "$tool is not installed"; done
for f in Terravane Quenmoril libBrindlex.so standin-wine/wine terravane_make_rule_set; do
  [[ -e "$bin/$f" ]] || die "$bin/$f is missing (build the ci preset first)"
done
mkdir -p "$docs"

work=$(mktemp -d "${TMPDIR:-/tmp}/terravane-pictures.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {
  local what=$1
  shift
  local end=$((SECONDS + 30))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || die "timed out waiting for $what"
    sleep 0.2
  done
}
# The top-level window with exactly this title.
window() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
# A PNG of the window as the screen shows it, without the time chunks, so the same picture
# rendered again is the same file.
picture() {
  local id
  id=$(window "$1")
  sleep 0.5
  xwd -silent -id "$id" | convert xwd:- -define png:exclude-chunk=date,time "$docs/$2"
  echo "screenshots: docs/$2"
}
press() {
  xdotool key --clearmodifiers "$@"
  sleep 0.6
}
# Clicks at a place of the window: click TITLE X Y [xdotool click options] BUTTON.
click() {
  local id
  id=$(window "$1")
  xdotool mousemove --window "$id" "$2" "$3" click "${@:4}"
  sleep 0.6
}

# Two rule sets; the search keeps the maps with a river in sight.
mkdir -p "$work/rules"
"$bin/terravane_make_rule_set" "$work/rules/river.dat" And river ">" 2 Or hut ">" 0 Or "food bonus" ">" 1
"$bin/terravane_make_rule_set" "$work/rules/grassland.dat" And grassland ">" 50 And "domination limit" ">" 1000

# A short search with its own X server; the main window's picture is taken during it.
bash tests/e2e/run-search.sh --bin "$bin" --saves "$saves" --rules "$work/rules" --out "$work/maps" \
  --max-accept 10 --picture-main "$docs/main-window.png" --picture-screen "$docs/game-and-terravane.png" \
  > "$work/search.out" || { cat "$work/search.out"; die "the search failed"; }
echo "screenshots: docs/main-window.png"
echo "screenshots: docs/game-and-terravane.png"
rm -f "$work/maps/standin.log" "$work/maps/Terravane.INI"

# A desktop of our own for the dialogs, with the stand-in game so Terravane starts without a warning.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for "the X server" grep -q '[0-9]' "$work/display"
export DISPLAY=":$(tr -dc '0-9' < "$work/display")"
export QT_QPA_PLATFORM=xcb
# Openbox as the searches have it; clients start once it has set itself up.
openbox --sm-disable --config-file "$repo/platform/tests/support/openbox.xml" \
  --startup "touch $(printf %q "$work/openbox-ready")" >/dev/null 2>&1 &
pids+=($!)
wait_for "openbox" test -e "$work/openbox-ready"
mkdir -p "$work/game/Saves/Auto" "$work/run" "$work/viewer"
# The stand-in as a Wine program, as Terravane takes the game to be.
"$bin/standin-wine/wine" --game-dir "$work/game" --edition conquests --saves "$saves" \
  --log "$work/standin.log" --geometry 0,0,1024,768 &
pids+=($!)
wait_for "the stand-in game" grep -q '^ready' "$work/standin.log"

# Terravane with the settings a new user has; the rule set being edited is the river one.
cp "$bin/Terravane" "$bin/libBrindlex.so" "$work/run/"
mkdir -p "$work/run/Rules"
cp "$work/rules/"*.dat "$work/run/Rules/"
cp "$work/rules/river.dat" "$work/run/default.dat"
# The viewer beside a settings file that names the kept maps.
cp "$bin/Quenmoril" "$work/viewer/"
printf '[Config]\r\nOutputDir=%s\r\n' "$work/maps" > "$work/viewer/Terravane.INI"

(cd "$work/run" && exec ./Terravane >/dev/null 2>&1) &
pids+=($!)
wait_for "Terravane" window "Terravane 2005 v6\\.4"
xdotool windowfocus --sync "$(window 'Terravane 2005 v6\.4')"
press alt+f
press s
wait_for "the setup dialog" window "Terravane - Setup"
picture "Terravane - Setup" setup-general.png
# The tabs are 100 pixels wide and 30 high, at the top of the dialog.
click "Terravane - Setup" 150 15 1
wait_for "the rule-set warning" window "Warning"
press Return
picture "Terravane - Setup" setup-rule-set.png
click "Terravane - Setup" 250 15 1
picture "Terravane - Setup" setup-extra.png
press Escape
kill "${pids[-1]}"
unset 'pids[-1]'

# The viewer over the kept maps, as a search leaves it.
(cd "$work/viewer" && exec ./Quenmoril >/dev/null 2>&1) &
pids+=($!)
wait_for "the viewer" window "Terravane Report"
xdotool windowfocus --sync "$(window 'Terravane Report')"
sleep 1
picture "Terravane Report" viewer-maps.png
# The grid's pop-up menu: "Show Column...", then "Show Rule Set...".
click "Terravane Report" 60 90 3
press Down
press Return
wait_for "the column dialog" window "Show Column"
picture "Show Column" viewer-columns.png
press Escape
click "Terravane Report" 60 90 3
press Down
press Down
press Return
wait_for "the rule-set dialog" window "Show Rule Set"
picture "Show Rule Set" viewer-rule-sets.png
press Escape
# A double-click on a map shows its screenshot.
click "Terravane Report" 100 90 --repeat 2 1
picture "Terravane Report" viewer-screenshot.png
