# rook_defaults(<target>): the warning set every target of this project builds with.
# Warnings are errors only where ROOK_WERROR is on (CI keeps it on).
option(ROOK_WERROR "Treat compiler warnings as errors" ON)
option(ROOK_CCACHE "Compile through ccache when it is installed" ON)
option(ROOK_UNITY_BUILD "Compile each target's sources as a few unity sources" ON)

# Source positions reported by the test harness are repository-relative. ccache
# (below) turns absolute paths into paths relative to the build directory, so both
# spellings of the source directory are mapped away.
file(RELATIVE_PATH rook_source_from_build "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" rook_source_from_build "${rook_source_from_build}")
set(rook_prefix_maps "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
if(rook_source_from_build)
  list(APPEND rook_prefix_maps "-fmacro-prefix-map=${rook_source_from_build}/=")
endif()

# A second clone of the repository hits the same cache: paths under the source
# directory are hashed relative to it, and the build directory is not hashed.
if(ROOK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(ROOK_CCACHE_PROGRAM ccache)
  if(ROOK_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=true ${ROOK_CCACHE_PROGRAM})
  endif()
endif()

if(ROOK_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()

# A program built for Windows carries the manifest that makes its narrow calls speak
# UTF-8 (cmake/windows/utf8.rc).
if(WIN32)
  enable_language(RC)
endif()

# A path of the build tree compiled into a program, as that program sees it: a Windows
# program cross-built here runs under Wine, which shows the build machine's root as
# drive Z:.
if(WIN32 AND CMAKE_HOST_UNIX)
  set(ROOK_BUILD_PATH_PREFIX "Z:")
else()
  set(ROOK_BUILD_PATH_PREFIX "")
endif()

function(rook_defaults target)
  if(WIN32)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/utf8.rc)
    endif()
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${ROOK_WERROR}>:-Werror>)
  target_compile_options(${target} PRIVATE ${rook_prefix_maps})
endfunction()

# rook_hardened(<target> [UNOPTIMISED]): built as distributions build C++ programs,
# for the program under test and its faulty variants, so that undefined behaviour in
# a faulty build (an absent optional read, an index past the end) ends it with an
# abort, which the suites fail, rather than with a quiet wrong answer: the standard
# library's assertions, and _FORTIFY_SOURCE where the configuration optimises. An
# UNOPTIMISED target leaves it out: without optimisation it does nothing and warns.
function(rook_hardened target)
  cmake_parse_arguments(ARG "UNOPTIMISED" "" "" ${ARGN})
  target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
  if(NOT ARG_UNOPTIMISED)
    target_compile_options(${target} PRIVATE
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endfunction()

# rook_unit_test(<name> SOURCES ... LIBS ...): one GoogleTest executable whose
# tests are registered one by one with CTest (label unit). A parameterised test is
# named by the name generator of its table, never by the printed parameter, which
# may hold raw bytes or addresses that differ from build to build.
function(rook_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  rook_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES TIMEOUT 300 LABELS unit)
endfunction()
