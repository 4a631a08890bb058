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

// One axis of the cell made to fit the chosen glyphs, as the renderer and fontCells place
// them: the origin's place in the cell (the pen's column, or the baseline's row from the
// top). `boxLow`..`boxHigh` is what the font reserves (the advance, or ascent and descent),
// `inkLow`..`inkHigh` the union of the glyphs' ink, both half-open and measured from the
// origin. The box is centred when it fits (an odd spare pixel after it: to the right, or
// below); else the ink starts at the cell's start, so that capitals keep their tops and an
// overflow falls on the right or on the descenders. Then, if the ink fits, it is moved the
// least that brings all of it inside.
int placeAxis(int cellSize, int boxLow, int boxHigh, int inkLow, int inkHigh);

// Glyphs with metrics are placed on one baseline and one pen position, so that every
// glyph keeps its place against the others; glyphs without metrics must already share a
// cell and are kept as they are.
// - A font with its line box (ascent and descent) gets the cell a renderer gives the chosen
//   glyphs of a font: the widest advance by ascent + descent, grown where some glyph's ink
//   reaches past them, the line box centred in the rows and the widest advance in the
//   columns when they fit (an odd spare pixel below and to the right), then moved the least
//   that brings all ink inside.
// - Without it, the cell reaches from the leftmost ink or the pen to the furthest ink or
//   advance, and from the highest ink to the lowest ink or the baseline.
// Advances beyond the cell's width are lost. Throws InputError (Fault::GlyphsTooLarge) when
// the cell would be larger than `maxSide` either way (what the output the cells go to
// holds: PackingMaxSize for the packing modes, up to GlyphMaxSize for a sheet or a bitmap
// layout), InputError when the fixed cells differ in size.
FontCells fontCells(const Font &font, int maxSide = PackingMaxSize);

// The font in fixed cells (fontCells), without metrics; a font of cells as it is.
Font cellFont(const Font &font, int maxSide = PackingMaxSize);

// The font with every glyph in its own box, for a format that needs their places: a cell
// stands on the baseline with its left column at the pen and advances by its width (a
// table of cells keeps no baseline of its own), and the font's line height is the cells'
// height where it gives none. Glyphs with their metrics stay as they are.
Font boxFont(const Font &font);

} // namespace glyph
