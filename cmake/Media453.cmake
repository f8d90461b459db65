# The protected scene archive (resource 453): every model, animation, texture, data file and
# shader of the scene, compressed, every file entry encrypted with the archive password.
#
# vellmar_media453_entry(ENTRY_NAME FILE [DEPENDS target...])
#   adds FILE (a generated asset or a file of the sources) under ENTRY_NAME, a backslash path
#   such as "Texture\\caust00.tga" (written with a doubled backslash in CMake). DEPENDS names
#   the targets that make FILE. Any folder may call it, in any order; an entry name may be
#   given once only.
#
# After every folder has been read, one packing step (target `asset_media453`, part of `all`)
# packs all entries, sorted by name, into ${VELLMAR_ASSET_DIR}/media453.rar and writes
# ${CMAKE_BINARY_DIR}/media453-manifest.txt (one "ENTRY_NAME<TAB>FILE" line per entry, in archive
# order) for the tests. Only the native build packs; the Windows builds embed the result.

function(vellmar_media453_entry entry file)
  cmake_parse_arguments(M "" "" "DEPENDS" ${ARGN})
  if(M_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vellmar_media453_entry(${entry}): unexpected arguments ${M_UNPARSED_ARGUMENTS}")
  endif()
  if(entry MATCHES "/" OR entry MATCHES "=" OR entry STREQUAL "")
    message(FATAL_ERROR "vellmar_media453_entry: entry name '${entry}' must use '\\' between folders and hold no '='")
  endif()
  if(NOT IS_ABSOLUTE "${file}")
    set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endif()
  # Keys of the property table: the entry name with its backslashes made safe.
  string(MAKE_C_IDENTIFIER "${entry}" _key)
  string(TOUPPER "${_key}" _key)
  get_property(_seen GLOBAL PROPERTY VELLMAR_MEDIA453_FILE_${_key} SET)
  if(_seen)
    message(FATAL_ERROR "vellmar_media453_entry: entry '${entry}' is added twice (names compare without case)")
  endif()
  set_property(GLOBAL PROPERTY VELLMAR_MEDIA453_FILE_${_key} "${file}")
  set_property(GLOBAL PROPERTY VELLMAR_MEDIA453_NAME_${_key} "${entry}")
  set_property(GLOBAL APPEND PROPERTY VELLMAR_MEDIA453_KEYS ${_key})
  if(M_DEPENDS)
    set_property(GLOBAL APPEND PROPERTY VELLMAR_MEDIA453_DEPENDS ${M_DEPENDS})
  endif()
endfunction()

function(_vellmar_media453_pack)
  get_property(_keys GLOBAL PROPERTY VELLMAR_MEDIA453_KEYS)
  get_property(_deps GLOBAL PROPERTY VELLMAR_MEDIA453_DEPENDS)
  if(NOT _keys OR NOT TARGET mediaarchive)
    return()
  endif()
  # Sort by the entry name itself (case-insensitive, as the reader compares names).
  set(_sortable)
  foreach(k ${_keys})
    get_property(_name GLOBAL PROPERTY VELLMAR_MEDIA453_NAME_${k})
    string(TOUPPER "${_name}" _upper)
    string(REPLACE "\\" "/" _upper "${_upper}")
    list(APPEND _sortable "${_upper}|${k}")
  endforeach()
  list(SORT _sortable)
  set(_args)
  set(_files)
  set(_manifest "")
  foreach(s ${_sortable})
    string(REGEX REPLACE "^.*\\|" "" k "${s}")
    get_property(_name GLOBAL PROPERTY VELLMAR_MEDIA453_NAME_${k})
    get_property(_file GLOBAL PROPERTY VELLMAR_MEDIA453_FILE_${k})
    list(APPEND _args "${_name}=${_file}")
    list(APPEND _files "${_file}")
    string(APPEND _manifest "${_name}\t${_file}\n")
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/media453-manifest.txt" "${_manifest}")
  set(_out "${VELLMAR_ASSET_DIR}/media453.rar")
  add_custom_command(OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELLMAR_ASSET_DIR}"
    COMMAND $<TARGET_FILE:mediaarchive> pack "${_out}" --encrypt --password-file "${VELLMAR_PASSWORD_FILE}" ${_args}
    DEPENDS mediaarchive ${_deps} ${_files} "${VELLMAR_PASSWORD_FILE}"
    COMMENT "Packing media453.rar"
    VERBATIM)
  add_custom_target(asset_media453 ALL DEPENDS "${_out}")
  if(_deps)
    add_dependencies(asset_media453 ${_deps})
  endif()
  if(TARGET vellmar_assets)
    add_dependencies(vellmar_assets asset_media453)
  endif()
endfunction()

if(NOT WIN32)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _vellmar_media453_pack)
endif()
