#!/usr/bin/env bash
# Installs the Debian packages this project builds with, when any is missing:
# those of the main job, with --tests also those of the tests and benchmarks (and
# util-linux: run as root, a contract case runs the program under test through its
# setpriv), and with --clang also clang 16 with its sanitizer and libFuzzer runtimes
# (the clang preset), and with --windows the MinGW-w64 cross compiler, Wine to run what
# it builds and GoogleTest's source, built for Windows in the build tree (the windows
# preset). The flags combine.
# As root it runs apt-get itself; otherwise it prints the one command to run.
set -euo pipefail

packages=(g++ cmake ninja-build make nlohmann-json3-dev ccache)
for option in "$@"; do
  case $option in
    --tests) packages+=(libgtest-dev libgmock-dev libbenchmark-dev python3 patch util-linux libxml2-utils) ;;
    --clang) packages+=(clang-16 libclang-rt-16-dev) ;;
    --windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest) ;;
    *) echo "ensure-deps.sh: unknown option $option (known: --tests --clang --windows)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
