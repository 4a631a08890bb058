#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the README's pictures of both windows on a private Xvfb display, each with the
# letter A drawn and its array text shown, at the toolkit's scale factor 1 and 2:
#   rasterim.png  rasterim@2x.png  pixlet.png  pixlet@2x.png
#
#   docs/screenshots.sh BUILD_DIR [OUTPUT_DIR]     (OUTPUT_DIR defaults to docs/)
# Needs xvfb-run, xdotool, xclip and ImageMagick's import.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:?usage: docs/screenshots.sh BUILD_DIR [OUTPUT_DIR]}" && pwd)
out=${2:-$here}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The screen must hold Rasterim's window at scale 2 (1076 x 1058), or the crop is cut off.
if [[ -z ${LCD_SCREENSHOT_DISPLAY:-} ]]; then
    export LCD_SCREENSHOT_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 2400x1600x24 -nolisten tcp" bash "$0" "$build" "$out"
fi

# Qt wants a private runtime folder; a bare Xvfb session has none.
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# shellcheck source=../symbol/tools/pixlet_x11.sh
source "$root/symbol/tools/pixlet_x11.sh"
scale=1
# The helpers click at the form's own coordinates; the scaled window has them times $scale.
pixlet_click() {
    xdotool mousemove --window "$PIXLET_WINDOW" $(($1 * scale)) $(($2 * scale)) click 1
}

pixlet_shot() { # pixlet_shot OUTPUT
    QT_SCALE_FACTOR=$scale pixlet_start "$build/symbol/Pixlet"
    pixlet_draw "${PIXLET_LETTER_A[@]}"
    # Copying the array box waits until Pixlet has handled the last click; End then drops
    # the selection again so that the picture shows the box as it reads.
    pixlet_copy_box 166 202
    pixlet_wait_clipboard "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} "
    xdotool key End mousemove 0 0
    sleep 0.3
    import -window "$PIXLET_WINDOW" "$1"
    pixlet_stop
}

for scale in 1 2; do
    suffix=
    [[ $scale == 1 ]] || suffix=@${scale}x
    QT_SCALE_FACTOR=$scale bash "$root/matrix_window/tools/screenshot-inner.sh" \
        "$build/matrix_window/Rasterim" "$out/rasterim$suffix.png"
    pixlet_shot "$out/pixlet$suffix.png"
    # Drop import's page offset and time stamps: the same windows give the same files.
    mogrify +repage -strip -define png:exclude-chunks=date,time \
        "$out/rasterim$suffix.png" "$out/pixlet$suffix.png"
    echo "saved $out/rasterim$suffix.png $out/pixlet$suffix.png"
done
