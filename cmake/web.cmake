# The front end in web/: with KIMBET_WEB ON, the target kimbet_web builds it with node into
# ${CMAKE_BINARY_DIR}/web/dist, named by KIMBET_WEB_DIST (KIMBET_WEB_STAMP is touched after
# each build) for the shell to embed, and its
# type check and unit tests become CTest tests with the label "web". With KIMBET_WEB OFF
# nothing here needs node.
option(KIMBET_WEB "Build the web front end (needs node and the modules of web/)" ON)
if(NOT KIMBET_WEB)
  return()
endif()

set(KIMBET_WEB_SOURCE ${CMAKE_SOURCE_DIR}/web)
set(KIMBET_WEB_DIST ${CMAKE_BINARY_DIR}/web/dist)
find_program(KIMBET_NODE node REQUIRED)
if(NOT EXISTS ${KIMBET_WEB_SOURCE}/node_modules/.package-lock.json)
  message(FATAL_ERROR "web/node_modules is missing: run scripts/bootstrap")
endif()

file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS ${KIMBET_WEB_SOURCE}/src/*)
# The core's tables that the page reads at build time (build.mjs).
file(GLOB_RECURSE web_data CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/data/languages/*.json
     ${PROJECT_SOURCE_DIR}/core/data/html/*.json ${PROJECT_SOURCE_DIR}/core/data/hyphenation/*.json)
set(KIMBET_WEB_STAMP ${CMAKE_BINARY_DIR}/web/dist.stamp)
add_custom_command(OUTPUT ${KIMBET_WEB_STAMP}
  COMMAND ${KIMBET_NODE} build.mjs ${KIMBET_WEB_DIST}
  COMMAND ${CMAKE_COMMAND} -E touch ${KIMBET_WEB_STAMP}
  DEPENDS ${web_sources} ${web_data} ${KIMBET_WEB_SOURCE}/build.mjs ${KIMBET_WEB_SOURCE}/index.html
          ${KIMBET_WEB_SOURCE}/package-lock.json
  WORKING_DIRECTORY ${KIMBET_WEB_SOURCE}
  COMMENT "Building the front end into ${KIMBET_WEB_DIST}"
  VERBATIM)
add_custom_target(kimbet_web ALL DEPENDS ${KIMBET_WEB_STAMP})

if(KIMBET_TESTS)
  set(web_bin ${KIMBET_WEB_SOURCE}/node_modules/.bin)
  add_test(NAME web.typecheck COMMAND ${web_bin}/tsc --noEmit -p ${KIMBET_WEB_SOURCE})
  add_test(NAME web.unit COMMAND ${web_bin}/vitest run --root ${KIMBET_WEB_SOURCE})
  set_tests_properties(web.typecheck web.unit PROPERTIES LABELS web TIMEOUT 600
    WORKING_DIRECTORY ${KIMBET_WEB_SOURCE})
  # The block structure of the writing view is checked against the core's own parser.
  set_tests_properties(web.unit PROPERTIES
    ENVIRONMENT KIMBET_HEADLESS=$<TARGET_FILE:kimbet-headless>)
endif()
