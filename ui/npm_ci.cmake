# cmake -P step (NPM, SOURCE): npm ci when node_modules is missing or older than the lock file.
if(NOT EXISTS ${SOURCE}/node_modules/.package-lock.json OR
   ${SOURCE}/package-lock.json IS_NEWER_THAN ${SOURCE}/node_modules/.package-lock.json)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${SOURCE}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci a échoué (${rc})")
  endif()
endif()
