# cmake -P step: npm ci when needed, vite build into SORTIE, then the C++ table into TABLE.
# Without NPM it writes an empty table.
if(NOT NPM)
  file(WRITE ${TABLE} "// No interface built.\n#include \"serveur/interface/statique.hpp\"\nnamespace zarn {\nstd::span<const FichierIntegre> fichiers_integres() { return {}; }\n}  // namespace zarn\n")
  return()
endif()

if(NOT EXISTS ${SOURCE}/node_modules/.package-lock.json OR
   ${SOURCE}/package-lock.json IS_NEWER_THAN ${SOURCE}/node_modules/.package-lock.json)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${SOURCE}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci a échoué (${rc})")
  endif()
endif()

if(VOCABULAIRE)
  set(ENV{ZARN_VOCABULAIRE} ${VOCABULAIRE})
endif()
execute_process(COMMAND ${NPM} run build --silent -- --outDir ${SORTIE} --emptyOutDir
                WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm run build a échoué (${rc})")
endif()

execute_process(COMMAND ${NODE} ${SOURCE}/outils/table_statique.mjs ${SORTIE} ${TABLE}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "table des fichiers : échec (${rc})")
endif()
