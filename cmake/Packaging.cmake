# The release a player installs: a ZIP of the plug-in, the sample mask under the
# host's data-folder layout, the mask tool when there is one, the mask editor's
# page, and the texts that must travel with them. Only for the Windows build, the one a host loads.
#
# Called deferred, at the end of the top-level directory, so that the mask
# tool's target is seen wherever its subdirectory is added.

function(fendrake_package)
  # The host brings its own pluginsdk.dll; ours is the stand-in's and must not
  # be shipped. The DLL imports nothing else that is not part of Windows.
  install(TARGETS Fendrake RUNTIME DESTINATION . COMPONENT player)
  if(TARGET fendrake-mask)
    install(TARGETS fendrake-mask RUNTIME DESTINATION . COMPONENT player)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/assets/Fendrake/UtopiaStadium_P.bmp
    DESTINATION data/assets/Fendrake COMPONENT player)
  # The mask editor's page comes from the web preset, which only emscripten
  # builds: scripts/test-windows.sh builds it first. A package without it is
  # not made.
  set(FENDRAKE_EDITOR_PAGE ${PROJECT_SOURCE_DIR}/build/web/fendrake-editor.html CACHE FILEPATH
    "The mask editor's page that the ZIP ships (cmake --preset web && cmake --build --preset web)")
  install(CODE "
    if(NOT EXISTS \"${FENDRAKE_EDITOR_PAGE}\")
      message(FATAL_ERROR \"${FENDRAKE_EDITOR_PAGE} is missing: build the web preset first (scripts/test-windows.sh does)\")
    endif()" COMPONENT player)
  install(FILES ${FENDRAKE_EDITOR_PAGE} DESTINATION . COMPONENT player)

  # The toolchain, as the package manager names it: the compiler itself says
  # only "12-posix".
  set(FENDRAKE_COMPILER "mingw-w64 GCC ${CMAKE_CXX_COMPILER_VERSION}, posix threads")
  set(FENDRAKE_RUNTIME "mingw-w64")
  find_program(dpkg_query dpkg-query)
  if(dpkg_query)
    execute_process(COMMAND ${dpkg_query} -W -f=\${Version} g++-mingw-w64-x86-64-posix
      OUTPUT_VARIABLE compiler_package RESULT_VARIABLE compiler_failed ERROR_QUIET)
    execute_process(COMMAND ${dpkg_query} -W -f=\${Version} mingw-w64-x86-64-dev
      OUTPUT_VARIABLE runtime_package RESULT_VARIABLE runtime_failed ERROR_QUIET)
    if(NOT compiler_failed AND NOT runtime_failed)
      string(REGEX MATCH "^[0-9.]+" compiler_version "${compiler_package}")
      string(REGEX MATCH "^[0-9.]+" runtime_version "${runtime_package}")
      set(FENDRAKE_COMPILER "GCC ${compiler_version} for mingw-w64, posix threads\n"
                            "                (Debian's g++-mingw-w64-x86-64-posix ${compiler_package})")
      string(CONCAT FENDRAKE_COMPILER ${FENDRAKE_COMPILER})
      set(FENDRAKE_RUNTIME "mingw-w64 ${runtime_version}")
    endif()
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt ${PROJECT_BINARY_DIR}/packaging/INSTALL.txt @ONLY)
  install(FILES
      ${PROJECT_BINARY_DIR}/packaging/INSTALL.txt
      ${PROJECT_SOURCE_DIR}/LICENSE
      ${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.txt
    DESTINATION . COMPONENT player)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Fendrake)
  set(CPACK_PACKAGE_VENDOR "the Fendrake developers")
  set(CPACK_PACKAGE_FILE_NAME Fendrake-${PROJECT_VERSION}-win64)
  # Unpacked, the ZIP is the layout to copy: no folder around it.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_COMPONENTS_ALL player)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  include(CPack)
endfunction()
