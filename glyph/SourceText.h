// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rastercode {

// Lines and columns count from 1. A column counts characters, not bytes: every byte
// that does not continue a UTF-8 sequence starts a new one, so the Cyrillic letter of a
// stream header counts once.
struct TextPosition
{
    std::size_t line = 1;
    std::size_t column = 1;
};

TextPosition positionOf(std::string_view text, std::size_t offset);

// "line 3, column 7"
std::string describePosition(std::string_view text, std::size_t offset);

// The character at offset as a reader sees it: "'g'", "'é' (U+00E9)", "a tab",
// "U+202E" for one that does not show as it is, "byte 0xFF" for a byte that starts no
// valid UTF-8 sequence, "the end of the input".
std::string describeCharacter(std::string_view text, std::size_t offset);

// A UTF-8 byte order mark is skipped wherever a text is read.
std::size_t byteOrderMarkLength(std::string_view text);

// The literal as written, quoted, and cut short when a hostile one is very long.
std::string quoted(std::string_view literal);

// "0x1F": upper-case hex digits, at least two.
std::string hexByte(unsigned value);

// Blanks as C reads them: space, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool isCBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where the C comment that starts at `offset` ends: past its "*/", or at the line feed
// that ends a "//" comment (or the end of the text). `offset` itself when no comment
// starts there. Throws InputError at the comment for a "/*" that is never closed.
std::size_t commentEnd(std::string_view text, std::size_t offset);

// Past the blanks and C comments from `offset` on. Throws as commentEnd.
std::size_t skipBlanksAndComments(std::string_view text, std::size_t offset);

} // namespace rastercode
