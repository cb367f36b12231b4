#!/bin/bash
# The unused-code check (tools/unused/unused-code.sh) read on link logs of
# its own: what it counts as the game's functions, and how it answers for
# expected, new and no longer unused ones.
#
#   tests/lint/unused_check.sh SCRIPT WORK_DIR PROGRAM
# (PROGRAM: an object that defines Bar(), standing for the linked program.)
set -uo pipefail
script=$1
work=$2
program=$3
mkdir -p "$work"
log="$work/unused.build.log"
list="$work/expected.txt"

# Both linkers' forms (Foo's in a COMDAT group). Foo, Bar and Bazz are the game's; the platform layer's,
# the standard library's and the cold parts of a function are not counted.
cat >"$log" <<'EOF'
/usr/bin/ld: removing unused section '.text._Z3Foov[_Z3Foov]' in file 'src/ui/libui.a(screens.cpp.o)'
/usr/bin/ld: removing unused section '.text._Z3Barv' in file 'src/3d/libworld3d.a(items.cpp.o)'
ld.lld: removing unused section src/ai/libsim.a(steer.cpp.o):(.text._Z4Bazzi)
/usr/bin/ld: removing unused section '.text._Z4Quuxv' in file 'src/platform/libplatform.a(audio.cpp.o)'
/usr/bin/ld: removing unused section '.text._ZN3std4moveEv' in file 'src/ui/libui.a(screens.cpp.o)'
/usr/bin/ld: removing unused section '.text.unlikely._Z5Coldyv' in file 'src/ui/libui.a(screens.cpp.o)'
/usr/bin/ld: removing unused section '.data._Z3Datv' in file 'src/ui/libui.a(screens.cpp.o)'
EOF

failures=0
extra=()
# expect CASE LIST_TEXT STATUS PRESENT... -- ABSENT...: the check on the log
# against a list ends with STATUS, says each PRESENT text and no ABSENT one.
expect() {
  local what=$1 text=$2 status=$3
  shift 3
  printf '%s\n' "$text" >"$list"
  local out got
  out=$(bash "$script" --log "$log" --expected "$list" "${extra[@]}" 2>&1)
  got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL $what: exit $got, not $status"$'\n'"$out"
    failures=$((failures + 1))
  fi
  local absent=0
  for t in "$@"; do
    if [ "$t" = "--" ]; then
      absent=1
      continue
    fi
    if [ $absent = 0 ] && ! grep -q -F -- "$t" <<<"$out"; then
      echo "FAIL $what: no '$t' in"$'\n'"$out"
      failures=$((failures + 1))
    elif [ $absent = 1 ] && grep -q -F -- "$t" <<<"$out"; then
      echo "FAIL $what: '$t' in"$'\n'"$out"
      failures=$((failures + 1))
    fi
  done
}

expect "every one expected, by name and by family" $'# why\nFoo()\n~ Ba[a-z]*\\(.*\\)' 0 \
  "3 functions of the game's libraries" -- "not expected" "now linked"
expect "new ones fail and are named" $'# why\nFoo()' 1 \
  "not in skyduel and not expected" "  Bar()" "  Bazz(int)" -- "Quux" "std::move" "Coldy" "Dat" "  Foo()"
expect "an expected one now linked is told, and passes" $'Foo()\nBar()\nBazz(int)\nGone()\n~ Lost.*' 0 \
  "now linked" "  Gone()" "~ Lost.*" -- "not expected"
expect "an empty list" "" 1 "  Foo()" "  Bar()" "  Bazz(int)" -- "Foo()["
# A name the program still defines (another object's copy) is not counted.
extra=(--program "$program")
expect "a copy kept in the program" $'Foo()\nBazz(int)' 0 "2 functions" -- "Bar()" "not expected"

if [ $failures -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "unused-code check: all cases pass"
