#!/usr/bin/env bash
# Measures how much of src the Windows cross compiler accepts today: every source of
# each module (the platform layer's POSIX back ends left out, its Windows ones in) is
# compiled on its own with MinGW-w64, syntax only, against the module include trees of
# a configured build directory; prints "module compiled/total" and the sources that
# fail. A measurement, not a test: what fails is what a Windows port still has to do.
# Usage: scripts/windows-compile-map.sh [build-dir]   (default build/default)
set -u
cd "$(dirname "$0")/.."
build=${1:-build/default}
compiler=x86_64-w64-mingw32-g++-posix
json_prefix=$(mktemp -d)
trap 'rm -rf "$json_prefix"' EXIT
mkdir -p "$json_prefix/nlohmann" && cp -r /usr/include/nlohmann/. "$json_prefix/nlohmann/"
# What the project's CMake files define for a source, where one needs it.
includes=(-I"$json_prefix" '-DHARNESS_VERSION="0"')
for root in "$build"/module_include/*/public "$build"/module_include/*/private; do
  includes+=(-I"$root")
done
for module_dir in src/*/; do
  # The POSIX back ends' private helper is theirs alone, as they are.
  [ "$module_dir" = src/posix/ ] && continue
  module=$(basename "$module_dir")
  compiled=0 total=0 failed=()
  while IFS= read -r source; do
    total=$((total + 1))
    if "$compiler" -std=c++20 -fsyntax-only "${includes[@]}" "$source" 2>/dev/null; then
      compiled=$((compiled + 1))
    else
      failed+=("$(basename "$source")")
    fi
  done < <(find "$module_dir" -name '*.cpp' | grep -Ev '_(posix|linux|freebsd|macos)\.cpp$' | sort)
  echo "$module $compiled/$total${failed:+  failing: ${failed[*]}}"
done
