# Brings the desktop's caches of applications and icons up to date for each data folder of
# KIMBET_DATA_DIRS, when installing into (or removing from) the live system: a staged tree
# (DESTDIR) is left alone. A cache program that is missing is skipped, as the desktop then
# reads the folders themselves.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
find_program(update_desktop_database update-desktop-database)
find_program(update_icon_cache gtk-update-icon-cache)
foreach(data_dir IN LISTS KIMBET_DATA_DIRS)
  if(update_desktop_database AND IS_DIRECTORY ${data_dir}/applications)
    execute_process(COMMAND ${update_desktop_database} -q ${data_dir}/applications)
  endif()
  if(update_icon_cache AND IS_DIRECTORY ${data_dir}/icons/hicolor)
    execute_process(COMMAND ${update_icon_cache} -q -t -f ${data_dir}/icons/hicolor)
  endif()
endforeach()
