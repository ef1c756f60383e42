# rook_defaults(<target>): the warning set every target of this project builds with.
# Warnings are errors only where ROOK_WERROR is on (CI keeps it on).
option(ROOK_WERROR "Treat compiler warnings as errors" ON)

function(rook_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${ROOK_WERROR}>:-Werror>)
  # Source positions reported by the test harness are repository-relative. A
  # compiler launcher such as ccache (with base_dir) may pass sources by their path
  # relative to the build directory, where Ninja runs every command.
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
  file(RELATIVE_PATH source_from_build "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  string(REGEX REPLACE "/$" "" source_from_build "${source_from_build}")
  if(source_from_build)
    target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${source_from_build}/=")
  endif()
endfunction()

# rook_unit_test(<name> SOURCES ... LIBS ...): one GoogleTest executable whose
# tests are registered one by one with CTest.
function(rook_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  rook_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
