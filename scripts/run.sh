#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts Terravane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
bin=build/release/bin
if [[ -x "$bin/Terravane" ]]; then
  exec "$bin/Terravane" "$@"
fi
echo "Built: $(ls "$bin" 2>/dev/null | tr '\n' ' ')"
echo "The Terravane program is not part of this build yet; the library and tools above are."
