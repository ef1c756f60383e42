# The build's side of the integration cases: their positions, taken from the sources,
# and their CTest tests, taken from the executables.
#
# rook_discover_integration_cases(<target> <prefix>): one CTest test per case of the
# integration executable <target>, named <prefix>.<case> and labelled integration,
# discovered from its --list after every build so that `ctest -j` runs and reports
# the cases one by one. Until the executable is built, a test named
# <prefix>_NOT_BUILT stands in for them and fails.
set(rook_discover_cases_script "${CMAKE_CURRENT_LIST_DIR}/discover_cases.cmake")
set(rook_case_positions_script "${CMAKE_CURRENT_LIST_DIR}/case_positions.cmake")

# A cross-built executable is listed, and its cases run, through the emulator.
function(rook_discover_integration_cases target prefix)
  set(discovered_tests "${CMAKE_CURRENT_BINARY_DIR}/${prefix}_cases.cmake")
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "$<SEMICOLON>" emulator_argument)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "EMULATOR=${emulator_argument}"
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

# rook_record_case_positions(<target>): adds to <target> a source, generated from its
# own sources whenever one of them changes, that defines where the name of each of
# their INTEGRATION_CASEs stands. Call it once the target holds all its sources.
function(rook_record_case_positions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(scanned "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE)
    list(APPEND scanned "${source}")
  endforeach()
  set(positions "${CMAKE_CURRENT_BINARY_DIR}/${target}_case_positions.cpp")
  list(JOIN scanned "$<SEMICOLON>" scanned_argument)
  add_custom_command(OUTPUT "${positions}"
    COMMAND ${CMAKE_COMMAND}
      -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      -D "SOURCES=${scanned_argument}"
      -D "OUTPUT=${positions}"
      -P "${rook_case_positions_script}"
    DEPENDS ${scanned} "${rook_case_positions_script}"
    COMMENT "Recording where the cases of ${target} stand"
    VERBATIM)
  target_sources(${target} PRIVATE "${positions}")
endfunction()
