# SPDX-License-Identifier: MIT
# Shell helpers to drive a running Pixlet on an X display with real input.
# Sourced by the end-to-end test and the screenshot script; both run under
# Xvfb, where no window manager exists: the window sits where Pixlet put it
# and has no frame, so window-relative coordinates are the form's own.

PIXLET_TITLE='User symbol HD44780'
PIXLET_PID=
PIXLET_WINDOW=
PIXLET_RUNTIME_DIR=

# pixlet_start <binary>: starts Pixlet and waits for its window to be mapped.
pixlet_start() {
    # Qt wants a private runtime folder; a bare Xvfb session has none.
    if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
        PIXLET_RUNTIME_DIR=$(mktemp -d)
        export XDG_RUNTIME_DIR=$PIXLET_RUNTIME_DIR
    fi
    QT_QPA_PLATFORM=xcb "$1" &
    PIXLET_PID=$!
    local tries
    for tries in $(seq 100); do
        PIXLET_WINDOW=$(xdotool search --onlyvisible --name "^${PIXLET_TITLE}\$" 2>/dev/null | head -n 1 || true)
        [[ -n $PIXLET_WINDOW ]] && return 0
        kill -0 "$PIXLET_PID" 2>/dev/null || { echo "Pixlet exited before showing its window" >&2; return 1; }
        sleep 0.1
    done
    echo "no window titled '$PIXLET_TITLE' appeared" >&2
    return 1
}

pixlet_stop() {
    if [[ -n $PIXLET_PID ]] && kill -0 "$PIXLET_PID" 2>/dev/null; then
        kill "$PIXLET_PID"
        wait "$PIXLET_PID" 2>/dev/null || true
    fi
    PIXLET_PID=
    if [[ -n $PIXLET_RUNTIME_DIR ]]; then
        rm -rf "$PIXLET_RUNTIME_DIR"
        unset XDG_RUNTIME_DIR
        PIXLET_RUNTIME_DIR=
    fi
}

# pixlet_click <x> <y>: a left click at a point of the form.
pixlet_click() {
    xdotool mousemove --window "$PIXLET_WINDOW" "$1" "$2" click 1
}

# pixlet_click_pixel <row 1..8> <column 0..4>: clicks pixel button Byte<row>_<column>
# in its centre (buttons are 19 x 19, column 4 leftmost at x 61, row 1 at y 19).
pixlet_click_pixel() {
    pixlet_click $((137 - 19 * $2 + 9)) $((19 * $1 + 9))
}

# The letter A, one "row:columns" entry per row that has lit pixels.
PIXLET_LETTER_A=(1:321 2:40 3:40 4:43210 5:40 6:40 7:40)

# pixlet_draw <row:columns>...: clicks every listed pixel once.
pixlet_draw() {
    local entry row columns i
    for entry in "$@"; do
        row=${entry%%:*}
        columns=${entry#*:}
        for ((i = 0; i < ${#columns}; i++)); do
            pixlet_click_pixel "$row" "${columns:i:1}"
        done
    done
}

# pixlet_copy_box <x> <y>: clicks into an edit box, selects all and copies.
pixlet_copy_box() {
    pixlet_click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a ctrl+c
}

# pixlet_wait_clipboard <text>: waits until the clipboard holds exactly <text>
# (Pixlet takes the selection only once it has handled the key strokes).
pixlet_wait_clipboard() {
    local got= tries
    for tries in $(seq 50); do
        got=$(xclip -o -selection clipboard 2>/dev/null || true)
        [[ $got == "$1" ]] && return 0
        sleep 0.1
    done
    echo "clipboard: expected '$1', got '$got'" >&2
    return 1
}
