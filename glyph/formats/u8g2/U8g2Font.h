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

// u8g2's compressed fonts. A font is a 23-byte header, the glyphs of codes 0..255, a
// lookup index and the glyphs of codes 256..65535; each glyph is its box (width, height,
// left, bottom, advance) in bit fields of the widths the header states, then its pixels as
// runs of clear and set pixels, row by row from the top.
//
// Glyph metrics as they map to a box: left = x, top = h + y (y is the row of the box's
// bottom against the baseline), advance = dx. A glyph without metrics is a fixed cell: its
// left column is on the pen, its advance the cell's width, and its bottom `cellDescent`
// rows below the baseline (see U8g2Options).
//
// Why the fonts written here are never larger than those of the library's own converter
// for the same glyphs: every choice it makes is made the same way. Each glyph is cut to the
// tight box of its set pixels (a blank one to 0 x 0); the field widths are the least that
// hold every glyph's values; the run lengths are split and repeated by the same rules, and
// the pair of run widths is the one of 2..8 x 2..6 with the smallest total (the first one
// on a tie); header, index and records are laid out alike. So for the same glyphs (and the
// same reference heights, see u8g2Ascents) the bytes are the same, and the size is the same
// whatever the heights: the worked example of the format's description comes out byte for
// byte, and the tests pin a run that exactly fills its field, worked out by hand from the
// rules. Only where the converter fails (a glyph record of 255 bytes or more under its
// choice of run widths) is another pair taken here: the smallest under which every record
// fits.

// The reference heights of the header, which the library's text placement reads
// (setFontPosTop, setFontRefHeightExtendedText and the rest).
struct U8g2Ascents
{
    int ascentA = 0; // top of 'A'
    int descentG = 0; // bottom of 'g' (negative below the baseline)
    int ascentParen = 0; // top of '('
    int descentParen = 0; // bottom of '('

    friend bool operator==(const U8g2Ascents &, const U8g2Ascents &) = default;
};

// The reference heights of a font's 'A', 'g', '(' and '1' as the converter takes them: the
// top of 'A', else of '1'; the bottom of 'g'; the top and bottom of '(', else the top of 'A'
// (else '1') and the bottom of 'g'; 0 for what the font lacks. The converter takes them from
// the whole source font even when those characters are not written, so a font of digits
// alone gets the heights of the letters: render the four characters on their own and pass
// their heights as U8g2Options::ascents to do the same.
U8g2Ascents u8g2Ascents(const Font &font, std::optional<int> cellDescent = {});

struct U8g2Options
{
    // Build mode: 0 proportional (names end in _t...), 1 common height (_h...), 2
    // monospace (_m...), 3 8 x 8 for the u8x8 text API (_8...). Modes 1 to 3 give every
    // glyph the same box height; 2 and 3 also one width, and 3 cuts every glyph to 8 x 8.
    int mode = 0;
    // Rows of a fixed cell (a glyph without metrics) below the baseline. Unset: the rows
    // under the lowest set pixel of the first of 'A', 'H', U+0410 and U+0391 the font has
    // as a fixed cell with ink, else 0 (the cell stands on the baseline).
    std::optional<int> cellDescent {};
    // The header's reference heights. Unset: u8g2Ascents of the glyphs written.
    std::optional<U8g2Ascents> ascents {};
};

struct U8g2Encoding
{
    std::vector<std::uint8_t> bytes {};
    // The glyphs a mode of fixed boxes (1 to 3) cuts pixels off, in code order.
    std::vector<char32_t> cut {};
};

// The font's glyphs as a u8g2 font, in ascending code order whatever the order given.
// Throws InputError for a code point above U+FFFF or given twice, a value that does not
// fit its header byte or 8-bit field (a box over 255 pixels, an offset beyond -128..127)
// and a glyph whose record cannot be kept under 255 bytes (naming the glyph); InputError (a
// setting) for a mode outside 0..3 and an empty font.
U8g2Encoding encodeU8g2(const Font &font, const U8g2Options &options = {});

// The header as stored.
struct U8g2Header
{
    int glyphCount = 0; // low 8 bits of the count; the library does not use it
    int mode = 0;
    int bitsPer0 = 0, bitsPer1 = 0; // run widths
    int bitsWidth = 0, bitsHeight = 0, bitsX = 0, bitsY = 0, bitsAdvance = 0;
    int maxWidth = 0, maxHeight = 0, maxX = 0, maxY = 0; // the box around every glyph
    U8g2Ascents ascents {};
    int startUpperA = 0, startLowerA = 0, startUnicode = 0; // offsets from byte 23

    friend bool operator==(const U8g2Header &, const U8g2Header &) = default;
};

struct U8g2Decoding
{
    Font font {}; // every glyph with its metrics, in the order stored
    U8g2Header header {};
    // False for fonts made before the library indexed its Unicode glyphs (2018), whose
    // glyph records start right at the header's Unicode offset.
    bool unicodeIndex = true;
};

// Reads a u8g2 font's bytes. Every glyph comes out as its stored box: the tight box of its
// pixels in mode 0, the common box of modes 1 to 3. A record that runs past the data or past
// its own size, a field width over 8, an offset of the header or the index that points
// outside the font or between records, a glyph that paints outside its box or one larger
// than a picture: InputError naming the byte offset. Every loop is bounded by the data, so a
// hostile font costs time in proportion to its size.
U8g2Decoding decodeU8g2(std::span<const std::uint8_t> bytes);

// Reads a u8g2 font from its C source (readFontArray: `name` picks one array of many,
// empty the first) or from its raw bytes, told apart by the second byte: a build mode
// (0..4) in raw bytes, never a character of source text. Source text of another kind
// (recogniseText: a GFX header, a sheet, ...) is refused as that kind, and so is a u8x8
// font's whose bytes do not read as a u8g2 font.
U8g2Decoding readU8g2(std::string_view input, std::string_view name = {});

// The letter of a build mode in the library's font names: 't', 'h', 'm' or '8'.
char u8g2ModeLetter(int mode);

} // namespace glyph
