# GoogleTest from Debian's sources (/usr/src/googletest), built for the current preset, so the
# same framework runs natively and, cross-built with MinGW-w64, under Wine.
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# Slots of the Wine test desktop; must match tests/harness/wine-desktop.json.
set(VELLMAR_DESKTOP_SLOTS 8)

# vellmar_test(NAME SOURCES... LIBS lib... [LABELS ...] [ENVIRONMENT VAR=value] [LOCK name]
#              [WHOLE_DESKTOP]):
# one GoogleTest binary, its cases discovered by CTest. Under Wine every case takes one slot of
# the test desktop (tests/harness/wine-desktop.json, used by run-all-tests.sh), so cases with
# windows and devices run side by side; WHOLE_DESKTOP cases (full-screen runs, which lose their
# activation to any other window) take every slot and run alone. Cases of programs that name the
# same LOCK (a file they all watch, such as the sound capture) run one at a time.
function(vellmar_test name)
  cmake_parse_arguments(T "WHOLE_DESKTOP" "LOCK" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${VELLMAR_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${VELLMAR_GENERATED_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main gmock)
  target_compile_definitions(${name} PRIVATE VELLMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
    set_target_properties(${name} PROPERTIES SUFFIX .exe
      CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/cmake/wine-run.sh;--tests")
  endif()
  # Only properties with a value: an empty one would shift every name after it.
  set(_props TIMEOUT 300)
  if(T_LABELS)
    list(APPEND _props LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    list(APPEND _props ENVIRONMENT "${T_ENVIRONMENT}")  # one variable: lists are not kept together
  endif()
  if(T_LOCK)
    list(APPEND _props RESOURCE_LOCK "${T_LOCK}")
  endif()
  if(WIN32)
    if(T_WHOLE_DESKTOP)
      list(APPEND _props RESOURCE_GROUPS "desktop:${VELLMAR_DESKTOP_SLOTS}")
    else()
      list(APPEND _props RESOURCE_GROUPS "desktop:1")
    endif()
  endif()
  # Under Wine the cases are listed when CTest starts (PRE_TEST), inside the test session with
  # its persistent wineserver, not after each link: there, dozens of programs started at once in
  # a new prefix, each with a wineserver of its own coming and going, now and then met a server
  # that had just ended ("wine: chdir to /tmp/wine-.../server-...: No such file or directory")
  # and failed the build.
  if(WIN32)
    set(_mode PRE_TEST)
  else()
    set(_mode POST_BUILD)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE ${_mode} PROPERTIES ${_props})
endfunction()
