#!/usr/bin/env bash
# Resident memory of the game at its main menu on the sdl backend beside the
# minimal SDL program (sdlbare) that opens the same window and renderer, each
# under its own xvfb-run at 1024 x 768, with SDL's OpenGL renderer and with its
# software renderer (SDL_RENDER_DRIVER). Both set SDL up alike: nearest scaling,
# and the software renderer's window surface shown without an OpenGL texture.
#
#   bench/memory.sh [BUILD_DIR [SECONDS]]
#
# BUILD_DIR is a release build with the benchmarks (default build/release);
# SECONDS is how long each program runs before it is measured (default 15: the
# intro is over and the menu is up). Rss and Pss come from /proc/PID/smaps_rollup.
# With SKYDUEL_MEMORY_SHOTS=DIR a screenshot of each run is saved there, to see
# that the game was at its menu.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
wait=${2:-15}
game=$build/skyduel
bare=$build/bench/sdlbare
for p in "$game" "$bare"; do
  [ -x "$p" ] || { echo "memory.sh: no $p (a release build with -DSKYDUEL_BENCH=ON)" >&2; exit 1; }
done
command -v xvfb-run > /dev/null || { echo "memory.sh: needs xvfb-run" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One program under its own X server: prints "RSS_KB PSS_KB ANON_KB".
measure() {
  local renderer=$1 name=$2
  shift 2
  local home=$scratch/$name-$renderer
  mkdir -p "$home"/{data,config,cache,run}
  # The inner script expands its variables itself, under the X server xvfb-run starts.
  # shellcheck disable=SC2016
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/run SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=$renderer \
    SHOT=${SKYDUEL_MEMORY_SHOTS:+$SKYDUEL_MEMORY_SHOTS/$name-$renderer.png} WAIT=$wait \
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      "$@" > /dev/null 2>&1 &
      pid=$!
      sleep "$WAIT"
      if [ -n "$SHOT" ] && command -v import > /dev/null; then import -window root "$SHOT"; fi
      if [ -r /proc/$pid/smaps_rollup ]; then
        awk "/^Rss:/{r=\$2} /^Pss:/{p=\$2} /^Anonymous:/{a=\$2} END{print r, p, a}" /proc/$pid/smaps_rollup
      else
        echo "0 0 0"
      fi
      kill $pid 2> /dev/null || true
      wait $pid 2> /dev/null || true' measure "$@"
}

[ -n "${SKYDUEL_MEMORY_SHOTS:-}" ] && mkdir -p "$SKYDUEL_MEMORY_SHOTS"
printf '%-9s %12s %12s %12s %12s %7s\n' renderer "game RSS kB" "bare RSS kB" "game anon" "bare anon" ratio
for renderer in opengl software; do
  read -r grss _ ganon < <(measure "$renderer" game "$game")
  read -r brss _ banon < <(measure "$renderer" bare "$bare")
  if [ "$grss" -eq 0 ] || [ "$brss" -eq 0 ]; then
    echo "memory.sh: a program was gone before it was measured ($renderer)" >&2
    exit 1
  fi
  ratio=$(awk -v g="$grss" -v b="$brss" 'BEGIN{printf "%.2f", g / b}')
  printf '%-9s %12s %12s %12s %12s %7s\n' "$renderer" "$grss" "$brss" "$ganon" "$banon" "$ratio"
done
