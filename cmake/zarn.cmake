# zarn_bibliotheque(nom DEPS deps...): one library per folder; its sources are every .cpp below
# the folder except those in a tests/ folder at any depth. Adding a file or a feature folder
# needs no CMake edit.
# Headers that nearly every file includes and that cost most of a file's compile time; each
# target precompiles them once. PCH adds target-specific ones (SQLiteCpp where it is linked).
set(ZARN_PCH_COMMUN <string> <string_view> <vector> <optional> <map> <memory> <functional> <algorithm>
    <tl/expected.hpp> <nlohmann/json.hpp>)

function(zarn_bibliotheque cible)
  cmake_parse_arguments(Z "" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(NOT sources)
    add_library(${cible} INTERFACE)
    target_include_directories(${cible} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${cible} INTERFACE ${Z_DEPS})
    return()
  endif()
  add_library(${cible} STATIC ${sources})
  target_include_directories(${cible} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${cible} PUBLIC ${Z_DEPS})
  zarn_avertissements(${cible})
  target_precompile_headers(${cible} PRIVATE ${ZARN_PCH_COMMUN} ${Z_PCH})
endfunction()

function(zarn_avertissements cible)
  target_compile_options(${cible} PRIVATE -Wall -Wextra)
  # GCC 12 at -O3 reports std::string copies it inlined from libstdc++ as out-of-bounds accesses
  # (its known false positives on basic_string), more often once headers are precompiled.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${cible} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
  target_compile_definitions(${cible} PUBLIC BOOST_ASIO_NO_DEPRECATED)
endfunction()

# zarn_tests(nom DEPS deps...): one GoogleTest binary from every tests/ folder below the library's
# folder (serveur/tests/, serveur/projets/tests/...), each case a CTest test.
function(zarn_tests cible)
  if(NOT ZARN_TESTS)
    return()
  endif()
  cmake_parse_arguments(Z "" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources INCLUDE REGEX "/tests/[^/]*\\.cpp$")
  if(NOT sources)
    return()
  endif()
  # Every test program also gets the network thread's guard made fatal.
  add_executable(${cible} ${sources} ${PROJECT_SOURCE_DIR}/kit_test/programme_test/fil_reseau.cpp)
  target_link_libraries(${cible} PRIVATE ${Z_DEPS} zarn_kit_test GTest::gtest GTest::gmock GTest::gtest_main)
  zarn_avertissements(${cible})
  target_precompile_headers(${cible} PRIVATE ${ZARN_PCH_COMMUN} ${Z_PCH} <gtest/gtest.h> <gmock/gmock.h>)
  gtest_discover_tests(${cible} DISCOVERY_TIMEOUT 60
    # One variable per property: the discovery script splits list values, so a second entry in
    # ENVIRONMENT would be lost.
    PROPERTIES ENVIRONMENT "ZARN_RACINE_SOURCES=${PROJECT_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "ZARN_BINAIRE_DIR=set:${PROJECT_BINARY_DIR}")
endfunction()
