#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# LVGL font benchmark: bench/fonts/lvgl.sh [ROUNDS]  (10 rounds when not given)
#
# DejaVu Sans at 16 px, 4 bits a pixel, compressed, the printable ASCII set, Latin-1
# (0xA0-0xFF) and Cyrillic (0x400-0x4FF), as LVGL C source: rastercode beside LVGL's own
# converter (lv_font_conv from npm, in build-bench/fonts/peers). Prints the median wall time
# of each and the bytes of each glyph bitmap array, and checks the bars: rastercode at most
# 0.1 x the converter's time, its compressed bitmaps no larger. Not part of the tests.
set -euo pipefail

ROUNDS=${1:-10}
[[ $ROUNDS =~ ^[0-9]+$ && $ROUNDS -ge 1 ]] || { echo "usage: bench/fonts/lvgl.sh [ROUNDS]" >&2; exit 2; }

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/common.sh"
ensure_packages
install_missing python3
command -v npm >/dev/null || install_missing npm

LV_FONT_CONV_VERSION=1.5.3
OUT=$ROOT/build-bench/fonts
mkdir -p "$OUT/lvgl"
lv=$OUT/peers/node_modules/lv_font_conv/lv_font_conv.js
if [ ! -f "$lv" ]; then
    echo "Installing lv_font_conv $LV_FONT_CONV_VERSION into $OUT/peers ..."
    mkdir -p "$OUT/peers"
    npm install --prefix "$OUT/peers" --no-audit --no-fund --silent \
        "lv_font_conv@$LV_FONT_CONV_VERSION" >/dev/null
fi
build_release_rastercode "$OUT/build"
rc=$OUT/build/rastercode/rastercode
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
chars=0x20-0x7E,0xA0-0xFF,0x400-0x4FF

theirs=("node" "$lv" --font "$font" --size 16 --bpp 4 -r "$chars" --format lvgl
        --lv-font-name dejavu_16 -o "$OUT/lvgl/lv_font_conv.c")
# The converter skips the codes the font lacks; so does rastercode, saying which.
ours=("$rc" font render "$font" --size 16 --bpp 4 --chars "$chars" --skip-missing
      --format lvgl --compress --name dejavu_16)

python3 - "$ROUNDS" "$OUT/lvgl" "${#theirs[@]}" "${theirs[@]}" "${ours[@]}" <<'PY'
import re, statistics, subprocess, sys, time
rounds, work, n = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
theirs, ours = sys.argv[4:4 + n], sys.argv[4 + n:]

def median_ms(command, out):
    times = []
    for _ in range(rounds):
        with open(out, "w") as sink:
            start = time.perf_counter()
            subprocess.run(command, stdout=sink, stderr=subprocess.DEVNULL, check=True)
            times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)

def bitmap_bytes(path):
    text = open(path).read()
    body = text[text.index("glyph_bitmap[] = {"):]
    body = re.sub(r"/\*.*?\*/", "", body[:body.index("};")])
    return len(re.findall(r"0x[0-9a-fA-F]+", body))

their_ms = median_ms(theirs, "/dev/null")
our_ms = median_ms(ours, work + "/rastercode.c")
their_bytes = bitmap_bytes(work + "/lv_font_conv.c")
our_bytes = bitmap_bytes(work + "/rastercode.c")
print(f"DejaVu Sans 16 px, 4 bpp, compressed, {rounds} rounds")
print(f"| {'tool':12} | {'median ms':>9} | {'bitmap bytes':>12} |")
print(f"|{'-' * 14}|{'-' * 11}|{'-' * 14}|")
print(f"| {'lv_font_conv':12} | {their_ms:9.1f} | {their_bytes:12} |")
print(f"| {'rastercode':12} | {our_ms:9.1f} | {our_bytes:12} |")
ratio = our_ms / their_ms
print(f"time: {ratio:.3f} x the converter's (bar 0.1): {'met' if ratio <= 0.1 else 'MISSED'}")
print(f"bitmaps: {our_bytes - their_bytes:+d} bytes (bar: no larger): "
      f"{'met' if our_bytes <= their_bytes else 'MISSED'}")
PY
