// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

namespace glyph {

// A font's glyphs in one common cell, for what shows or stores fixed cells (sheets, the
// preview, the table formats).
struct FontCells
{
    GlyphList glyphs; // without metrics, all of one cell size
    int descent = 0; // rows of the cell below the baseline
    int penColumn = 0; // the cell's column under the pen
};

// Glyphs with metrics are placed on one baseline and one pen position: the cell reaches
// from the leftmost ink or the pen to the furthest ink or advance, and from the highest
// ink to the lowest ink or the baseline, so that every glyph keeps its place against the
// others; glyphs without metrics must already share a cell and are kept as they are.
// Advances beyond the cell's width are lost. Throws InputError when the common cell would be
// larger than `maxCell` either way (what the output the cells go to holds: PackingMaxSize for
// the packing modes, up to GlyphMaxSize for a sheet or a bitmap layout), or the fixed cells
// differ in size.
FontCells fontCells(const Font &font, int maxCell = PackingMaxSize);

} // namespace glyph
