// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastercode {

// The characters to take from a font, in the order given: code-point ranges ("0x20-0x7E",
// "U+0410-U+044F"), single code points ("0x41", "U+0041") and literal UTF-8 text, joined by
// commas ("0x20-0x7E,АБВ"); a literal comma is written as 0x2C. Duplicates are dropped, the
// first place kept. Throws UsageError naming the faulty piece.
std::vector<char32_t> parseCharSet(std::string_view text);

// The printable ASCII set, 0x20 to 0x7E.
std::vector<char32_t> printableAscii();

struct RenderOptions
{
    std::string fontPath; // a file, or "-" for standard input (read unless fontData is set)
    std::optional<std::string> fontData; // the whole font file, read already
    std::string charset; // the font's character set where it states none or a wrong one
    int sizePx = 0; // pixel size (outline) or the strike's height (bitmap)
    std::vector<char32_t> chars; // already parsed; never empty
    std::optional<int> cellWidth; // --cell WxH; both or neither
    std::optional<int> cellHeight;
    bool clip = false; // cut ink that leaves the cell instead of failing
    bool skipMissing = false; // skip characters the font lacks, with a warning
};

struct RenderResult
{
    GlyphList glyphs; // in the order of RenderOptions::chars
    std::vector<std::string> warnings; // one line each, without the newline
};

// Rasterises the characters through FreeType: outline fonts monochrome and hinted, bitmap
// fonts (BDF, PCF, OTB, PSF console fonts, any of them gzip-packed) bit for bit from a strike
// of the requested size. The font is opened as FontFace opens it: read whole and bounded
// ("-" is standard input), its characters mapped to Unicode through its character set.
// Every glyph lands in one cell on a common baseline. Throws InputError for a font that
// cannot be read or has no usable character map,
// a missing size (listing the sizes the font has), a missing character (unless skipped),
// ink outside the cell (unless clipped) and a cell larger than 16 x 16; UsageError for a
// size below 1. The messages do not name the font file: the caller does.
RenderResult renderFont(const RenderOptions &options);

} // namespace rastercode
