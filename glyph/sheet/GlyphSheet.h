// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"
#include "Glyph.h"
#include "TextSink.h"
#include "Unicode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace glyph {

// A glyph sheet holds many glyphs as text. Each glyph is a header line, "---", then the
// character in single quotes and/or its code point ("--- 'A' U+0041", "--- U+0007",
// "--- 'Ж'"), then its rows of ASCII art as for a picture ('#', 'X', 'x' or '1' set; '.',
// '0' or a blank clear; shorter rows padded with clear pixels). Empty lines at the end of
// a glyph add no rows. No character comes twice.
//
// In a sheet of one cell size every glyph has the size of the first one. In a sheet of a
// proportional font every header gives the glyph's metrics (GlyphMetrics), in any order:
//     --- 'A' U+0041 left=0 top=7 advance=6
// and each glyph has the size of its own rows. A glyph without rows is empty (0 x 0); a
// glyph of no width or no height, whose rows cannot show its size, gives it as
// "size=3x0". Either every glyph gives its metrics or none does. Before the first glyph a
// line "line-height 19" may give the font's line height (Font::lineHeight), and the two
// lines "ascent 15" and "descent 4" its line box (Font::ascent, Font::descent), which
// places the glyphs of own boxes in the common cell a renderer would give them. A glyph
// whose header ends in "reference" is not part of the font; it is kept for the measures a
// format's header takes from it (Font::reference). A line "copyright ..." before the first
// glyph holds the font's copyright and notice (Font::copyright), which headers carry on.
//
// A grey sheet says so before its first glyph, "bpp 4" (2, 4 or 8 bits a pixel; 1 is the
// black-and-white sheet above), and each pixel of its rows is the level of ink as a hex
// digit, '0' to '3' at 2 bits, '0' to 'F' at 4, or two hex digits at 8; '.' (at 8 bits
// '..') reads as 0, no ink, which is how the sheet writes it.
// The sheet of a whole font is tens of megabytes (a 16 x 16 glyph is under 300 bytes, so
// this fits more than 200 000 of them); beyond it a sheet is refused.
inline constexpr std::size_t MaxSheetBytes = std::size_t(64) << 20;

// True when the text's first line that is not empty starts with "---": a sheet, never a
// plain picture (whose lines hold only pixels).
bool looksLikeSheet(std::string_view text);

// Reads a sheet line by line from the source, keeping only the glyphs: memory grows with
// the glyphs, not with the text. More than `limit` bytes is refused. Throws InputError
// naming the line and column of every fault.
Font readFontSheet(ByteSource &source, std::size_t limit = MaxSheetBytes);
Font readFontSheet(std::string_view text);
// The same without the line height.
GlyphList readSheet(ByteSource &source, std::size_t limit = MaxSheetBytes);
GlyphList readSheet(std::string_view text);

// The depth of the font's glyphs, which all share it (1 for a font without glyphs).
int fontDepth(const Font &font);

// The sheet of the font: "bpp N" for a grey font, "line-height N" when it has one, then per glyph
// "--- 'A' U+0041" (with the metrics where the glyph has them) and '#' and '.' rows, each line
// ending in
// "\n"; readFontSheet gives the same font back.
std::string writeFontSheet(const Font &font);
void writeFontSheet(const Font &font, TextSink &out);
// The sheet of the glyphs alone.
std::string writeSheet(const GlyphList &glyphs);
void writeSheet(const GlyphList &glyphs, TextSink &out);

} // namespace glyph
