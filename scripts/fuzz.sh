#!/usr/bin/env bash
# Runs the fuzz targets of tests/fuzz/ with libFuzzer under ASan and UBSan.
#
#   scripts/fuzz.sh [TARGET[,TARGET...]|all] [SECONDS]   (default: all, 60 s each)
#
# SECONDS 0 only builds. FUZZ_JOBS=N runs N targets at once (at most 4).
# Installs clang and its fuzzer runtime when they are missing, builds the
# targets with clang into build/fuzz (Debug information, -O1), builds the
# sample data set there, and runs each target for SECONDS seconds on a
# working corpus seeded from tests/fuzz/corpus/<name>/, the committed
# reproducers and the sample data files the target names. Findings (crash-*,
# leak-*, timeout-*, oom-* files) are written to build/fuzz/findings/<name>/;
# commit each one that shows a fault under tests/fuzz/repro/<name>/. The last
# line of each run's log (build/fuzz/logs/<name>.log) gives its executions per
# second. The targets' own output (the message boxes of refused inputs) is
# dropped (-close_fd_mask); libFuzzer's and the sanitizers' reports stay in
# the log. The exit code is 1 when any target had a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-all}"
seconds="${2:-60}"
# Absolute: the fieldc targets work in a directory of their own.
build="$PWD/build/fuzz"

need=()
command -v clang >/dev/null 2>&1 || need+=(clang)
command -v clang++ >/dev/null 2>&1 || need+=(clang)
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${need[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
./scripts/deps.sh

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DSKYDUEL_SANITIZE=ON -DSKYDUEL_TESTS=ON -DSKYDUEL_BENCH=OFF -DSKYDUEL_FUZZ=ON >/dev/null

if [ "$target" = "all" ]; then
  targets=()
  for f in tests/fuzz/*_fuzz.cpp; do
    n=$(basename "$f" _fuzz.cpp)
    targets+=("$n")
  done
else
  IFS=',' read -r -a targets <<< "$target"
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
build_targets=()
for n in "${targets[@]}"; do build_targets+=("${n}_fuzz"); done
cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"
# The seeds come from the sample data set; a data set that does not build
# (someone's half-done data) still seeds from the files it made.
cmake --build "$build" -j "$jobs" --target sample_data || echo "fuzz.sh: the sample data set did not build; seeding from what it made"

[ "$seconds" -gt 0 ] || exit 0

data="$build/data"
mkdir -p "$build/logs"

# One target's run; its result is its log and its findings directory.
run_target() {
  local n="$1"
  local work="$build/corpus/$n" findings="$build/findings/$n" log="$build/logs/$n.log"
  mkdir -p "$work" "$findings"
  for d in "tests/fuzz/corpus/$n" "tests/fuzz/repro/$n"; do
    if [ -d "$d" ]; then cp -n "$d"/* "$work"/ 2>/dev/null || true; fi
  done
  # Seeds from the sample data set: the patterns of the target's SEEDS.
  if [ -f "$build/tests/fuzz/$n.seeds" ]; then
    while IFS= read -r pattern; do
      [ -n "$pattern" ] || continue
      for f in $data/$pattern; do
        if [ -f "$f" ]; then cp "$f" "$work/seed-$(echo "${f#"$data"/}" | tr '/' '_')"; fi
      done
    done < "$build/tests/fuzz/$n.seeds"
  fi
  # The targets' working directories stay in the build tree (libFuzzer ends
  # without running their clean-up), and go at the next run.
  local tmp="$build/tmp/$n"
  rm -rf "$tmp" && mkdir -p "$tmp"
  TMPDIR="$tmp" \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  SKYDUEL_HEADLESS=1 \
    "$build/tests/fuzz/${n}_fuzz" "$work" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$findings/" -print_final_stats=1 -close_fd_mask=3 >"$log" 2>&1
}

parallel="${FUZZ_JOBS:-1}"
[ "$parallel" -gt 4 ] && parallel=4
for n in "${targets[@]}"; do
  echo "== $n: $seconds s"
  run_target "$n" &
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
done
wait || true

found=0
for n in "${targets[@]}"; do
  log="$build/logs/$n.log"
  echo "== $n"
  grep -E "^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)" "$log" || true
  if ls "$build/findings/$n" | grep -q . || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$log"; then
    echo "   finding: see $log and $build/findings/$n/"
    found=1
  fi
done
exit $found
