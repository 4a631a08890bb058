// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glyph {

// A count and what it counts, as a message says it: "1 byte", "0 bytes", "3 glyphs". The
// plural is the noun with an 's' unless given ("entry", "entries").
inline std::string counted(std::uint64_t count, std::string_view noun, std::string_view plural = {})
{
    std::string text = std::to_string(count) + " ";
    if (count == 1)
        return text.append(noun);
    if (!plural.empty())
        return text.append(plural);
    return text.append(noun) + "s";
}

} // namespace glyph
