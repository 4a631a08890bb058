#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package test: builds the .deb in BUILD_DIR (packaging/build-deb.sh), validates its
# menu entries, metainfo and the package itself, unpacks it into a scratch root and runs
# the programs from there. Ends with "N passed, N failed"; exits non-zero on any failure.
#   packaging/check.sh BUILD_DIR      (a build folder of its own, e.g. build-deb)
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# check.sh --window PROGRAM TITLE CLASS: starts PROGRAM on a private X display, waits up to
# ten seconds for a window titled TITLE, and checks that the window's WM_CLASS names CLASS,
# the StartupWMClass by which the menu entry finds it.
if [[ ${1:-} == --window ]]; then
    program=$2 title=$3 class=$4
    # shellcheck source=../scripts/x11.sh
    source "$here/../scripts/x11.sh"
    x11_display
    x11_start "$title" "$program" || exit 1
    wm_class=$(xprop -id "$X11_WINDOW" WM_CLASS)
    [[ $wm_class == *"\"$class\""* ]] || { echo "window class is $wm_class, not $class"; exit 1; }
    exit 0
fi

build=${1:?usage: packaging/check.sh BUILD_DIR}
passed=0
failed=0
pass() {
    echo "ok   $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL $1"
    [[ -n ${2:-} ]] && sed 's/^/     /' <<<"$2"
    failed=$((failed + 1))
}
finish() {
    echo "$passed passed, $failed failed"
    [[ $failed == 0 ]]
    exit
}
# check NAME COMMAND...: one check, passed when COMMAND succeeds; its output shows on failure.
check() {
    local name=$1 output
    shift
    if output=$("$@" 2>&1); then pass "$name"; else fail "$name" "$output"; fi
}

echo "== building the package"
if deb=$("$here/build-deb.sh" "$build" | tail -n 1) && [[ -f $deb ]]; then
    pass "package built: $(basename "$deb")"
else
    fail "package built" "$deb"
    finish
fi
version=$(dpkg-deb -f "$deb" Version)
package=$(dpkg-deb -f "$deb" Package)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

echo "== the package's contents"
# Every file and link the package holds, no more and no less.
expected=$(sort <<EOF
usr/bin/Pixlet
usr/bin/Rasterim
usr/bin/pixlet -> Pixlet
usr/bin/rastercode
usr/bin/rasterim -> Rasterim
usr/share/applications/Pixlet.desktop
usr/share/applications/Rasterim.desktop
usr/share/doc/$package/changelog.gz
usr/share/doc/$package/copyright
usr/share/doc/$package/docs/rastercode-dejavu12.png
usr/share/doc/$package/docs/rastercode-gfx-dejavu9.png
usr/share/doc/$package/docs/rastercode-grey16.png
usr/share/doc/$package/docs/rastercode-logo.png
usr/share/doc/$package/rastercode/README.md
usr/share/doc/$package/rastercode/examples/letter_a.c
usr/share/doc/$package/rastercode/examples/letter_a.txt
usr/share/doc/$package/rastercode/examples/sheet_abzhe.txt
usr/share/doc/$package/rastercode/examples/symbol_a.txt
$(for size in 16 24 32 48 64 128 256; do
    echo "usr/share/icons/hicolor/${size}x$size/apps/pixlet.png"
    echo "usr/share/icons/hicolor/${size}x$size/apps/rasterim.png"
done)
usr/share/icons/hicolor/scalable/apps/pixlet.svg
usr/share/icons/hicolor/scalable/apps/rasterim.svg
usr/share/man/man1/Pixlet.1.gz
usr/share/man/man1/Rasterim.1.gz
usr/share/man/man1/pixlet.1.gz -> Pixlet.1.gz
usr/share/man/man1/rastercode.1.gz
usr/share/man/man1/rasterim.1.gz -> Rasterim.1.gz
usr/share/metainfo/invalid.lcdglyph.pixlet.metainfo.xml
usr/share/metainfo/invalid.lcdglyph.rasterim.metainfo.xml
EOF
)
actual=$(cd "$root" && find . -type f -printf '%P\n' -o -type l -printf '%P -> %l\n' | sort)
check "file list is as expected" diff <(echo "$expected") <(echo "$actual")

programs_stripped() {
    local f
    for f in Rasterim Pixlet rastercode; do
        file -b "$root/usr/bin/$f" | grep -q 'ELF.*, stripped' || { echo "$f: $(file -b "$root/usr/bin/$f")"; return 1; }
    done
}
check "programs are stripped" programs_stripped

pages_compressed() {
    local f
    for f in "$root"/usr/share/man/man1/*.1.gz "$root/usr/share/doc/$package/changelog.gz"; do
        gzip -t "$f" || return 1
    done
}
check "manual pages and changelog are gzip files" pages_compressed
check "manual pages render without warnings" \
    bash -c 'for f in "$1"/usr/share/man/man1/[!a-z]*.1.gz "$1"/usr/share/man/man1/rastercode.1.gz; do
                 out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$f" 2>&1 >/dev/null)
                 [[ -z $out ]] || { echo "$f: $out"; exit 1; }
             done' - "$root"

copyright_is_machine_readable() {
    local file=$root/usr/share/doc/$package/copyright
    head -n 1 "$file" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -qx 'License: MIT' "$file"
}
check "copyright file is machine-readable and names MIT" copyright_is_machine_readable

# One version number everywhere: the package's (from project()), the changelog's, the
# newest release in each metainfo file and what rastercode reports.
versions_agree() {
    local got f
    got=$(zcat "$root/usr/share/doc/$package/changelog.gz" | sed -n -E '1s/^[^ ]+ \(([^)]*)\).*/\1/p')
    [[ $got == "$version" ]] || { echo "changelog: $got, package: $version"; return 1; }
    for f in "$root"/usr/share/metainfo/*.xml; do
        got=$(grep -o -m 1 '<release version="[^"]*"' "$f" | cut -d'"' -f2)
        [[ $got == "$version" ]] || { echo "$(basename "$f"): $got, package: $version"; return 1; }
    done
    got=$("$root/usr/bin/rastercode" --version)
    [[ $got == "rastercode $version" ]] || { echo "rastercode --version: $got, package: $version"; return 1; }
}
check "versions agree ($version)" versions_agree

echo "== validators"
for f in "$root"/usr/share/applications/*.desktop; do
    check "desktop-file-validate $(basename "$f")" desktop-file-validate "$f"
done
# Info-level hints pass (the project has no domain, so its IDs live under .invalid);
# a warning or an error fails.
metainfo_valid() {
    local out
    out=$(appstreamcli validate --no-net "$1" 2>&1)
    local status=$?
    echo "$out"
    [[ $status == 0 ]] && ! grep -qE '^ *[EW]: ' <<<"$out"
}
for f in "$root"/usr/share/metainfo/*.xml; do
    check "appstreamcli validate $(basename "$f")" metainfo_valid "$f"
done

lintian_out=$(lintian --fail-on error "$deb" 2>&1)
lintian_status=$?
if [[ $lintian_status == 0 ]]; then
    pass "lintian: no errors"
else
    fail "lintian: errors" "$lintian_out"
fi
if grep -q '^W: ' <<<"$lintian_out"; then
    echo "     lintian warnings (not failing the run):"
    grep '^W: ' <<<"$lintian_out" | sed 's/^/     /'
fi

echo "== the installed programs"
check "installed rastercode --version" "$root/usr/bin/rastercode" --version
encode_letter() {
    local got
    got=$(printf '.###.\n#...#\n#...#\n#####\n#...#\n#...#\n#...#\n' | "$root/usr/bin/rastercode" encode --mode 0)
    [[ $got == 'Simb_H_5x7  - {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}' ]] || { echo "got: $got"; return 1; }
}
check "installed rastercode encodes the letter A" encode_letter
# Started by their lower-case links, which also checks that those lead to the programs;
# the window must carry the class that its menu entry names.
for entry in Rasterim:"Grafimo 16x16" Pixlet:"User symbol HD44780"; do
    name=${entry%%:*}
    class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$name.desktop")
    link=${name,,}
    check "installed $link shows its window" \
        bash "$here/check.sh" --window "$root/usr/bin/$link" "${entry#*:}" "$class"
done

finish
