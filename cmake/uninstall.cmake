# make uninstall: removes every file the last install listed in MANIFEST, inside DESTDIR
# when given as it was to the install, then brings the desktop's caches of the data folders
# it installed into up to date.
if(NOT EXISTS ${MANIFEST})
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (run make install first)")
endif()
file(STRINGS ${MANIFEST} installed)
set(KIMBET_DATA_DIRS "")
foreach(file IN LISTS installed)
  set(staged "$ENV{DESTDIR}${file}")
  if(EXISTS ${staged} OR IS_SYMLINK ${staged})
    message(STATUS "Removing ${staged}")
    file(REMOVE ${staged})
  endif()
  if(file MATCHES "^(.*)/applications/[^/]+\\.desktop$")
    list(APPEND KIMBET_DATA_DIRS ${CMAKE_MATCH_1})
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/refresh_caches.cmake)
