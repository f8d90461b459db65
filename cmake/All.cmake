# vellmar_all: every library of the subsystems in one link group (static libraries of the
# subsystems may call each other in both directions). Natively the portable ones only.
get_property(_win_libs GLOBAL PROPERTY VELLMAR_WIN_LIBS)
get_property(_portable_libs GLOBAL PROPERTY VELLMAR_PORTABLE_LIBS)
set(_all_libs ${_win_libs} ${_portable_libs})
string(REPLACE ";" "," _group "${_all_libs}")
add_library(vellmar_all INTERFACE)
target_link_libraries(vellmar_all INTERFACE "$<LINK_GROUP:RESCAN,${_group}>")
if(WIN32)
  target_link_libraries(vellmar_all INTERFACE comctl32 winmm gdi32 user32 advapi32 shell32 ole32)
  # Whatever links the subsystems may also embed the saver's resources, the audio library
  # among them: build it first.
  if(TARGET vellmar_audio_dll)
    add_dependencies(vellmar_all vellmar_audio_dll)
  endif()
endif()
