# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Where things are on Pixlet's form, in form units, for scripts that drive it through
# scripts/x11.sh (the end-to-end flows and the screenshots).

PIXLET_TITLE='User symbol HD44780'
PIXLET_ARRAY_BOX='166 202'    # BytesMassive
PIXLET_CLEAN_BUTTON='168 239' # CleanSegment

# pixlet_pixel ROW COLUMN: the centre of pixel button Byte<ROW>_<COLUMN>, ROW 1..8 from the
# top, COLUMN 0..4 from the right (buttons are 19 x 19, column 4 leftmost at x 61, row 1
# at y 19).
pixlet_pixel() {
    echo $((137 - 19 * $2 + 9)) $((19 * $1 + 9))
}

# pixlet_row_box ROW: a point inside ByteShow_<ROW>.
pixlet_row_box() {
    echo 235 $((9 + 19 * $1))
}

# The letter A, one "row:columns" entry per row that has lit pixels.
PIXLET_LETTER_A=(1:321 2:40 3:40 4:43210 5:40 6:40 7:40)

# pixlet_draw ROW:COLUMNS...: clicks every listed pixel once.
pixlet_draw() {
    local entry row columns i
    for entry in "$@"; do
        row=${entry%%:*}
        columns=${entry#*:}
        for ((i = 0; i < ${#columns}; i++)); do
            x11_click $(pixlet_pixel "$row" "${columns:i:1}")
        done
    done
}
