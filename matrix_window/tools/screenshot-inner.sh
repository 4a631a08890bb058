#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs inside the X server that screenshot.sh starts.
set -euo pipefail
binary=$1
out=$2
"$binary" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    win=$(xdotool search --name '^Grafimo 16x16$' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
done
scale=${QT_SCALE_FACTOR:-1}
eval "$(xdotool getwindowgeometry --shell "$win")"
click() { # client coordinates of the unscaled form
    xdotool mousemove "$((X + $1 * scale))" "$((Y + $2 * scale))" click 1
    sleep 0.1
}
click 104 100 # Create_SG
# The letter A in the 5 x 7 grid at (20, 146): cell (c, r) centre at 22 + 17c + 8.
for cell in 1,0 2,0 3,0 0,1 4,1 0,2 4,2 0,3 1,3 2,3 3,3 4,3 0,4 4,4 0,5 4,5 0,6 4,6; do
    click $((30 + 17 * ${cell%,*})) $((156 + 17 * ${cell#*,}))
done
click 97 444 # Create_Mass
sleep 0.3
import -window root -crop "$((538 * scale))x$((529 * scale))+$X+$Y" "$out"
