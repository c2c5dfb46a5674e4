#!/usr/bin/env bash
# Runs the whole default test suite again and again, many tests at once, and
# stops at the first run that fails: a check that no test depends on luck.
#   bash scripts/repeat-tests.sh [runs, default 20] [parallel tests, default 32]
# Expects a built default preset (bash scripts/test.sh builds one).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20}"
jobs="${2:-32}"
for ((run = 1; run <= runs; ++run)); do
    if ! ctest --test-dir build/default -j "$jobs" --output-on-failure > "build/default/repeat-run-$run.log" 2>&1; then
        echo "run $run of $runs failed; see build/default/repeat-run-$run.log"
        grep -E "\(Failed\)|\(Timeout\)|\(Subprocess" "build/default/repeat-run-$run.log" || true
        exit 1
    fi
    echo "run $run of $runs passed"
done
