cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<repository> -DBACKEND_HEADERS=<header;...> -P check_system_headers.cmake
# Only the platform layer's back ends (the *_posix, *_linux, *_freebsd, *_macos and
# *_windows files of src/platform, and src/posix, the POSIX ones' private helper) may
# include a POSIX header, and so may the headers that the platform keeps private to
# them (BACKEND_HEADERS, names in src/platform); every other file of src reaches the
# system through the platform's neutral headers, so that a back end for another system
# can take their place.
set(posix_headers "unistd\\.h|spawn\\.h|signal\\.h|csignal|fcntl\\.h|poll\\.h|dirent\\.h|pwd\\.h|grp\\.h|termios\\.h|sys/[a-z_]+\\.h|pthread\\.h|dlfcn\\.h")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.hpp")
set(offenders "")
set(allowed "")
foreach(header IN LISTS BACKEND_HEADERS)
  list(APPEND allowed "src/platform/${header}")
endforeach()
foreach(source IN LISTS sources)
  if(source IN_LIST allowed OR source MATCHES "^src/posix/" OR
     source MATCHES "^src/platform/[a-z0-9_]+_(posix|linux|freebsd|macos|windows)\\.(cpp|hpp)$")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<(${posix_headers})>")
  if(includes)
    list(JOIN includes " " shown)
    string(APPEND offenders "\n  ${source}: ${shown}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "POSIX headers outside the platform's POSIX back ends:${offenders}")
endif()
