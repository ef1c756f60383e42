#!/usr/bin/env bash
# Measures how long a default run of the slow demo takes against its longest case:
# with one thread per case the two should be close. Prints one line per run.
# Usage: measure_parallel_run.sh BUILD_DIR [RUNS]
set -euo pipefail
build_dir=${1:?usage: measure_parallel_run.sh BUILD_DIR [RUNS]}
runs=${2:-5}
demo="$build_dir/tests/unit/harness/harness_slow_demo"

for ((i = 1; i <= runs; i++)); do
  start=$(date +%s.%N)
  report=$("$demo" --format json || true)
  end=$(date +%s.%N)
  python3 - "$start" "$end" <<PY
import json, sys
events = [json.loads(line) for line in """$report""".splitlines()]
longest = max(e.get("exec_time", 0) for e in events if e["type"] == "test")
summary = events[-1]
wall = float(sys.argv[2]) - float(sys.argv[1])
print(f"wall {wall:.3f}s  longest case {longest:.3f}s  overhead {wall - longest:.3f}s  "
      f"passed {summary['passed']} failed {summary['failed']} ignored {summary['ignored']}")
PY
done
