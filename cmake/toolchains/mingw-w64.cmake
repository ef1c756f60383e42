# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the -posix flavour, whose
# std::thread and std::mutex work) and runs what it builds under Wine: CTest and
# GoogleTest's discovery put CMAKE_CROSSCOMPILING_EMULATOR before every test program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(rook_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${rook_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${rook_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${rook_mingw}-windres)

# Nothing of the build machine may be found: its headers and CMake packages are Linux's.
set(CMAKE_FIND_ROOT_PATH /usr/${rook_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static runtime: the programs run under Wine, or are copied to Windows, without the
# compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 package holds the 64-bit loader; the wine package's /usr/bin/wine
# picks it. The prefix lives in the build tree and is made without a display, so no
# test writes to ~/.wine or waits on a dialog (Mono and Gecko are not offered). Wine's
# debugger is turned off too: it would start on every unhandled exception, about 1.6 s
# each, where Windows ends the program with the exception code at once.
find_program(ROOK_WINE NAMES wine wine64 wine-stable REQUIRED)
set(ROOK_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(ROOK_WINE_ENVIRONMENT
  --unset=DISPLAY
  "WINEPREFIX=${ROOK_WINE_PREFIX}"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe=")
# Through a script that starts a program again when Wine failed to start it (see there).
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../run-under-wine.sh
  ${CMAKE_COMMAND} -E env ${ROOK_WINE_ENVIRONMENT} ${ROOK_WINE})
