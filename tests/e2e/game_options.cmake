# SPDX-License-Identifier: MIT
# cmake -DGAME=<tumbrix> -DVERSION=<version> -P game_options.cmake
# The real game's command line: --help and --version answer without a
# display (DISPLAY unset, and -display naming one that is not there), and an
# argument that GLUT leaves is refused by name with status 2, on the display
# that DISPLAY names (the test runs under scripts/with-xvfb.sh). A record
# that cannot be written or replayed, and --record with --replay, are
# refused with status 2 and one line before any display is opened.
set(wrong "")
set(synopsis "usage: tumbrix [--record FILE | --replay FILE] [-display DISPLAY] [-iconic] [-direct] [-sync] [-gldebug]\n")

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
check("--version" 0 "tumbrix ${VERSION}\n" "" NO_DISPLAY)
check("-display;nowhere:9;--version" 0 "tumbrix ${VERSION}\n" "" NO_DISPLAY)
check("foo" 2 "" "tumbrix: unexpected argument 'foo'\n${synopsis}")
check("-foo;bar" 2 "" "tumbrix: unknown option '-foo'\n${synopsis}")
check("-iconic;-geometry;300x300;left" 2 ""
      "tumbrix: unexpected argument 'left'\n${synopsis}")
check("-display;$ENV{DISPLAY};--helpful" 2 ""
      "tumbrix: unknown option '--helpful'\n${synopsis}")

# Records: the files in a folder of the test's own.
set(dir "${CMAKE_CURRENT_BINARY_DIR}/game_options_records")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
set(no_display "-display;nowhere:9")
check("${no_display};--record;${dir}/none/x.rec" 2 ""
      "tumbrix: ${dir}/none/x.rec: cannot write it: No such file or directory\n"
      NO_DISPLAY)
check("${no_display};--record;${dir}" 2 ""
      "tumbrix: ${dir}: cannot write it: Is a directory\n" NO_DISPLAY)
check("${no_display};--replay;${dir}/none.rec" 2 ""
      "tumbrix: ${dir}/none.rec: cannot read it: No such file or directory\n"
      NO_DISPLAY)
check("--record;a.rec;--replay;b.rec" 2 ""
      "tumbrix: --record and --replay cannot go together\n${synopsis}"
      NO_DISPLAY)
check("--replay" 2 "" "tumbrix: --replay needs a FILE\n${synopsis}" NO_DISPLAY)
set(cue "cue at -0x1.9p+5 -0x1.9p+5 good -0x1.9p+5 -0x1.9p+5 v 0x0p+0 0x0p+0 a 0x0p+0 0x0p+0 stamps 0 0")
set(object "object at 0x0p+0 0x0p+0 good 0x0p+0 0x0p+0 v 0x0p+0 0x0p+0 a 0x0p+0 0x0p+0 stamps 0 0")
# name, text ("-" for none), what the line says
set(bad
  "empty" "-" "line 1: empty: not a record"
  "other" "P6\n500 500\n" "line 1: not a record"
  "later" "tumbrix-record 7\n" "line 1: version 7, later than this game's (1)"
  "cut" "tumbrix-record 1\n${cue}\n${object}\n10 press left 3 4\n10 rel"
  "line 5: cut short: the line has no end"
  "back" "tumbrix-record 1\n${cue}\n${object}\n10 press left 3 4\n9 release left 3 4\n"
  "line 5: time goes back: 9 after 10"
  "number" "tumbrix-record 1\n${cue}\n${object}\n10 motion 3 0.5\n"
  "line 4: '0.5' is not a number"
  "off" "tumbrix-record 1\n${cue}\nobject at 0x1.7p+6 0x0p+0 good 0x1.7p+6 0x0p+0 v 0x0p+0 0x0p+0 a 0x0p+0 0x0p+0 stamps 0 0\n"
  "line 3: the object ball: its centre is not on the table"
  "overlap" "tumbrix-record 1\n${cue}\nobject at -0x1.9p+5 -0x1.6p+5 good -0x1.9p+5 -0x1.6p+5 v 0x0p+0 0x0p+0 a 0x0p+0 0x0p+0 stamps 0 0\n"
  "line 3: the two balls overlap")
while(bad)
  list(POP_FRONT bad name text what)
  if(text STREQUAL "-")
    set(text "")
  endif()
  file(WRITE "${dir}/${name}.rec" "${text}")
  check("${no_display};--replay;${dir}/${name}.rec" 2 ""
        "tumbrix: ${dir}/${name}.rec: ${what}\n" NO_DISPLAY)
endwhile()
file(REMOVE_RECURSE "${dir}")

if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
message(STATUS "game options: help, version and left-over arguments answered")
