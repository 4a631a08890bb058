// SPDX-License-Identifier: MIT
// The table reader behind fontKerning, open to the tests, which hand it table bytes of
// their own making.
#pragma once

#include "Kerning.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace glyph::detail {

// The raw tables of a font that bear on pair kerning; an empty one is absent.
struct KerningTables
{
    std::string_view gpos = {};
    std::string_view kern = {};
    // Only its glyph classes are read, for the lookups that skip marks, ligatures or bases.
    std::string_view gdef = {};
};

// The pair kerning among the characters, as fontKerning gives it, from the tables and the
// character map `glyphOf` (0 for a character the font lacks).
std::vector<KerningPair> kerningFromTables(const KerningTables &tables,
                                           std::span<const char32_t> characters,
                                           const std::function<unsigned(char32_t)> &glyphOf);

} // namespace glyph::detail
