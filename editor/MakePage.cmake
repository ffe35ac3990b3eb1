# Puts the styles, the module and the page's script inline into the HTML, so
# that fendrake-editor.html is one file that opens with no server. The script
# is the page's modules as esbuild joined them into one function.
#   cmake -DPAGE_DIR=... -DSCRIPT=bundle.js -DMODULE=... -DOUTPUT=... -P MakePage.cmake
cmake_policy(VERSION 3.25)
file(READ ${PAGE_DIR}/index.html html)
file(READ ${PAGE_DIR}/editor.css css)
file(READ ${SCRIPT} bundle)
# Modules are strict; joined into a plain script they stay so, and a write to
# the page's frozen state throws as it would in a module.
set(script "'use strict';\n${bundle}")
file(READ ${MODULE} module)
foreach(part css script module)
  string(FIND "${${part}}" "</script" at)
  string(FIND "${${part}}" "</style" at2)
  if(NOT at EQUAL -1 OR NOT at2 EQUAL -1)
    message(FATAL_ERROR "the ${part} holds a closing tag and cannot go inline")
  endif()
endforeach()
# string(REPLACE) takes no regular expression, so the texts go in as they are.
string(REPLACE "/*FENDRAKE-STYLE*/" "${css}" html "${html}")
string(REPLACE "/*FENDRAKE-MODULE*/" "${module}" html "${html}")
string(REPLACE "/*FENDRAKE-SCRIPT*/" "${script}" html "${html}")
file(WRITE ${OUTPUT}.part "${html}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
