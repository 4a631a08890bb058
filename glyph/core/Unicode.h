// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glyph {

// The one rule for code points everywhere a text names one: a Unicode scalar value, U+0000
// to U+10FFFF without the surrogates U+D800 to U+DFFF (which UTF-8 cannot encode).
inline constexpr char32_t MaxCodePoint = 0x10FFFF;
constexpr bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}
constexpr bool isScalarValue(char32_t c)
{
    return c <= MaxCodePoint && !isSurrogate(c);
}

// The rule above as messages quote it.
inline constexpr std::string_view CodePointRange = "U+0000 to U+10FFFF without the surrogates";

// The length of the valid UTF-8 sequence at `offset` and the code point it encodes, or 0
// when the bytes there are none (overlong forms, surrogates and values past U+10FFFF
// included, and a sequence cut short by the end of the text).
std::size_t decodeUtf8(std::string_view text, std::size_t offset, char32_t &codePoint);

// The UTF-8 bytes of a scalar value.
void appendUtf8(std::string &text, char32_t codePoint);
std::string utf8(char32_t codePoint);

// "U+0041": at least four upper-case hex digits.
void appendCodePointText(std::string &text, char32_t codePoint);
std::string codePointText(char32_t codePoint);

// 1 to 6 hex digits (no prefix) naming a scalar value; nothing for anything else.
std::optional<char32_t> parseHexCodePoint(std::string_view digits);

// A code point written as "U+" and hex digits at `offset`, as codePointText writes it.
struct CodePointText
{
    std::size_t length = 0; // of "U+" and its digits; 0 when there is no "U+" and a digit
    std::optional<char32_t> value; // nothing when the digits break the rule: 4 to 6 of
                                   // them, naming a scalar value
};
CodePointText readCodePointText(std::string_view text, std::size_t offset);

// True for a character that may stand as it is in a one-line text that a person reads or
// a compiler warns about: no control character (C0, DEL, C1), no line or paragraph
// separator, no format character that reorders or hides text (the bidirectional
// embeddings, overrides and isolates, the marks, zero-width and invisible characters),
// no noncharacter, no private use, no surrogate.
bool showsAsItIs(char32_t codePoint);

// "'A' U+0041", or "U+0007" for a character that does not show as it is (showsAsItIs).
std::string glyphLabel(char32_t codePoint);

// How many characters a one-line summary names before it only counts the rest.
inline constexpr std::size_t NamedInSummary = 5;

// The first few characters' labels for a one-line summary, the rest counted:
// "'A' U+0041, 'B' U+0042 and 62158 more".
std::string firstFewGlyphs(std::span<const char32_t> codes);

} // namespace glyph
