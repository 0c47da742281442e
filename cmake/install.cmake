# What `cmake --install` (make install) and the Debian package (make package) install: the
# program, and what the desktop knows it by, each named by the application's identifier
# (core/src/main/configuration.h): the desktop entry, the icon, the AppStream metainfo.
include(GNUInstallDirs)

set(KIMBET_ID app.kimbet.desktop)
set(KIMBET_DESKTOP_DATA ${PROJECT_SOURCE_DIR}/core/data/desktop)
set(KIMBET_ICON_SIZES 16 22 24 32 48 64 128 256 512)

# First, the folders this install is about to make, in install_folders.txt beside CMake's
# list of the files, for make uninstall to remove again once they are empty.
set(folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/applications
            ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS KIMBET_ICON_SIZES)
  list(APPEND folders ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "set(KIMBET_INSTALL_FOLDERS \"${folders}\")
              set(KIMBET_FOLDERS_FILE \"${CMAKE_BINARY_DIR}/install_folders.txt\")
              include(${PROJECT_SOURCE_DIR}/cmake/made_folders.cmake)")

install(TARGETS kimbet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KIMBET_DESKTOP_DATA}/${KIMBET_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${KIMBET_DESKTOP_DATA}/${KIMBET_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${KIMBET_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KIMBET_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the drawing itself, and the sizes a theme without a vector loader or a panel
# asks for, drawn from it.
find_program(KIMBET_RSVG_CONVERT rsvg-convert REQUIRED)
set(icons ${KIMBET_DESKTOP_DATA}/${KIMBET_ID}.svg)
install(FILES ${KIMBET_DESKTOP_DATA}/${KIMBET_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS KIMBET_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${KIMBET_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${KIMBET_RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
            ${KIMBET_DESKTOP_DATA}/${KIMBET_ID}.svg
    DEPENDS ${KIMBET_DESKTOP_DATA}/${KIMBET_ID}.svg
    COMMENT "Drawing the ${size} px icon")
  list(APPEND icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(kimbet_icons ALL DEPENDS ${icons})

# Installed into the live system (no DESTDIR), the desktop's caches learn of the entry and
# the icon now; a package leaves that to the system's triggers.
install(CODE "set(KIMBET_DATA_DIRS \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
              include(${PROJECT_SOURCE_DIR}/cmake/refresh_caches.cmake)")

# The Debian package: the same files under /usr, its dependencies read from the program's
# shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kimbet)
set(CPACK_PACKAGE_VENDOR "The Kimbet developers")
set(CPACK_PACKAGE_CONTACT "The Kimbet developers <packages@kimbet.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Markdown editor for writers")
set(CPACK_PACKAGE_DESCRIPTION
    "Kimbet opens Markdown files, or whole folders of them, in a writing view that shows
headings, lists, tables and formulas as they will read, or in a source view. What you
type is saved as you go, a crash gives back unsaved text, and each document keeps its
versions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kimbet.io)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program starts beside its libraries: git for the review of committed text, and
# the fonts its pages are set in for every script.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "git, fonts-noto-core, fonts-noto-cjk")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
