#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where both windows open on a real X screen of the given size at scale factors 1, 1.5 and 2:
# Rasterim at its designed place 467, 156 (in form units) wherever its whole window fits
# there, otherwise moved the least that brings it onto the screen, its top-left corner on
# the screen when it is larger; Pixlet centred, and likewise on the screen.
#   e2e/placement.sh WIDTHxHEIGHT RASTERIM PIXLET
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../scripts/x11.sh
source "$root/scripts/x11.sh"
x11_require Xvfb xauth xdotool

size=${1:?usage: e2e/placement.sh WIDTHxHEIGHT RASTERIM PIXLET}
rasterim=${2:?} pixlet=${3:?}
screen_w=${size%x*} screen_h=${size#*x}
x11_display "$size"

passed=0 failed=0
# expect NAME GOT WANT: one figure, within a device pixel: a logical place lands on every
# device pixel only at scale 1.
expect() {
    local name=$1 got=$2 want=$3
    if ((got - want <= 1 && want - got <= 1)); then
        passed=$((passed + 1))
    else
        echo "FAIL: $name is $got, expected $want"
        failed=$((failed + 1))
    fi
}

# on_screen WINDOW X Y W H: the whole window on the screen, to the device pixel; one larger
# than the screen keeps its top-left corner on it.
on_screen() {
    local name=$1 x=$2 y=$3 w=$4 h=$5
    if ((x >= 0 && y >= 0 && (w > screen_w || x + w <= screen_w) \
        && (h > screen_h || y + h <= screen_h))); then
        passed=$((passed + 1))
    else
        echo "FAIL: $name at $x,$y, ${w}x$h is not wholly on the ${screen_w}x$screen_h screen"
        failed=$((failed + 1))
    fi
}

# placed WANTED EXTENT SCREEN: where a window of EXTENT pixels that wants to start at WANTED
# lands: there when it fits, else moved the least onto the screen, else at 0.
placed() {
    local wanted=$1 extent=$2 screen=$3
    if ((extent >= screen)); then
        echo 0
    elif ((wanted + extent > screen)); then
        echo $((screen - extent))
    elif ((wanted < 0)); then
        echo 0
    else
        echo "$wanted"
    fi
}

for scale in 1 1.5 2; do
    X11_SCALE=$scale
    designed_x=$(x11_scaled 467)
    designed_y=$(x11_scaled 156)

    x11_start 'Grafimo 16x16' "$rasterim"
    read -r x y w h < <(x11_geometry)
    echo "scale $scale: Rasterim at $x,$y, ${w}x$h"
    expect "Rasterim's left at scale $scale on $size" "$x" "$(placed "$designed_x" "$w" "$screen_w")"
    expect "Rasterim's top at scale $scale on $size" "$y" "$(placed "$designed_y" "$h" "$screen_h")"
    on_screen "Rasterim at scale $scale" "$x" "$y" "$w" "$h"
    x11_stop

    x11_start 'User symbol HD44780' "$pixlet"
    read -r x y w h < <(x11_geometry)
    echo "scale $scale: Pixlet at $x,$y, ${w}x$h"
    expect "Pixlet's left at scale $scale on $size" "$x" \
        "$(placed $(((screen_w - w) / 2)) "$w" "$screen_w")"
    expect "Pixlet's top at scale $scale on $size" "$y" \
        "$(placed $(((screen_h - h) / 2)) "$h" "$screen_h")"
    on_screen "Pixlet at scale $scale" "$x" "$y" "$w" "$h"
    x11_stop
done

echo "placement on $size: $passed passed, $failed failed"
((failed == 0))
