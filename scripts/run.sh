#!/usr/bin/env bash
# Installs what running needs, builds the two programs and the library (preset app) and starts
# Terravane. Extra arguments go to Terravane (the first names another settings file). Without an
# X display Terravane says so in one line and exits with 1; this script says so at once, before
# the install and the build, so that a user over ssh need not wait for them to learn it.
set -euo pipefail
cd "$(dirname "$0")/.."

# A local display (":0", ":1.0") has its socket in /tmp/.X11-unix; a remote one is left to Terravane.
display="${DISPLAY:-}"
if [[ -z "$display" ]]; then
  echo "run.sh: no X display (DISPLAY is not set): installing and building anyway, but Terravane will not start; run this from a terminal of the X11 desktop the game runs on" >&2
elif [[ "$display" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ && ! -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]]; then
  echo "run.sh: no X display \"$display\" is running here: installing and building anyway, but Terravane will not start; run this from a terminal of the X11 desktop the game runs on" >&2
fi

bash scripts/install-deps.sh run
cmake --preset app -DTERRAVANE_WERROR=OFF >/dev/null # a newer compiler's warning stops no user
cmake --build --preset app -j"$(nproc)"
exec build/app/bin/Terravane "$@"
