#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Picture benchmark: bench/images/run.sh [ROUNDS]  (5 rounds when not given)
#
# rastercode against ImageMagick on the same work: a 2048 x 2048 greyscale PNG (a gradient
# under a few shapes) to a 1-bit XBM split at the middle grey,
#   rastercode image encode pic.png --layout rows-lsb --format xbm --name pic > ...
#   convert pic.png -threshold 50% pic.xbm
# run in turns, one unmeasured run of each first. Prints the best and the median wall time
# of each, the ratio of the best times against the bar (rastercode at most 0.5 x convert),
# and whether the two files hold the same picture. Not part of the tests.
#
# RASTERCODE=PATH times that program instead of a Release build of its own in
# build-bench/images/build (a RelWithDebInfo build such as build-nogui does as well).
set -euo pipefail

ROUNDS=${1:-5}
[[ $ROUNDS =~ ^[0-9]+$ && $ROUNDS -ge 1 ]] || { echo "usage: bench/images/run.sh [ROUNDS]" >&2; exit 2; }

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

# The picture: a diagonal gradient from white to black, a black disc, a white rectangle and
# a grey triangle, 8-bit greyscale.
pic=$OUT/work/pic.png
convert -size 2048x2048 gradient:white-black \
    \( -size 2048x2048 xc:none -fill black -draw "circle 1024,1024 1024,640" \
       -fill white -draw "rectangle 160,160 760,900" \
       -fill gray40 -draw "polygon 1300,200 1900,700 1400,900" \) \
    -composite -colorspace Gray -depth 8 -define png:color-type=0 "$pic"

python3 - "$ROUNDS" "$rc" "$OUT/work" <<'PY'
import statistics
import subprocess
import sys
import time

rounds, rc, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
pic = f"{work}/pic.png"
jobs = {
    "rastercode": ([rc, "image", "encode", pic, "--layout", "rows-lsb", "--format", "xbm",
                    "--name", "pic"], f"{work}/rastercode.xbm"),
    "convert": (["convert", pic, "-threshold", "50%", f"{work}/convert.xbm"], None),
}


def run(argv, out):
    with open(out or "/dev/null", "wb") as f:
        start = time.perf_counter()
        subprocess.run(argv, stdout=f, check=True)
        return time.perf_counter() - start


for argv, out in jobs.values():  # the programs and the picture into the page cache
    run(argv, out)
times = {name: [] for name in jobs}
for _ in range(rounds):
    for name, (argv, out) in jobs.items():
        times[name].append(run(argv, out) * 1000)

best = {name: min(v) for name, v in times.items()}
print("| job | best wall ms | median wall ms |")
print("|---|---|---|")
for name, v in times.items():
    print(f"| {name} | {best[name]:.1f} | {statistics.median(v):.1f} |")
ratio = best["rastercode"] / best["convert"]
print(f"\nrastercode / convert, best of {rounds}: {ratio:.3f} (bar 0.5: "
      f"{'met' if ratio <= 0.5 else 'missed'})")
pbms = [subprocess.run([rc, "image", "decode", "--pbm", f"{work}/{name}.xbm"], check=True,
                       capture_output=True).stdout for name in jobs]
print("the two XBM files hold " + ("the same picture" if pbms[0] == pbms[1]
                                   else "different pictures"))
PY
