#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the other forms of the hand-written test font tiny6x8.bdf (xfonts-utils).
set -e
cd "$(dirname "$0")"
bdftopcf -o tiny6x8.pcf tiny6x8.bdf
gzip -9 -n -k -f tiny6x8.pcf
fonttosfnt -b -o tiny6x8.otb tiny6x8.bdf
