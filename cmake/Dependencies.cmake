# Every third-party dependency comes from a Debian package; scripts/ensure-deps.sh
# installs the ones a fresh machine lacks. The main job (the integration executable
# and the reference rook.exe) needs only the first group; the test-only packages
# are looked for when tests are built.
find_package(nlohmann_json 3.11 REQUIRED)
find_package(Threads REQUIRED)

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
