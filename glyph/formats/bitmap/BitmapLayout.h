// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"
#include "Picture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// The byte layouts of the graphics libraries' bitmaps.
enum class BitmapLayout {
    // Rows from the top, each padded to a whole byte, the leftmost pixel in bit 7
    // (drawBitmap): pixel (x, y) is bit 7 - x % 8 of byte y * stride + x / 8.
    RowsMsb,
    // The same with the leftmost pixel in bit 0 (XBM, drawXBitmap): bit x % 8.
    RowsLsb,
    // Pages of 8 rows from the top, each a byte per column (SSD1306 and kin): pixel (x, y)
    // is bit y % 8 of byte x + width * (y / 8).
    Pages,
};

// "rows-msb", "rows-lsb" or "pages"; nullopt for anything else.
std::optional<BitmapLayout> bitmapLayoutNamed(std::string_view name);
std::string_view bitmapLayoutName(BitmapLayout layout);

// The names above, as messages list them.
inline constexpr std::string_view BitmapLayoutNames = "rows-msb, rows-lsb or pages";

// The bytes a picture of that size takes: stride * height for rows, width * pages for
// pages.
std::size_t packedBytes(int width, int height, BitmapLayout layout);

// The picture's bytes; bits past the picture (the end of a row, the bottom of the last
// page) are 0.
std::vector<std::uint8_t> packBitmap(const Picture &picture, BitmapLayout layout);

// The picture that `bytes` hold; bits past the picture are ignored, as the libraries
// ignore them. Throws InputError unless there are exactly packedBytes bytes.
Picture unpackBitmap(std::span<const std::uint8_t> bytes, int width, int height,
                     BitmapLayout layout);

enum class BitmapFormat { C, Arduino, Python, Xbm };

// "c", "arduino", "python" or "xbm"; nullopt for anything else.
std::optional<BitmapFormat> bitmapFormatNamed(std::string_view name);

// The names above, as messages list them.
inline constexpr std::string_view BitmapFormatNames = "c, arduino, python or xbm";

struct BitmapWriting
{
    BitmapFormat format = BitmapFormat::C;
    BitmapLayout layout = BitmapLayout::RowsMsb;
    std::string name = "picture"; // a name of the format's language (checkBitmapWriting)
};

// Throws InputError (Setting::Name) unless the name is one the format's language takes
// where the text puts it: for c and arduino a C identifier that clashes with nothing the
// header uses or defines (NAME_H, NAME_WIDTH, NAME_HEIGHT, NAME_BYTES; <avr/pgmspace.h>'s
// names for arduino), for python a Python name that is no keyword, for xbm a C identifier; and
// InputError (Setting::Layout) for xbm in a layout other than rows-lsb. writeBitmap checks
// the same; a caller can check before it reads a picture.
void checkBitmapWriting(const BitmapWriting &writing);

// The picture's bytes as text, 12 a line:
//  c:       a header with an include guard, <stdint.h>, NAME_WIDTH, NAME_HEIGHT and
//           NAME_BYTES macros and "static const uint8_t name[NAME_BYTES]", its first
//           comment naming the layout;
//  arduino: the same with <avr/pgmspace.h> and PROGMEM, for drawBitmap and kin;
//  python:  the constants, and name as bytes;
//  xbm:     "#define name_width", "#define name_height" and "static unsigned char
//           name_bits[]" with lower-case hex, as X11 and image tools write it. XBM rows
//           are rows-lsb; another layout is refused (Setting::Layout).
// Throws what checkBitmapWriting throws.
std::string writeBitmap(const Picture &picture, const BitmapWriting &writing);

// The text of the largest picture in any of these formats comes to about 13 MiB
// ("0xFF, " a byte); a bitmap text beyond this bound is refused unread.
inline constexpr std::size_t MaxBitmapTextBytes = std::size_t(64) << 20;

struct BitmapReading
{
    // Needed unless the text names it: our headers do in their first comment, and XBM
    // is rows-lsb unless told otherwise.
    std::optional<BitmapLayout> layout;
    // Needed unless the text gives them (XBM's name_width, our NAME_WIDTH); when both
    // do they must agree.
    std::optional<int> width;
    std::optional<int> height;
};

// Reads back what writeBitmap writes, an XBM file, or a bare list of bytes ("0x3C, 0x42,
// ..." with or without braces or a declaration) with the size and layout given. Throws
// InputError naming where the text is at fault, InputError (Fault::MissingSetting) when the size or
// layout is neither given nor in the text.
Picture readBitmap(std::string_view text, const BitmapReading &reading);

// As checkBitmapWriting, for a font table (writeFontBitmaps): a C header defines NAME_COUNT
// and NAME_FIRST too, a Python module takes any name that is no Python keyword, and XBM
// holds no font (Setting::Format).
void checkFontBitmapWriting(const BitmapWriting &writing);

// A fixed-cell font with every glyph packed in the layout (an SSD1306 text line of 8-row
// pages, say), one table row a glyph:
//  c:       NAME_WIDTH, NAME_HEIGHT, NAME_BYTES, NAME_COUNT (and NAME_FIRST when the
//           characters run without a gap) and "static const uint8_t name[NAME_COUNT]
//           [NAME_BYTES]", each row's character in a comment beside it; when the characters
//           do not run without a gap, "static const uint32_t name_codes[NAME_COUNT]";
//  arduino: the same with <avr/pgmspace.h> and PROGMEM;
//  python:  the constants and a dict name of bytes keyed by the character.
// All glyphs share one cell size; the list is never empty. Throws what
// checkFontBitmapWriting throws.
std::string writeFontBitmaps(const GlyphList &glyphs, const BitmapWriting &writing);

// Throws what writeFontBitmaps throws, without writing the table.
void checkFontBitmaps(const GlyphList &glyphs, const BitmapWriting &writing);

// What the table formats share for their layouts: one picture (`single`: writeBitmap) or a
// font table (writeFontBitmaps). The first checks what can be checked before the glyphs
// are known, the second the glyphs too.
void checkLayoutWriting(const BitmapWriting &writing, bool single);
void checkLayoutGlyphs(const GlyphList &glyphs, const BitmapWriting &writing, bool single);
std::string writeLayoutGlyphs(const GlyphList &glyphs, const BitmapWriting &writing, bool single);

// Reads what writeFontBitmaps wrote. The cell size and layout come from the text or from
// `reading`, as for readBitmap. A glyph's code point comes from the name_codes table, else
// NAME_FIRST plus its index, else the "U+0041" in the comment beside its row, else the one
// after the glyph before (U+0020 for the first). Throws InputError naming where the text is
// at fault, InputError (Fault::MissingSetting) when the size or layout is neither given nor in the
// text.
GlyphList readFontBitmaps(std::string_view text, const BitmapReading &reading);

// A Python module's "NAME = N" lines and the bytes of its bytes literals, joined in order,
// each byte with where it is written. Throws InputError for a fault in a literal, for no
// bytes literal at all, or for more than maxBytes bytes.
struct PythonBytes
{
    std::vector<std::pair<std::string_view, std::int64_t>> numbers;
    std::vector<std::size_t> numberOffsets;
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> offsets;
    std::size_t end = 0; // where the last literal closes
};
PythonBytes readPythonBytes(std::string_view text, std::size_t maxBytes);

} // namespace glyph
