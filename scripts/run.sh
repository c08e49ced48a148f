#!/usr/bin/env bash
# Installs what running needs, builds the two programs and the library (preset app) and starts
# Terravane. Extra arguments go to Terravane (the first names another settings file). Without an
# X display Terravane says so in one line and exits with 1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset app >/dev/null
cmake --build --preset app -j"$(nproc)"
exec build/app/bin/Terravane "$@"
