// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glyph {

// A Linux console font (PSF, version 1 or 2) as its file states it: fixed-size glyphs and,
// where the file has one, the table of the characters each glyph stands for.
struct PsfFont
{
    int version = 0; // 1 or 2
    int width = 0;
    int height = 0;
    int glyphCount = 0;
    // glyphCount x height rows of rowBytes() bytes; bit 7 of a row's first byte is its
    // leftmost pixel, bits past the width are clear.
    std::string bitmaps;
    bool hasUnicodeTable = false;
    // Code point and glyph index of each character the table names, by code point; a code
    // point the table gives twice keeps its first glyph. Sequences (a character with
    // combining marks) are left out: one glyph stands for each code point here.
    std::vector<std::pair<char32_t, int>> characters;

    int rowBytes() const { return (width + 7) / 8; }
    bool pixel(int glyph, int column, int row) const;
};

// The largest glyph side read: anything larger is no console font.
inline constexpr int MaxPsfSide = 255;

// Whether the bytes start with the magic number of PSF 1 or PSF 2.
bool looksLikePsf(std::string_view bytes);

// Reads a PSF 1 or PSF 2 font. Every size and count in the header is checked against the
// bytes that follow before anything is read by it: a header that promises more glyphs or
// larger ones than the file holds, a Unicode table that ends before its last glyph or names
// no character (a surrogate, beyond U+10FFFF, broken UTF-8) is an InputError saying so.
PsfFont readPsf(std::string_view bytes);

// The font as a BDF file for FreeType: one character per code point of the Unicode table,
// each the whole cell; without a table, one character per glyph, encoded by its index, in
// the character set "FontSpecific". PSF states no baseline: a quarter of the height lies
// below it. `family` names the font (a file name, say). Throws InputError when the text
// would exceed `limit` bytes (a table that gives a large glyph to very many characters).
std::string psfAsBdf(const PsfFont &font, std::string_view family, std::size_t limit);

} // namespace glyph
