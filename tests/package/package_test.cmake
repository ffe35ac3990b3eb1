# The player's ZIP as a player gets it: exactly the expected files, and the
# plug-in, loaded from the unpacked tree by the stand-in host under Wine,
# demolishes cars with the mask from the unpacked data folder.
#
#   cmake -DZIP=... -DPLUGIN=<built Fendrake.dll> -DSIM=<tarvex-sim.exe>
#         -DWINE_RUN=<scripts/wine-run.sh> -DMASK_TOOL=0|1 -DWORK=<folder> -P package_test.cmake

foreach(var ZIP PLUGIN SIM WINE_RUN MASK_TOOL WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

if(NOT EXISTS ${ZIP})
  message(FATAL_ERROR "${ZIP} is missing: build it with `cmake --build --preset windows --target package`")
endif()
# A package older than the plug-in would test what is no longer built.
if(${PLUGIN} IS_NEWER_THAN ${ZIP})
  message(FATAL_ERROR "${ZIP} is older than ${PLUGIN}: build the package target again")
endif()

# The listing: the plug-in, the texts, the sample mask in the host's data
# layout, the mask editor's page, the mask tool when the build has one; never the stand-in's
# pluginsdk.dll nor a runtime DLL.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
set(expected
  Fendrake.dll
  INSTALL.txt
  LICENSE
  THIRD-PARTY-NOTICES.txt
  data/
  data/assets/
  data/assets/Fendrake/
  data/assets/Fendrake/UtopiaStadium_P.bmp
  fendrake-editor.html)
if(MASK_TOOL)
  list(APPEND expected fendrake-mask.exe)
endif()
list(SORT expected)
if(NOT entries STREQUAL expected)
  string(REPLACE ";" "\n  " got "${entries}")
  string(REPLACE ";" "\n  " want "${expected}")
  message(FATAL_ERROR "${ZIP} holds\n  ${got}\nbut should hold\n  ${want}")
endif()

# Unpacked into a fresh folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP}
  WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()

# The texts say what they must.
file(READ ${WORK}/unpacked/INSTALL.txt install_text)
foreach(needle "assets\\Fendrake\\UtopiaStadium_P.bmp" "\"Enabled\"" "Hurt Blue" "Hurt Orange"
               "Draw Debug Rendering" "fendrake-mask.exe check" "posix threads" "libstdc++")
  string(FIND "${install_text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "INSTALL.txt does not mention ${needle}")
  endif()
endforeach()
if(install_text MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "INSTALL.txt has an unfilled placeholder: ${CMAKE_MATCH_0}")
endif()
file(READ ${WORK}/unpacked/THIRD-PARTY-NOTICES.txt notices)
foreach(needle "Dear ImGui" "stb" "{fmt}" "GCC RUNTIME LIBRARY EXCEPTION" "winpthreads" "mingw-w64-crt"
               "nlohmann/json" "Emscripten" "system/lib/libcxx")
  string(FIND "${notices}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "THIRD-PARTY-NOTICES.txt does not cover ${needle}")
  endif()
endforeach()

# The editor's page is the whole editor: its module is inside it.
file(READ ${WORK}/unpacked/fendrake-editor.html page)
foreach(needle "window.fendrakeEditor" "createFendrakeModule" "data:application/octet-stream;base64,")
  string(FIND "${page}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "fendrake-editor.html does not hold ${needle}")
  endif()
endforeach()

# A match whose data folder is the unpacked one: Ada drives into the sample
# mask's blue goal mouth in her own half.
file(WRITE ${WORK}/unpacked-match.json [[
{
  "map": "UtopiaStadium_P",
  "match": "local",
  "dataFolder": "unpacked/data",
  "seconds": 5,
  "settings": { "Enabled": true },
  "cars": [ { "player": "Ada", "team": 0, "path": [ { "t": 0, "at": [0, -3000, 17] }, { "t": 4, "at": [600, -4900, 17] } ] } ],
  "camera": null
}
]])
# Windows forms of the paths: the command line takes a leading "/" for an option.
function(windows_path unix_path out)
  execute_process(COMMAND winepath -w ${unix_path} OUTPUT_VARIABLE path RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed OR path STREQUAL "")
    message(FATAL_ERROR "winepath cannot convert ${unix_path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
windows_path(${WORK}/unpacked-match.json match)
windows_path(${WORK}/unpacked/Fendrake.dll plugin)
execute_process(
  COMMAND ${WINE_RUN} ${SIM} run ${match} --plugin ${plugin}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tarvex-sim ended with ${status}:\n${errors}")
endif()
string(REGEX REPLACE "[/\\]" "/" shown "${output}")
if(NOT shown MATCHES "Attempting to load image at [^\n]*/unpacked/data/assets/Fendrake/UtopiaStadium_P.bmp")
  message(FATAL_ERROR "the plug-in did not load the unpacked mask")
endif()
if(NOT output MATCHES "Ada is not allowed, DEMOING")
  message(FATAL_ERROR "no demolition with the unpacked plug-in and mask")
endif()

# The mask tool runs from the unpacked folder alone and reads the sample mask.
if(MASK_TOOL)
  windows_path(${WORK}/unpacked/data/assets/Fendrake/UtopiaStadium_P.bmp mask)
  execute_process(
    COMMAND ${WINE_RUN} ${WORK}/unpacked/fendrake-mask.exe check ${mask}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  message("${output}")
  # 0: no problems, 1: problems found; anything else means it could not run or read.
  if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "fendrake-mask check ended with ${status}:\n${errors}")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
