#!/usr/bin/env bash
# What judging a bad build costs: both integration suites, one after the other, each
# given a rook.exe that never ends and then one that floods its standard output, with
# the wall time and the processor time (user + system, the children included) of
# each run. Goals: at most about 40 s wall for a build that never ends, and a flood
# costing no more than a few CPU-seconds beyond a sound run (also printed).
#
#   bench/suite/bad_build_cost.sh [BUILD_DIR] [HARNESS_ARG...]
set -euo pipefail

build=${1:-build/default}
shift || true
suites=("$build/tests/handoff_integration/handoff_integration"
        "$build/tests/handoff_contract/handoff_contract")
sound="$build/src/rook/rook.exe"
for exe in "${suites[@]}" "$sound"; do
  [[ -x $exe ]] || { echo "not an executable: $exe" >&2; exit 2; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The suites accept a program only under the name rook.exe.
mkdir "$scratch/never" "$scratch/flood"
printf '#!/bin/sh\nexec sleep 100000\n' > "$scratch/never/rook.exe"
printf '#!/bin/sh\nexec yes\n' > "$scratch/flood/rook.exe"
chmod +x "$scratch/never/rook.exe" "$scratch/flood/rook.exe"

printf '%-18s %-20s %10s %10s\n' program suite wall cpu
for program in "$sound" "$scratch/never/rook.exe" "$scratch/flood/rook.exe"; do
  label=$(basename "$(dirname "$program")")
  [[ $program == "$sound" ]] && label=sound
  for exe in "${suites[@]}"; do
    # A bad build fails cases (status 101); only the figures matter here.
    /usr/bin/time -f '%e %U %S' -o "$scratch/time" \
      "$exe" --program "$program" --format terse --color never "$@" >/dev/null 2>&1 || true
    read -r wall user system < <(tail -n 1 "$scratch/time")
    printf '%-18s %-20s %9.1fs %9.1fs\n' "$label" "$(basename "$exe")" "$wall" \
      "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
  done
done
