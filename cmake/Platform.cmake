# ROOK_PLATFORM picks the back end of every platform concern in src/platform: `linux`
# uses what only Linux offers (inotify, /proc, getrandom); `posix` uses only what
# POSIX systems share, so that it can be built and tested here before a port;
# `windows` has the Windows back ends of the concerns Windows has.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(rook_platform_default linux)
elseif(WIN32)
  set(rook_platform_default windows)
else()
  set(rook_platform_default posix)
endif()
set(ROOK_PLATFORM ${rook_platform_default} CACHE STRING "Back ends of the platform layer: linux, posix or windows")
set_property(CACHE ROOK_PLATFORM PROPERTY STRINGS linux posix windows)
if(NOT ROOK_PLATFORM MATCHES "^(linux|posix|windows)$")
  message(FATAL_ERROR "ROOK_PLATFORM must be linux, posix or windows, not '${ROOK_PLATFORM}'")
endif()
