// SPDX-License-Identifier: MIT
#pragma once

#include "FontFace.h"

#include <span>
#include <vector>

namespace glyph {

// How much the advance from one character to the next changes when they stand side by side,
// in the font's units (FT_Face::units_per_EM to the em); negative pulls them together.
struct KerningPair
{
    char32_t left = 0;
    char32_t right = 0;
    int units = 0;
    friend bool operator==(const KerningPair &, const KerningPair &) = default;
};

// The pair kerning among the given characters: the horizontal advance adjustments of the
// font's OpenType GPOS pair positioning (glyph pairs and class pairs), and of its TrueType
// 'kern' table where it has no GPOS kerning. Sorted by left, then right; pairs of no
// adjustment are left out. A bitmap font, or an outline font with neither table, has none.
// A table that is cut short or points outside itself is read as far as it is sound.
std::vector<KerningPair> fontKerning(const FontFace &face, std::span<const char32_t> characters);

} // namespace glyph
