# ROOK_PLATFORM picks the back end of every platform concern in src/platform: `linux`
# uses what only Linux offers (inotify, /proc, getrandom); `posix` uses only what
# POSIX systems share, so that it can be built and tested here before a port;
# `windows` has back ends only for the concerns of the layers up to the process runner.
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
if(ROOK_PLATFORM STREQUAL "windows" AND NOT ROOK_LAYERS STREQUAL "up-to-process")
  message(FATAL_ERROR "ROOK_PLATFORM windows has back ends only for the layers up to the "
    "process runner: configure with ROOK_LAYERS=up-to-process")
endif()
