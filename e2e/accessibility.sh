#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A window as a screen reader meets it: the program runs on a private Xvfb with a private
# D-Bus session and its own AT-SPI bus and registry, is driven with real clicks and keys,
# and accessibility.py reads its tree over AT-SPI.
#   accessibility.sh rasterim|pixlet <path to the program>
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../scripts/x11.sh
source "$here/../scripts/x11.sh"
# shellcheck source=../symbol/e2e/pixlet_form.sh
source "$here/../symbol/e2e/pixlet_form.sh"

# Debian's interpreter, the one python3-pyatspi installs into.
python=/usr/bin/python3
if [[ ${1:-} != --inside-bus ]]; then
    x11_require Xvfb xauth xdotool dbus-run-session "$python"
    [[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
    "$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
    x11_display 1280x1024
    # The session bus starts the AT-SPI bus launcher when the first client asks for it; it
    # and the registry it starts inherit the display from here.
    status=0
    dbus-run-session -- bash "$0" --inside-bus "$@" || status=$?
    exit $status
fi
shift
window=$1
program=$2
trap x11_cleanup EXIT
# Qt exposes its tree without waiting for a screen reader to ask.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

failures=0
expect() { # APP CHECK ARGS...: one check of accessibility.py
    if ! "$python" "$here/accessibility.py" "$@"; then
        failures=$((failures + 1))
    fi
}

rasterim() {
    # The default 5 x 7 matrix; a click on the cell in column 1, row 2 turns it on.
    x11_start 'Grafimo 16x16' "$program"
    x11_click 104 100 # Create_SG
    x11_click $((30 + 17 * 1)) $((156 + 17 * 2))
    expect Rasterim button 'Очистить/изменить матрицу'
    expect Rasterim has-text "$(printf 'Клик! Выделенная ячейка: \n Строка: 3 Столбец: 2')"
    expect Rasterim cell 7 5 2 1 1 selected focused
    expect Rasterim cell 7 5 6 4 0
    # The Right key moves the current cell to column 2 and turns it on.
    expect Rasterim focus-event Right 2 2 1
    expect Rasterim cell 7 5 2 2 1 selected focused
}

pixlet() {
    # A click on the pixel in row 3, column 2 turns it on, a second one off again.
    x11_start "$PIXLET_TITLE" "$program"
    x11_click $(pixlet_pixel 3 2)
    expect Pixlet has-text 'Symbol[8]={0x0, 0x0, 0x4, 0x0, 0x0, 0x0, 0x0, 0x0} '
    expect Pixlet toggle 'Row 3, column 2' checked
    expect Pixlet toggle 'Row 3, column 1' unchecked
    x11_click $(pixlet_pixel 3 2)
    expect Pixlet toggle 'Row 3, column 2' unchecked
    # Held down, a button reads as pressed and not yet checked; released, as checked.
    x11_move $(pixlet_pixel 3 1) "$X11_WINDOW" mousedown 1
    expect Pixlet toggle 'Row 3, column 1' unchecked pressed
    xdotool mouseup 1
    expect Pixlet toggle 'Row 3, column 1' checked released
}

case $window in
rasterim | pixlet) "$window" ;;
*) echo "usage: accessibility.sh rasterim|pixlet PROGRAM" >&2; exit 2 ;;
esac

if ((failures > 0)); then
    echo "$failures accessibility check(s) failed"
    exit 1
fi
echo "all accessibility checks passed"
