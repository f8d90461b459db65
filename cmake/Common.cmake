# Shared settings for every preset.

option(VELLMAR_SANITIZE "Build the native code with AddressSanitizer and UBSan" OFF)
option(VELLMAR_FUZZ "Build the libFuzzer targets (clang only)" OFF)

# The media archive password: a build setting, handed to the packer through a file in the
# build tree and compiled into the saver through a generated header. 21 ASCII characters.
set(VELLMAR_ARCHIVE_PASSWORD "Kx7#qLm2@Rv9pT4!wZs8N" CACHE STRING "Password of the protected media archive")
string(LENGTH "${VELLMAR_ARCHIVE_PASSWORD}" _pwlen)
if(NOT _pwlen EQUAL 21)
  message(FATAL_ERROR "VELLMAR_ARCHIVE_PASSWORD must be 21 ASCII characters")
endif()

# Generated files shared between the presets: the native build writes the assets here and
# the Windows builds embed them.
set(VELLMAR_ASSET_DIR "${CMAKE_SOURCE_DIR}/build/assets" CACHE PATH "Generated assets")
set(VELLMAR_NATIVE_DIR "${CMAKE_SOURCE_DIR}/build/native" CACHE PATH "Native build tree (tools)")
file(MAKE_DIRECTORY "${VELLMAR_ASSET_DIR}")

set(VELLMAR_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${VELLMAR_GENERATED_DIR}")

# The password header is written without echoing its value.
file(CONFIGURE OUTPUT "${VELLMAR_GENERATED_DIR}/ArchivePassword.h" CONTENT
"#pragma once\n// Generated at configure time. Do not commit.\nstatic const char kArchivePassword[] = \"@VELLMAR_ARCHIVE_PASSWORD@\";\n" @ONLY)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/archive-password.txt" CONTENT "@VELLMAR_ARCHIVE_PASSWORD@" @ONLY)

set(VELLMAR_WARNINGS -Wall -Wextra)

# The product's version has one place, project() in the top-level CMakeLists.txt: the version
# resource includes Version.h, the installer and its uninstall entry read version.txt.
file(CONFIGURE OUTPUT "${VELLMAR_GENERATED_DIR}/Version.h" CONTENT
"#pragma once\n// Generated from the project version.\n#define VELLMAR_VERSION_RC @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0\n#define VELLMAR_VERSION_TEXT \"@PROJECT_VERSION@.0\"\n" @ONLY)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/version.txt" CONTENT "@PROJECT_VERSION@\n" @ONLY)

# Reproducible Windows binaries: no link time stamp in the PE headers, and no build folder in
# anything the compiler records.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

# In the fuzz preset every library is instrumented for coverage, so the fuzzers are guided by
# the code under test and not only by their entry points.
if(NOT WIN32 AND VELLMAR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(NOT WIN32 AND VELLMAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vellmar_library(NAME SOURCES...): a static library with the project's warnings.
function(vellmar_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${VELLMAR_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${VELLMAR_GENERATED_DIR})
endfunction()

# A static library whose users find its headers under `root` only (see vellmar_subsystem).
function(_vellmar_layered_library name root)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${VELLMAR_WARNINGS})
  target_include_directories(${name} PUBLIC ${root} ${VELLMAR_GENERATED_DIR})
endfunction()

# vellmar_fuzzer(NAME SOURCE [TIMEOUT SECONDS] LIBS...): a libFuzzer target (fuzz preset,
# clang), and in the other native builds a replay program, registered as a test, that runs the
# same entry point once over every file of its corpus tests/data/fuzz/NAME. TIMEOUT: libFuzzer's
# limit per input (an input that runs longer is a finding), written beside the target as
# NAME.options, which tests/harness/run-fuzzers.sh passes on.
function(vellmar_fuzzer name source)
  cmake_parse_arguments(F "" "TIMEOUT" "" ${ARGN})
  if(WIN32)
    return()
  endif()
  if(VELLMAR_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(_options ${CMAKE_BINARY_DIR}/fuzz/${name}.options)
    if(F_TIMEOUT)
      file(WRITE ${_options} "-timeout=${F_TIMEOUT}\n")
    else()
      file(REMOVE ${_options})
    endif()
  else()
    add_executable(${name}_replay ${source} ${CMAKE_SOURCE_DIR}/cmake/FuzzReplay.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_UNPARSED_ARGUMENTS})
    add_test(NAME fuzz_replay.${name}
      COMMAND ${name}_replay ${CMAKE_SOURCE_DIR}/tests/data/fuzz/${name})
  endif()
endfunction()

# vellmar_asset(OUTPUT file... COMMAND ... DEPENDS ...): a generated asset under
# VELLMAR_ASSET_DIR, made by the native build and embedded by the Windows builds.
function(vellmar_asset)
  cmake_parse_arguments(A "" "" "OUTPUT;COMMAND;DEPENDS" ${ARGN})
  set(_outs)
  foreach(o ${A_OUTPUT})
    list(APPEND _outs ${VELLMAR_ASSET_DIR}/${o})
  endforeach()
  add_custom_command(OUTPUT ${_outs} COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLMAR_ASSET_DIR}
    COMMAND ${A_COMMAND} DEPENDS ${A_DEPENDS} WORKING_DIRECTORY ${VELLMAR_ASSET_DIR} VERBATIM)
  # A target in the same folder as the command (a custom target elsewhere cannot depend on
  # these files); `vellmar_assets` depends on all of them.
  list(GET A_OUTPUT 0 _first)
  string(MAKE_C_IDENTIFIER "asset_${_first}" _target)
  add_custom_target(${_target} ALL DEPENDS ${_outs})
  set_property(GLOBAL APPEND PROPERTY VELLMAR_ASSET_TARGETS ${_target})
endfunction()

# The archive password for build-time programs, as a file (never on a command line).
set(VELLMAR_PASSWORD_FILE "${CMAKE_BINARY_DIR}/archive-password.txt")

# A layer's include root: a folder of the build tree holding links to the given source
# folders, so that "folder/File.h" is found for those folders and for no other.
function(_vellmar_layer_root out name)
  set(_root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${_root})
  foreach(folder ${ARGN})
    if(NOT EXISTS ${_root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${_root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

# vellmar_subsystem(NAME [LAYERED] [LIBS ...] [WIN_LIBS ...] [EXCLUDE ...] [HEADERS ...]): the
# sources of the current folder (not its sub-folders) as two static libraries. NAME holds the
# portable files and is built by every preset; NAME_win holds the files that include a Windows
# or Direct3D header directly (windows.h, d3d8.h, ...) and is built only for Windows. LIBS names
# the subsystems it uses (their Windows halves come along), WIN_LIBS extra Windows libraries.
# A LAYERED subsystem sees the headers of its own folder, of the folders in HEADERS and of the
# subsystems in LIBS (and theirs), nothing else: an include of a subsystem it does not name, or
# of one above it, fails to compile. The others see the whole source tree.
function(vellmar_subsystem name)
  cmake_parse_arguments(S "LAYERED" "" "LIBS;WIN_LIBS;EXCLUDE;HEADERS" ${ARGN})
  if(S_LAYERED)
    file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    _vellmar_layer_root(_root ${name} ${_folder} ${S_HEADERS})
  endif()
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_portable)
  set(_win)
  foreach(f ${_all})
    get_filename_component(_n ${f} NAME)
    if(_n IN_LIST S_EXCLUDE)
      continue()
    endif()
    # A file that reads the module's resources (base/ResourceData.h) is Windows-side too.
    file(STRINGS ${f} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*(<(windows|d3d8|d3d8types|d3d8caps|mmsystem|commctrl|shellapi|winreg)\\.h>|\"base/ResourceData\\.h\")")
    if(_hits)
      list(APPEND _win ${f})
    else()
      list(APPEND _portable ${f})
    endif()
  endforeach()
  if(NOT _portable)
    set(_portable ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  if(S_LAYERED)
    _vellmar_layered_library(${name} ${_root} ${_portable})
  else()
    vellmar_library(${name} ${_portable})
  endif()
  if(S_LIBS)
    target_link_libraries(${name} PUBLIC ${S_LIBS})
  endif()
  if(WIN32 AND _win)
    if(S_LAYERED)
      _vellmar_layered_library(${name}_win ${_root} ${_win})
    else()
      vellmar_library(${name}_win ${_win})
    endif()
    target_link_libraries(${name}_win PUBLIC ${name} ${S_WIN_LIBS})
    # The Windows half of every subsystem named in LIBS comes along.
    foreach(_dep ${S_LIBS})
      if(TARGET ${_dep}_win)
        target_link_libraries(${name}_win PUBLIC ${_dep}_win)
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VELLMAR_WIN_LIBS ${name}_win)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELLMAR_PORTABLE_LIBS ${name})
endfunction()

# The protected scene archive (resource 453) and the function that adds its entries.
include(${CMAKE_CURRENT_LIST_DIR}/Media453.cmake)
