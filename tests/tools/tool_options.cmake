# SPDX-License-Identifier: MIT
# cmake -DTOOL=<command;...> -DNAME=<name> -DBAD=<option;value> -P tool_options.cmake
# A test tool answers --help with its usage and status 0, and refuses an
# unknown option, and BAD (an option with a value that is not a number in
# its range), with a line that names it, its usage and status 2.
set(wrong "")
function(expect args status out_regex err_regex)
  execute_process(COMMAND ${TOOL} ${args} OUTPUT_VARIABLE out
                  ERROR_VARIABLE err RESULT_VARIABLE got TIMEOUT 60)
  if(NOT got STREQUAL status OR NOT out MATCHES "${out_regex}" OR
     NOT err MATCHES "${err_regex}")
    string(APPEND wrong "${NAME} ${args}: status ${got} (wanted ${status}), "
           "output '${out}', errors '${err}'\n")
  endif()
  set(wrong "${wrong}" PARENT_SCOPE)
endfunction()

expect("--help" 0 "^usage: ${NAME} " "^$")
expect("--no-such-option" 2 "^$"
       "^${NAME}: unknown option --no-such-option\nusage: ${NAME} ")
list(GET BAD 1 value)
expect("${BAD}" 2 "^$" "^${NAME}: .*'${value}'.*\nusage: ${NAME} ")
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
message(STATUS "${NAME}: --help, an unknown option and ${BAD} answered")
