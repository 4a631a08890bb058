#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a checkout: installs what is missing (scripts/packages.txt),
# configures a release build with Debian's hardening flags, builds and runs CPack.
#   packaging/build-deb.sh [BUILD_DIR]      (default build-deb/; prints the .deb's path last)
# Use a build folder of its own: it is configured for /usr and Debian's compiler flags.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

build=${1:-$ROOT/build-deb}
ensure_packages
mkdir -p "$build"
build=$(cd "$build" && pwd)

# dpkg-buildflags gives what Debian's own packages are built with: fortified calls, a
# stack protector, read-only relocations, immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
# Debian's policy wants the shared C++ runtime, not a copy inside the program.
cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
    -DRASTERCODE_STATIC_CXX_RUNTIME=OFF >/dev/null
if ! cmake --build "$build" -j"$JOBS" --target package >"$build/package.log" 2>&1; then
    grep -v -E '^\[ *[0-9]+%\]' "$build/package.log" | tail -n 60
    echo "Building the package failed (whole log: $build/package.log)" >&2
    exit 1
fi
deb=$(sed -n -E 's/^CPack: - package: (.*\.deb) generated\.$/\1/p' "$build/package.log" | tail -n 1)
[[ -n $deb && -f $deb ]] || { echo "CPack made no .deb (log: $build/package.log)" >&2; exit 1; }
echo "$deb"
