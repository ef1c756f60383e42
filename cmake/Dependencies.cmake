# Every third-party dependency comes from a Debian package; scripts/ensure-deps.sh
# installs the ones a fresh machine lacks.
find_package(nlohmann_json 3.11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(Threads REQUIRED)
