# The screen saver executable: every library of the subsystems plus the resources.

set(_saver_rc ${CMAKE_SOURCE_DIR}/resources/Vellmar.rc)
add_executable(Vellmar WIN32 ${CMAKE_SOURCE_DIR}/app/WinMain.cpp ${_saver_rc})
set_target_properties(Vellmar PROPERTIES SUFFIX .scr OUTPUT_NAME Vellmar
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(Vellmar PRIVATE ${VELLMAR_WARNINGS})
target_include_directories(Vellmar PRIVATE ${VELLMAR_APP_INCLUDE_ROOT} ${VELLMAR_GENERATED_DIR})
target_link_options(Vellmar PRIVATE -static -mwindows)
# The scene first (its include roots come along), then every library in one group and the
# system libraries last.
target_link_libraries(Vellmar PRIVATE vellmar_scene_win vellmar_all)

# Resource compiler: resources/ for hand-written data, the asset folder for generated data.
set_property(SOURCE ${_saver_rc} APPEND PROPERTY INCLUDE_DIRECTORIES
  ${CMAKE_SOURCE_DIR}/resources ${VELLMAR_ASSET_DIR} ${VELLMAR_GENERATED_DIR})
file(GLOB _rc_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
file(GLOB _asset_inputs CONFIGURE_DEPENDS ${VELLMAR_ASSET_DIR}/*)
set_property(SOURCE ${_saver_rc} APPEND PROPERTY OBJECT_DEPENDS ${_rc_inputs} ${_asset_inputs})

# The audio library is built by this preset and embedded as a resource.
if(TARGET vellmar_audio_dll)
  add_dependencies(Vellmar vellmar_audio_dll)
  set_property(SOURCE ${_saver_rc} APPEND PROPERTY INCLUDE_DIRECTORIES ${VELLMAR_AUDIO_DLL_DIR})
  set_property(SOURCE ${_saver_rc} APPEND PROPERTY OBJECT_DEPENDS ${VELLMAR_AUDIO_DLL_DIR}/vellmaraudio.dll
    ${VELLMAR_ASSET_DIR}/music455.ogg ${VELLMAR_ASSET_DIR}/music456.ogg)
endif()
