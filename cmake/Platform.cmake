# ROOK_PLATFORM picks the back end of every platform concern in src/platform: `linux`
# uses what only Linux offers (inotify, /proc, getrandom); `posix` uses only what
# POSIX systems share, so that it can be built and tested here before a port.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(rook_platform_default linux)
else()
  set(rook_platform_default posix)
endif()
set(ROOK_PLATFORM ${rook_platform_default} CACHE STRING "Back ends of the platform layer: linux or posix")
set_property(CACHE ROOK_PLATFORM PROPERTY STRINGS linux posix)
if(NOT ROOK_PLATFORM MATCHES "^(linux|posix)$")
  message(FATAL_ERROR "ROOK_PLATFORM must be linux or posix, not '${ROOK_PLATFORM}'")
endif()
