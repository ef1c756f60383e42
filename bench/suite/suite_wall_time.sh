#!/usr/bin/env bash
# Wall time of the handoff integration suite against the cost of its slowest case.
# Runs the whole suite and then every default case alone (--exact), RUNS times
# over, and prints the median suite time, the largest per-case median and their
# ratio. With the cases running at once the ratio stays near 1 (goal: <= 1.2).
#
#   bench/suite/suite_wall_time.sh [EXECUTABLE] [RUNS]
#
# A cross-built executable runs through the command in the environment variable
# EMULATOR, split into words (for a Windows build under Wine:
# EMULATOR="env WINEPREFIX=$PWD/build/windows/wine-prefix WINEDEBUG=-all wine").
set -euo pipefail

exe=${1:-build/default/tests/handoff_integration/handoff_integration}
runs=${2:-5}
[[ -x $exe ]] || { echo "not an executable: $exe" >&2; exit 2; }
read -r -a emulator <<<"${EMULATOR:-}"
run_exe() { "${emulator[@]}" "$exe" "$@"; }

list_cases() { run_exe --list --format terse "$@" | tr -d '\r' | sed -n 's/: test$//p'; }
mapfile -t all_cases < <(list_cases)
mapfile -t ignored < <(list_cases --ignored)
cases=()
for name in "${all_cases[@]}"; do
  [[ " ${ignored[*]} " == *" $name "* ]] || cases+=("$name")
done

now() { date +%s.%N; }

# Seconds taken by one run of the executable with the given arguments; a failing
# run stops the measurement, since its time would mean nothing.
timed_run() {
  local start end
  start=$(now)
  local output
  if ! output=$(run_exe --color never "$@" 2>&1); then
    printf 'run failed: %s %s\n%s\n' "$exe" "$*" "$output" >&2
    exit 1
  fi
  end=$(now)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A case_times
suite_times=()
for ((run = 1; run <= runs; run++)); do
  suite_times+=("$(timed_run)")
  for name in "${cases[@]}"; do
    case_times[$name]+="$(timed_run --exact "$name") "
  done
  echo "run $run/$runs: suite ${suite_times[-1]} s" >&2
done

suite_median=$(printf '%s\n' "${suite_times[@]}" | median)
longest_name=""
longest_median=0
for name in "${cases[@]}"; do
  m=$(tr ' ' '\n' <<<"${case_times[$name]}" | grep . | median)
  if awk -v a="$m" -v b="$longest_median" 'BEGIN { exit !(a > b) }'; then
    longest_median=$m
    longest_name=$name
  fi
done

printf 'cases run by default:   %d (%d runs each)\n' "${#cases[@]}" "$runs"
printf 'suite median wall time: %.3f s\n' "$suite_median"
printf 'longest case median:    %.3f s (%s)\n' "$longest_median" "$longest_name"
awk -v s="$suite_median" -v l="$longest_median" \
  'BEGIN { printf "ratio suite/longest:    %.3f (goal <= 1.2)\n", s / l }'
