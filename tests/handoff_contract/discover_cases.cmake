# Writes one CTest test per case of an executable's listing:
#   cmake -D EXECUTABLE=<exe> -D OUTPUT=<file> -D PREFIX=<test name prefix>
#         [-D LABELS=<label;...>] -P discover_cases.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${EXECUTABLE}" --list --format terse
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --list failed (${status}):\n${errors}")
endif()
string(REGEX MATCHALL "[^\n]+: test" cases "${listing}")
list(TRANSFORM cases REPLACE ": test$" "")
if(NOT cases)
  message(FATAL_ERROR "${EXECUTABLE} --list named no cases")
endif()

set(script "")
foreach(name IN LISTS cases)
  set(test "${PREFIX}.${name}")
  string(APPEND script
    "add_test([==[${test}]==] [==[${EXECUTABLE}]==] --exact [==[${name}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT 300 LABELS [==[${LABELS}]==])\n")
endforeach()

file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
