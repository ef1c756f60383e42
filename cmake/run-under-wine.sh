#!/usr/bin/env bash
# Runs one cross-built program under Wine, for CTest and GoogleTest's discovery.
# Under many parallel starts Wine now and then fails to start a program at all: it
# ends with status 1 within a few milliseconds, having written nothing (three times in
# 14,000 starts here). Every program run this way writes before it can fail (GoogleTest
# prints its banner first), so a failed run without a byte of output never ran; it is
# started again, at most twice, and each retry is said on standard error.
set -u
output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
  "$@" >"$output" 2>&1
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$attempt" -eq 3 ]; then
    break
  fi
  echo "run-under-wine: Wine ended with status $status before the program wrote anything; starting it again" >&2
done
cat "$output"
exit "$status"
