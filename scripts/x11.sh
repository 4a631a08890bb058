# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Drives the programs on a private X server with real input, for the end-to-end flows, the
# screenshots and the package check. Source it, then:
#
#   x11_require xdotool xclip          # exits 77 (skipped) when a tool is missing
#   x11_display 1280x1024              # a private Xvfb; DISPLAY points at it until exit
#   x11_start 'Grafimo 16x16' build/matrix_window/Rasterim
#   x11_click 104 100                  # window-relative, in form units (times X11_SCALE)
#   x11_key ctrl+End; x11_type abc
#   text=$(x11_copy_box 260 482)       # click into a box, select all, copy, read
#   x11_shot out.png                   # the window (or `x11_shot out.png root`)
#
# There is no window manager: a window has no frame and sits where the program put it, so
# window-relative coordinates are the form's own. Nothing here sleeps a fixed time; every
# wait polls for what it waits for (a window, a clipboard text) and gives up after a
# timeout with a message. Everything started here (the server, the programs, the scratch
# folder) is ended on exit.

X11_SCALE=${X11_SCALE:-1} # the scale factor the programs run at (QT_SCALE_FACTOR)
# How long a wait may take before it fails, in seconds. Waits poll, so a generous bound
# costs nothing when all goes well and keeps a sanitizer build on a busy machine passing.
X11_TIMEOUT=${X11_TIMEOUT:-30}
X11_WINDOW=               # the window of the program started last
X11_PID=                  # and its process
X11_TMP=
X11_SERVER_PID=
x11_pids=()
declare -A x11_logs=() # each started program's messages, by process
x11_exit_hooks=()

# x11_require TOOL...: skips the whole script (exit 77, CTest's SKIP_RETURN_CODE) when a
# tool is missing.
x11_require() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

# x11_on_exit COMMAND: runs COMMAND (eval'd) on exit, before the server goes.
x11_on_exit() {
    x11_exit_hooks+=("$1")
}

x11_cleanup() {
    local hook pid
    for hook in "${x11_exit_hooks[@]}"; do
        eval "$hook" || true
    done
    for pid in "${x11_pids[@]}"; do
        x11_stop "$pid"
    done
    if [[ -n $X11_SERVER_PID ]]; then
        kill "$X11_SERVER_PID" 2>/dev/null || true
        wait "$X11_SERVER_PID" 2>/dev/null || true
        X11_SERVER_PID=
    fi
    [[ -z $X11_TMP ]] || rm -rf "$X11_TMP"
}

# x11_display [WIDTHxHEIGHT]: starts a private Xvfb (default 1280x1024, 24-bit) on a display
# number the server finds free itself, listening on its local socket only and admitting only
# clients that hold a fresh cookie; exports DISPLAY, XAUTHORITY and a private
# XDG_RUNTIME_DIR (Qt wants one). The server and the scratch folder go on exit.
x11_display() {
    local size=${1:-1280x1024} cookie number='' _
    X11_TMP=$(mktemp -d)
    trap x11_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    mkdir -m 700 "$X11_TMP/runtime"
    export XDG_RUNTIME_DIR=$X11_TMP/runtime
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    # The server loads every cookie of its file whatever display it names; the clients'
    # file names the display, which is known only once the server has picked it.
    touch "$X11_TMP/server.auth" "$X11_TMP/client.auth"
    xauth -q -f "$X11_TMP/server.auth" add :0 . "$cookie"
    # -noreset: by default the server resets itself whenever its last client leaves, and a
    # program that connects during the reset, as the next one does right after x11_stop
    # ended the last, is cut off ("could not connect to display").
    Xvfb -displayfd 3 -auth "$X11_TMP/server.auth" -nolisten tcp -noreset \
        -screen 0 "${size}x24" 3>"$X11_TMP/display" 2>"$X11_TMP/xvfb.log" &
    X11_SERVER_PID=$!
    # -displayfd writes the number once the server accepts connections.
    for _ in $(seq 200); do
        number=$(cat "$X11_TMP/display")
        [[ -n $number ]] && break
        kill -0 "$X11_SERVER_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [[ -z $number ]]; then
        echo "Xvfb did not start:" >&2
        cat "$X11_TMP/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=:$number
    export XAUTHORITY=$X11_TMP/client.auth
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
}

# x11_server_fault WHAT: says that the X server failed WHAT, whether it still runs, and
# its log; for failures that are the server's, not a program's.
x11_server_fault() {
    local state=running
    kill -0 "$X11_SERVER_PID" 2>/dev/null || state=gone
    {
        echo "X server fault: $1 (the server on $DISPLAY, process $X11_SERVER_PID, is $state)"
        echo "--- server log ($X11_TMP/xvfb.log):"
        cat "$X11_TMP/xvfb.log"
        echo "--- end of server log"
    } >&2
}

# x11_check_server: fails with the server's log unless the server answers a client now.
x11_check_server() {
    command -v xdpyinfo >/dev/null || return 0
    timeout "$X11_TIMEOUT" xdpyinfo >/dev/null 2>"$X11_TMP/check.err" && return 0
    x11_server_fault "it did not answer a client: $(head -c 300 "$X11_TMP/check.err")"
    return 1
}

# x11_wait_window TITLE [SECONDS [PID [LOG]]]: prints the id of the visible window captioned
# exactly TITLE once there is one (default X11_TIMEOUT); fails early when PID has ended,
# then showing its messages (LOG) and, when it could not reach the display, the server's.
x11_wait_window() {
    local title=$1 seconds=${2:-$X11_TIMEOUT} pid=${3:-} log=${4:-} id _
    for _ in $(seq $((seconds * 20))); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        [[ -z $id ]] || { echo "$id"; return 0; }
        if [[ -n $pid ]] && ! kill -0 "$pid" 2>/dev/null; then
            [[ -z $log ]] || cat "$log" >&2
            if [[ -n $log ]] && grep -q 'could not connect to display' "$log"; then
                x11_server_fault "the program could not connect before showing '$title'"
            else
                echo "the program ended before showing a window titled '$title'" >&2
            fi
            return 1
        fi
        sleep 0.05
    done
    echo "no window titled '$title' within $seconds s" >&2
    return 1
}

# x11_wait_no_window TITLE [SECONDS]: waits until no visible window is captioned TITLE.
x11_wait_no_window() {
    local title=$1 seconds=${2:-$X11_TIMEOUT} _
    for _ in $(seq $((seconds * 20))); do
        xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    echo "the window titled '$title' is still there after $seconds s" >&2
    return 1
}

# x11_start TITLE PROGRAM [ARGS...]: starts PROGRAM on the display, waits for its window
# and sets X11_WINDOW and X11_PID. The program is ended on exit if still running.
x11_start() {
    local title=$1 log
    shift
    # A server that cannot take a client now is named as the fault before any program is.
    x11_check_server
    log=$X11_TMP/program-${#x11_pids[@]}.log
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$X11_SCALE "$@" 2>"$log" &
    X11_PID=$!
    x11_pids+=("$X11_PID")
    x11_logs[$X11_PID]=$log
    X11_WINDOW=$(x11_wait_window "$title" "$X11_TIMEOUT" "$X11_PID" "$log")
}

# x11_stop [PID]: ends a program started by x11_start (default the last one).
x11_stop() {
    local pid=${1:-$X11_PID} log
    [[ -n $pid ]] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    # What the program said (a sanitizer's report among it) reaches the test's output.
    log=${x11_logs[$pid]:-}
    if [[ -n $log && -s $log ]]; then
        cat "$log" >&2
        : >"$log"
    fi
}

# x11_geometry [WINDOW]: prints "X Y WIDTH HEIGHT" of a window on the screen.
x11_geometry() {
    # shellcheck disable=SC2034 # set by the eval, WINDOW and SCREEN unused
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "${1:-$X11_WINDOW}")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# x11_scaled N: a form coordinate in the window's pixels at X11_SCALE.
x11_scaled() {
    if [[ $X11_SCALE == 1 ]]; then
        echo "$1"
    else
        awk -v v="$1" -v s="$X11_SCALE" 'BEGIN { printf "%d\n", v * s }'
    fi
}

# x11_move X Y [WINDOW [XDOTOOL COMMANDS...]]: puts the pointer at a point of the window
# (form units), then runs further xdotool commands in the same call (each call costs a
# connection to the server).
x11_move() {
    xdotool mousemove --window "${3:-$X11_WINDOW}" "$(x11_scaled "$1")" "$(x11_scaled "$2")" \
        "${@:4}"
}

# x11_click X Y [WINDOW]: a left click at a point of the window (form units).
x11_click() {
    x11_move "$1" "$2" "${3:-$X11_WINDOW}" click 1
}

# x11_double_click X Y: two left clicks 50 ms apart, within the double-click time.
x11_double_click() {
    x11_move "$1" "$2" "$X11_WINDOW" click --repeat 2 --delay 50 1
}

# x11_drag X1 Y1 X2 Y2: presses the left button at one point, moves, releases at another.
x11_drag() {
    x11_move "$1" "$2" "$X11_WINDOW" mousedown 1 \
        mousemove --window "$X11_WINDOW" "$(x11_scaled "$3")" "$(x11_scaled "$4")" mouseup 1
}

# x11_key KEY...: key strokes (xdotool names: ctrl+a, Return, Down) to the focused window.
x11_key() {
    xdotool key --clearmodifiers "$@"
}

# x11_type TEXT: types TEXT into the focused window.
x11_type() {
    xdotool type --clearmodifiers -- "$1"
}

# x11_clipboard_set TEXT / x11_clipboard_get: the CLIPBOARD selection.
x11_clipboard_set() {
    # xclip stays behind to serve the selection; its output must not hold a caller's $(...).
    printf '%s' "$1" | xclip -i -selection clipboard >/dev/null 2>&1
}
x11_clipboard_get() {
    xclip -o -selection clipboard 2>/dev/null
}

# x11_wait_clipboard TEXT [SECONDS]: waits until the clipboard holds exactly TEXT (a
# program takes the selection only once it has handled the key strokes before).
x11_wait_clipboard() {
    local want=$1 seconds=${2:-$X11_TIMEOUT} got='' _
    for _ in $(seq $((seconds * 20))); do
        got=$(x11_clipboard_get || true)
        [[ $got == "$want" ]] && return 0
        sleep 0.05
    done
    printf 'clipboard: expected %q, got %q\n' "$want" "$got" >&2
    return 1
}

# x11_copy_box X Y: clicks into an edit box, selects all, copies, and prints the clipboard
# once the program has taken it: a marker put there first tells the old text from the new.
x11_copy_box() {
    local marker="x11.sh: nothing copied yet $RANDOM" got='' _
    x11_clipboard_set "$marker"
    x11_click "$1" "$2"
    x11_key ctrl+a ctrl+c
    for _ in $(seq $((X11_TIMEOUT * 20))); do
        got=$(x11_clipboard_get || true)
        if [[ $got != "$marker" ]]; then
            printf '%s\n' "$got"
            return 0
        fi
        sleep 0.05
    done
    echo "nothing was copied from the box at $1, $2 within $X11_TIMEOUT s" >&2
    return 1
}

# x11_roundtrip: asks the program that owns the clipboard (the one that copied last) for
# the formats it offers. It answers only once it has handled every input event sent
# before, so afterwards the program has seen all clicks and keys.
x11_roundtrip() {
    timeout "$X11_TIMEOUT" xclip -o -selection clipboard -t TARGETS >/dev/null
}

# x11_grab OUTPUT.png [WINDOW|root]: a picture of the window (default X11_WINDOW) or the
# whole screen, without time stamps or page offset: the same pixels give the same file.
x11_grab() {
    import -window "${2:-$X11_WINDOW}" "$1"
    mogrify +repage -strip -define png:exclude-chunks=date,time "$1"
}

# x11_shot OUTPUT.png [WINDOW|root]: grabs until two grabs in a row agree (a repaint may
# still be pending after the last event), at most five seconds; the last one stays.
x11_shot() {
    local previous=$X11_TMP/shot-previous.png _
    x11_grab "$previous" "${2:-}"
    for _ in $(seq 50); do
        x11_grab "$1" "${2:-}"
        cmp -s "$previous" "$1" && return 0
        cp "$1" "$previous"
        sleep 0.05
    done
    echo "the picture of the window kept changing for 5 s: $1" >&2
    return 1
}
