#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a player and a
# packager would: the game started from elsewhere finds its data, the desktop
# file validates, the manual pages render.
#   check.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/skyduelinstallXXXXXX")
trap 'rm -rf "$work"' EXIT
manifest_before=$(stat -c '%s %Y' "$build/install_manifest.txt" 2>/dev/null || echo none)
# cmake --install writes its manifest into the build tree; a copy of the
# install script that writes it here keeps the build directory as it was.
sed "s|file(WRITE \"$build/|file(WRITE \"$work/|" "$build/cmake_install.cmake" >"$work/cmake_install.cmake"
grep -q "file(WRITE \"$work/" "$work/cmake_install.cmake" || { echo "the install manifest cannot be kept out of $build"; exit 1; }
cmake -DCMAKE_INSTALL_PREFIX="$work/prefix" -P "$work/cmake_install.cmake" >/dev/null
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_RUNTIME_DIR"
for f in bin/skyduel bin/skyduel-movies bin/fieldc share/skyduel/ROOTS.DIR share/applications/skyduel.desktop \
         share/icons/hicolor/64x64/apps/skyduel.png share/man/man6/skyduel.6 share/man/man1/fieldc.1 \
         share/doc/skyduel/LICENSE; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# Moved away from the build tree, the program must find the installed data.
mv "$work/prefix" "$work/moved"
cd "$work"
"$work/moved/bin/skyduel" --headless
echo "installed skyduel ran from $PWD"
"$work/moved/bin/fieldc" --help >/dev/null
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/moved/share/applications/skyduel.desktop"
fi
if command -v man >/dev/null; then
  for page in man6/skyduel.6 man1/fieldc.1; do
    out=$(MANWIDTH=80 man -l "$work/moved/share/man/$page" 2>&1 >/dev/null) || { echo "$out"; exit 1; }
    [ -z "$out" ] || { echo "man -l $page: $out"; exit 1; }
  done
fi
manifest_after=$(stat -c '%s %Y' "$build/install_manifest.txt" 2>/dev/null || echo none)
[ "$manifest_before" = "$manifest_after" ] || { echo "the build's install_manifest.txt was rewritten"; exit 1; }
echo "install checked"
