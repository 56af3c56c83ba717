# SPDX-License-Identifier: MIT
# cmake -DSCRIPTS=<folder> -P ScriptOptions.cmake
# Every script in the folder (lib.sh, which is sourced, aside) prints its
# usage for --help with status 0, and stops with a message and status 2 on
# an unknown option, before it does anything else. run.sh, whose options
# are the game's, answers them once it has built the game: the end-to-end
# test run_script checks it.
file(GLOB scripts ${SCRIPTS}/*.sh ${SCRIPTS}/*.py)
set(wrong "")
foreach(script IN LISTS scripts)
  get_filename_component(name ${script} NAME)
  if(name STREQUAL "lib.sh" OR name STREQUAL "run.sh")
    continue()
  endif()
  # Run as the README runs them: by path, so a script without its run bit
  # fails.
  set(run ${script})
  execute_process(COMMAND ${run} --help OUTPUT_VARIABLE out
                  ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 30)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: ")
    string(APPEND wrong "${name} --help: status ${rc}, output '${out}${err}'\n")
  endif()
  execute_process(COMMAND ${run} --no-such-option OUTPUT_VARIABLE out
                  ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 30)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "no-such-option")
    string(APPEND wrong
           "${name} --no-such-option: status ${rc}, output '${out}${err}'\n")
  endif()
endforeach()
# Command lines that contradict themselves or name what cannot be, each
# refused with status 2 before the script does anything.
foreach(refused
    "web.sh|--serve,80,--test|--serve and --test contradict"
    "web.sh|--test,--serve|--test and --serve contradict"
    "web.sh|--serve,65536|port 65536 out of range"
    "setup.sh|test,web|one group at most")
  string(REPLACE "|" ";" refused "${refused}")
  list(GET refused 0 name)
  list(GET refused 1 args)
  list(GET refused 2 says)
  string(REPLACE "," ";" args "${args}")
  execute_process(COMMAND ${SCRIPTS}/${name} ${args} OUTPUT_VARIABLE out
                  ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 30)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "${says}")
    string(APPEND wrong "${name} ${args}: status ${rc}, output '${out}${err}'\n")
  endif()
endforeach()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
list(LENGTH scripts n)
message(STATUS "${n} scripts answer --help and reject unknown options")
