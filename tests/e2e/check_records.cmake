# SPDX-License-Identifier: MIT
# cmake -DGAME=<tumbrix> -DRECORDS=<folder> -DWORK=<folder> -P check_records.cmake
# tumbrix --check with no display (DISPLAY unset, and -display naming one
# that is not there): every real game in RECORDS (*.rec) ends as recorded,
# silent with status 0; a record with its later inputs a millisecond late
# does not, with status 1 and one line naming it and both end lines; one
# cut short is refused with status 2 and one line. A failure names the
# record. WORK is a folder of the test's own, made afresh.
set(wrong "")
file(GLOB records "${RECORDS}/*.rec")
list(LENGTH records count)
if(count EQUAL 0)
  string(APPEND wrong "no record in ${RECORDS}\n")
endif()

# check(FILE): runs tumbrix --check FILE with no display; sets status and
# said (standard output and error together).
function(check file)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY
                          ${GAME} -display nowhere:9 --check ${file}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE got
                  TIMEOUT 30)
  set(status "${got}" PARENT_SCOPE)
  set(said "${out}${err}" PARENT_SCOPE)
endfunction()

foreach(record IN LISTS records)
  check(${record})
  if(NOT status STREQUAL "0" OR NOT said STREQUAL "")
    string(APPEND wrong "${record} does not end as recorded: status "
           "${status}: ${said}")
  endif()
endforeach()

# Each real game, its inputs from the fourth on (and the end) a millisecond
# later: a shot a millisecond later ends elsewhere.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(record IN LISTS records)
  get_filename_component(name ${record} NAME)
  file(STRINGS ${record} lines)
  set(shifted "")
  set(input 0)
  set(want "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+)( .*)$")
      math(EXPR input "${input} + 1")
      if(input GREATER 3)
        math(EXPR ms "${CMAKE_MATCH_1} + 1")
        set(line "${ms}${CMAKE_MATCH_2}")
      endif()
    elseif(line MATCHES "^end ([0-9]+) ([0-9a-f]+)$")
      math(EXPR ms "${CMAKE_MATCH_1} + 1")
      set(line "end ${ms} ${CMAKE_MATCH_2}")
      set(want "recorded '${line}'")
    endif()
    string(APPEND shifted "${line}\n")
  endforeach()
  if(input LESS 4)
    continue()
  endif()
  set(late "${WORK}/late-${name}")
  file(WRITE "${late}" "${shifted}")
  check(${late})
  string(REGEX MATCHALL "\n" newlines "${said}")
  list(LENGTH newlines said_lines)
  string(FIND "${said}" "tumbrix: ${late}: the replay does not end as recorded: 'end " named)
  string(FIND "${said}" "${want}" recorded)
  if(NOT status STREQUAL "1" OR NOT said_lines EQUAL 1 OR NOT named EQUAL 0 OR
     recorded LESS 0)
    string(APPEND wrong "${name} a millisecond late: status ${status} "
           "(wanted 1 and one line with both ends): ${said}")
  endif()
endforeach()

# Cut short: not a record.
list(GET records 0 first)
file(READ ${first} text)
string(SUBSTRING "${text}" 0 200 text)
file(WRITE "${WORK}/cut.rec" "${text}")
check("${WORK}/cut.rec")
string(FIND "${said}" "tumbrix: ${WORK}/cut.rec: line " named)
string(REGEX MATCHALL "\n" newlines "${said}")
list(LENGTH newlines said_lines)
if(NOT status STREQUAL "2" OR NOT named EQUAL 0 OR NOT said_lines EQUAL 1)
  string(APPEND wrong "a record cut short: status ${status} (wanted 2 and "
         "one line): ${said}")
endif()
file(REMOVE_RECURSE "${WORK}")

if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}")
endif()
message(STATUS "check records: ${count} real games end as recorded; late and cut ones do not")
