// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// u8x8's tile fonts, for the library's text-only API: [first][last][tiles across][tiles
// down], then for every code from first to last its tiles of 8 x 8, row by row from the
// top left, each tile 8 bytes, one a column from the left, bit 0 its top pixel. Codes the
// font lacks are tiles of zeros.

struct U8x8Options
{
    // Tiles across and down a glyph (1 or more). Unset: as many as the largest glyph needs.
    std::optional<int> tilesAcross {};
    std::optional<int> tilesDown {};
    // For glyphs with metrics: rows of a fixed cell below the baseline, as for u8g2
    // (U8g2Options::cellDescent).
    std::optional<int> cellDescent {};
};

struct U8x8Encoding
{
    std::vector<std::uint8_t> bytes {};
    // The glyphs the tiles cut pixels off, in code order.
    std::vector<char32_t> cut {};
};

// Fixed cells (no glyph has metrics) sit with their top left at the tiles' top left, so
// that a decoded font encodes to the same bytes. Otherwise the glyphs are placed as the
// library's converter places them: cut to their ink, the tiles' bottom row on the lowest
// row of any glyph, column 0 on the pen (a glyph reaching left of the pen is moved right
// until it does not). Throws InputError for a code above 255 or given twice, InputError (a setting)
// for tiles outside 1..16 or no glyph.
U8x8Encoding encodeU8x8(const Font &font, const U8x8Options &options = {});

struct U8x8Decoding
{
    Font font {}; // every code from first to last, each a fixed cell of its tiles
    int tilesAcross = 1;
    int tilesDown = 1;
    bool fourByteHeader = true; // false for fonts made before 2019: [first][last] only
};

// Reads a tile font's bytes, with the four-byte header or the older two-byte one (told
// apart by the length, which one of them fits). A last code below the first, tiles of 0 or
// glyphs larger than a picture: InputError. So is a size that fits neither header, naming
// the byte where the tiles of the first code cut short begin, or where the bytes after the
// last code begin.
U8x8Decoding decodeU8x8(std::span<const std::uint8_t> bytes);

// From the C source (readFontArray) or from raw bytes with the four-byte header (told apart
// by the tile counts 1..8 in bytes 2 and 3, never characters of source text). Source text
// of another kind is refused as that kind, as readU8g2 refuses it.
U8x8Decoding readU8x8(std::string_view input, std::string_view name = {});

} // namespace glyph
