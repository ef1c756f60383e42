# Runs the whole executable once and requires a clean run of the default selection:
#   cmake -D EXECUTABLE=<handoff_integration> [-D EMULATOR=<list>] -P check_suite_summary.cmake
# EMULATOR is the command a cross-built executable runs through.
cmake_minimum_required(VERSION 3.25)

set(expected "19 passed; 0 failed; 1 ignored;")

execute_process(COMMAND ${EMULATOR} "${EXECUTABLE}" --color never
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
message("${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "handoff_integration exited with ${status}")
endif()
string(FIND "${output}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "handoff_integration did not report \"${expected}\"")
endif()
