# SPDX-License-Identifier: MIT
# cmake -DFUZZER=<program> -DNAME=<name> -DSECONDS=<s> -DMAX_LEN=<bytes>
#       -DWORK=<folder> -DCORPUS=<folder> -DCRASHES=<folder> -P fuzz_run.cmake
#
# A fuzz run of fixed cost: SECONDS of wall time over JOBS processes
# (libFuzzer's fork mode), starting from the seed corpus CORPUS, new inputs
# going to WORK. JOBS is TUMBRIX_FUZZ_JOBS when set, else half the
# CTest parallel level (the two fuzz targets run side by side), at least
# one. An input that crashes, traps, runs out of memory or takes more than
# ten seconds ends the run and fails it: it is kept in CRASHES and its report
# printed. The whole output is in <WORK>.log; on success one line tells the
# executions reached.
foreach(var FUZZER NAME SECONDS MAX_LEN WORK CORPUS CRASHES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "fuzz_run.cmake: -D${var}= is missing")
  endif()
endforeach()

if(DEFINED ENV{TUMBRIX_FUZZ_JOBS})
  set(jobs $ENV{TUMBRIX_FUZZ_JOBS})
elseif(DEFINED ENV{CTEST_PARALLEL_LEVEL})
  math(EXPR jobs "$ENV{CTEST_PARALLEL_LEVEL} / 2")
else()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  math(EXPR jobs "${cores} / 2")
endif()
if(NOT jobs MATCHES "^[0-9]+$")
  message(FATAL_ERROR "fuzz_run.cmake: TUMBRIX_FUZZ_JOBS '${jobs}' is not a "
                      "number")
endif()
if(jobs LESS 1)
  set(jobs 1)
endif()

file(MAKE_DIRECTORY ${WORK} ${CRASHES})
set(log ${WORK}.log)
# The crashes of an earlier run stay where they are; this run's are told.
file(GLOB before ${CRASHES}/*)
execute_process(
  COMMAND ${FUZZER} -fork=${jobs} -max_total_time=${SECONDS}
          -max_len=${MAX_LEN} -timeout=10 -ignore_timeouts=0 -ignore_ooms=0
          -ignore_crashes=0 -artifact_prefix=${CRASHES}/ ${WORK} ${CORPUS}
  OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE status)
file(READ ${log} out)
# The last count of executions that the fork mode's status lines give.
string(REGEX MATCHALL "\n#[0-9]+:" counts "\n${out}")
list(POP_BACK counts last)
string(REGEX REPLACE "[^0-9]" "" executions "${last}")
set(took ${SECONDS})
if(out MATCHES "INFO: fuzzed for ([0-9]+) seconds")
  set(took ${CMAKE_MATCH_1})
endif()
file(GLOB after ${CRASHES}/*)
list(REMOVE_ITEM after ${before} "")

if(status EQUAL 0 AND after STREQUAL "")
  message(STATUS "${NAME}: ${executions} executions in ${took} s with "
                 "-fork=${jobs}, no crash")
  return()
endif()
# The report of the input that failed, as the fork mode prints its job's log.
string(LENGTH "${out}" length)
set(tail "${out}")
if(length GREATER 12000)
  math(EXPR from "${length} - 12000")
  string(SUBSTRING "${out}" ${from} -1 tail)
endif()
set(kept "")
foreach(file ${after})
  file(READ ${file} bytes HEX)
  get_filename_component(file ${file} NAME)
  string(APPEND kept "  ${file}: ${bytes}\n")
endforeach()
message("${tail}")
message("${NAME} failed (status ${status}) after ${executions} executions; "
        "the inputs kept (${CRASHES}), in hex:\n${kept}"
        "the whole output is ${log}")
message(FATAL_ERROR "${NAME} failed")
