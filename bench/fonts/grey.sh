#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Grey rendering benchmark: bench/fonts/grey.sh [ROUNDS]  (10 rounds when not given)
#
# Every glyph of DejaVu Sans at 16 px into a sheet, at 1 bit a pixel (FreeType's monochrome
# rasteriser) and at 2, 4 and 8 (light autohinting and the grey rasteriser), and the
# everyday GFX job (DejaVu Sans at 9 points, the printable ASCII set, as a GFX header).
# Prints the median wall time of each and the instructions one run executes
# (valgrind --tool=callgrind: the same count on a busy machine). Not part of the tests.
set -euo pipefail

ROUNDS=${1:-10}
[[ $ROUNDS =~ ^[0-9]+$ && $ROUNDS -ge 1 ]] || { echo "usage: bench/fonts/grey.sh [ROUNDS]" >&2; exit 2; }

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/common.sh"
ensure_packages
install_missing valgrind python3

OUT=$ROOT/build-bench/grey
mkdir -p "$OUT"
build_release_rastercode "$OUT/build"
program=$OUT/build/rastercode/rastercode
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# median_ms COMMAND...: the median wall time of ROUNDS runs, standard output discarded.
median_ms() {
    python3 - "$ROUNDS" "$@" <<'PY'
import statistics, subprocess, sys, time
rounds = int(sys.argv[1]); command = sys.argv[2:]
times = []
for _ in range(rounds):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
print(f"{statistics.median(times):.1f}")
PY
}

# instructions COMMAND...: what callgrind counts for one run.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null \
        | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

glyphs=$("$program" font render "$font" --size 16 --chars 0x0-0x10FFFF --skip-missing 2>/dev/null \
    | grep '^--- ' | grep -vc ' reference$' || true)
echo "DejaVu Sans at 16 px: $glyphs glyphs; $ROUNDS rounds"
printf '| %-26s | %10s | %14s |\n' job "median ms" instructions
printf '|%s|%s|%s|\n' "----------------------------" "------------" "----------------"
for bpp in 1 2 4 8; do
    job=("$program" font render "$font" --size 16 --chars 0x0-0x10FFFF --skip-missing --bpp "$bpp")
    printf '| %-26s | %10s | %14s |\n' "sheet, $bpp bit(s) a pixel" "$(median_ms "${job[@]}")" \
        "$(instructions "${job[@]}")"
done
gfx=("$program" font render "$font" --size 9pt --chars 0x20-0x7E --format gfx --name f)
printf '| %-26s | %10s | %14s |\n' "GFX header, 9 pt" "$(median_ms "${gfx[@]}")" \
    "$(instructions "${gfx[@]}")"
