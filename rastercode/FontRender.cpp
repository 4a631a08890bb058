// SPDX-License-Identifier: MIT
// Placeholder until the FreeType renderer lands.
#include "FontRender.h"

#include "InputError.h"

namespace rastercode {

// Lists the 95 printable ASCII characters from space (0x20) to tilde (0x7E), both ends included,
// while parsing a character set or rendering a font ends in an exception.
std::vector<char32_t> parseCharSet(std::string_view)
{
    throw UsageError("--chars is not available yet");
}

std::vector<char32_t> printableAscii()
{
    std::vector<char32_t> chars;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        chars.push_back(c);
    return chars;
}

RenderResult renderFont(const RenderOptions &)
{
    throw InputError("rendering fonts is not available yet");
}

} // namespace rastercode
