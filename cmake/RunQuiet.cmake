# SPDX-License-Identifier: MIT
# cmake -DCOMMAND=<list> [-DALLOW=<regex>] -P RunQuiet.cmake
# Runs COMMAND and fails when it exits non-zero or prints any line other
# than those matching ALLOW.
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc)
string(REPLACE "\n" ";" lines "${out}${err}")
set(messages "")
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR (NOT ALLOW STREQUAL "" AND line MATCHES "${ALLOW}"))
    continue()
  endif()
  string(APPEND messages "${line}\n")
endforeach()
if(NOT rc EQUAL 0 OR NOT messages STREQUAL "")
  message(FATAL_ERROR "${COMMAND} (status ${rc}):\n${messages}")
endif()
message(STATUS "clean: ${COMMAND}")
