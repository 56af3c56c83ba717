# SPDX-License-Identifier: MIT
# Validates the desktop entry, the AppStream metadata and the manual page
# with the tools a distribution uses, and the shell scripts with shellcheck;
# any message from them fails the test.

set(data ${CMAKE_SOURCE_DIR}/data)

# tumbrix_data_check(NAME PROGRAM PACKAGE ALLOW ARGS...): a test that runs
# PROGRAM ARGS... and fails on any line of output not matching ALLOW.
function(tumbrix_data_check name program package allow)
  find_program(${program}_PROGRAM ${program})
  if(NOT ${program}_PROGRAM)
    tumbrix_skip("${name} check" "${program}" "${package}")
    return()
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND}
           "-DCOMMAND=${${program}_PROGRAM};${ARGN}" "-DALLOW=${allow}"
           -P ${CMAKE_SOURCE_DIR}/cmake/RunQuiet.cmake)
  set_tests_properties(${name} PROPERTIES LABELS data TIMEOUT 60)
endfunction()

tumbrix_data_check(desktop_entry desktop-file-validate desktop-file-utils ""
                   ${data}/${TUMBRIX_APP_ID}.desktop)
# appstreamcli's one line of success is not a message about the file.
tumbrix_data_check(metainfo appstreamcli appstream "Validation was successful"
                   validate --no-net ${data}/${TUMBRIX_APP_ID}.metainfo.xml)
tumbrix_data_check(manual_page groff groff-base "" -ww -z -man
                   ${data}/tumbrix.6)

# Every shell script, through shellcheck.
find_program(SHELLCHECK_PROGRAM shellcheck)
if(SHELLCHECK_PROGRAM)
  add_test(NAME shellcheck
           COMMAND ${CMAKE_COMMAND} -DSHELLCHECK=${SHELLCHECK_PROGRAM}
                   -DSOURCE=${CMAKE_SOURCE_DIR}
                   -P ${CMAKE_SOURCE_DIR}/cmake/ShellCheck.cmake)
  set_tests_properties(shellcheck PROPERTIES LABELS data TIMEOUT 120)
else()
  tumbrix_skip("shellcheck check" "shellcheck" "shellcheck")
endif()
