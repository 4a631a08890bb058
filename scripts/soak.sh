#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak: long event storms on both windows, with resident memory read after a warm-up
# and at the end, and the event rate. A measurement, not a test; run after a build.
#   scripts/soak.sh [EVENTS]     (default 100000 per window)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
events=${1:-100000}
for storm in matrix_window/rasterim_storm_test symbol/pixlet_storm_test; do
    echo "== $storm, $events events"
    QTEST_FUNCTION_TIMEOUT=86400000 QT_QPA_PLATFORM=offscreen STORM_SEED=${STORM_SEED:-42} STORM_EVENTS=$events STORM_REPORT=1 \
        "$ROOT/build/$storm" 2>&1 | grep -E 'soak:|FAIL|Totals'
done
echo "== rastercode, encode and decode in one process"
"$ROOT/build/rastercode/rastercode_soak" "${RASTERCODE_RUNS:-1000000}"
