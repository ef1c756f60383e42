# Writes one CTest test per case of an integration executable's listing, named
# PREFIX.<case> and labelled integration (rook_discover_integration_cases runs it):
#   cmake -D EXECUTABLE=<exe> -D OUTPUT=<file> -D PREFIX=<prefix> [-D EMULATOR=<list>]
#         -P discover_cases.cmake
# EMULATOR, the command a cross-built executable runs through, comes before it in the
# listing and in every test.
# Every test runs its case alone and fails when the name selects nothing. A case the
# listing marks "(ignored)" is reported as skipped by CTest.

cmake_minimum_required(VERSION 3.25)

if(NOT PREFIX)
  message(FATAL_ERROR "discover_cases.cmake needs PREFIX, the first part of each test name")
endif()

execute_process(COMMAND ${EMULATOR} "${EXECUTABLE}" --list --format terse
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --list failed (${status}):\n${errors}")
endif()
string(REGEX MATCHALL "[^\n]+: test( \\(ignored\\))?" entries "${listing}")
if(NOT entries)
  message(FATAL_ERROR "${EXECUTABLE} --list named no cases")
endif()

set(command "")
foreach(word IN LISTS EMULATOR ITEMS "${EXECUTABLE}")
  string(APPEND command "[==[${word}]==] ")
endforeach()

set(script "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ": test( \\(ignored\\))?$" "" name "${entry}")
  set(test "${PREFIX}.${name}")
  string(APPEND script
    "add_test([==[${test}]==] ${command}--fail-if-no-tests --exact [==[${name}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT 300 LABELS integration)\n")
  if(entry MATCHES " \\(ignored\\)$")
    string(APPEND script
      "set_tests_properties([==[${test}]==] PROPERTIES SKIP_REGULAR_EXPRESSION [==[ 0 failed; 1 ignored;]==])\n")
  endif()
endforeach()

file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
