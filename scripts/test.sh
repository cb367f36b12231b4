#!/usr/bin/env bash
# Installs what is missing, builds the ci configuration (Debug, ASan and UBSan) and runs every
# test, then builds the release configuration that players build (with the benchmarks), so
# that what a player builds is built here too.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh --test
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"
cmake --preset release
cmake --build --preset release -j "$jobs"
