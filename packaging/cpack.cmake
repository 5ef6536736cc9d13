# `make deb` (cpack --preset deb): a Debian package of the install rules, for a build
# configured with CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cratewise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Cratewise developers")
set(CPACK_PACKAGE_CONTACT ${CW_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music collection catalogue, one album at a time")
# The summary is the synopsis; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Cratewise keeps a personal music collection in one SQLite file: one record for
each album, with its artist, title, label, media and music type, value, year
recorded, date purchased and notes. Albums are shown one at a time in a
data-entry window with commands to move between them, add, delete and find
them, print them, and list them in reports by artist or by title, which can
be printed or saved as PDF. Albums can be imported from and exported to CSV.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program links come from dpkg-shlibdeps. The linker does not see
# the SVG icon plugin that draws every icon (libqt6svg6), nor the font whose metrics the
# windows were sized for; the fonts for other scripts (Noto for Thai, Devanagari, Tamil and the
# rest) and Qt's translations are recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcups2 is loaded on the first print rather than linked, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcups2, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-wqy-microhei, fonts-symbola, fonts-noto-core, qt6-translations-l10n")
# Noto CJK draws Japanese and Chinese each in its own forms, at 91 MB; xvfb runs the program
# without a display.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-cjk, xvfb")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_dates.cmake.in
               ${CMAKE_BINARY_DIR}/cpack_dates.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_dates.cmake)
include(CPack)
