#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end flows against the built Rasterim on a private X server (Xvfb) with real
# input (xdotool) and the real clipboard (xclip).
#   rasterim_e2e.sh <path to Rasterim>
set -euo pipefail

binary=$1

if [[ -z ${RASTERIM_E2E_DISPLAY:-} ]]; then
    export RASTERIM_E2E_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi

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

"$binary" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

win=
for _ in $(seq 100); do
    win=$(xdotool search --name '^Grafimo 16x16$' 2>/dev/null | head -n 1) && [[ -n $win ]] && break
    sleep 0.1
done
[[ -n $win ]] || { echo "FAIL: no window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$win")"
check "window place" "$X,$Y" "467,156"
check "client size" "${WIDTH}x$HEIGHT" "538x529"

click() { # x y in client coordinates
    xdotool mousemove --window "$win" "$1" "$2" click 1
    sleep 0.05
}
cell() { # column row
    click $((22 + 17 * $1 + 8)) $((148 + 17 * $2 + 8))
}
copy_edit1() {
    click 260 482
    xdotool key ctrl+a ctrl+c
    sleep 0.2
    xclip -o -selection clipboard
}

# Flow 1: draw the letter A on the default 5 x 7 matrix, pick the 8-bit stream mode
# with the keyboard, build the array and copy it out of Edit1.
click 104 100 # Create_SG
for c in 1,0 2,0 3,0 0,1 4,1 0,2 4,2 0,3 1,3 2,3 3,3 4,3 0,4 4,4 0,5 4,5 0,6 4,6; do
    cell "${c%,*}" "${c#*,}"
done
click 380 50 # ComboBox1's field
xdotool key Down Down Down
click 97 444 # Create_Mass
check "array text of the letter A, mode 3" "$(copy_edit1)" \
    "Simb_Сompress_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}"

# Flow 2: the keyboard moves the current cell and toggles only its target.
cell 0 0 # turns (0, 0) on
xdotool key ctrl+End # turns (4, 6) off
check "status after Ctrl+End" "$(copy_edit1)" "$(printf 'Клик! Выделенная ячейка: \n Строка: 7 Столбец: 5')"
click 380 50
xdotool key Up Up Up
click 97 444
check "array text after the keys, mode 0" "$(copy_edit1)" \
    "Simb_H_5x7  - {0x1E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x10}"

# Flow 3: a width that is no number gives the error box; Enter closes it and the
# window carries on.
click 168 50 # Horizont_N
xdotool key ctrl+a type abc
click 104 100
box=
for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name '^Rasterim$' 2>/dev/null | head -n 1) && [[ -n $box ]] && break
    sleep 0.1
done
check "error box shown" "${box:+yes}" "yes"
# Keys go to the window under the pointer: there is no window manager.
[[ -n $box ]] && xdotool mousemove --window "$box" 5 5 key Return && sleep 0.3
check "error box closed" "$(xdotool search --onlyvisible --name '^Rasterim$' 2>/dev/null | head -n 1)" ""
cell 2 2
check "the grid still answers" "$(copy_edit1)" "$(printf 'Клик! Выделенная ячейка: \n Строка: 3 Столбец: 3')"

if ((failures > 0)); then
    echo "$failures end-to-end check(s) failed"
    exit 1
fi
echo "all end-to-end checks passed"
