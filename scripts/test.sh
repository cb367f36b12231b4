#!/usr/bin/env bash
# Installs what is missing, builds the ci configuration (Debug, ASan and UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh --test
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"
