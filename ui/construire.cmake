# cmake -P step: npm ci when needed, vite build into SORTIE, then the C++ table into TABLE.
# Without NPM it writes an empty table.
if(NOT NPM)
  file(WRITE ${TABLE} "// No interface built.\n#include \"serveur/interface/statique.hpp\"\nnamespace zarn {\nstd::span<const FichierIntegre> fichiers_integres() { return {}; }\n}  // namespace zarn\n")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/npm_ci.cmake)

if(VOCABULAIRE)
  set(ENV{ZARN_VOCABULAIRE} ${VOCABULAIRE})
endif()
execute_process(COMMAND ${NPM} run build --silent -- --outDir ${SORTIE} --emptyOutDir
                WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm run build a échoué (${rc})")
endif()

# Each file's compressed variants are kept by content beside the table: an edit compresses anew
# only the files it changed.
get_filename_component(dossier_table ${TABLE} DIRECTORY)
execute_process(COMMAND ${NODE} ${SOURCE}/outils/table_statique.mjs ${SORTIE} ${TABLE} ${dossier_table}/compressions
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "table des fichiers : échec (${rc})")
endif()
