# SPDX-License-Identifier: MIT
# The game under openbox, with a per-application rule for its window class;
# included where the end-to-end tests are defined (needs the game, XTest,
# Xvfb and scripts/with-xvfb.sh).

find_program(OPENBOX_PROGRAM openbox)
if(NOT OPENBOX_PROGRAM)
  tumbrix_skip("window-manager end-to-end test" "openbox" "openbox")
  return()
endif()
add_executable(wm_e2e ${CMAKE_CURRENT_LIST_DIR}/window_manager.cpp)
target_link_libraries(wm_e2e PRIVATE X11::X11 X11::Xtst)
add_test(NAME e2e_window_manager
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:wm_e2e>
                 --openbox ${OPENBOX_PROGRAM}
                 ${CMAKE_CURRENT_LIST_DIR}/openbox-rc.xml
                 $<TARGET_FILE:tumbrix>)
set_tests_properties(e2e_window_manager PROPERTIES LABELS e2e TIMEOUT 600
  RUN_SERIAL ON PASS_REGULAR_EXPRESSION "wm_e2e: [0-9]+ passed, 0 failed")
