#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Colour picture benchmark: bench/images/colour.sh [ROUNDS]  (5 rounds when not given)
#
# rastercode against ImageMagick on two jobs of a display's pixel format, run in turns, one
# unmeasured run of each first:
#   photo: a 4000 x 3000 JPEG photo fitted to 320 x 240 and dithered (ordered, 8 x 8) to
#          rgb565 bytes
#     rastercode image encode photo.jpg --fit 320x240 --color rgb565 --dither ordered \
#         --format bin > ...
#     convert photo.jpg -resize 320x240 -ordered-dither o8x8,32,64,32 \
#         -define bmp:subtype=RGB565 photo.bmp
#     (and ImageMagick told the size first, -define jpeg:size=640x480, so that its JPEG
#     reader too decodes at a reduced scale)
#   grey:  a 2048 x 2048 PNG to 4-bit grey, two pixels a byte
#     rastercode image encode pic.png --color gray4 --format bin > ...
#     convert pic.png -colorspace Gray -depth 4 gray:pic.raw
# Prints the best and the median wall time of each, and the ratio of the best times against
# the bar (rastercode at most 0.5 x convert). Not part of the tests.
#
# RASTERCODE=PATH times that program instead of a Release build of its own in
# build-bench/images/build.
set -euo pipefail

ROUNDS=${1:-5}
[[ $ROUNDS =~ ^[0-9]+$ && $ROUNDS -ge 1 ]] || { echo "usage: bench/images/colour.sh [ROUNDS]" >&2; exit 2; }

source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/common.sh"
ensure_packages

OUT=$ROOT/build-bench/images
mkdir -p "$OUT/work"
command -v convert >/dev/null || { echo "ImageMagick's convert is missing (scripts/packages.txt lists imagemagick)" >&2; exit 1; }

if [ -n "${RASTERCODE:-}" ]; then
    rc=$RASTERCODE
else
    build_release_rastercode "$OUT/build"
    rc=$OUT/build/rastercode/rastercode
fi
[ -x "$rc" ] || { echo "no program at $rc" >&2; exit 1; }

# A photo-like picture: a plasma fractal, blurred a little as a lens would, at quality 90.
photo=$OUT/work/photo.jpg
[ -s "$photo" ] || convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1.5 -quality 90 "$photo"
# The 2048 x 2048 8-bit colour PNG: a gradient under a few coloured shapes.
pic=$OUT/work/colour.png
[ -s "$pic" ] || convert -size 2048x2048 gradient:yellow-navy \
    \( -size 2048x2048 xc:none -fill red -draw "circle 1024,1024 1024,640" \
       -fill white -draw "rectangle 160,160 760,900" \
       -fill seagreen -draw "polygon 1300,200 1900,700 1400,900" \) \
    -composite -depth 8 "$pic"

python3 - "$ROUNDS" "$rc" "$OUT/work" <<'PY'
import statistics
import subprocess
import sys
import time

rounds, rc, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
photo, pic = f"{work}/photo.jpg", f"{work}/colour.png"
jobs = {
    "photo": {
        "rastercode": ([rc, "image", "encode", photo, "--fit", "320x240", "--color", "rgb565",
                        "--dither", "ordered", "--format", "bin"], f"{work}/photo.rgb565"),
        "convert": (["convert", photo, "-resize", "320x240", "-ordered-dither",
                     "o8x8,32,64,32", "-define", "bmp:subtype=RGB565", f"{work}/photo.bmp"], None),
        "convert, jpeg:size": (["convert", "-define", "jpeg:size=640x480", photo, "-resize",
                                "320x240", "-ordered-dither", "o8x8,32,64,32", "-define",
                                "bmp:subtype=RGB565", f"{work}/photo-size.bmp"], None),
    },
    "grey": {
        "rastercode": ([rc, "image", "encode", pic, "--color", "gray4", "--format", "bin"],
                       f"{work}/pic.gray4"),
        "convert": (["convert", pic, "-colorspace", "Gray", "-depth", "4",
                     f"gray:{work}/pic.raw"], None),
    },
}


def run(argv, out):
    with open(out or "/dev/null", "wb") as f:
        start = time.perf_counter()
        subprocess.run(argv, stdout=f, check=True)
        return time.perf_counter() - start


for title, group in jobs.items():
    for argv, out in group.values():  # the programs and the pictures into the page cache
        run(argv, out)
    times = {name: [] for name in group}
    for _ in range(rounds):
        for name, (argv, out) in group.items():
            times[name].append(run(argv, out) * 1000)
    best = {name: min(v) for name, v in times.items()}
    print(f"\n{title}\n\n| job | best wall ms | median wall ms |")
    print("|---|---|---|")
    for name, v in times.items():
        print(f"| {name} | {best[name]:.1f} | {statistics.median(v):.1f} |")
    for name in group:
        if name != "rastercode":
            ratio = best["rastercode"] / best[name]
            print(f"rastercode / {name}, best of {rounds}: {ratio:.3f} (bar 0.5: "
                  f"{'met' if ratio <= 0.5 else 'missed'})")
PY
