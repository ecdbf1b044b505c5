# Compiles the skill documents (competences/*.md) into zarn_serveur as a table sorted by name.
# Included from serveur/CMakeLists.txt once the library exists.
set(ZARN_COMPETENCES_DOSSIER ${CMAKE_CURRENT_LIST_DIR}/competences)
set(ZARN_COMPETENCES_TABLE ${CMAKE_BINARY_DIR}/memoire/competences_table.cpp)
file(GLOB zarn_competences CONFIGURE_DEPENDS ${ZARN_COMPETENCES_DOSSIER}/*.md)

add_custom_command(
  OUTPUT ${ZARN_COMPETENCES_TABLE}
  COMMAND ${CMAKE_COMMAND} -DDOSSIER=${ZARN_COMPETENCES_DOSSIER} -DTABLE=${ZARN_COMPETENCES_TABLE}
          -P ${CMAKE_CURRENT_LIST_DIR}/table_competences.cmake
  DEPENDS ${zarn_competences} ${CMAKE_CURRENT_LIST_DIR}/table_competences.cmake
  COMMENT "Documents des compétences de l'agent"
  VERBATIM)

target_sources(zarn_serveur PRIVATE ${ZARN_COMPETENCES_TABLE})
