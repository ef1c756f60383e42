# Writes one CTest test per case of the executable's listing:
#   cmake -D EXECUTABLE=<handoff_integration> -D OUTPUT=<file> -P discover_cases.cmake
# An ignored case runs alone and is reported as skipped by CTest.

cmake_minimum_required(VERSION 3.25)

function(list_cases out_var)
  execute_process(COMMAND "${EXECUTABLE}" --list --format terse ${ARGN}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} --list failed (${status}):\n${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]+: test" entries "${listing}")
  list(TRANSFORM entries REPLACE ": test$" "")
  set(${out_var} "${entries}" PARENT_SCOPE)
endfunction()

list_cases(all_cases)
list_cases(ignored_cases --ignored)
if(NOT all_cases)
  message(FATAL_ERROR "${EXECUTABLE} --list named no cases")
endif()

set(script "")
foreach(name IN LISTS all_cases)
  set(test "handoff_integration.${name}")
  string(APPEND script
    "add_test([==[${test}]==] [==[${EXECUTABLE}]==] --exact [==[${name}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT 300)\n")
  if(name IN_LIST ignored_cases)
    string(APPEND script
      "set_tests_properties([==[${test}]==] PROPERTIES SKIP_REGULAR_EXPRESSION [==[ 0 failed; 1 ignored;]==])\n")
  endif()
endforeach()

file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
