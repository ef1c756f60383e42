# rook_defaults(<target>): the warning set every target of this project builds with.
# Warnings are errors only where ROOK_WERROR is on (CI keeps it on).
option(ROOK_WERROR "Treat compiler warnings as errors" ON)

function(rook_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${ROOK_WERROR}>:-Werror>)
  # Source positions reported by the test harness are repository-relative.
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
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
