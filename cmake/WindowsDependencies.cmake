# The third-party code of a Windows build, from Debian's packages as on Linux, but
# never through the build machine's CMake packages: those put /usr/include, Linux's
# headers, on the Windows include path. nlohmann's header is copied into an include
# directory of its own; GoogleTest is built for Windows from Debian's source package
# into the build tree. Google Benchmark has no MinGW build, so there are no benchmarks.
set(ROOK_NLOHMANN_INCLUDE /usr/include CACHE PATH "Directory that holds nlohmann/json.hpp")
set(ROOK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")

# Debian ships the header split in parts; the version stands in abi_macros.hpp.
set(rook_nlohmann_version_header "${ROOK_NLOHMANN_INCLUDE}/nlohmann/detail/abi_macros.hpp")
if(NOT EXISTS "${ROOK_NLOHMANN_INCLUDE}/nlohmann/json.hpp" OR NOT EXISTS "${rook_nlohmann_version_header}")
  message(FATAL_ERROR "nlohmann/json.hpp not found under ${ROOK_NLOHMANN_INCLUDE}: install nlohmann-json3-dev")
endif()
file(STRINGS "${rook_nlohmann_version_header}" rook_nlohmann_version
  REGEX "^#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR) +[0-9]+")
string(REGEX REPLACE ".*MAJOR +([0-9]+).*MINOR +([0-9]+).*" "\\1.\\2" rook_nlohmann_version "${rook_nlohmann_version}")
if(rook_nlohmann_version VERSION_LESS 3.11)
  message(FATAL_ERROR "nlohmann_json ${rook_nlohmann_version} found, 3.11 or later needed")
endif()
set(rook_nlohmann_prefix "${CMAKE_BINARY_DIR}/third_party/nlohmann_json/include")
file(COPY "${ROOK_NLOHMANN_INCLUDE}/nlohmann" DESTINATION "${rook_nlohmann_prefix}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${rook_nlohmann_prefix}")

find_package(Threads REQUIRED)

if(BUILD_TESTING)
  if(NOT EXISTS "${ROOK_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest's source not found in ${ROOK_GOOGLETEST_SOURCE}: install googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "Builds the googlemock subproject")
  set(INSTALL_GTEST OFF CACHE BOOL "Enable installation of googletest")
  add_subdirectory("${ROOK_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/third_party/googletest"
    EXCLUDE_FROM_ALL SYSTEM)
endif()
