# The mask tool with file names beyond ASCII, as a player whose folders carry
# such letters would run it: each name on the command line must reach the file
# system as it stands, for the zones read, the mask and the preview written.
#
#   cmake -DTOOL=<fendrake-mask.exe> -DWINE_RUN=<scripts/wine-run.sh> -DWORK=<folder> -P mask_tool_utf8_test.cmake

foreach(var TOOL WINE_RUN WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(folder "Données de jeu")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY "${WORK}/${folder}")
file(WRITE "${WORK}/${folder}/Зоны Zoë.json" [=[{
  "size": [256, 320],
  "zones": [ { "rule": "own-half", "rect": [0, 4000, 1000, 5000], "name": "Ölfeld" } ]
}
]=])

function(run_tool)
  execute_process(COMMAND ${WINE_RUN} ${TOOL} ${ARGN}
    WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "fendrake-mask ${ARGN} ended with ${status}:\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run_tool(build "${folder}/Зоны Zoë.json" -o "${folder}/Карта Zoë.bmp")
if(NOT EXISTS "${WORK}/${folder}/Карта Zoë.bmp")
  message(FATAL_ERROR "build wrote no \"${folder}/Карта Zoë.bmp\":\n${out}")
endif()
if(NOT out MATCHES "wrote ${folder}/Карта Zoë.bmp: 256 by 320 pixels, 1 zone")
  message(FATAL_ERROR "build does not name the mask as given:\n${out}")
endif()

run_tool(check --json "${folder}/Карта Zoë.bmp")
if(NOT out MATCHES "\"file\": \"${folder}/Карта Zoë.bmp\"" OR NOT out MATCHES "\"zoneCount\": 1")
  message(FATAL_ERROR "check did not read \"${folder}/Карта Zoë.bmp\" as one zone:\n${out}")
endif()

run_tool(preview "${folder}/Карта Zoë.bmp" -o "${folder}/Поле Zoë.png")
if(NOT EXISTS "${WORK}/${folder}/Поле Zoë.png")
  message(FATAL_ERROR "preview wrote no \"${folder}/Поле Zoë.png\":\n${out}")
endif()
