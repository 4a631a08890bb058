#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the glyph library's readers and decoders for a bounded time; exits non-zero on
# a finding.
#
#   glyph/fuzz/run.sh [extra cmake options...]
#
# Configures build-fuzz/ with clang and LCD_FUZZ=ON, builds the libFuzzer target and runs
# it from the committed seed corpus for FUZZ_SECONDS (60 by default). Without clang it
# builds the seeded random driver with the default compiler and sanitizers instead and
# runs that for the same time (FUZZ_ENGINE=driver forces this). Crash inputs are kept in
# build-fuzz/rastercode-findings/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECONDS_TOTAL=${FUZZ_SECONDS:-60}
SEEDS=$ROOT/glyph/fuzz/corpus
MAX_LEN=4096
JOBS=${JOBS:-2}

configure_and_build() {
    local target=$1
    shift
    if ! cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCD_BUILD_GUI=OFF "$@" \
            >"$BUILD/configure.log" 2>&1; then
        tail -n 30 "$BUILD/configure.log"
        echo "fuzz: configuring $BUILD failed" >&2
        exit 1
    fi
    if ! cmake --build "$BUILD" -j"$JOBS" --target "$target" >"$BUILD/build.log" 2>&1; then
        grep -v -E '^\[ *[0-9]+%\]' "$BUILD/build.log" | tail -n 40
        echo "fuzz: building $target failed" >&2
        exit 1
    fi
}

mkdir -p "$BUILD"
findings=$BUILD/rastercode-findings

if [ "${FUZZ_ENGINE:-}" != driver ] && command -v clang >/dev/null && command -v clang++ >/dev/null; then
    # LCD_SANITIZE puts AddressSanitizer and UBSan into the cores as well.
    CC=clang CXX=clang++ configure_and_build glyph_fuzz -DLCD_FUZZ=ON -DLCD_SANITIZE=ON "$@"
    # libFuzzer adds what it learns to the first corpus directory: a scratch copy keeps
    # the committed seeds as they are.
    work=$BUILD/rastercode-corpus
    rm -rf "$work" && mkdir -p "$work" "$findings"
    cp "$SEEDS"/* "$work"/
    echo "fuzz: libFuzzer for ${SECONDS_TOTAL}s on $(ls "$SEEDS" | wc -l) seeds"
    status=0
    "$BUILD/glyph/glyph_fuzz" "$work" \
        -max_total_time="$SECONDS_TOTAL" -max_len="$MAX_LEN" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 2>"$BUILD/rastercode-fuzz.log" \
        || status=$?
    if [ "$status" -ne 0 ]; then
        grep -m 10 -E 'rastercode fuzz finding|ERROR|SUMMARY|Test unit written' \
            "$BUILD/rastercode-fuzz.log" || tail -n 40 "$BUILD/rastercode-fuzz.log"
    else
        grep -E '^(Done|stat::)' "$BUILD/rastercode-fuzz.log" || true
    fi
else
    echo "fuzz: seeded random driver (clang missing or FUZZ_ENGINE=driver)"
    configure_and_build glyph_fuzz_driver -DLCD_FUZZ=OFF -DLCD_SANITIZE=ON "$@"
    status=0
    ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$BUILD/glyph/glyph_fuzz_driver" "$SEEDS" --seconds "$SECONDS_TOTAL" \
        --max-len "$MAX_LEN" --seed "${FUZZ_SEED:-1}" || status=$?
fi

if [ "$status" -ne 0 ]; then
    echo "fuzz: FINDING (exit $status); inputs kept in $findings" >&2
    exit 1
fi
echo "fuzz: no finding"
