#!/bin/sh
# Runs a libFuzzer target from its seed corpus (left as it is: what the run finds goes to
# a scratch corpus in the build folder) and fails when it crashes, leaks or reaches less
# coverage than its floor.
# Usage: run_target.sh TARGET SECONDS SEEDS SCRATCH FLOOR   (FUZZ_SECONDS overrides SECONDS)
set -u
target=$1 seconds=${FUZZ_SECONDS:-$2} seeds=$3 scratch=$4 floor=$5
name=$(basename "$target")
if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
  echo "$name: no seed corpus in $seeds"
  exit 1
fi
rm -rf "$scratch"
mkdir -p "$scratch"
log=$scratch.log
"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$scratch-" "$scratch" "$seeds" >"$log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  tail -n 60 "$log"
  echo "$name: failed (status $status); the input is beside $scratch"
  exit 1
fi
coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
echo "$name: coverage ${coverage:-none} after ${seconds}s (floor $floor)"
if [ -z "$coverage" ] || [ "$coverage" -lt "$floor" ]; then
  tail -n 20 "$log"
  echo "$name: the coverage stays below $floor: the target does not reach the code it is named after"
  exit 1
fi
