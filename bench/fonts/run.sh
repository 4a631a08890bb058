#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Font benchmark: bench/fonts/run.sh [ROUNDS]  (20 rounds when not given)
#
# rastercode against the converters a user would pick instead, on the same work: the
# printable ASCII set of DejaVu Sans Mono at 12 px, 1 bit a pixel, to a text file; DejaVu
# Sans at 9 points at 141 dots an inch, the GFX converter's rendering, as a GFX header
# beside otf2bdf on the same characters at the same size. Then a
# whole Unicode bitmap font (GNU Unifont's Basic Multilingual Plane) through
# 'rastercode font render | rastercode font encode' in one pipe; and the same Basic
# Multilingual Plane from Unifont's OpenType file, rendered into 16 x 16 cells beside
# otf2bdf on the same file at the same 16 px. Prints a table of the median wall time, the
# median CPU time and the peak resident memory. Not part of the tests.
#
# Installs what it needs: the project's packages, Debian's otf2bdf, xfonts-unifont,
# fonts-unifont and time, and lv_font_conv from npm into build-bench/fonts/peers (not
# globally).
set -euo pipefail

ROUNDS=${1:-20}
[[ $ROUNDS =~ ^[0-9]+$ && $ROUNDS -ge 1 ]] || { echo "usage: bench/fonts/run.sh [ROUNDS]" >&2; exit 2; }

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/common.sh"
ensure_packages

LV_FONT_CONV_VERSION=1.5.3
OUT=$ROOT/build-bench/fonts
mkdir -p "$OUT/work"

install_missing otf2bdf xfonts-unifont fonts-unifont time python3
command -v npm >/dev/null || install_missing npm
lv=$OUT/peers/node_modules/lv_font_conv/lv_font_conv.js
if [ ! -f "$lv" ]; then
    echo "Installing lv_font_conv $LV_FONT_CONV_VERSION into $OUT/peers ..."
    mkdir -p "$OUT/peers"
    npm install --prefix "$OUT/peers" --no-audit --no-fund --silent \
        "lv_font_conv@$LV_FONT_CONV_VERSION" >/dev/null
fi

build_release_rastercode "$OUT/build"
rc=$OUT/build/rastercode/rastercode

font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
unifont=/usr/share/fonts/X11/misc/unifont.pcf.gz
unifont_otf=/usr/share/fonts/opentype/unifont/unifont.otf
for f in "$font" "$sans" "$unifont" "$unifont_otf"; do
    [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
done

# Each job writes its text to standard output (otf2bdf and lv_font_conv to a file through
# /dev/stdout). otf2bdf exits with 8 even when it has written the whole font, so the
# output is checked instead of the exit code. otf2bdf's sizes are points at -r dots an
# inch: -r 72 makes them pixels, the same glyphs rastercode renders (its default of 100
# would render Unifont at 22 px).
cat >"$OUT/jobs.json" <<JSON
[
  {"name": "otf2bdf", "check": "ENDFONT",
   "argv": ["otf2bdf", "-p", "12", "-r", "72", "-l", "32_126", "$font"]},
  {"name": "lv_font_conv", "check": "lv_font_t",
   "argv": ["node", "$lv", "--font", "$font", "--bpp", "1", "--size", "12", "-r", "0x20-0x7E",
            "--format", "lvgl", "--no-compress", "-o", "/dev/stdout"]},
  {"name": "rastercode, C header", "check": "static const uint8_t",
   "argv": ["$rc", "font", "render", "$font", "--size", "12", "--mode", "0", "--format", "c"],
   "bars": {"time": [["otf2bdf", 1.00], ["lv_font_conv", 0.05]], "rss": [["otf2bdf", 1.5]]}},
  {"name": "rastercode, sheet", "check": "U+007E",
   "argv": ["$rc", "font", "render", "$font", "--size", "12"],
   "bars": {"time": [["otf2bdf", 1.00], ["lv_font_conv", 0.05]], "rss": [["otf2bdf", 1.5]]}},
  {"name": "otf2bdf, DejaVu Sans 9 pt", "check": "ENDFONT",
   "argv": ["otf2bdf", "-p", "9", "-r", "141", "-l", "32_126", "$sans"]},
  {"name": "rastercode, GFX DejaVu Sans 9 pt", "check": "GFXfont",
   "argv": ["$rc", "font", "render", "$sans", "--size", "9pt", "--dpi", "141", "--chars", "0x20-0x7E",
            "--format", "gfx", "--name", "DejaVuSans9pt7b"],
   "bars": {"time": [["otf2bdf, DejaVu Sans 9 pt", 1.00]], "rss": [["otf2bdf, DejaVu Sans 9 pt", 1.5]]}},
  {"name": "Unifont BMP, render → encode pipe", "check": "FONT_COUNT",
   "argv": ["bash", "-c", "set -o pipefail; '$rc' font render '$unifont' --size 16 --chars 0x0-0xFFFF --skip-missing 2>/dev/null | '$rc' font encode --mode 0 --format c"]},
  {"name": "otf2bdf, Unifont OTF BMP", "check": "ENDFONT",
   "argv": ["otf2bdf", "-r", "72", "-p", "16", "$unifont_otf"]},
  {"name": "rastercode, Unifont OTF BMP", "check": "U+FFFD",
   "argv": ["$rc", "font", "render", "$unifont_otf", "--size", "16", "--chars", "0x0-0xFFFF",
            "--skip-missing", "--cell", "16x16", "--clip"],
   "bars": {"time": [["otf2bdf, Unifont OTF BMP", 1.00]], "rss": [["otf2bdf, Unifont OTF BMP", 1.5]]}}
]
JSON

echo "$ROUNDS rounds ..."
python3 "$ROOT/bench/fonts/measure.py" "$ROUNDS" "$OUT/work" "$OUT/jobs.json" | tee "$OUT/table.md"
echo "Table: $OUT/table.md; outputs: $OUT/work/"
