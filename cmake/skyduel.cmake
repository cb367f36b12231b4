# Helpers shared by every subsystem's build file.
#
#   skyduel_library(name SOURCES a.cpp b.cpp DEPS other libs)
#   skyduel_test(name LABEL label SOURCES t.cpp DEPS libs)
#
# A subsystem is one static library; its headers are found from src/ so that
# game code includes them as "files/fileman.h", "general/winerror.h", ...

set(SKYDUEL_WARNINGS -Wall -Wextra)

# "general" is a keyword of target_link_libraries, so every subsystem library
# also has the alias sd::<name>, and the helpers below link through it.
function(skyduel_deps out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^[a-z0-9_]+$" AND NOT dep MATCHES "^(m|dl|pthread|rt)$")
      list(APPEND result sd::${dep})
    else()
      list(APPEND result ${dep})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(skyduel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  add_library(sd::${name} ALIAS ${name})
  skyduel_deps(A_DEPS ${A_DEPS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${SKYDUEL_WARNINGS})
  # Under the sanitizers the game's own libraries are optimised a little: the tests spend their
  # time in them (whole flights flown by scripted pilots), -O1 runs them two to three times as
  # fast, and the sanitizers still see every access. The tests themselves stay at -O0, which
  # compiles them faster.
  if(SKYDUEL_SANITIZE)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_SYSTEM_DEPS)
    target_link_libraries(${name} PRIVATE ${A_SYSTEM_DEPS})
  endif()
endfunction()

function(skyduel_test name)
  cmake_parse_arguments(A "" "LABEL;COST" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  skyduel_deps(A_DEPS ${A_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${SKYDUEL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} skyduel_testmain)
  # Where the built programs are, for tests that run them.
  target_compile_definitions(${name} PRIVATE SKYDUEL_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
  # COST: a program of long tests (whole flights) says so, and ctest starts its tests first,
  # so that they do not run alone at the end of a run on a machine of few cores.
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${A_LABEL} ENVIRONMENT SKYDUEL_HEADLESS=1 COST ${A_COST}
    DISCOVERY_TIMEOUT 60)
endfunction()

# Every test starts with HOME and the XDG directories in the build tree (the
# ci test preset points them here for every test, however it is added), and
# test programs give each test a fresh one of its own
# (tests/common/testmain.cpp): never the real user's.
set(SKYDUEL_TEST_HOME "${CMAKE_BINARY_DIR}/testhome")
