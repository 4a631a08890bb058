#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes a screenshot of Pixlet with the letter A drawn, on a private Xvfb
# display, for a look at the window as users see it.
# Usage: screenshot.sh <path to Pixlet> [output.png]   (default pixlet.png)
set -euo pipefail

pixlet=$1
output=${2:-pixlet.png}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ -z ${PIXLET_SHOT_DISPLAY_READY:-} ]]; then
    export PIXLET_SHOT_DISPLAY_READY=1
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi

# shellcheck source=pixlet_x11.sh
source "$here/pixlet_x11.sh"
trap pixlet_stop EXIT

pixlet_start "$pixlet"
pixlet_draw "${PIXLET_LETTER_A[@]}"
# Wait until Pixlet has handled the last click: copy the array box and
# wait for its text, then drop the selection again.
pixlet_copy_box 166 202
pixlet_wait_clipboard "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} "
xdotool key End mousemove 0 0
import -window "$PIXLET_WINDOW" "$output"
echo "saved $output"
