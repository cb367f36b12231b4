#!/bin/bash
# Functions of the game's libraries that the linked skyduel does not contain.
#
# Builds skyduel in a tree of its own with every function in a section of its
# own, links it with section garbage collection, and lists the functions of
# the libraries under src/ that the linker threw away: code that is built and
# tested but that the running program never reaches (a hook nobody installs,
# a reader nobody calls). A function that every caller has inlined is thrown
# away too though its code runs: such ones go on the list with that reason. Each one must be on the list of expected ones
# (tools/unused/expected.txt, one demangled name a line, or "~ REGEX" for a
# family of them, with the reason in the comment above it); a new one fails
# the check (an expected one that is linked again is only reported).
#
#   tools/unused/unused-code.sh [BUILD_DIR]     (default build/unused)
#   tools/unused/unused-code.sh --log LOG [--program FILE] [--expected LIST]
#
# The first form is a whole build of the game: run by hand (as long as a
# release build), not in CI. The second reads the link's log
# of such a build (BUILD_DIR.build.log) again, against another list if asked.
# A name the linked program still defines is not counted: a copy of the same
# function from another object (a function of an unnamed namespace in a
# header, a template's instance) or a clone the compiler made of it is kept.
# Exit code 0 when every discarded function is expected, 1 when new ones
# were found (they are listed), 2 when the build failed.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
expected="$source_dir/tools/unused/expected.txt"
jobs=${SKYDUEL_UNUSED_JOBS:-3}
log=""
program=""
build_dir="$source_dir/build/unused"
while [ $# -gt 0 ]; do
  case "$1" in
    --log) log=$2; shift 2 ;;
    --expected) expected=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) build_dir=$1; shift ;;
  esac
done

if [ -z "$log" ]; then
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYDUEL_TESTS=OFF -DSKYDUEL_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections" \
    "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections -Wl,--print-gc-sections" >"$build_dir.configure.log" 2>&1 || {
    echo "unused-code: configure failed, see $build_dir.configure.log" >&2
    exit 2
  }
  # The link line must run again to print what it drops.
  rm -f "$build_dir/skyduel"
  cmake --build "$build_dir" -j "$jobs" --target skyduel >"$build_dir.build.log" 2>&1 || {
    echo "unused-code: build failed, see $build_dir.build.log" >&2
    exit 2
  }
  log="$build_dir.build.log"
  program="$build_dir/skyduel"
fi

# What the linker drops, as "FILE<tab>SECTION" whichever linker it is (bfd:
# "removing unused section '.text.X' in file 'F'", with "[GROUP]" after X for
# a section of a COMDAT group; lld: "... F:(.text.X)"):
# the functions of the game's own libraries (src/ but the platform layer,
# whose calls keep the shape of the interfaces it stands in for, and the
# battlefield compiler, a program of its own whose link for the sample data
# prints its own dropped sections into the same log), demangled,
# one each, without the standard library's instances.
found=$(sed -n -E \
  -e "s/.*removing unused section '\\.text\\.([^'[]+)(\\[[^]']*\\])?' in file '([^']+)'.*/\\3\t\\1/p" \
  -e 's/.*removing unused section (.+):\(\.text\.([^)]+)\)$/\1\t\2/p' "$log" |
  grep -E '^([^\t]*/)?src/' | grep -v -E '^([^\t]*/)?src/(platform|bfields/fieldc)/' | cut -f2 |
  grep -v -E '^(unlikely|startup|hot|exit)\.' |
  c++filt | sed -E 's/ \[clone [^]]*\]//g' | grep -v -E '^([^(]* )?(std|__gnu_cxx)::' | sort -u || true)
if [ -n "$program" ]; then
  kept=$(nm -C --defined-only "$program" | awk '$2 ~ /^[tTwWiu]$/' | cut -d' ' -f3- |
    sed -E 's/ \[clone [^]]*\]//g' | sort -u) || {
    echo "unused-code: cannot read the symbols of $program" >&2
    exit 2
  }
  found=$(comm -23 <(printf '%s\n' "$found") <(printf '%s\n' "$kept") | grep -v '^$' || true)
fi

listed=$(grep -v -E '^[[:space:]]*(#|$)' "$expected" || true)
expect=$(printf '%s\n' "$listed" | grep -v '^~ ' | sort -u || true)
patterns=$(printf '%s\n' "$listed" | sed -n 's/^~ //p')
# What a family's pattern takes is expected; a pattern that takes nothing is gone.
matched=""
gone_patterns=""
while IFS= read -r p; do
  [ -n "$p" ] || continue
  m=$(printf '%s\n' "$found" | grep -x -E -- "$p" || true)
  if [ -n "$m" ]; then matched+="$m"$'\n'; else gone_patterns+="~ $p"$'\n'; fi
done <<<"$patterns"
rest=$(comm -23 <(printf '%s\n' "$found") <(printf '%s' "$matched" | sort -u) | grep -v '^$' || true)
new=$(comm -23 <(printf '%s\n' "$rest") <(printf '%s\n' "$expect") | grep -v '^$' || true)
gone=$( (comm -13 <(printf '%s\n' "$found") <(printf '%s\n' "$expect"); printf '%s' "$gone_patterns") | grep -v '^$' || true)

echo "unused-code: $(printf '%s\n' "$found" | grep -c . || true) functions of the game's libraries are not in skyduel"
if [ -n "$gone" ]; then
  echo "unused-code: expected but now linked (take them off $expected):"
  printf '%s\n' "$gone" | sed 's/^/  /'
fi
status=0
if [ -n "$new" ]; then
  echo "unused-code: not in skyduel and not expected:"
  printf '%s\n' "$new" | sed 's/^/  /'
  status=1
fi
exit $status
