# SPDX-License-Identifier: MIT
# A Debian package of the game through CPack, after the install rules of
# Install.cmake: cpack -G DEB in a tree
# configured with the package preset (scripts/package.sh does both). Name,
# version, summary, maintainer, priority, install prefix and the folders'
# permissions are CPack's defaults, taken from the project and the install
# rules.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "The Tumbrix developers")
set(CPACK_PACKAGE_CONTACT "The Tumbrix developers <developers@tumbrix.org>")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary is the project's description, which may start with neither an
# article nor the package's name; the long description's lines stay under 80
# characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Tumbrix shows a square green table from above with a white cue ball and a
red object ball. Drag with the left mouse button to aim along a white aim
line and release to shoot: the balls slide to a stop, bounce off the walls
without losing speed and strike each other. The key q quits.")

include(CPack)
