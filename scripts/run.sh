#!/usr/bin/env bash
# Installs what running needs, builds the two programs and the library (preset app) and starts
# Terravane. Extra arguments go to Terravane (the first names another settings file).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${DISPLAY:-}" ]]; then
  echo "run.sh: no X display (DISPLAY is not set). Terravane drives the game on an X11 desktop;" >&2
  echo "run.sh: start it from a terminal of that desktop." >&2
  exit 1
fi
bash scripts/install-deps.sh run
cmake --preset app >/dev/null
cmake --build --preset app -j"$(nproc)"
exec build/app/bin/Terravane "$@"
