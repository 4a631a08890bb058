#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes a screenshot of Rasterim under a private Xvfb: a 5 x 7 matrix with the letter A
# drawn and its array text shown.
#   matrix_window/tools/screenshot.sh BUILD_DIR OUTPUT.png [extra Xvfb-side env, e.g. QT_SCALE_FACTOR=2]
set -euo pipefail
build=${1:?build dir}
out=${2:?output png}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    env "$@" bash "$here/screenshot-inner.sh" "$build/matrix_window/Rasterim" "$out"
