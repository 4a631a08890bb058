#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end flows against the built Pixlet on a real X server (Xvfb) with
# real input (xdotool) and the real clipboard (xclip).
# Usage: pixlet_e2e.sh <path to Pixlet>. Exits 77 (skipped) when a tool is missing.
set -euo pipefail

pixlet=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/x11.sh
source "$here/../../scripts/x11.sh"
# shellcheck source=pixlet_form.sh
source "$here/pixlet_form.sh"
x11_require Xvfb xauth xdotool xclip
x11_display 1024x768

failures=0
check_box() { # <what> <x> <y> <expected text of the box there>
    local got
    got=$(x11_copy_box "$2" "$3" || true)
    if [[ $got == "$4" ]]; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        printf '  got:      %q\n  expected: %q\n' "$got" "$4"
        failures=$((failures + 1))
    fi
}

# Flow 1: draw the letter A, copy the array box and row box 4.
x11_start "$PIXLET_TITLE" "$pixlet"
pixlet_draw "${PIXLET_LETTER_A[@]}"
check_box "letter A array text" $PIXLET_ARRAY_BOX \
    "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} "
check_box "letter A row 4" $(pixlet_row_box 4) "Byte_4=  0x1F"

# Flow 2: clear, then a double click on a pixel leaves it off but
# recomputes; one more click turns it on.
x11_click $PIXLET_CLEAN_BUTTON
check_box "cleared array text" $PIXLET_ARRAY_BOX \
    "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} "
x11_double_click $(pixlet_pixel 8 0)
x11_click $(pixlet_pixel 1 4)
check_box "top-left pixel after a double click elsewhere" $PIXLET_ARRAY_BOX \
    "Symbol[8]={0x10, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} "
check_box "row 1 of the top-left pixel" $(pixlet_row_box 1) "Byte_1=  0x10"

# Flow 3: a press dragged off the button and released outside changes nothing.
x11_drag $(pixlet_pixel 3 2) 20 250
check_box "press released outside leaves row 3 off" $(pixlet_row_box 3) "Byte_3=  0x0"

if ((failures > 0)); then
    echo "$failures end-to-end check(s) failed"
    exit 1
fi
echo "all end-to-end checks passed"
