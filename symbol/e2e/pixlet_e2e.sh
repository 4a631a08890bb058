#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end flows against the built Pixlet on a real X server (Xvfb) with
# real input (xdotool) and the real clipboard (xclip).
# Usage: pixlet_e2e.sh <path to Pixlet>. Exits 77 (skipped) when a tool is missing.
set -euo pipefail

pixlet=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

for tool in xvfb-run Xvfb xdotool xclip; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

# Re-run this script inside a private Xvfb display.
if [[ -z ${PIXLET_E2E_DISPLAY_READY:-} ]]; then
    export PIXLET_E2E_DISPLAY_READY=1
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi

# shellcheck source=../tools/pixlet_x11.sh
source "$here/../tools/pixlet_x11.sh"
trap pixlet_stop EXIT

failures=0
check_clipboard() { # <what> <expected>
    if pixlet_wait_clipboard "$2"; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        failures=$((failures + 1))
    fi
}

# Flow 1: draw the letter A, copy the array box and row box 4.
pixlet_start "$pixlet"
pixlet_draw "${PIXLET_LETTER_A[@]}"
pixlet_copy_box 166 202 # BytesMassive
check_clipboard "letter A array text" "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} "
pixlet_copy_box 235 85 # ByteShow_4
check_clipboard "letter A row 4" "Byte_4=  0x1F"

# Flow 2: clear, then a double click on a pixel leaves it off but
# recomputes; one more click turns it on.
pixlet_click 168 239 # CleanSegment
pixlet_copy_box 166 202
check_clipboard "cleared array text" "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} "
xdotool mousemove --window "$PIXLET_WINDOW" $((137 + 9)) $((19 * 8 + 9)) click --repeat 2 --delay 50 1
pixlet_click_pixel 1 4
pixlet_copy_box 166 202
check_clipboard "top-left pixel after a double click elsewhere" \
    "Symbol[8]={0x10, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} "
pixlet_copy_box 235 28 # ByteShow_1
check_clipboard "row 1 of the top-left pixel" "Byte_1=  0x10"

# Flow 3: a press dragged off the button and released outside changes nothing.
xdotool mousemove --window "$PIXLET_WINDOW" $((99 + 9)) $((19 * 3 + 9)) mousedown 1 \
    mousemove --window "$PIXLET_WINDOW" 20 250 mouseup 1
pixlet_copy_box 235 66 # ByteShow_3
check_clipboard "press released outside leaves row 3 off" "Byte_3=  0x0"

pixlet_stop
if ((failures > 0)); then
    echo "$failures end-to-end check(s) failed"
    exit 1
fi
echo "all end-to-end checks passed"
