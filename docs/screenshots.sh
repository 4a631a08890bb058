#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's pictures of both windows, each with the letter A drawn and its array text
# shown, rendered on a private Xvfb at the toolkit's scale factors 1 and 2:
#   rasterim.png  rasterim@2x.png  pixlet.png  pixlet@2x.png
#
#   docs/screenshots.sh BUILD_DIR [OUTPUT_DIR]   renders them (OUTPUT_DIR defaults to docs/)
#   docs/screenshots.sh --check BUILD_DIR [DIR]  renders them into DIR (default
#       BUILD_DIR/screenshots) and compares them pixel by pixel with the committed ones
#   SCALES="1.5" docs/screenshots.sh BUILD_DIR /tmp/look   other scales, for a look
#
# Needs Xvfb, xauth, xdotool, xclip and ImageMagick; --check exits 77 (skipped) without them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
# shellcheck source=../scripts/x11.sh
source "$root/scripts/x11.sh"
# shellcheck source=../symbol/e2e/pixlet_form.sh
source "$root/symbol/e2e/pixlet_form.sh"

check=
if [[ ${1:-} == --check ]]; then
    check=1
    shift
fi
build=$(cd "${1:?usage: docs/screenshots.sh [--check] BUILD_DIR [OUTPUT_DIR]}" && pwd)
if [[ -n $check ]]; then
    out=${2:-$build/screenshots}
    x11_require Xvfb xauth xdotool xclip import mogrify compare
else
    out=${2:-$here}
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
scales=${SCALES:-1 2}

# The screen must hold Rasterim's window at scale 2 (1076 x 1058).
x11_display 2400x1600

LETTER_A_ARRAY='Simb_H_5x7  - {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}'
LETTER_A_SYMBOL='Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} '

# Each scene copies its array text, which proves that the program handled every click
# before it, puts the focus where a user's last click would leave it, takes the pointer
# off the window (no hover look) and waits for the program once more before the picture.
fail_scene() {
    echo "$1: the scene did not come out as intended: $2" >&2
    exit 1
}

rasterim_scene() { # OUTPUT
    local got
    x11_start 'Grafimo 16x16' "$build/matrix_window/Rasterim"
    x11_click 104 100 # Create_SG, the default 5 x 7
    # The letter A: cell (column, row) has its centre at 30 + 17 column, 156 + 17 row.
    for cell in 1,0 2,0 3,0 0,1 4,1 0,2 4,2 0,3 1,3 2,3 3,3 4,3 0,4 4,4 0,5 4,5 0,6 4,6; do
        x11_click $((30 + 17 * ${cell%,*})) $((156 + 17 * ${cell#*,}))
    done
    x11_click 97 444 # Create_Mass
    got=$(x11_copy_box 260 482) # Edit1
    [[ $got == "$LETTER_A_ARRAY" ]] || fail_scene "$1" "Edit1 holds '$got'"
    x11_click 97 444 # Create_Mass again: the same text, the focus back on the button
    xdotool mousemove 0 0
    x11_roundtrip
    x11_shot "$1"
    x11_stop
}

pixlet_scene() { # OUTPUT
    local got
    x11_start "$PIXLET_TITLE" "$build/symbol/Pixlet"
    pixlet_draw "${PIXLET_LETTER_A[@]}"
    got=$(x11_copy_box $PIXLET_ARRAY_BOX)
    [[ $got == "$LETTER_A_SYMBOL" ]] || fail_scene "$1" "BytesMassive holds '$got'"
    # Back to the clear button: no blinking text cursor in the picture.
    x11_key shift+Tab
    xdotool mousemove 0 0
    x11_roundtrip
    x11_shot "$1"
    x11_stop
}

pictures=()
for X11_SCALE in $scales; do
    suffix=
    [[ $X11_SCALE == 1 ]] || suffix=@${X11_SCALE}x
    rasterim_scene "$out/rasterim$suffix.png"
    pixlet_scene "$out/pixlet$suffix.png"
    pictures+=("rasterim$suffix.png" "pixlet$suffix.png")
done

if [[ -z $check ]]; then
    for picture in "${pictures[@]}"; do
        echo "saved $out/$picture"
    done
    exit 0
fi

# The check: every committed picture against its fresh rendering, exact to the pixel.
failed=0
for picture in "${pictures[@]}"; do
    committed=$here/$picture
    fresh=$out/$picture
    if [[ ! -f $committed ]]; then
        echo "FAIL docs/$picture is missing"
        failed=$((failed + 1))
        continue
    fi
    committed_size=$(identify -format '%wx%h' "$committed")
    fresh_size=$(identify -format '%wx%h' "$fresh")
    if [[ $committed_size != "$fresh_size" ]]; then
        echo "FAIL docs/$picture is $committed_size, the window now draws $fresh_size (fresh picture: $fresh)"
        failed=$((failed + 1))
        continue
    fi
    # compare prints the number of differing pixels on stderr and exits 1 when there are any.
    differing=$(compare -metric AE "$committed" "$fresh" "$out/${picture%.png}-diff.png" 2>&1 || true)
    if [[ $differing == 0 ]]; then
        echo "ok   docs/$picture"
    else
        echo "FAIL docs/$picture: $differing pixels differ from the window as it draws now"
        echo "     (fresh picture: $fresh, differences in red: $out/${picture%.png}-diff.png)"
        failed=$((failed + 1))
    fi
done
if ((failed > 0)); then
    echo "$failed picture(s) out of date. If the change in drawing is meant, regenerate them"
    echo "with   docs/screenshots.sh $(realpath --relative-to="$root" "$build")   and commit them with the change."
    exit 1
fi
echo "all ${#pictures[@]} pictures are current"
