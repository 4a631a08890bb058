#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end flows against the built Rasterim on a private X server (Xvfb) with real
# input (xdotool) and the real clipboard (xclip).
#   rasterim_e2e.sh <path to Rasterim>       Exits 77 (skipped) when a tool is missing.
set -euo pipefail

binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/x11.sh
source "$here/../../scripts/x11.sh"
x11_require Xvfb xauth xdotool xclip
x11_display 1280x1024

failures=0
check() { # <what> <actual> <expected>
    if [[ "$2" == "$3" ]]; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        printf '  got:      %q\n  expected: %q\n' "$2" "$3"
        failures=$((failures + 1))
    fi
}

x11_start 'Grafimo 16x16' "$binary"
read -r x y width height < <(x11_geometry)
check "window place" "$x,$y" "467,156"
check "client size" "${width}x$height" "538x529"

cell() { # column row
    x11_click $((22 + 17 * $1 + 8)) $((148 + 17 * $2 + 8))
}
copy_edit1() {
    x11_copy_box 260 482
}

# Flow 1: draw the letter A on the default 5 x 7 matrix, pick the 8-bit stream mode
# with the keyboard, build the array and copy it out of Edit1.
x11_click 104 100 # Create_SG
for c in 1,0 2,0 3,0 0,1 4,1 0,2 4,2 0,3 1,3 2,3 3,3 4,3 0,4 4,4 0,5 4,5 0,6 4,6; do
    cell "${c%,*}" "${c#*,}"
done
x11_click 380 50 # ComboBox1's field
x11_key Down Down Down
x11_click 97 444 # Create_Mass
check "array text of the letter A, mode 3" "$(copy_edit1)" \
    "Simb_Сompress_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}"

# Flow 2: the keyboard moves the current cell and toggles only its target.
cell 0 0 # turns (0, 0) on
x11_key ctrl+End # turns (4, 6) off
check "status after Ctrl+End" "$(copy_edit1)" "$(printf 'Клик! Выделенная ячейка: \n Строка: 7 Столбец: 5')"
x11_click 380 50
x11_key Up Up Up
x11_click 97 444
check "array text after the keys, mode 0" "$(copy_edit1)" \
    "Simb_H_5x7  - {0x1E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x10}"

# Flow 3: a width that is no number gives the error box; Enter closes it and the
# window carries on.
x11_click 168 50 # Horizont_N
x11_key ctrl+a
x11_type abc
x11_click 104 100
box=$(x11_wait_window Rasterim "$X11_TIMEOUT" || true)
check "error box shown" "${box:+yes}" "yes"
# Keys go to the window under the pointer: there is no window manager.
if [[ -n $box ]]; then
    x11_move 5 5 "$box"
    x11_key Return
fi
closed=no
x11_wait_no_window Rasterim "$X11_TIMEOUT" && closed=yes
check "error box closed" "$closed" "yes"
cell 2 2
check "the grid still answers" "$(copy_edit1)" "$(printf 'Клик! Выделенная ячейка: \n Строка: 3 Столбец: 3')"

if ((failures > 0)); then
    echo "$failures end-to-end check(s) failed"
    exit 1
fi
echo "all end-to-end checks passed"
