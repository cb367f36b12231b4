# Fails when one of the given libraries or object files imports a call that
# breaks determinism or safety in game code: the system's random numbers and
# calendar clock, unbounded formatting and copying. It reads the symbols the
# objects import (nm -u), so no namespace prefix, alias or macro hides a call.
#   cmake -DNM=nm -DFILES="a.a;b.o" -P imports.cmake
set(forbidden rand srand time sprintf vsprintf strcpy gets
    # system_clock::now(); high_resolution_clock is the same clock here.
    _ZNSt6chrono3_V212system_clock3nowEv
    _ZNSt6chrono3_V221high_resolution_clock3nowEv
    _ZNSt6chrono12system_clock3nowEv)
set(found "")
foreach(f IN LISTS FILES)
  execute_process(COMMAND ${NM} -u -A ${f} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${f}")
  endif()
  # Whole-output matching: symbol lines may hold characters a CMake list
  # cannot carry.
  foreach(sym IN LISTS forbidden)
    string(REGEX MATCHALL "[^\n]*:[ \t]+U[ \t]+${sym}(@[^\n]*)?\n" hits "${out}")
    foreach(hit IN LISTS hits)
      string(REGEX REPLACE ":[ \t]+U[ \t]+.*" "" where "${hit}")
      string(APPEND found "  ${where} imports ${sym}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Game code imports calls it must not make:\n${found}")
endif()
message(STATUS "no forbidden imports")
