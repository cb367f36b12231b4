#!/usr/bin/env bash
# Makes src/shell/startup.order, the functions of the game that start-up and
# the main menu run, which the release link lays out together at the front of
# the program's text (src/CMakeLists.txt). The game runs under callgrind on
# the sdl backend under xvfb at 1024 x 768 with SDL's software renderer (as
# bench/memory.sh measures it) until its menu is up; every function of the
# program that ran is listed, by its symbol, sorted by name.
#
#   bench/startorder.sh [BUILD_DIR [SECONDS]]
#
# BUILD_DIR is a release build (default build/release); SECONDS is how long
# the game runs under callgrind (default 60, the intro and the menu under the
# tool's slowdown). Needs valgrind and xvfb-run. Run it again when start-up or
# the menu's code has moved much: a listed name that is gone is skipped, and
# a function missing from the list is only laid out with the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
wait=${2:-60}
game=$build/skyduel
out=src/shell/startup.order
[ -x "$game" ] || { echo "startorder.sh: no $game (a release build)" >&2; exit 1; }
for tool in valgrind xvfb-run; do
  command -v "$tool" > /dev/null || { echo "startorder.sh: needs $tool" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
home=$scratch/home
mkdir -p "$home"/{data,config,cache,run}

# The inner script expands its variables itself, under the X server xvfb-run starts.
# shellcheck disable=SC2016
HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
  XDG_RUNTIME_DIR=$home/run SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software \
  OUT=$scratch/callgrind.out WAIT=$wait \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$OUT" "$@" > /dev/null 2>&1 &
    pid=$!
    sleep "$WAIT"
    kill -TERM $pid 2> /dev/null || true
    wait $pid 2> /dev/null || true' startorder "$game"
[ -s "$scratch/callgrind.out" ] || { echo "startorder.sh: callgrind wrote nothing" >&2; exit 1; }

# Callgrind names each object and function once, as "ob=(N) name" or
# "fn=(N) name", and by its number after that; "cob=" and "cfn=" (the callee
# of a call) define numbers too. A function's costs follow its "fn=" line, in
# the object of the last "ob=".
program=$(readlink -f "$game")
awk -v program="$program" '
  function define(kind, line,    id, name) {
    id = line; sub(/^[a-z]+=\(/, "", id); sub(/\).*/, "", id)
    name = line; if (!sub(/^[a-z]+=\([0-9]+\) /, "", name)) name = ""
    if (name != "") { if (kind == "ob") objs[id] = name; else fns[id] = name }
    return id
  }
  /^ob=/  { cur = objs[define("ob", $0)]; next }
  /^cob=/ { define("ob", $0); next }
  /^cfn=/ { define("fn", $0); next }
  /^fn=/  { id = define("fn", $0); if (cur == program) ran[fns[id]] = 1; next }
  END {
    for (f in ran) {
      sub(/'"'"'[0-9]+$/, "", f)  # a recursion depth, not part of the name
      if (f ~ /^0x[0-9a-f]+$/ || f == "(below main)") continue
      print f
    }
  }' "$scratch/callgrind.out" | LC_ALL=C sort -u > "$scratch/order"
[ -s "$scratch/order" ] || { echo "startorder.sh: no function of $program ran" >&2; exit 1; }
mv "$scratch/order" "$out"
echo "startorder.sh: $(wc -l < "$out") functions in $out"
