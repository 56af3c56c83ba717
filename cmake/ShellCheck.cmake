# SPDX-License-Identifier: MIT
# cmake -DSHELLCHECK=<program> -DSOURCE=<root> -P ShellCheck.cmake
# Runs shellcheck, following sourced files, over every shell script of the
# tree (the *.sh files outside build/ and node_modules/, and .ci/run); any
# message fails.
file(GLOB_RECURSE scripts RELATIVE ${SOURCE} ${SOURCE}/*.sh)
list(FILTER scripts EXCLUDE REGEX "(^|/)(build|node_modules)/")
list(APPEND scripts .ci/run)
list(SORT scripts)
execute_process(COMMAND ${SHELLCHECK} --external-sources ${scripts}
                WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE out
                ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "shellcheck (status ${rc}):\n${out}${err}")
endif()
list(LENGTH scripts n)
message(STATUS "shellcheck: ${n} scripts clean")
