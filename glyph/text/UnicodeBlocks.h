// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace glyph {

// A block of the Unicode standard: a named range of code points ("Cyrillic", U+0400 to
// U+04FF).
struct UnicodeBlock
{
    char32_t first;
    char32_t last;
    const char *name;
};

// Every block in the order of its code points (UnicodeBlockTable.cpp, generated).
extern const UnicodeBlock UnicodeBlocks[];
extern const std::size_t UnicodeBlockCount;

// The block a code point lies in; null for one outside every block.
const UnicodeBlock *unicodeBlockOf(char32_t codePoint);

} // namespace glyph
