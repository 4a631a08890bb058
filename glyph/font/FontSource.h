// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace glyph {

// The most read of a font file, packed or unpacked: the largest fonts in use (whole CJK
// collections) stay well below it, and an endless pipe ends here.
inline constexpr std::size_t MaxFontBytes = std::size_t(128) << 20;

// Where a font comes from, and how to read its characters.
struct FontSource
{
    // A font file, or "-" for standard input; read unless `data` holds the font already.
    std::string path;
    // The whole font file as it was read (from a pipe, say); `path` then only names it.
    std::optional<std::string> data;
    // The character set the font's codes are in, instead of the one the font states:
    // "KOI8-R", "ISO8859-5", "CP1251", "CP437" (any name findByteCharset knows), or
    // "Unicode". Empty: the font's own, from its CHARSET_REGISTRY and CHARSET_ENCODING or
    // its character map.
    std::string charset;
};

} // namespace glyph
