#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# u8g2 benchmark: bench/fonts/u8g2.sh [ROUNDS]  (20 rounds when not given)
#
# X11's misc-fixed 6x13 as BDF, all of its 4121 glyphs, to the C source of a u8g2 font
# through 'rastercode font render --format u8g2', against otf2bdf
# writing a BDF font of similar size (DejaVu Sans Mono at 13 px, all its glyphs). Prints
# the table of median wall time and peak resident memory, then the u8g2 sizes of a few
# fonts. Not part of the tests.
#
# Installs what it needs: the project's packages, Debian's otf2bdf, pcf2bdf (the BDF of
# 6x13 is made from the PCF that xfonts-base ships) and time.
set -euo pipefail

ROUNDS=${1:-20}
[[ $ROUNDS =~ ^[0-9]+$ && $ROUNDS -ge 1 ]] || { echo "usage: bench/fonts/u8g2.sh [ROUNDS]" >&2; exit 2; }

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/common.sh"
ensure_packages

OUT=$ROOT/build-bench/u8g2
mkdir -p "$OUT/work"

install_missing otf2bdf pcf2bdf time python3

build_release_rastercode "$OUT/build"
rc=$OUT/build/rastercode/rastercode

misc=/usr/share/fonts/X11/misc
mono=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
for f in "$misc/6x13.pcf.gz" "$mono"; do
    [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
done
bdf=$OUT/6x13.bdf
gzip -dc "$misc/6x13.pcf.gz" >"$OUT/6x13.pcf"
pcf2bdf -o "$bdf" "$OUT/6x13.pcf"

# The characters the BDF holds, for a run that does not look for the 61 415 it lacks.
own=$(awk '$1 == "ENCODING" && $2 >= 0 { printf "%s0x%X", sep, $2; sep = "," }' "$bdf")

cat >"$OUT/jobs.json" <<JSON
[
  {"name": "otf2bdf, DejaVu Sans Mono 13 px, all glyphs", "check": "ENDFONT",
   "argv": ["otf2bdf", "-p", "13", "-r", "72", "$mono"]},
  {"name": "6x13 BDF to u8g2, 0x0-0xFFFF", "check": "U8G2_FONT_SECTION",
   "argv": ["$rc", "font", "render", "$bdf", "--size", "13", "--chars", "0x0-0xFFFF",
            "--skip-missing", "--format", "u8g2", "--name", "f"]},
  {"name": "6x13 BDF to u8g2, its own characters", "check": "U8G2_FONT_SECTION",
   "argv": ["$rc", "font", "render", "$bdf", "--size", "13", "--chars", "$own",
            "--format", "u8g2", "--name", "f"]}
]
JSON

echo "$ROUNDS rounds ..."
python3 "$ROOT/bench/fonts/measure.py" "$ROUNDS" "$OUT/work" "$OUT/jobs.json" | tee "$OUT/table.md"
grep -c '^STARTCHAR' "$OUT/work/otf2bdf,_DejaVu_Sans_Mono_13_px,_all_glyphs.out" \
    | sed 's/^/otf2bdf glyphs: /'
echo
echo "| font | characters | mode | glyphs | bytes |"
echo "|---|---|---|---|---|"
# The glyphs (the comment's "Glyphs: N/N") and the bytes (the array's declared length) of
# one font.
size_of() {
    local font=$1 size=$2 chars=$3 label=$4 mode=${5:-0} text
    text=$("$rc" font render "$font" --size "$size" --chars "$chars" --skip-missing \
        --format u8g2 --mode "$mode" --name f 2>/dev/null)
    echo "| $(basename "$font") $size px | $label | $mode |" \
        "$(sed -nE 's/^ *Glyphs: ([0-9]+).*/\1/p' <<<"$text") |" \
        "$(sed -nE 's/^const uint8_t f\[([0-9]+)\].*/\1/p' <<<"$text") |"
}
size_of "$bdf" 13 0x20-0xFF "32-255 (_tf)"
size_of "$bdf" 13 0x20-0x7F "32-127 (_tr)"
size_of "$bdf" 13 0x20-0x7F "32-127 (_hr)" 1
size_of "$bdf" 13 0x20-0x7F "32-127 (_mr)" 2
size_of "$bdf" 13 0x0-0xFFFF "all"
size_of "$misc/9x15.pcf.gz" 15 0x20-0xFF "32-255 (_tf)"
size_of "$misc/5x7.pcf.gz" 7 0x20-0x7F "32-127 (_tr)"
size_of /usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf 14 0x20-0x7F "32-127 (_tr)"
size_of /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 12 0x20-0x7F "32-127 (_tr)"
