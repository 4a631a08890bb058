// SPDX-License-Identifier: MIT
#pragma once

#include "GlyphFormat.h"
#include "NameRules.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace glyph {

// What the formats of packed glyphs (rasterim, c, arduino, python) share: the check of a
// font against a packing mode, the words that head a table, and the one reader of their
// tables.

// Throws InputError unless the font can be packed in `settings.mode`: a mode 0..4, glyphs
// with no metrics of their own, all of one cell size that the packing modes take, code
// points that are characters, none twice, and at least one glyph.
void checkPackedFont(const Font &font, const WriteSettings &settings);

// The elements one glyph packs into in the mode.
std::int64_t packedElementCount(const Font &font, int mode);

// "NAME: 3 glyphs of 5x7 pixels, packing mode 0 (rows, full bytes first), 7 bytes a glyph.
// Written by rastercode."
std::string tableDescription(const Font &font, const WriteSettings &settings);

// The picture's rows as comment lines, `lead` before each and a line feed after it.
void appendArtLines(std::string &text, const Picture &picture, std::string_view lead);

// The elements of a glyph as a C list's inside: "0x0E, 0x11, 0x1F".
void appendCElements(std::string &text, const Picture &picture, int mode);

// Reads Rasterim's lines or a C table of rows (as the rasterim, c and arduino formats
// write them, or similar) back into the glyphs. The mode must be given; the cell size
// comes from the text (Rasterim's headers, the NAME_WIDTH and NAME_HEIGHT macros) and must
// agree with the settings' when they give one; without it the settings must (else
// InputError with Fault::MissingSetting, Setting::Cell). NAME_MODE, NAME_COUNT and
// NAME_BYTES must agree with the table. A glyph's code point comes from the NAME_codes
// table, else NAME_FIRST plus its index, else the "U+0041" of the comment beside it, else
// the one after the glyph before (U+0020 for the first). Throws InputError naming line
// and column.
Font readMatrixTable(std::string_view text, const ReadSettings &settings);

} // namespace glyph
