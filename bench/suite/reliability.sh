#!/bin/bash
# On-demand reliability check of the integration executable: N whole-suite runs
# beside a CPU hog, M interruptions at random moments with each of INT, TERM, HUP,
# PIPE (the report's reader goes away) and KILL, and runs against a program under
# test that floods its output. Every run gets a TMPDIR of its own; after each, the
# script waits up to 5 seconds for it to empty and for every process started from
# it to end, then counts what is left. Prints runs, failures, leftovers and the
# peak resident memory of the harness.
#
#   bench/suite/reliability.sh [-n N] [-m M] [-b BUILD_DIR] [-f FLOOD_BUILD_DIR]
#
# BUILD_DIR (default build/default) holds a built handoff_integration. The flood
# runs need a second build whose ROOK_EXE is a flooding program; with -f the script
# makes one there (configure and build handoff_integration only) when it is missing.
set -u

runs=10
interrupts=3
build=build/default
flood_build=""
while getopts "n:m:b:f:" option; do
    case $option in
        n) runs=$OPTARG ;;
        m) interrupts=$OPTARG ;;
        b) build=$OPTARG ;;
        f) flood_build=$OPTARG ;;
        *) sed -n '2,15p' "$0"; exit 2 ;;
    esac
done

repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo" || exit 2
suite=$build/tests/handoff_integration/handoff_integration
[ -x "$suite" ] || { echo "no $suite: build it first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/reliability-XXXXXX")
hogs=()
cleanup() {
    for hog in "${hogs[@]}"; do kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

suite_args=()
total=0 failed=0 left_files=0 left_procs=0 peak_kb=0

# Processes whose executable or command line names `dir`: the staged copies of
# the program under test and anything they started.
processes_under() {
    local dir=$1 count=0 p
    for p in /proc/[0-9]*; do
        if readlink "$p/exe" 2>/dev/null | grep -qF "$dir" ||
            tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -qF "$dir"; then
            count=$((count + 1))
        fi
    done
    echo "$count"
}

# Waits up to 5 s for `dir` to be empty and its processes gone; adds what is left.
settle() {
    local dir=$1 i files=0 procs=0
    for i in $(seq 10); do
        files=$(find "$dir" -mindepth 1 2>/dev/null | wc -l)
        procs=$(processes_under "$dir")
        [ "$files" -eq 0 ] && [ "$procs" -eq 0 ] && break
        sleep 0.5
    done
    if [ "$files" -ne 0 ] || [ "$procs" -ne 0 ]; then
        echo "  left in $dir: $files files, $procs processes" >&2
        # Not counted again by a later run.
        for p in /proc/[0-9]*; do
            tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -qF "$dir" && kill -9 "${p#/proc/}" 2>/dev/null
        done
    fi
    left_files=$((left_files + files))
    left_procs=$((left_procs + procs))
}

note_peak() {
    local kb
    kb=$(sed -n 's/^Maximum resident set size (kbytes): //p' "$1" 2>/dev/null)
    [ -n "$kb" ] && [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
    return 0
}

# One whole run; `expect` is the status a sound harness gives.
plain_run() {
    local exe=$1 expect=$2 dir
    shift 2
    dir=$(mktemp -d "$work/run-XXXXXX")
    /usr/bin/time -f 'Maximum resident set size (kbytes): %M' -o "$dir.time" \
        env TMPDIR="$dir" "$@" "$exe" "${suite_args[@]}" >"$dir.out" 2>&1
    local status=$?
    total=$((total + 1))
    if [ "$status" -ne "$expect" ]; then
        failed=$((failed + 1))
        echo "  run $total: status $status, expected $expect" >&2
        tail -5 "$dir.out" >&2
    fi
    note_peak "$dir.time"
    settle "$dir"
}

# One run interrupted at a random moment in its first 2.5 s.
interrupted_run() {
    local signal=$1 dir delay status pid
    dir=$(mktemp -d "$work/run-XXXXXX")
    delay=$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 0.1 + 2.4 * r / 32767 }')
    if [ "$signal" = PIPE ]; then
        # The reader of the report goes away; the next write must fail the run.
        (env TMPDIR="$dir" "$suite" --test-threads 2 2>"$dir.err"; echo $? >"$dir.status") |
            (sleep "$delay"; exit 0)
        status=$(cat "$dir.status")
    else
        env TMPDIR="$dir" "$suite" --test-threads 2 >"$dir.out" 2>&1 &
        pid=$!
        sleep "$delay"
        kill -s "$signal" "$pid" 2>/dev/null
        wait "$pid"
        status=$?
    fi
    total=$((total + 1))
    # A run that ended before the signal passes with 0; an interrupted one must
    # not: 128+N for a signal, non-zero for a lost report.
    case $signal:$status in
        PIPE:0 | *:1[0-9][0-9] | PIPE:*) ;;
        *) failed=$((failed + 1)); echo "  $signal after ${delay}s: status $status" >&2 ;;
    esac
    if [ "$signal" = PIPE ] && [ "$status" -eq 0 ] && [ -s "$dir.err" ]; then
        failed=$((failed + 1))
        echo "  PIPE after ${delay}s: status 0 with a message" >&2
    fi
    settle "$dir"
}

echo "suite runs under a CPU hog: $runs"
for _ in 1 2; do
    (while :; do :; done) &
    hogs+=($!)
done
for _ in $(seq "$runs"); do
    plain_run "$suite" 0
done
for hog in "${hogs[@]}"; do kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null; done
hogs=()

for signal in INT TERM HUP PIPE KILL; do
    echo "interrupted with $signal: $interrupts"
    for _ in $(seq "$interrupts"); do
        interrupted_run "$signal"
    done
done

if [ -n "$flood_build" ]; then
    stable_program=$repo/$flood_build-program/rook.exe
    if [ ! -x "$flood_build/tests/handoff_integration/handoff_integration" ]; then
        mkdir -p "$(dirname "$stable_program")"
        cp "$repo/bench/suite/flooding_program.sh" "$stable_program" 2>/dev/null || {
            echo "no flooding program at $stable_program" >&2
            exit 2
        }
        cmake -S . -B "$flood_build" -G Ninja -DBUILD_TESTING=OFF -DROOK_EXE="$stable_program" >/dev/null &&
            cmake --build "$flood_build" --target handoff_integration >/dev/null || exit 2
    fi
    flood_suite=$flood_build/tests/handoff_integration/handoff_integration
    before=$peak_kb
    peak_kb=0
    echo "flooding program under test: 10 MB per stream, then /dev/zero until the bound"
    suite_args=(--run-timeout 10)
    plain_run "$flood_suite" 101
    plain_run "$flood_suite" 101 FLOOD_MODE=zero
    suite_args=()
    # The flooding runs fail by design (the program is not rook); they count as
    # failures only when the status is not 101.
    echo "peak resident memory with a flooding program: $peak_kb kB"
    [ "$before" -gt "$peak_kb" ] && peak_kb=$before
fi

echo "runs: $total  failures: $failed  leftover files: $left_files  leftover processes: $left_procs  peak memory: $peak_kb kB"
[ "$failed" -eq 0 ] && [ "$left_files" -eq 0 ] && [ "$left_procs" -eq 0 ]
