# SPDX-License-Identifier: MIT
# cmake -DGAME=<tumbrix> -DVERSION=<version> -P game_options.cmake
# The real game's command line: -h, --help and --version answer without a
# display (DISPLAY unset, and -display naming one that is not there), and an
# argument that GLUT leaves is refused by name with status 2, on the display
# that DISPLAY names (the test runs under scripts/with-xvfb.sh).
set(wrong "")
set(synopsis "usage: tumbrix [-display DISPLAY] [-geometry WxH+X+Y] [-iconic] [-direct] [-sync] [-gldebug]\n")

# check(ARGS STATUS OUT ERR [NO_DISPLAY]): runs the game with the ;-list
# ARGS and expects that status and that standard output and error, whole.
function(check args status out err)
  set(run ${GAME} ${args})
  if(ARGN STREQUAL "NO_DISPLAY")
    set(run ${CMAKE_COMMAND} -E env --unset=DISPLAY ${run})
  endif()
  execute_process(COMMAND ${run} OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err
                  RESULT_VARIABLE got TIMEOUT 30)
  if(NOT got STREQUAL status OR NOT got_out STREQUAL out OR
     NOT got_err STREQUAL err)
    string(APPEND wrong "tumbrix ${args}: status ${got} (wanted ${status}), "
           "output '${got_out}', errors '${got_err}'\n")
  endif()
  set(wrong "${wrong}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${GAME} --help
                OUTPUT_VARIABLE usage RESULT_VARIABLE status)
string(FIND "${usage}" "${synopsis}" at)
if(NOT status EQUAL 0 OR NOT at EQUAL 0 OR NOT usage MATCHES "man 6 tumbrix")
  string(APPEND wrong "tumbrix --help: status ${status}, output '${usage}'\n")
endif()
check("-display;nowhere:9;--help" 0 "${usage}" "" NO_DISPLAY)
check("-h" 0 "${usage}" "" NO_DISPLAY)
check("-display;nowhere:9;-h" 0 "${usage}" "" NO_DISPLAY)
check("--version" 0 "tumbrix ${VERSION}\n" "" NO_DISPLAY)
check("-display;nowhere:9;--version" 0 "tumbrix ${VERSION}\n" "" NO_DISPLAY)
check("foo" 2 "" "tumbrix: unexpected argument 'foo'\n${synopsis}")
check("-foo;bar" 2 "" "tumbrix: unknown option '-foo'\n${synopsis}")
check("-iconic;-geometry;300x300;left" 2 ""
      "tumbrix: unexpected argument 'left'\n${synopsis}")
check("-display;$ENV{DISPLAY};--helpful" 2 ""
      "tumbrix: unknown option '--helpful'\n${synopsis}")

if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
message(STATUS "game options: help, version and left-over arguments answered")
