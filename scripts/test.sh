#!/usr/bin/env bash
# Installs what is missing, builds the ci configuration (ASan and UBSan, assertions on) and runs
# every test, then builds the release configuration that players build (with the benchmarks),
# so that what a player builds is built here too, and runs the simulation's tests in it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh --test
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset ci
cmake --build --preset ci -j "$jobs"
# The hour-long soak (label soak) is run by hand: ctest --preset ci -L soak. The pilot's
# checks (label pilotcheck), long flights held to the type records, run in the release build.
# Two more tests than cores: the screen tests and the network runs spend much of their time
# waiting (on the X server, on time-outs), and the others use the cores meanwhile.
ctest --preset ci -j "$((jobs + 2))" -LE 'soak|pilotcheck'
cmake --preset release
cmake --build --preset release -j "$jobs"
# The simulation's tests, the golden flights, the dogfight and the scripted pilots' whole
# flights among them, run in the optimised build too: their tables must be the same. They are
# built in the players' own tree, whose libraries are already compiled, with the tests switched
# on for these targets alone (and the flood test, whose memory bound only an optimised build
# can hold); the next `cmake --preset release` switches them off again.
cmake -S . -B build/release -DSKYDUEL_TESTS=ON
cmake --build build/release -j "$jobs" --target movecode_tests soak_tests pilot_tests pilotcheck_tests airstart_tests aifight_tests bombs_tests maparea_tests flightstate_tests hostile_tests
(cd build/release && HOME="$PWD/testhome" XDG_DATA_HOME="$PWD/testhome/data" \
  XDG_RUNTIME_DIR="$PWD/testhome/run" XDG_CONFIG_HOME="$PWD/testhome/config" \
  ctest -j "$jobs" -L 'movecode|dogfight|pilot|pilotcheck' --output-on-failure &&
  # The host's memory under a stranger's flood, which the sanitizer's quarantine hides.
  ctest -R '^HostileGame\.AFlood' --output-on-failure)
