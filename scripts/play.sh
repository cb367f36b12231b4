#!/usr/bin/env bash
# Installs what is missing, builds the programs and the sample data set, and starts the game.
# With no display the game runs on its headless backend and ends by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset release
cmake --build --preset release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/skyduel "$@"
else
  echo "No display found: starting skyduel on its headless backend."
  exec ./build/release/skyduel --headless "$@"
fi
