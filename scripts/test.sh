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
# The hour-long soak (label soak) is run by hand: ctest --preset ci -L soak. The pilot's
# checks (label pilotcheck), long flights held to the type records, run in the release build.
ctest --preset ci -j "$jobs" -LE 'soak|pilotcheck'
cmake --preset release
cmake --build --preset release -j "$jobs"
# The simulation's tests, the golden flights, the dogfight and the scripted pilots'
# whole flights among them, run in the optimised build too: their tables must be the same.
cmake -S . -B build/release-golden -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYDUEL_TESTS=ON -DSKYDUEL_BENCH=OFF
cmake --build build/release-golden -j "$jobs" --target movecode_tests soak_tests pilot_tests pilotcheck_tests airstart_tests aifight_tests bombs_tests maparea_tests flightstate_tests
(cd build/release-golden && HOME="$PWD/testhome" XDG_DATA_HOME="$PWD/testhome/data" \
  XDG_RUNTIME_DIR="$PWD/testhome/run" ctest -j "$jobs" -L 'movecode|dogfight|pilot|pilotcheck' --output-on-failure)
