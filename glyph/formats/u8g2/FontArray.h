// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// The C source of a u8g2 or u8x8 font: one byte array initialised by a string literal, as
// the graphics library's own fonts are written, so that a font made here drops into a
// sketch beside them.

struct FontArrayInfo
{
    std::string name {}; // the array's C identifier (checkCName)
    std::string fontName {}; // the comment's "Fontname:"; empty: the array's name
    // The comment's "Copyright:", made safe for the comment (commentSafe); empty: "(null)",
    // as the library's fonts say when their source font has none.
    std::string copyright {};
    std::size_t glyphs = 0; // "Glyphs: glyphs/totalGlyphs"
    std::optional<std::size_t> totalGlyphs {}; // the source font's glyphs; unset: `glyphs`
    int mode = 0; // "BBX Build Mode:"; 3 puts the array in U8X8_FONT_SECTION
};

// The comment block, then
//   const uint8_t NAME[LEN] U8G2_FONT_SECTION("NAME") = <blank>
//     "...32 bytes..."
//     "...";
// with every byte below 32, '"', '\\', '?', a digit or 127 and above written as an octal
// escape without leading zeros and every other byte as itself. When the last byte is 0
// the literal leaves it out and its terminating NUL stands for it, so LEN is the number
// of bytes; otherwise all bytes are written and LEN counts the NUL as well. An array of
// more than 32760 written bytes is wrapped in #ifdef U8G2_USE_LARGE_FONTS, which the
// library asks for before it takes such a font. Throws InputError (Setting::Name) for a name that
// is no C identifier and for no bytes at all.
std::string writeFontArray(const std::vector<std::uint8_t> &bytes, const FontArrayInfo &info);

// The copyright of a font source's comment, "  Copyright: TEXT" on a line of its own as
// the library's fonts and ours state it; empty for "(null)", none, or a source of several
// fonts, where it would not be known whose.
std::string fontArrayCopyright(std::string_view source);

struct FontArray
{
    std::string name {};
    std::vector<std::uint8_t> bytes {}; // LEN bytes when the array states its length
};

// Reads the bytes of one array out of C source: "NAME[LEN] ... = <initialiser>;" where the
// initialiser is string literals (adjacent ones joined, every escape of C: octal, \x, \n,
// \" and the rest) or a brace list of integers. LEN and the initialiser must agree: a
// string holds LEN - 1 bytes and its terminating NUL makes LEN (or it holds LEN, without
// the NUL, as C allows), a brace list holds LEN bytes or all but a last 0 (a font's bytes
// without the NUL its string would add). C would fill a longer array with
// zeros, but in a font they stand for missing bytes, so a shorter initialiser is refused
// as a font cut short, and a longer one too.
// Comments and preprocessor lines are skipped. `name` picks one array of a file holding
// many; empty takes the first. Throws InputError naming line and column.
FontArray readFontArray(std::string_view text, std::string_view name = {});

// Input of this size or more is refused by the readers: the largest font the library
// ships is a few hundred kilobytes as source.
inline constexpr std::size_t MaxFontSourceBytes = std::size_t(64) << 20;

} // namespace glyph
