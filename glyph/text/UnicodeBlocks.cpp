// SPDX-License-Identifier: MIT
#include "UnicodeBlocks.h"

#include <algorithm>

namespace glyph {

const UnicodeBlock *unicodeBlockOf(char32_t codePoint)
{
    const UnicodeBlock *end = UnicodeBlocks + UnicodeBlockCount;
    // The first block that ends at or after the code point; it holds it if it starts there.
    const UnicodeBlock *block
            = std::lower_bound(UnicodeBlocks, end, codePoint,
                               [](const UnicodeBlock &b, char32_t c) { return b.last < c; });
    if (block == end || block->first > codePoint)
        return nullptr;
    return block;
}

} // namespace glyph
