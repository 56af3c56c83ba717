# SPDX-License-Identifier: MIT
# cmake -DGAME=<tumbrix> -DVERSION=<version> -P game_options.cmake
# The real game's command line: -h, --help and --version answer without a
# display (DISPLAY unset, and -display naming one that is not there), and so
# does every argument that is not one of GLUT's own options, and a -geometry
# that is no geometry: refused by name with status 2, with no display and
# on the display that DISPLAY names (the test runs under
# scripts/with-xvfb.sh) alike. A record
# that cannot be written or replayed, and --record with --replay, are
# refused with status 2 and one line before any display is opened.
set(wrong "")
set(synopsis "usage: tumbrix [--record FILE | --replay FILE] [-display DISPLAY] [-geometry WxH+X+Y] [-iconic] [-direct | -indirect] [-sync] [-gldebug]\n")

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
# Arguments that are not GLUT's options, and values GLUT's options cannot
# take: args (,-list), then the line, and whether the usage's first line
# follows. Each is refused without a display, with -display naming one that
# is not there, and on the real one.
set(stray
  "foo" "tumbrix: unexpected argument 'foo'" 1
  "-foo,bar" "tumbrix: unknown option '-foo'" 1
  "--bogus" "tumbrix: unknown option '--bogus'" 1
  "-iconic,-geometry,300x300,left" "tumbrix: unexpected argument 'left'" 1
  "--helpful" "tumbrix: unknown option '--helpful'" 1
  "-geom,300x300" "tumbrix: unknown option '-geom'" 1
  "-Display,:0" "tumbrix: unknown option '-Display'" 1
  "--record=x.rec,-sync,--direct" "tumbrix: unknown option '--direct'" 1
  "-geometry" "tumbrix: -geometry needs a geometry, WxH+X+Y" 1
  "-direct,-indirect" "tumbrix: -direct and -indirect cannot go together" 1
  "-geometry,garbage" "tumbrix: -geometry 'garbage' is not a geometry: give WxH+X+Y, WxH or +X+Y (a place after - counts from the right or the bottom)" 0
  "-geometry,0x0" "tumbrix: -geometry '0x0' gives the window no size: its width and height are at least 1" 0
  "-geometry,300x300+" "tumbrix: -geometry '300x300+' is not a geometry: give WxH+X+Y, WxH or +X+Y (a place after - counts from the right or the bottom)" 0)
while(stray)
  list(POP_FRONT stray args line usage)
  string(REPLACE "," ";" args "${args}")
  set(err "${line}\n")
  if(usage)
    string(APPEND err "${synopsis}")
  endif()
  check("${args}" 2 "" "${err}" NO_DISPLAY)
  check("-display;nowhere:9;${args}" 2 "" "${err}" NO_DISPLAY)
  check("${args}" 2 "" "${err}")
endwhile()
check("-display" 2 "" "tumbrix: -display needs a DISPLAY\n${synopsis}"
      NO_DISPLAY)
# Nothing is written for a command line that is refused.
set(dir "${CMAKE_CURRENT_BINARY_DIR}/game_options_records")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
check("--record;${dir}/x.rec;--bogus" 2 ""
      "tumbrix: unknown option '--bogus'\n${synopsis}" NO_DISPLAY)
if(EXISTS "${dir}/x.rec")
  string(APPEND wrong "tumbrix --record x.rec --bogus wrote x.rec\n")
endif()

# Records: the files in a folder of the test's own.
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
message(STATUS "game options: help, version, stray arguments, bad geometry and records answered")
