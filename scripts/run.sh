#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: scripts/run.sh [Rasterim|Pixlet|rastercode ARGS...]
# Installs what is missing, builds, and starts the program (Rasterim by default).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

program=${1:-Rasterim}
[ $# -gt 0 ] && shift
case "$program" in
    Rasterim | rasterim) program=Rasterim dir=matrix_window ;;
    Pixlet | pixlet) program=Pixlet dir=symbol ;;
    rastercode) dir=rastercode ;;
    *) echo "usage: scripts/run.sh [Rasterim|Pixlet|rastercode ARGS...]" >&2; exit 2 ;;
esac

ensure_packages
configure_and_build "$ROOT/build" >&2
binary="$ROOT/build/$dir/$program"
if [ ! -x "$binary" ]; then
    echo "$program is not built yet in this checkout." >&2
    exit 1
fi
if [ "$program" != rastercode ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: $program is a window program and needs a desktop session." >&2
    echo "On a machine without one, run it under a virtual X server:" >&2
    echo "    xvfb-run -a $binary" >&2
    exit 1
fi
exec "$binary" "$@"
