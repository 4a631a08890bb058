# SPDX-License-Identifier: MIT
# Shared by run.sh and test.sh: installs what is missing, then configures and builds.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-2}

# install_missing PACKAGE...: installs those of the Debian packages that are missing.
install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# The packages the build, the programs and every CI stage need.
ensure_packages() {
    # shellcheck disable=SC2046 # one package a word
    install_missing $(grep -v -E '^\s*(#|$)' "$ROOT/scripts/packages.txt")
}

# build_release_rastercode DIR: a Release build of rastercode alone (no windows) in DIR,
# for the benchmarks; the program is DIR/rastercode/rastercode.
build_release_rastercode() {
    local dir=$1
    echo "Building rastercode (Release) in $dir ..."
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DLCD_BUILD_GUI=OFF >/dev/null
    if ! cmake --build "$dir" -j"$JOBS" --target rastercode >"$dir/build.log" 2>&1; then
        tail -n 60 "$dir/build.log"
        echo "Build failed (whole log: $dir/build.log)" >&2
        return 1
    fi
}

# configure_and_build <build dir> [cmake options...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    if ! cmake --build "$dir" -j"$JOBS" >"$dir/build.log" 2>&1; then
        grep -v -E '^\[ *[0-9]+%\]' "$dir/build.log" | tail -n 60
        echo "Build failed in $dir (whole log: $dir/build.log)" >&2
        return 1
    fi
}
