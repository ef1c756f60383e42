#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time each, starting from its
# seed corpus under fuzz/corpus. What a run adds to the corpus lives in a temporary
# directory removed at the end, so the seeds in the repository stay as they are; an
# input that fails a check is kept as BUILD/fuzz/artifacts/<target>-crash-<hash>.
#   scripts/fuzz.sh BUILD_DIR SECONDS_EACH [TARGET...]
set -euo pipefail

build=${1:?usage: scripts/fuzz.sh BUILD_DIR SECONDS_EACH [TARGET...]}
seconds=${2:?usage: scripts/fuzz.sh BUILD_DIR SECONDS_EACH [TARGET...]}
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for corpus in "$source_dir"/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

scratch=$(mktemp -d)
fuzzer=
cleanup() {
  if [[ -n $fuzzer ]]; then
    kill "$fuzzer" 2>/dev/null || true
    wait "$fuzzer" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failed=()
for target in "${targets[@]}"; do
  echo "== $target: ${seconds} s"
  mkdir -p "$scratch/$target"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$scratch/$target" "$source_dir/fuzz/corpus/$target" &
  fuzzer=$!
  status=0
  wait "$fuzzer" || status=$?
  fuzzer=
  [[ $status -eq 0 ]] || failed+=("$target (status $status)")
done

if [[ ${#failed[@]} -ne 0 ]]; then
  echo "fuzzing found faults in: ${failed[*]}; inputs in $artifacts" >&2
  exit 1
fi
echo "no fault found in: ${targets[*]}"
