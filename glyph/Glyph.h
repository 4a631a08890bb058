// SPDX-License-Identifier: MIT
#pragma once

#include "Picture.h"

#include <vector>

namespace rastercode {

// One character of a font: its Unicode code point and its picture. All glyphs of one
// sheet or table share one cell size (the pictures' width and height).
struct Glyph
{
    char32_t codePoint = 0;
    Picture picture;

    friend bool operator==(const Glyph &, const Glyph &) = default;
};

using GlyphList = std::vector<Glyph>;

} // namespace rastercode
