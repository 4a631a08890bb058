// SPDX-License-Identifier: MIT
#pragma once

#include "CharSet.h"
#include "Glyph.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

struct RenderOptions
{
    std::string fontPath; // a file, or "-" for standard input (read unless fontData is set)
    std::optional<std::string> fontData; // the whole font file, read already
    std::string charset; // the font's character set where it states none or a wrong one
    int sizePx = 0; // pixel size (outline) or the strike's height (bitmap)
    std::vector<char32_t> chars; // already parsed; never empty
    std::optional<int> cellWidth; // the cell; both or neither
    std::optional<int> cellHeight;
    bool clip = false; // cut ink that leaves the cell instead of failing
    bool skipMissing = false; // skip characters the font lacks, listing them in the result
    // The largest cell, each way, that the output the glyphs go to holds: PackingMaxSize for
    // the packing modes, up to GlyphMaxSize for a sheet or a bitmap layout.
    int maxCell = PackingMaxSize;
};

struct RenderResult
{
    GlyphList glyphs; // in the order of RenderOptions::chars
    std::vector<char32_t> missing; // the characters skipped because the font lacks them
    std::vector<char32_t> clipped; // the glyphs whose ink was cut to the cell
    std::string copyright {}; // the font's copyright and notice (Font::copyright)
};

// Rasterises the characters through FreeType: outline fonts monochrome and hinted, bitmap
// fonts (BDF, PCF, OTB, PSF console fonts, any of them gzip-packed) bit for bit from a strike
// of the requested size. The font is opened as FontFace opens it: read whole and bounded
// ("-" is standard input), its characters mapped to Unicode through its character set.
// Every glyph lands in one cell on a common baseline. When every character is skipped, the
// result has no glyph. Throws InputError for a font that
// cannot be read or has no usable character map,
// a missing size (listing the sizes the font has), a missing character (unless skipped),
// ink outside the cell (unless clipped) and a default cell larger than maxCell each way, each
// with its Fault; for a size outside 1..1000 or a cell outside 1..maxCell (Fault::Setting);
// std::invalid_argument for a maxCell outside 1..GlyphMaxSize. The messages do not name the
// font file: the caller does.
//
// Where a glyph sits in its cell:
// - Without a cell (--cell not given) the cell is made to hold the chosen glyphs whole: the
//   widest advance by the font's ascender + descender, grown where some glyph's ink reaches
//   past them (a hinted outline overhanging its advance, an accent above the ascender). So
//   its size, and with it the baseline's row, may change with the characters chosen.
// - In a given cell (--cell WxH) the place follows from the font alone, never from the
//   characters chosen, so that tables of one font made separately line up:
//   - rows: the font's line box (its ascender and descender; for a bitmap font the
//     strike's, such as BDF's FONT_ASCENT and FONT_DESCENT) is centred when it fits, an
//     odd spare row going below it. In a cell shorter than the line box the descender keeps
//     its rows and the top of the line box (where accents sit) is cut, as long as the
//     capitals (the height of the font's 'H') still fit; in a cell shorter than capitals
//     and descender together the capitals' tops are on the top row and the descenders are
//     cut;
//   - columns: the font's widest advance (as FreeType gives it; for a BDF font the width
//     of its widest glyph box) is centred when it fits, an odd spare column going to its
//     right; in a narrower cell the pen is on the left column.
//   Ink that then falls outside the cell is an error, or cut off with `clip`.
RenderResult renderFont(const RenderOptions &options);

// Receives each glyph as it is placed.
using GlyphSink = std::function<void(Glyph &&)>;

// renderFont handing each glyph to `sink`, in the order of options.chars, instead of
// collecting them; returns the characters missed and clipped, without glyphs. In a given cell a
// glyph is handed over as soon as it is rendered, so that the memory used does not grow with the
// number of characters when the caller writes each glyph out at once; without one the cell depends
// on every glyph, and all are handed over at the end. An error thrown midway comes after the glyphs
// already handed over.
RenderResult renderFontEach(const RenderOptions &options, const GlyphSink &sink);

} // namespace glyph
