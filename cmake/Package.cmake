# SPDX-License-Identifier: MIT
# A Debian package of the game through CPack, after the install rules of
# Install.cmake: cpack -G DEB in a tree
# configured with the package preset (scripts/package.sh does both).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tumbrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tumbrix developers")
set(CPACK_PACKAGE_CONTACT "The Tumbrix developers <developers@tumbrix.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories 0755 whatever the umask of the machine that builds
# (scripts/package.sh also sets the umask, for the folders CPack stages in).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# The summary may start with neither an article nor the package's name; the
# long description's lines stay under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-ball table game played with the mouse")
set(CPACK_PACKAGE_DESCRIPTION
    "Tumbrix shows a square green table from above with a white cue ball and a
red object ball. Drag with the left mouse button to aim along a white aim
line and release to shoot: the balls slide to a stop, bounce off the walls
without losing speed and strike each other. The key q quits.")

include(CPack)
