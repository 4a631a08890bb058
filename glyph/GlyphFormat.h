// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rastercode {

enum class FontFormat { Rasterim, C, Arduino, Python };

// "rasterim", "c", "arduino" or "python"; nullopt for anything else.
std::optional<FontFormat> fontFormatNamed(std::string_view name);

// A header of a whole font is well under this even with pictures in its comments.
inline constexpr std::size_t MaxTableBytes = std::size_t(64) << 20;

// Throws UsageError unless `name` is a C identifier that is no keyword of C or C++.
void checkCIdentifier(std::string_view name);

struct FontWriting
{
    FontFormat format = FontFormat::Rasterim;
    int mode = 0; // packing mode 0..4
    std::string name = "font"; // a valid C identifier (checkCIdentifier)
    bool art = false; // each glyph's picture in a comment beside its row
    // The glyph stands alone, with no character known (a plain picture): Rasterim's line
    // as the window writes it, or a one-dimensional C array.
    bool single = false;
};

// The glyphs in one of the output formats, every glyph packed by the matrix core. All
// glyphs share one cell size; the list is never empty. Throws InputError naming the first
// glyph larger than PackingMaxSize either way.
//  rasterim: Rasterim's line per glyph, then "  // 'A' U+0041";
//  c:        a header: include guard, <stdint.h>, NAME_WIDTH, NAME_HEIGHT, NAME_MODE,
//            NAME_FIRST, NAME_COUNT and NAME_BYTES macros, the table
//            "static const uint8_t NAME[COUNT][BYTES]" with one commented row per glyph and,
//            when the characters do not run without a gap, "static const uint32_t
//            NAME_codes[COUNT]";
//  arduino:  the same with <avr/pgmspace.h> and PROGMEM;
//  python:   the constants and a dict NAME of bytes keyed by the character.
std::string writeFont(const GlyphList &glyphs, const FontWriting &writing);

// Reads what writeFont wrote in the rasterim, c or arduino format back into the glyphs.
// The size comes from the text (Rasterim's headers, the NAME_WIDTH and NAME_HEIGHT
// macros) and must agree with `width` and `height` when given; without it both are needed.
// A glyph's code point comes from the NAME_codes table, else NAME_FIRST plus its index,
// else the "U+0041" of the comment beside it, else the one after the glyph before (U+0020
// for the first). Throws InputError naming line and column, UsageError when the size is
// not known.
GlyphList readFont(std::string_view text, int mode, std::optional<int> width,
                   std::optional<int> height);

// An HD44780 bank of up to 8 glyphs of 5 x 8, each row packed by the symbol core.
//  c:      "static const uint8_t NAME[COUNT][8]" with a NAME_COUNT macro, one row per
//          glyph with its slot and character in a comment;
//  pixlet: Pixlet's "Symbol[8]={...} " per glyph, then "// 'A' U+0041".
// Throws InputError for more than 8 glyphs or another cell size.
std::string writeBank(const GlyphList &glyphs, bool pixlet, const std::string &name, bool art);

// Reads a bank in either form back; a glyph's code point comes from the "U+0041" of the
// comment beside it, else its slot number (the character code that shows it on the display).
GlyphList readBank(std::string_view text);

// True when the text holds more than one flat array: a table of rows, or several lines
// of Pixlet's text, rather than the one array of a single symbol.
bool looksLikeBank(std::string_view text);

} // namespace rastercode
