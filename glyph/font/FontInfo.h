// SPDX-License-Identifier: MIT
#pragma once

#include "FontSource.h"

#include <cstddef>
#include <string>
#include <vector>

namespace glyph {

// How much of a Unicode block a font covers.
struct BlockCoverage
{
    std::string name; // "Cyrillic"
    char32_t first = 0; // the block's range
    char32_t last = 0;
    std::size_t covered = 0; // characters of the block the font has a glyph for

    friend bool operator==(const BlockCoverage &, const BlockCoverage &) = default;
};

// A strike of a bitmap font: its height in pixels, and its nominal size where that differs.
struct BitmapSize
{
    int height = 0;
    int nominal = 0;

    friend bool operator==(const BitmapSize &, const BitmapSize &) = default;
};

// What a font offers.
struct FontDescription
{
    std::string family; // "DejaVu Sans"
    std::string style; // "Bold"
    std::string format; // "TrueType", "PCF (gzip)", "PSF 2"
    bool scalable = false; // outlines, any size
    std::vector<BitmapSize> bitmapSizes; // the strikes, ascending
    // "Unicode", the 8-bit character set read through its table ("KOI8-R"), or why the
    // font has no usable map (then it covers no character).
    std::string characterMap;
    bool usableMap = false;
    std::size_t characterCount = 0; // characters with a glyph
    std::vector<BlockCoverage> blocks; // the blocks with at least one, in code point order
    std::size_t outsideBlocks = 0; // characters in no block (unassigned ranges)
    int faceCount = 1; // faces in the file (a collection has several; the first is described)
};

// Opens the font as the renderers do and describes it. Throws InputError when it cannot be
// read; a font without a usable character map is described, with no characters.
FontDescription describeFont(const FontSource &source);

// The description as lines of text, each "name: value", the blocks one a line:
//   family: Tiny
//   ...
//   blocks:
//     U+0000..U+007F Basic Latin: 3 of 128
std::string fontDescriptionText(const FontDescription &description);

} // namespace glyph
