# Dear ImGui 1.86 built from Debian's source, which scripts/install-imgui-source.sh
# unpacks into .deps/imgui: for the builds that cannot use the system's
# libimgui-dev, the Windows cross build and the editor's module. The same
# version as the Linux build's, since the plug-in and the host share a context.
set(FENDRAKE_IMGUI_SOURCE_DIR ${PROJECT_SOURCE_DIR}/.deps/imgui CACHE PATH "Debian's Dear ImGui 1.86 source")
if(NOT EXISTS ${FENDRAKE_IMGUI_SOURCE_DIR}/imgui.cpp)
  message(FATAL_ERROR "Dear ImGui's source is missing; run scripts/install-imgui-source.sh")
endif()
add_library(imgui_static STATIC
  ${FENDRAKE_IMGUI_SOURCE_DIR}/imgui.cpp
  ${FENDRAKE_IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${FENDRAKE_IMGUI_SOURCE_DIR}/imgui_tables.cpp
  ${FENDRAKE_IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
target_include_directories(imgui_static SYSTEM PUBLIC ${FENDRAKE_IMGUI_SOURCE_DIR})
# Nothing of Dear ImGui is exported from the plug-in or the host's library.
target_compile_definitions(imgui_static PUBLIC "IMGUI_API=")
add_library(PkgConfig::imgui ALIAS imgui_static)
