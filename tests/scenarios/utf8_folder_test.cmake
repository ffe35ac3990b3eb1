# A scenario whose data folder has letters beyond ASCII, tried as a new user
# would: the name in the JSON is UTF-8 and must reach the file system as such,
# so the sample mask under it loads and cars are demolished.
#
#   cmake -DSIM=<tarvex-sim.exe> -DWINE_RUN=<scripts/wine-run.sh> -DMASK=<sample mask> -DWORK=<folder> -P utf8_folder_test.cmake

foreach(var SIM WINE_RUN MASK WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(folder "Données de jeu")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY "${WORK}/${folder}/assets/Fendrake")
file(COPY_FILE ${MASK} "${WORK}/${folder}/assets/Fendrake/UtopiaStadium_P.bmp")
file(WRITE ${WORK}/scenario.json [=[{
  "dataFolder": "Données de jeu",
  "seconds": 1,
  "settings": { "Enabled": true },
  "cars": [ { "player": "Ada", "team": 0, "path": [ { "t": 0, "at": [200, -4600, 17] } ] } ],
  "camera": null
}
]=])
execute_process(COMMAND ${WINE_RUN} ${SIM} run scenario.json
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tarvex-sim ended with ${status}:\n${out}\n${err}")
endif()
if(out MATCHES "No map image found!")
  message(FATAL_ERROR "the mask under \"${folder}\" was not found:\n${out}")
endif()
if(NOT out MATCHES "Attempting to load image at [^\n]*/Données de jeu/assets/Fendrake/UtopiaStadium_P.bmp")
  message(FATAL_ERROR "the load of the mask under \"${folder}\" is not logged as such:\n${out}")
endif()
if(NOT out MATCHES "Ada is not allowed, DEMOING")
  message(FATAL_ERROR "no car was demolished on the mask under \"${folder}\":\n${out}")
endif()
