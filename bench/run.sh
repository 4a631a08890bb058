#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The performance benchmark: bench/run.sh [ROUNDS]  (30 rounds when not given)
#
# Builds the programs in a Release build of the project (build-bench/), the floor
# programs and the driver with the same compiler and build type (build-bench/bench/),
# starts a private Xvfb (local socket only, no window manager), runs the driver and
# prints the table. Raw numbers: build-bench/bench-results.csv. Not part of the tests.
set -euo pipefail

ROUNDS=${1:-30}
[[ $ROUNDS =~ ^[0-9]+$ && $ROUNDS -ge 1 ]] || { echo "usage: bench/run.sh [ROUNDS]" >&2; exit 2; }

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/common.sh"
ensure_packages

BUILD=$ROOT/build-bench
echo "Building the programs (Release) in $BUILD ..."
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! cmake --build "$BUILD" -j"$JOBS" --target Rasterim Pixlet rastercode >"$BUILD/build.log" 2>&1; then
    tail -n 60 "$BUILD/build.log"
    echo "Build failed (whole log: $BUILD/build.log)" >&2
    exit 1
fi
# The floor and the driver: the project's compiler, the same build type and flags.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
cmake -S "$ROOT/bench" -B "$BUILD/bench" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
if ! cmake --build "$BUILD/bench" -j"$JOBS" >"$BUILD/bench/build.log" 2>&1; then
    tail -n 60 "$BUILD/bench/build.log"
    echo "Build failed (whole log: $BUILD/bench/build.log)" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a free display number it picks itself; no TCP.
mkdir -m 700 "$work/runtime"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
     3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$(head -n 1 "$work/display")
echo "Xvfb on $display; $ROUNDS rounds ..."

mkdir -p "$BUILD/bench/logs"
rm -f "$BUILD"/bench/logs/*.log
# A clean, fixed environment for every program alike.
env -i PATH=/usr/bin:/bin HOME="${HOME:-$work}" LANG=C.UTF-8 DISPLAY="$display" \
    XDG_RUNTIME_DIR="$work/runtime" \
    "$BUILD/bench/winbench" --rounds "$ROUNDS" \
    --out "$BUILD/bench-results.csv" --logs "$BUILD/bench/logs" \
    --floor "$BUILD/bench/floor_window" \
    --rasterim "$BUILD/matrix_window/Rasterim" \
    --pixlet "$BUILD/symbol/Pixlet" \
    --print-floor "$BUILD/bench/floor_print" \
    --rastercode "$BUILD/rastercode/rastercode" \
    --picture "$ROOT/bench/picture16.txt" | tee "$BUILD/bench-table.md"
echo "Raw numbers: $BUILD/bench-results.csv; table: $BUILD/bench-table.md"
