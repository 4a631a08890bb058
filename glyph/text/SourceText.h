// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glyph {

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

// A text from outside (a font's copyright, say) made safe to stand on one line of a C
// comment: it cannot end the comment ("*/"), start another ("/*", which compilers warn
// of), hold a trigraph ("??/" at the end of a line would join the next one to it) or
// leave the line; every character that does not show as it is (control
// characters, line breaks, the bidirectional overrides: showsAsItIs) is a blank, runs of
// blanks are one, and blanks at either end go. Bytes that are no UTF-8 are read as
// Latin-1, as older fonts write their notices.
std::string commentSafe(std::string_view text);

// Blanks as C reads them: space, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool isCBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Characters of C identifiers; the bytes of UTF-8 sequences count, as compilers read them.
constexpr bool isCIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
            || static_cast<unsigned char>(c) >= 0x80;
}

constexpr bool isCIdentifierCharacter(char c)
{
    return isCIdentifierStart(c) || (c >= '0' && c <= '9');
}

// An integer constant as C writes it: hexadecimal after 0x, binary after 0b, octal after a
// leading 0 (which is itself a digit: "0" is octal zero), decimal otherwise, then an
// optional suffix of u or U before or after l, L, ll or LL.
struct IntegerConstant
{
    enum class Fault {
        None,
        NoDigits, // "0x" or "0b" with no digit after it
        BadDigit, // a decimal digit that the base does not have ("09", "0b12")
        BadSuffix, // what follows the digits is no suffix
    };
    // Saturates at 2^40, beyond every value a reader takes.
    std::uint64_t value = 0;
    int base = 10;
    Fault fault = Fault::None;
    // Where the digits end: the bad digit, or the start of the suffix.
    std::size_t end = 0;
};

inline constexpr std::uint64_t IntegerConstantLimit = std::uint64_t(1) << 40;

// Reads a literal that starts with a decimal digit, whole: its digits and its suffix.
IntegerConstant readIntegerConstant(std::string_view literal);

// Where the C comment that starts at `offset` ends: past its "*/", or at the line feed
// that ends a "//" comment (or the end of the text). `offset` itself when no comment
// starts there. Throws InputError at the comment for a "/*" that is never closed.
std::size_t commentEnd(std::string_view text, std::size_t offset);

} // namespace glyph
