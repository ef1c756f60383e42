# wine_prefix: the Wine prefix that every test program of a Windows build runs in,
# made once in the build tree before the first of them runs. GoogleTest's discovery
# runs each test program right after it is linked, several at once; each of them links
# gtest_main, so ordering that after the prefix orders them all, and no two first runs
# race to make it.
# Wine's server writes the registry files some time after wineboot returns, so the
# prefix is marked made by a file of its own.
set(rook_wine_prefix_made "${ROOK_WINE_PREFIX}/made-by-wineboot")
add_custom_command(OUTPUT "${rook_wine_prefix_made}"
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
  COMMAND ${CMAKE_COMMAND} -E touch "${rook_wine_prefix_made}"
  COMMENT "Making the Wine prefix ${ROOK_WINE_PREFIX}"
  VERBATIM)
add_custom_target(wine_prefix DEPENDS "${rook_wine_prefix_made}")
if(TARGET gtest_main)
  add_dependencies(gtest_main wine_prefix)
endif()
