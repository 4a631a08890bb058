// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// The proportional font header of the GFX graphics library: a bitmap array, a glyph table
// of { bitmapOffset, width, height, xAdvance, xOffset, yOffset } and a font struct of
// { bitmap, glyph, first, last, yAdvance }. A glyph's pixels run row by row, MSB first,
// without padding between rows; each glyph starts on a byte. The pen sits on the
// baseline: xOffset = GlyphMetrics::left, yOffset = 1 - GlyphMetrics::top, xAdvance =
// GlyphMetrics::advance and yAdvance = Font::lineHeight.

// The header as the library's own converter prints it, byte for byte: NAMEBitmaps,
// NAMEGlyphs and NAME, then "// Approx. N bytes", after a comment line with the font's
// copyright where it has one (made safe: commentSafe). The glyphs are taken in code-point order;
// codes missing between the first and the last become empty glyphs that do not advance.
// Throws InputError naming the glyph for all the format cannot hold: a glyph without
// metrics, a code beyond 0xFF, a width, height or advance outside 0..255, an xOffset or
// yOffset outside -128..127, a bitmap offset past 65535, and for a line height outside
// 0..255 or none, or no glyph at all; InputError (Setting::Name) for a name that is no C
// identifier.
std::string writeGfxFont(const Font &font, const std::string &name);

// Throws what writeGfxFont throws, without writing the header.
void checkGfxFont(const Font &font, const std::string &name);

struct GfxFontText
{
    Font font; // every code from first to last, empty glyphs included
    std::string name; // the font struct's name
    // What a written-back header will not keep byte for byte, though it draws the same:
    // glyphs whose bitmaps do not follow each other, set padding bits, bytes after the
    // last glyph. One line each, without the newline.
    std::vector<std::string> notes;
};

// Reads a GFX font header: the converter's output, the reformatted headers that ship with
// the library, or one written by hand in their style (comments, includes and the type
// declarations are passed over). A glyph table or bitmap with glyphs in a preprocessor block
// ("#if (NAME_USE_EXTENDED)" ... "#endif") is read as the compiler reads it, with the macros
// the header defines. A text of another kind (recogniseText: a u8g2 font, a sheet, ...) is
// refused as that kind. Throws InputError naming where the header is at fault:
// a table that does not fit first..last, a field outside its type, a glyph whose bitmap
// runs past the array.
GfxFontText readGfxFont(std::string_view text);

} // namespace glyph
