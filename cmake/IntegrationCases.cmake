# rook_discover_integration_cases(<target> <prefix>): one CTest test per case of the
# integration executable <target>, named <prefix>.<case> and labelled integration,
# discovered from its --list after every build so that `ctest -j` runs and reports
# the cases one by one. Until the executable is built, a test named
# <prefix>_NOT_BUILT stands in for them and fails.
set(rook_discover_cases_script "${CMAKE_CURRENT_LIST_DIR}/discover_cases.cmake")

function(rook_discover_integration_cases target prefix)
  set(discovered_tests "${CMAKE_CURRENT_BINARY_DIR}/${prefix}_cases.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "OUTPUT=${discovered_tests}"
      -D "PREFIX=${prefix}"
      -P "${rook_discover_cases_script}"
    VERBATIM)
  set(include_discovered "${CMAKE_CURRENT_BINARY_DIR}/${prefix}_include.cmake")
  file(WRITE "${include_discovered}"
    "if(EXISTS \"${discovered_tests}\")\n"
    "  include(\"${discovered_tests}\")\n"
    "else()\n"
    "  add_test(${prefix}_NOT_BUILT ${prefix}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_discovered}")
endfunction()
