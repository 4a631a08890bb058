#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the CTest suite of one build N times in a row, to hunt a flaky test, and closes with
# how many runs failed and which tests failed how often.
#
#   scripts/repeat.sh N [CTEST ARGS...]      e.g. scripts/repeat.sh 10 -L e2e
#
# BUILD_DIR picks the build (default build/, built beforehand); JOBS the parallel tests
# (default 2). Each failed run's output is kept in BUILD_DIR/repeat/run-K.log.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:?usage: scripts/repeat.sh N [CTEST ARGS...]}
shift
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "N must be a positive number, not '$runs'" >&2; exit 2; }
build=${BUILD_DIR:-$ROOT/build}
[[ -f $build/CTestTestfile.cmake ]] || { echo "no CTest build in $build: build it first" >&2; exit 2; }
logs=$build/repeat
mkdir -p "$logs"
rm -f "$logs"/run-*.log

failed_runs=0
declare -A failures=()
for k in $(seq "$runs"); do
    log=$logs/run-$k.log
    start=$SECONDS
    if ctest --test-dir "$build" -j"${JOBS:-2}" --output-on-failure "$@" >"$log" 2>&1; then
        echo "run $k of $runs: passed ($((SECONDS - start)) s)"
        rm -f "$log"
        continue
    fi
    failed_runs=$((failed_runs + 1))
    # ctest's closing list: "\t 42 - name (Failed)"
    names=$(sed -n -E 's/^[[:space:]]+[0-9]+ - ([^ ]+) \(.*\)$/\1/p' "$log" | sort -u)
    [[ -n $names ]] || names="(no test named: see $log)"
    echo "run $k of $runs: FAILED ($((SECONDS - start)) s): $(tr '\n' ' ' <<<"$names")"
    while read -r name; do
        failures[$name]=$((${failures[$name]:-0} + 1))
    done <<<"$names"
done

echo "$failed_runs of $runs runs failed"
for name in "${!failures[@]}"; do
    echo "  $name failed in ${failures[$name]} of $runs runs"
done
((failed_runs == 0))
