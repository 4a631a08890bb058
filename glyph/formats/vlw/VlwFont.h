// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// The smooth font of the TFT_eSPI library: the .vlw file Processing's PFont.save() writes,
// which the library loads from a file system or from a byte array in flash. Every integer
// is 32 bits, big-endian:
//   header   glyph count, version 11, size, 0, ascent, descent
//   records  per glyph: code, height, width, advance, dY, dX, 0
//   bitmaps  per glyph in record order, height x width bytes of ink (0 none, 255 full),
//            row by row, nothing between them
//   trailer  the font's name and PostScript name, each a 16-bit length and modified
//            UTF-8 (Java's writeUTF), then 1 for a smoothed font
// dY is GlyphMetrics::top (the rows of the box above the baseline), dX GlyphMetrics::left.
// The header's ascent and descent are the font's line box (Font::ascent, Font::descent),
// where the library puts a line's baseline; the size field, which the library skips, holds
// the line height (Font::lineHeight), so that a font read back writes the same bytes.

// The bytes of the font, its glyphs in code order, both names of the trailer `name`, at 8
// bits a pixel (a glyph of fewer bits is scaled up, full ink to 255). A font without a
// line box gets the one its glyphs reach, and one without a line height has ascent plus
// descent as its size. Throws InputError naming the glyph for all that the library would
// cut when it loads the font: a code above U+FFFF, a width, height or advance outside
// 0..255, a left outside -128..127 (dX is kept in 8 bits), a top outside -32767..32767; and
// for a glyph without metrics or one that comes twice, no glyph or more than 65535 (the
// count is kept in 16 bits), an ascent or descent outside 0..32767. InputError
// (Setting::Name) for a name that is empty, holds a character that does not show as it is
// (showsAsItIs) or takes more than 65535 bytes.
std::string writeVlw(const Font &font, std::string_view name);

// Throws what writeVlw throws, without writing the bytes.
void checkVlw(const Font &font, std::string_view name);

// Throws what writeVlw throws for the name alone.
void checkVlwName(std::string_view name);

// The bytes as C source, as TFT_eSPI's font tool writes a font for flash:
//   #include <pgmspace.h>
//
//   const uint8_t NAME[] PROGMEM = {
//   0x00, 0x00, ...       sixteen a line, ", " between, "," and a line break after the 16th
//   0x01,
//   };
// the last byte followed by ", " (and a line break) as every other. A copyright, made safe
// for a comment (commentSafe), stands above in "/* Copyright: ... */" and a blank line.
// The name is not checked here (checkCName).
std::string writeVlwArray(std::string_view bytes, std::string_view name,
                          std::string_view copyright = {});

// The C name rules for the array's name: a C identifier that clashes with nothing
// <pgmspace.h> declares. Throws InputError (Setting::Name).
void checkVlwArrayName(std::string_view name);

struct VlwFontData
{
    Font font; // at 8 bits a pixel, in record order, each glyph with its metrics
    std::string name; // the trailer's names, as UTF-8
    std::string postScriptName;
    // What the font written back will not keep byte for byte, though the library draws it
    // the same: one line each, without the newline.
    std::vector<std::string> notes;
};

// Reads the bytes of a .vlw file. Every count, length and offset is checked against the
// bytes: a file cut short, a count or a bitmap that runs past the end, a field the library
// would cut (as writeVlw refuses it), a trailer that is not two names and the smooth flag
// up to the last byte, is an InputError naming the glyph record and the byte where it
// lies. A code that comes twice keeps its first glyph, as the library draws it.
VlwFontData readVlw(std::string_view bytes);

// Reads a .vlw file, or C source of its bytes (writeVlwArray's, or any one byte array:
// readFontArray), told apart by their content: the file's first bytes hold zeros, which C
// source never does. Throws as readVlw does, the C source's faults named by line and
// column.
VlwFontData readVlwOrArray(std::string_view input);

} // namespace glyph
