// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"
#include "Glyph.h"
#include "TextSink.h"
#include "Unicode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace rastercode {

// A glyph sheet holds many glyphs of one cell size as text. Each glyph is a header line,
// "---", then the character in single quotes and/or its code point ("--- 'A' U+0041",
// "--- U+0007", "--- 'Ж'"), then its rows of ASCII art as for a picture ('#', 'X', 'x' or
// '1' set; '.', '0' or a blank clear; shorter rows padded with clear pixels). Empty lines
// at the end of a glyph add no rows. Every glyph has the cell size of the first one and no
// character comes twice.

// The sheet of a whole font is tens of megabytes (a 16 x 16 glyph is under 300 bytes, so
// this fits more than 200 000 of them); beyond it a sheet is refused.
inline constexpr std::size_t MaxSheetBytes = std::size_t(64) << 20;

// True when the text's first line that is not empty starts with "---": a sheet, never a
// plain picture (whose lines hold only pixels).
bool looksLikeSheet(std::string_view text);

// Reads a sheet line by line from the source, keeping only the glyphs: memory grows with
// the glyphs, not with the text. More than `limit` bytes is refused. Throws InputError
// naming the line and column of every fault.
GlyphList readSheet(ByteSource &source, std::size_t limit = MaxSheetBytes);
GlyphList readSheet(std::string_view text);

// The sheet of the glyphs, "--- 'A' U+0041" then '#' and '.' rows, each line ending in
// "\n"; readSheet gives the same glyphs back.
std::string writeSheet(const GlyphList &glyphs);
void writeSheet(const GlyphList &glyphs, TextSink &out);

} // namespace rastercode
