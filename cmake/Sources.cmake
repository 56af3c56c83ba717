# SPDX-License-Identifier: MIT
# The game's sources and compile flags, written once. The desktop build (the
# top CMakeLists.txt) and the browser build (web/CMakeLists.txt) include this
# file; scripts/mutation_test.py reads its lists of sources, so each stays a
# plain set() of file names, relative to the project's root.

# The file that defines main(). Every program other than the game that runs
# the game's code (the tests, the tools, the benchmark) compiles it with main
# named tumbrix_main instead (TUMBRIX_HOSTED_DEFINITIONS), and starts the
# game from a main of its own, keeping its command line for itself.
set(TUMBRIX_MAIN_SOURCE src/main.cpp)
# The units that call no GL, GLUT or Xlib and read no global of the world:
# what they need of it they take as values (src/table_rules.h), so they build
# and are tested alone (tests/CMakeLists.txt's core_tests).
set(TUMBRIX_CORE_SOURCES src/command_line.cpp src/frame_pacing.cpp
                         src/number_text.cpp src/quote.cpp src/record.cpp
                         src/shot_link.cpp src/view.cpp)
# The rest of the game, the same on the desktop and in a browser.
set(TUMBRIX_SOURCES src/ball.cpp src/clock.cpp src/session.cpp)
# Each platform (src/platform.h): the desktop's (GLX and Xlib, record files,
# the replay's title) and a browser's (the page's glue and its probes).
set(TUMBRIX_DESKTOP_SOURCES src/platform_desktop.cpp src/record_file.cpp
                             src/replay_title.cpp)
set(TUMBRIX_WEB_SOURCES src/platform_web.cpp src/web_page.cpp
                         src/page_probes.cpp)

# Every rounding happens as written: no fused multiply-add, no fast math.
set(TUMBRIX_CXX_FLAGS -Wall -Wextra -Wpedantic -ffp-contract=off)
# On the desktop, where the tick is measured: the tick writes a ball's
# coordinates one by one and reads them back at once; pairing those reads
# into one wide load defeats store forwarding and costs more than the tick's
# arithmetic, so no straight-line vectorizing.
set(TUMBRIX_DESKTOP_CXX_FLAGS -fno-tree-slp-vectorize)
# The version that tumbrix --version prints: the project's.
set(TUMBRIX_DEFINITIONS "TUMBRIX_VERSION=\"${PROJECT_VERSION}\"")
set(TUMBRIX_HOSTED_DEFINITIONS main=tumbrix_main)
