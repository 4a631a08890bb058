// SPDX-License-Identifier: MIT
#pragma once

#include "SourceText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace glyph {

// The four header prefixes Rasterim writes; rows serve two packing modes.
enum class HeaderKind { Rows, Columns, Stream8, Stream7 };

// "Simb_H_5x7  - " before the brace of Rasterim's own line.
struct RasterimHeader
{
    HeaderKind kind = HeaderKind::Rows;
    std::string_view prefix; // as written, "Simb_H_" up to the width
    std::int64_t width = 0; // as written, sign included; saturates far beyond 16
    std::int64_t height = 0;
    std::size_t offset = 0; // of "Simb_"
    std::size_t widthOffset = 0;
    std::size_t heightOffset = 0;
};

// An integer constant of the list: its value and where it is written. Values that do
// not fit 32 bits saturate at 2^32; they are out of range for every element anyway.
struct ArrayElement
{
    std::uint64_t value = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

struct ParsedArray
{
    std::optional<RasterimHeader> header;
    std::vector<ArrayElement> elements;
    std::size_t end = 0; // the closing brace, or where an unbraced list ends
};

// No picture takes more than 37 elements; this only bounds what a hostile list can cost.
inline constexpr std::size_t MaxArrayElements = 4096;

// Reads Rasterim's own line or a C initialiser: integer constants as C reads them (hex,
// octal with a leading 0, decimal, 0b binary, u/l suffixes), separated by commas, with
// or without braces, after an optional declaration ("static const uint8_t g[] ="),
// among comments, with an optional trailing comma and semicolon. A UTF-8 byte order
// mark is skipped. Throws InputError naming the line and column of a fault.
ParsedArray readArray(std::string_view text);

// Reads one array that starts at `begin` and ends with `text` (the caller cuts `text` just
// past the array's closing brace). Offsets and positions in messages count from the start
// of `text`, so an array inside a larger file is reported where it stands in that file.
// `maximum` bounds the elements (a font's code-point table has one per glyph).
ParsedArray readArray(std::string_view text, std::size_t begin,
                      std::size_t maximum = MaxArrayElements);

// The same into an array whose memory is used again: one array read after another (the
// rows of a whole font) costs no allocation each.
void readArray(std::string_view text, std::size_t begin, std::size_t maximum, ParsedArray &into);

// The same when the caller knows the line and column of `begin` (a table reader that
// found the row), so that the lines before it are not counted again for every row.
void readArray(std::string_view text, std::size_t begin, TextPosition place, std::size_t maximum,
               ParsedArray &into);

} // namespace glyph
