#!/usr/bin/env bash
# One whole search, as a user runs it, against the stand-in game on a virtual X server.
#
#   tests/e2e/run-search.sh --saves DIR --rules DIR --out DIR [--bin DIR] [--max-accept N]
#       [--restart-every N] [--edition base|ptw|conquests] [--no-autosave] [--quick-start 0|1]
#       [--top-menu N] [--sleep-cap MS] [--stop-after-analyses N] [--timeout S] [--keep DIR]
#       [--picture-main FILE] [--read-only-out] [--out-disk KIB] [--until-window TITLE] [--wine]
#       [--game-prefix DIR] [--picture-viewer FILE] [--picture-screen FILE] [--late-restart MS]
#       [--record-keys] [--relative-folders] [--decoy TITLE]... [--damaged-restart] [--display-from-env]
#       [--cut-saves BYTES] [--out-in-program-folder] [--lose-keyboard-at-save MS]
#       [--complete-install] [--rename-fault SPEC] [--until-ended]
#
# Starts an Xvfb and openbox (unless --display-from-env and DISPLAY is set), a game
# folder in a temporary place with the stand-in game (as a Wine program, see below) handing out the
# saves of --saves in name order (repeating), and Terravane copied with Quenmoril and libBrindlex.so from --bin (default:
# the ci preset's bin folder) into a folder of the run, with a Terravane.INI made for the run and
# the rule sets of --rules in its Rules folder. Presses Start with a mouse click, waits until the
# search ends and the viewer is up, closes everything and exits 0. The kept maps are left in
# --out, with the stand-in's log (standin.log) and Terravane's settings after the run
# (Terravane.INI) beside them.
#
# --sleep-cap MS shortens every sleep of Terravane longer than MS to MS through the platform's
# sleep (a preloaded shim), so the 25-second retry pause can be tested; the product is unchanged.
# Each sleep shortened is a line "sleep MS" (as asked for) in sleeps.log beside the game's log.
# --stop-after-analyses N presses Stop once N worlds have been generated.
# The settings are taken as they stand: a search that nothing else ends keeps one map more than
# --max-accept (default 3, so four maps).
# --picture-main FILE saves a PNG picture of the main window once a map has been analysed.
# --read-only-out makes --out read-only for the run (a read-only bind mount: we run as root,
# whom file modes do not stop). --out-disk KIB puts --out on a file system of its own of that
# size for the run (a tmpfs), a disk that fills up; what the run left on it is copied into --out
# afterwards, hidden files included. --until-window TITLE ends the run once a window of that title
# (a message box: "Error") is up, instead of waiting for the viewer; no one can answer the box.
# --wine plays Conquests with the Windows stand-in (terravane_wine_game.exe) under Wine in a
# fresh prefix of the run, as Civ3Conquests.exe in its game folder on drive C:; the settings use
# the game's default Windows folders (the autosave folder, C:\Civ3Maps), which Terravane (run
# without WINEPREFIX and with an empty home) finds through the game's process. The keys the X
# server was sent are recorded beside the game's log (sent.log), and the kept maps are copied
# from the prefix into --out.
# --game-prefix DIR runs the game in the Wine prefix DIR (its WINEPREFIX; the stand-in program
# stands for the loader) and Terravane without WINEPREFIX and with an empty home, so that its
# ~/.wine is another prefix; the settings name the output folder as the game's drive path
# C:\Civ3Maps, which DIR must map (dosdevices/c:). --out then holds only the logs.
# --picture-viewer FILE saves a PNG picture of the viewer's window once it is up.
# --picture-screen FILE saves a PNG picture of the whole screen (the game with Terravane on top)
# when --picture-main's is taken.
# --late-restart MS starts the game, when Terravane starts it again, MS milliseconds late, so that
# its window is up only then (as Wine's after a cold start on a loaded machine).
# --record-keys records every key the X server is sent, whoever gets it, in sent.log beside the
# game's log (as --wine does).
# --decoy TITLE opens another window of that title beside the game (the stand-in in its logging
# mode as a program of its own, as notes or a terminal titled like the game), which logs every key
# it receives in decoy.log beside the game's log. It is brought on top with the keyboard before
# Start is pressed, whenever the game has quit (its restart), so that it holds the keyboard while
# the game's window is missing, and again just after the game's window is back. Given more than
# once, it opens a window of each title, all logging into decoy.log.
# --damaged-restart (with --wine) replaces the game's program, once the game runs, by a damaged one
# ("MZ" and random bytes), which Wine starts and which ends at once: the restart cannot start the
# game again.
# The stand-in game runs as a Wine program: its executable is named like Wine's loader (a copy in
# --bin's standin-wine folder), as the game's process under Wine is.
# --relative-folders writes both folder settings relative to Terravane's folder, in Windows form,
# and starts Terravane from another folder: OutputDir "maps" (copied into --out when the run
# ends) and AutoSaveDir "..\Civilization III\Saves\Auto".
# --cut-saves BYTES has the stand-in game write only the first BYTES bytes of each save it makes
# in its save dialog, as when its drive fills while it saves (its autosaves stay whole).
# --lose-keyboard-at-save MS has another window take the keyboard from the stand-in game whenever
# it is asked to save ("^s"), before its save dialog opens; the game takes it back only MS
# milliseconds later.
# --complete-install lays the game out as a Complete install: the base game's folder
# "Civilization III" (its program, its INI and its autosave folder) with Conquests, which the
# game plays, in the folder "Conquests" below it; AutoSaveDir stays the base game's autosave
# folder, as the default setting names it.
# --out-in-program-folder makes Terravane's own folder, where its settings file is, the output
# folder (OutputDir names it); the kept maps are copied from there into --out when the run ends.
# --rename-fault SPEC fails the first rename of Terravane's whose source's file name holds the
# text after the ":" of SPEC, with the error number before it ("17:.00000001.set." as EEXIST),
# or kills Terravane there ("kill:.00000001.set."), through a preloaded shim.
# --until-ended ends the run once Terravane has ended by itself (killed, say), instead of waiting
# for the viewer. --out keeps what was in it before the run: searches one after another share it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
saves="" rules="" out="" bin="$repo/build/ci/bin"
max_accept=3 restart_every=256 edition=conquests no_autosave=0 quick_start=1 top_menu=0
sleep_cap="" stop_after="" timeout=300 keep="" from_env=0 picture_main="" own_wm=0 wine=0
read_only_out=0 until_window="" game_prefix="" picture_viewer="" picture_screen="" late_restart=0 record_keys=0
out_disk="" relative_folders=0 decoys=() damaged_restart=0 cut_saves="" out_in_program=0 lose_keyboard="" complete_install=0
rename_fault="" until_ended=0

die() { echo "run-search: $*" >&2; exit 2; }
while (($#)); do
  case "$1" in
    --saves) saves=$2; shift 2 ;;
    --rules) rules=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --max-accept) max_accept=$2; shift 2 ;;
    --restart-every) restart_every=$2; shift 2 ;;
    --edition) edition=$2; shift 2 ;;
    --no-autosave) no_autosave=1; shift ;;
    --quick-start) quick_start=$2; shift 2 ;;
    --top-menu) top_menu=$2; shift 2 ;;
    --sleep-cap) sleep_cap=$2; shift 2 ;;
    --stop-after-analyses) stop_after=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --picture-main) picture_main=$2; shift 2 ;;
    --game-prefix) game_prefix=$2; shift 2 ;;
    --picture-viewer) picture_viewer=$2; shift 2 ;;
    --picture-screen) picture_screen=$2; shift 2 ;;
    --display-from-env) from_env=1; shift ;;
    --read-only-out) read_only_out=1; shift ;;
    --out-disk) out_disk=$2; shift 2 ;;
    --until-window) until_window=$2; shift 2 ;;
    --wine) wine=1; record_keys=1; shift ;;
    --late-restart) late_restart=$2; shift 2 ;;
    --record-keys) record_keys=1; shift ;;
    --relative-folders) relative_folders=1; shift ;;
    --decoy) decoys+=("$2"); shift 2 ;;
    --damaged-restart) damaged_restart=1; shift ;;
    --cut-saves) cut_saves=$2; shift 2 ;;
    --out-in-program-folder) out_in_program=1; shift ;;
    --rename-fault) rename_fault=$2; shift 2 ;;
    --until-ended) until_ended=1; shift ;;
    --lose-keyboard-at-save) lose_keyboard=$2; shift 2 ;;
    --complete-install) complete_install=1; shift ;;
    -h|--help) sed -n '2,/^set -euo pipefail/p' "$0" | sed '$d'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done
[[ -d "$saves" ]] || die "--saves must name a folder of saves"
[[ -d "$rules" ]] || die "--rules must name a folder of .dat rule sets"
[[ -n "$out" ]] || die "--out must name the folder for the kept maps"
programs=(Terravane Quenmoril libBrindlex.so standin-wine/wine)
((wine)) && programs=(Terravane Quenmoril libBrindlex.so terravane_wine_game.exe)
((record_keys)) && programs+=(terravane_key_recorder)
[[ "$late_restart" =~ ^[0-9]+$ ]] || die "--late-restart takes milliseconds"
for f in "${programs[@]}"; do
  [[ -e "$bin/$f" ]] || die "$bin/$f is missing (build the ci preset, or give --bin)"
done
case "$edition" in
  base) ini=civilization3.ini section="Civilization III" title="Civilization III" ;;
  ptw) ini=ptw.ini section=Civ3PTW title="Civilization III: Play the World" ;;
  conquests) ini=conquests.ini section=Conquests title="Civilization III: Conquests" ;;
  *) die "--edition is base, ptw or conquests" ;;
esac
command -v xdotool >/dev/null || die "xdotool is not installed"
command -v xwininfo >/dev/null || die "xwininfo is not installed"
if ((wine)); then
  [[ "$edition" == conquests ]] || die "--wine plays Conquests"
  ((!no_autosave)) || die "--wine plays a game that writes autosaves"
  [[ -z "$game_prefix" ]] || die "--wine makes the game's prefix itself"
  ((!late_restart)) || die "--late-restart delays the stand-in game, not the one under Wine"
  [[ -z "$cut_saves" ]] || die "--cut-saves cuts the stand-in game's saves, not those under Wine"
  [[ -z "$lose_keyboard" ]] || die "--lose-keyboard-at-save takes the stand-in game's keyboard, not Wine's"
  # Debian's wine is a script that runs the loader (/usr/lib/wine/wine64) and names it in
  # WINELOADER, where Terravane looks for the loader of the game's process.
  wine_loader=$(command -v wine) || die "wine is not installed"
else
  ((!damaged_restart)) || die "--damaged-restart damages the game under Wine (--wine)"
fi
saves=$(cd "$saves" && pwd) rules=$(cd "$rules" && pwd) bin=$(cd "$bin" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/terravane-e2e.XXXXXX")
pids=() wine_run_dir="" wine_run_dir_made=0
out_mounted=0
cleanup() {
  local code=$?
  # Every program the run started leads a process group of its own (setsid), which holds what it
  # started in turn (the viewer, the restarted game): the groups end, and nothing else.
  # They are given a few seconds to end by themselves: the X server removes its socket and lock
  # file on TERM, and would leave them if it were killed.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM -- "-${pids[i]}" 2>/dev/null || true; done
  # (A process that has ended may stay a zombie, where nothing reaps it.)
  for _ in {1..50}; do
    ps -e -o pgid=,stat= | awk -v groups=" ${pids[*]} " 'index(groups, " " $1 " ") && $2 !~ /^Z/ {found = 1}
      END {exit !found}' || break
    sleep 0.1
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -KILL -- "-${pids[i]}" 2>/dev/null || true; done
  if ((out_mounted)) && [[ -n "$out_disk" ]]; then
    mkdir -p "$work/out-disk" && cp -a "$out/." "$work/out-disk/" 2>/dev/null || true
  fi
  ((out_mounted)) && umount "$out" 2>/dev/null || true
  [[ -d "$work/out-disk" ]] && cp -a "$work/out-disk/." "$out/" 2>/dev/null || true
  [[ -f "$work/standin.log" ]] && cp "$work/standin.log" "$out/standin.log"
  [[ -f "$work/run/Terravane.INI" ]] && cp "$work/run/Terravane.INI" "$out/Terravane.INI"
  [[ -f "$work/sent.log" ]] && cp "$work/sent.log" "$out/sent.log"
  [[ -f "$work/decoy.log" ]] && cp "$work/decoy.log" "$out/decoy.log"
  [[ -n "$sleep_cap" ]] && { cp "$work/sleeps.log" "$out/sleeps.log" 2>/dev/null || : > "$out/sleeps.log"; }
  ((relative_folders)) && [[ -d "$work/run/maps" ]] && cp -r "$work/run/maps/." "$out/"
  if ((out_in_program)); then
    for f in "$work/run"/[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]*.{sav,jpg,set}; do
      [[ -f "$f" ]] && cp "$f" "$out/"
    done
  fi
  if ((wine)) && [[ -d "$work/prefix" ]]; then
    # Ends every program of the prefix, the game and Wine's own, and waits for its server to end.
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$work/prefix" wineserver -w 2>/dev/null || true
    [[ -d "$work/prefix/drive_c/Civ3Maps" ]] && cp -r "$work/prefix/drive_c/Civ3Maps/." "$out/"
    # The server's folder stays when it ends: Debian's Wine names it after the prefix's device and
    # inode, in /run/user/<uid>/wine where /run/user/<uid> exists, else in a wine-XXXXXX folder of
    # TMPDIR. This prefix's goes, and the folders around it when the run made them.
    server="server-$(stat -c %D "$work/prefix")-$(printf %x "$(stat -c %i "$work/prefix")")"
    rm -rf "$wine_run_dir/$server"
    ((wine_run_dir_made)) && rmdir "$wine_run_dir" 2>/dev/null || true
    for folder in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
      [[ -d "$folder" ]] && rm -rf "$folder" && rmdir "${folder%/*}" 2>/dev/null || true
    done
  fi
  if [[ -n "$keep" ]]; then mkdir -p "$keep" && cp -r "$work/." "$keep/"; fi
  rm -rf "$work"
  exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until the command succeeds; fails the run with a message after the deadline.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || { echo "run-search: timed out waiting for $what" >&2; tail -n 20 "$work/standin.log" >&2 || true; return 1; }
    sleep 0.2
  done
}

# The display: our own Xvfb with Debian's openbox in our own configuration, so windows behave
# as on a desktop, the same on every machine.
if ((from_env)) && [[ -n "${DISPLAY:-}" ]]; then
  :
else
  command -v Xvfb >/dev/null || die "Xvfb is not installed"
  command -v openbox >/dev/null || die "openbox is not installed"
  # Xvfb writes the display number it took once it accepts clients.
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for "the X server" 20 grep -q '[0-9]' "$work/display"
  export DISPLAY=":$(tr -dc '0-9' < "$work/display")"
  # Clients start once openbox has set itself up (it runs the start-up command then).
  setsid openbox --sm-disable --config-file "$repo/platform/tests/support/openbox.xml" \
    --startup "touch $(printf %q "$work/openbox-ready")" >/dev/null 2>&1 &
  pids+=($!)
  wait_for "openbox" 20 test -e "$work/openbox-ready"
  own_wm=1
fi
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# The game folder: its INI, its autosave folder, and the program Terravane restarts.
game="$work/Civilization III"
autosave_dir="$game/Saves/Auto" output_setting=$out terravane_env=()
restart_delay=5000 dialog_delay=500 save_delay=1000
if ((wine)); then
  # A fresh prefix, without Mono's and Gecko's installers, without menu entries in the user's
  # desktop and without Wine's debug output. Its desktop belongs to this display: Wine's programs
  # share the one its services made.
  prefix="$work/prefix"
  wine_env=(WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
  wine_run_dir="/run/user/$(id -u)/wine"
  [[ -d "$wine_run_dir" ]] || wine_run_dir_made=1
  env "${wine_env[@]}" "$wine_loader" wineboot --init > "$work/wineboot.out" 2>&1 ||
    { cat "$work/wineboot.out" >&2; die "wineboot could not make the prefix"; }
  # Wine ends its own services with the prefix's last program and starts them again with the
  # next, which costs seconds at the game's restart. A console program waiting for input that
  # only comes when this script ends (its FIFO closes) keeps them running.
  mkfifo "$work/wine-keeper"
  setsid env "${wine_env[@]}" "$wine_loader" cmd.exe < "$work/wine-keeper" > /dev/null 2>&1 &
  pids+=($!)
  exec 9> "$work/wine-keeper"
  # The game's default folders, found by Terravane through the game's process.
  game="$prefix/drive_c/Program Files/Infogrames Interactive/Civilization III"
  autosave_dir='C:\Program Files\Infogrames Interactive\Civilization III\Saves\Auto'
  output_setting='C:\Civ3Maps'
  mkdir -p "$prefix/drive_c/Civ3Maps" "$work/home"
  terravane_env=(-u WINEPREFIX -u WINELOADER HOME="$work/home" WINEDEBUG=-all)
  # A Wine program starts in a second or two; keys may reach it half a second late.
  restart_delay=5000 dialog_delay=1500 save_delay=1500
fi
if ((complete_install)); then
  [[ "$edition" == conquests ]] && ((!wine && !relative_folders)) && [[ -z "$game_prefix" ]] ||
    die "--complete-install plays Conquests in folders of this machine"
  mkdir -p "$game/Saves/Auto"
  printf '[Civilization III]\r\nTop Menu=0\r\n' > "$game/civilization3.ini"
  printf 'MZ' > "$game/Civilization3.exe"
  game="$game/Conquests"
fi
mkdir -p "$game/Saves/Auto"
printf '[%s]\r\nTop Menu=%s\r\n' "$section" "$top_menu" > "$game/$ini"
if ((wine)); then
  # Wine sees the folders of this machine on drive Z:.
  windows_path() { printf 'Z:%s' "${1//\//\\}"; }
  cp "$bin/terravane_wine_game.exe" "$game/Civ3Conquests.exe"
  printf '[Standin]\r\nSaves=%s\r\nLog=%s\r\n' "$(windows_path "$saves")" "$(windows_path "$work/standin.log")" \
    > "$game/standin.ini"
  standin=(env "${wine_env[@]}" "$wine_loader" "$game/Civ3Conquests.exe")
else
  standin=(
    "$bin/standin-wine/wine" --game-dir "$game" --edition "$edition" --saves "$saves"
    --log "$work/standin.log" --geometry 0,0,1024,768
  )
  if [[ -n "$game_prefix" ]]; then
    game_prefix=$(cd "$game_prefix" && pwd)
    standin=(env WINEPREFIX="$game_prefix" WINELOADER="$bin/terravane_standin_game" "${standin[@]}")
    output_setting='C:\Civ3Maps'
    mkdir -p "$work/home"
    terravane_env=(-u WINEPREFIX -u WINELOADER HOME="$work/home")
  fi
  ((no_autosave)) && standin+=(--no-autosave)
  [[ -n "$cut_saves" ]] && standin+=(--cut-saves "$cut_saves")
  [[ -n "$lose_keyboard" ]] && standin+=(--lose-keyboard-at-save "$lose_keyboard")
  {
    echo '#!/bin/sh'
    ((late_restart)) && printf 'sleep %d.%03d\n' $((late_restart / 1000)) $((late_restart % 1000))
    printf 'exec'
    printf ' %q' "${standin[@]}"
    printf '\n'
  } > "$game/Civ3Conquests.Exe"
  chmod +x "$game/Civ3Conquests.Exe"
fi

# Terravane in a folder of its own: it keeps its settings and Rules beside itself.
run="$work/run"
mkdir -p "$run/Rules"
cp "$bin/Terravane" "$bin/Quenmoril" "$bin/libBrindlex.so" "$run/"
shopt -s nullglob
for f in "$rules"/*.dat; do cp "$f" "$run/Rules/"; done
shopt -u nullglob
if ((relative_folders)); then
  ((!wine)) && [[ -z "$game_prefix" ]] || die "--relative-folders names folders of this machine"
  mkdir -p "$run/maps"
  output_setting=maps autosave_dir='..\Civilization III\Saves\Auto'
fi
if ((out_in_program)); then
  ((!relative_folders && !wine)) && [[ -z "$game_prefix" ]] || die "--out-in-program-folder names the run's folder"
  output_setting=$run
fi
# Saves lie more than two seconds apart (the time stamps' resolution) with these delays.
cat > "$run/Terravane.INI" <<EOF
[Config]
Delay4NewGame=2200
Delay4SaveGame=$save_delay
Delay4RestartC3C=$restart_delay
Delay4Keystrokes=80
Delay4CivDialogs=$dialog_delay
OutputDir=$output_setting
AutoSaveDir=$autosave_dir
MaxAcceptGame=$max_accept
QuickStartGame=$quick_start
NoRun2RestartC3C=$restart_every
Counter=1
JPGCompressionQuality=70
DisableRuleSetWarning=0
EOF

# The output folder read-only for everyone, root included, until the run ends.
if ((read_only_out)); then
  mount --bind "$out" "$out" && out_mounted=1 && mount -o remount,bind,ro "$out" ||
    die "--read-only-out needs the right to mount (a read-only bind mount of $out)"
fi
if [[ -n "$out_disk" ]]; then
  ((!read_only_out)) || die "--out-disk and --read-only-out do not go together"
  mount -t tmpfs -o "size=${out_disk}k,mode=0777" tmpfs "$out" && out_mounted=1 ||
    die "--out-disk needs the right to mount (a small file system on $out)"
fi

if ((record_keys)); then
  # Every key the X server is sent from here on, whoever gets it.
  setsid "$bin/terravane_key_recorder" --log "$work/sent.log" &
  pids+=($!)
  wait_for "the key recorder" 10 grep -q '^ready' "$work/sent.log"
fi
decoy_pids=()
for decoy in "${decoys[@]}"; do
  # Opened before the game, which then takes the keyboard from it as the user's switch would.
  [[ -e "$bin/terravane_standin_game" ]] || die "$bin/terravane_standin_game is missing"
  ready_before=$(grep -c '^ready' "$work/decoy.log" 2>/dev/null || true)
  setsid "$bin/terravane_standin_game" --title "$decoy" --log "$work/decoy.log" --geometry 700,600,300,120 \
    --color ffffff > /dev/null 2>&1 &
  pids+=($!) decoy_pids+=($!)
  wait_for "the decoy window \"$decoy\"" 20 bash -c "(( \$(grep -c '^ready' '$work/decoy.log') > ${ready_before:-0} ))"
done
(cd "$game" && exec setsid "${standin[@]}" > "$work/game.out" 2>&1) &
pids+=($!)
game_pid=$!
wait_for "the stand-in game" 30 grep -q '^ready' "$work/standin.log"
# The game takes the keyboard as Wine's windows do, when openbox asks it; it has it before
# Terravane starts, as when the user switches from the game to Terravane.
if ((own_wm)); then
  if ((wine)); then
    wait_for "the game to take the keyboard" 20 grep -q '^focus in' "$work/standin.log"
  else
    wait_for "the game to take the keyboard" 20 grep -q '^focus taken' "$work/standin.log"
  fi
fi

env=("${terravane_env[@]}")
if ((wine)); then
  # Terravane learns the game's Wine from the game's process alone.
  wait_for "the game's window" 20 xdotool search --onlyvisible --pid "$game_pid"
fi
if ((damaged_restart)); then
  # Replaced, not written over: the running game keeps its program.
  { printf 'MZ'; head -c 65536 /dev/urandom; } > "$game/Civ3Conquests.exe.damaged"
  mv "$game/Civ3Conquests.exe.damaged" "$game/Civ3Conquests.exe"
fi
preload=()
if [[ -n "$sleep_cap" ]]; then
  [[ -e "$bin/libterravane_sleepcap.so" ]] || die "$bin/libterravane_sleepcap.so is missing"
  preload+=("$bin/libterravane_sleepcap.so")
  env+=(TERRAVANE_SLEEP_CAP_MS="$sleep_cap" TERRAVANE_SLEEP_LOG="$work/sleeps.log")
fi
if [[ -n "$rename_fault" ]]; then
  [[ -e "$bin/libterravane_renamefault.so" ]] || die "$bin/libterravane_renamefault.so is missing"
  preload+=("$bin/libterravane_renamefault.so")
  env+=(TERRAVANE_RENAME_FAULT="$rename_fault")
fi
((${#preload[@]})) && env+=(LD_PRELOAD="$(IFS=:; echo "${preload[*]}")")
# Started from its own folder, as the run command starts it; with --relative-folders from another.
started_in=$run
((relative_folders)) && started_in=$work
(cd "$started_in" && exec setsid env "${env[@]}" "$run/Terravane" > "$work/terravane.out" 2>&1) &
pids+=($!)
terravane_pid=$!
decoy_windows=()
for decoy_pid in "${decoy_pids[@]}"; do
  decoy_window=$(xdotool search --pid "$decoy_pid" | head -n 1)
  [[ -n "$decoy_window" ]] || die "the decoy window of process $decoy_pid was not found"
  decoy_windows+=("$decoy_window")
done
if ((${#decoy_windows[@]})); then
  # Each time the game has quit, and again a moment after its window is back, the decoys are
  # activated: the keyboard is theirs while the game starts again and when it is back.
  # A process group of its own, like every program of the run, so the cleanup ends it.
  setsid bash -c 'log=$1; shift
    activate() { for w in "$@"; do xdotool windowactivate "$w" 2>/dev/null || true; done; }
    exits=0 readies=1
    while :; do
      now=$(grep -c "^exit" "$log" || true)
      if ((now > exits)); then
        exits=$now
        activate "$@"
      fi
      now=$(grep -c "^ready" "$log" || true)
      if ((now > readies)); then
        readies=$now
        sleep 1
        activate "$@"
      fi
      sleep 0.1
    done' decoy-keeper "$work/standin.log" "${decoy_windows[@]}" &
  pids+=($!)
fi
wait_for "the Terravane window" 30 xdotool search --onlyvisible --name '^Terravane 2005 v6\.4$'
main=$(xdotool search --onlyvisible --name '^Terravane 2005 v6\.4$' | head -n 1)
sleep 0.5

# Start and Stop are the tool bar's two buttons, 120 pixels wide from x 2, right below the menu
# bar; the client area below the menu bar is 117 pixels high. The window's place on the screen is its absolute corner
# (a window manager's frame lies outside it).
click_toolbar() {
  local x y width height
  x=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ {print $4}')
  height=$(xwininfo -id "$main" | awk '/Height:/ {print $2}')
  xdotool mousemove --sync $((x + $1)) $((y + height - 117 + 14)) click 1
}
# The decoys on top, with the keyboard, when Start is pressed.
for decoy_window in "${decoy_windows[@]}"; do xdotool windowactivate "$decoy_window" 2>/dev/null || true; done
((${#decoy_windows[@]})) && sleep 0.5
click_toolbar 60
started=$(date +%s%N)

if [[ -n "$picture_main" || -n "$picture_screen" ]]; then
  # The second world is being made: the first map is analysed and counted.
  wait_for "an analysis" "$timeout" bash -c "(( \$(grep -c '^world ' '$work/standin.log') >= 2 ))"
  # The game's window is raised at each key before the window manager puts the main window back
  # above it; a picture of a single colour caught that moment.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    xwd -silent -id "$main" | convert xwd:- -define png:exclude-chunk=date,time "$work/main.png"
    (( $(convert "$work/main.png" -format %k info:) > 8 )) && break
    sleep 0.3
  done
  [[ -n "$picture_main" ]] && cp "$work/main.png" "$picture_main"
  [[ -n "$picture_screen" ]] && xwd -silent -root | convert xwd:- -define png:exclude-chunk=date,time "$picture_screen"
fi

# Stop, when asked for, once the stand-in has handed out that many worlds.
if [[ -n "$stop_after" ]]; then
  wait_for "analysis $stop_after" "$timeout" bash -c "(( \$(grep -c '^world ' '$work/standin.log') >= $stop_after ))"
  click_toolbar 184
fi

# The run ends with a window of the given title (an error box), whatever comes after it.
if [[ -n "$until_window" ]]; then
  wait_for "a window \"$until_window\"" "$timeout" xdotool search --onlyvisible --name "^${until_window}\$"
  sleep 0.5
  echo "run-search: a window \"$until_window\" came up; kept maps in $out"
  exit 0
fi

# The run ends with Terravane, when asked for: it is gone, or a zombie no one has reaped yet.
if ((until_ended)); then
  wait_for "Terravane to end" "$timeout" bash -c "! ps -o stat= -p $terravane_pid | grep -qv Z"
  echo "run-search: Terravane ended; kept maps in $out"
  exit 0
fi

# The search ends with the viewer.
wait_for "the viewer" "$timeout" xdotool search --onlyvisible --name '^Terravane Report$'
ended=$(date +%s%N)
sleep 0.5
if [[ -n "$picture_viewer" ]]; then
  sleep 1 # the maximised window has drawn its rows
  xwd -silent -id "$(xdotool search --onlyvisible --name '^Terravane Report$' | head -n 1)" | convert xwd:- -define png:exclude-chunk=date,time "$picture_viewer"
fi
echo "run-search: the search ended after $(( (ended - started) / 1000000 )) ms; kept maps in $out"
