# Run by an install before it copies anything: writes to KIMBET_FOLDERS_FILE, one a line,
# the folders of KIMBET_INSTALL_FOLDERS (relative to the prefix), and those above them, that
# are missing (inside DESTDIR when given), so that make uninstall removes what it made.
set(made "")
foreach(folder IN LISTS KIMBET_INSTALL_FOLDERS)
  set(path "${CMAKE_INSTALL_PREFIX}/${folder}")
  cmake_path(NORMAL_PATH path)
  while(NOT path STREQUAL "/" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
    list(APPEND made "${path}")
    cmake_path(GET path PARENT_PATH path)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
set(lines "")
foreach(path IN LISTS made)
  string(APPEND lines "${path}\n")
endforeach()
file(WRITE "${KIMBET_FOLDERS_FILE}" "${lines}")
