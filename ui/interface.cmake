# Builds the web front end with npm and compiles its files as a sorted table into
# zarn_interface_integree, an object library that only the program (and the test of the table)
# links: a change of the interface relinks nothing else. Included from app/CMakeLists.txt.
option(ZARN_UI "Build the web front end and embed it" ON)

set(ZARN_UI_SOURCE ${PROJECT_SOURCE_DIR}/ui)
set(ZARN_UI_SORTIE ${CMAKE_BINARY_DIR}/ui/dist)
set(ZARN_UI_TABLE ${CMAKE_BINARY_DIR}/ui/statique_table.cpp)
# The profile choices and the enumerations are read from the vocabulary exported at build time, the
# command palette from the command catalogue beside it (both in outils/CMakeLists.txt).
set(ZARN_UI_VOCABULAIRE ${CMAKE_BINARY_DIR}/vocabulaire/vocabulaire.json)

find_program(ZARN_NPM npm)
find_program(ZARN_NODE node)

if(ZARN_UI AND ZARN_NPM AND ZARN_NODE)
  file(GLOB_RECURSE zarn_ui_sources CONFIGURE_DEPENDS
    ${ZARN_UI_SOURCE}/src/*
    ${ZARN_UI_SOURCE}/styles/*
    ${ZARN_UI_SOURCE}/scripts/*
    ${ZARN_UI_SOURCE}/public/*
    ${ZARN_UI_SOURCE}/outils/*
    ${PROJECT_SOURCE_DIR}/rendu/*)
  list(FILTER zarn_ui_sources EXCLUDE REGEX "\\.test\\.ts$")
  add_custom_command(
    OUTPUT ${ZARN_UI_TABLE}
    COMMAND ${CMAKE_COMMAND} -DNPM=${ZARN_NPM} -DNODE=${ZARN_NODE} -DSOURCE=${ZARN_UI_SOURCE}
            -DSORTIE=${ZARN_UI_SORTIE} -DTABLE=${ZARN_UI_TABLE} -DVOCABULAIRE=${ZARN_UI_VOCABULAIRE}
            -P ${ZARN_UI_SOURCE}/construire.cmake
    DEPENDS ${zarn_ui_sources} ${ZARN_UI_SOURCE}/index.html ${ZARN_UI_SOURCE}/vite.config.ts
            ${ZARN_UI_VOCABULAIRE} zarn_vocabulaire_json
            ${CMAKE_BINARY_DIR}/vocabulaire/commandes.json zarn_commandes_json
            ${ZARN_UI_SOURCE}/package-lock.json ${ZARN_UI_SOURCE}/construire.cmake zarn_npm_ci
    COMMENT "Interface web : npm run build et table des fichiers"
    VERBATIM)
else()
  # No Node.js: the program still builds and answers "Interface absente" for the page.
  message(WARNING "Interface web non construite (npm ou node introuvable, ou ZARN_UI=OFF)")
  add_custom_command(
    OUTPUT ${ZARN_UI_TABLE}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${ZARN_UI_TABLE} -P ${ZARN_UI_SOURCE}/construire.cmake
    DEPENDS ${ZARN_UI_SOURCE}/construire.cmake
    VERBATIM)
endif()

add_library(zarn_interface_integree OBJECT ${ZARN_UI_TABLE})
target_link_libraries(zarn_interface_integree PRIVATE zarn_serveur)
zarn_avertissements(zarn_interface_integree)
