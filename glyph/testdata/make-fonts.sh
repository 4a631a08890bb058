#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the other forms of the hand-written test fonts tiny6x8.bdf and koi8r6x8.bdf
# (xfonts-utils, bdf2psf, gzip).
set -e
cd "$(dirname "$0")"
bdftopcf -o tiny6x8.pcf tiny6x8.bdf
gzip -9 -n -k -f tiny6x8.pcf
fonttosfnt -b -o tiny6x8.otb tiny6x8.bdf
gzip -9 -n -c tiny6x8.bdf >tiny6x8.bdf.gz
# A console font (PSF 2) as Debian's bdf2psf writes it, plain and packed. Glyph slots the
# font leaves empty hold whatever bdf2psf puts there; no character points at them.
bdf2psf --fb tiny6x8.bdf /usr/share/bdf2psf/standard.equivalents \
    /usr/share/bdf2psf/ascii.set+tiny-extra.set 256 tiny6x8.psf 2>/dev/null
gzip -9 -n -c tiny6x8.psf >tiny6x8.psf.gz
# KOI8-R, packed as X11's 5x7-KOI8-R.pcf.gz is.
bdftopcf koi8r6x8.bdf | gzip -9 -n >koi8r6x8.pcf.gz
