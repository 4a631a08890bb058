// SPDX-License-Identifier: MIT
#include "Unicode.h"

#include <HexDigits.h>

#include <algorithm>
#include <iterator>

namespace glyph {

namespace {

// Converts between code points, UTF-8 bytes and the "U+0041" notation, and builds the character
// labels that messages show. The readers report bad input through their result, a length of 0 or
// an empty optional, and do not throw for it; decoding and parsing share isScalarValue as their
// last check. The writers append to the caller's string, and utf8 and codePointText wrap them with
// a fresh one. Labels run from firstFewGlyphs to glyphLabel, which asks showsAsItIs whether the
// character itself may stand before its U+ text. No state is kept between calls.
struct Range
{
    char32_t first;
    char32_t last;
};

// Format characters (general category Cf) and the two separators (Zl, Zp): the
// bidirectional controls among them make compilers warn (-Wbidi-chars), and all of them
// change or hide the text around them. Sorted, for a binary search.
constexpr Range Hidden[] = {
    { 0x00AD, 0x00AD },   { 0x0600, 0x0605 },   { 0x061C, 0x061C },   { 0x06DD, 0x06DD },
    { 0x070F, 0x070F },   { 0x0890, 0x0891 },   { 0x08E2, 0x08E2 },   { 0x180E, 0x180E },
    { 0x200B, 0x200F },   { 0x2028, 0x202E },   { 0x2060, 0x2064 },   { 0x2066, 0x206F },
    { 0xFEFF, 0xFEFF },   { 0xFFF9, 0xFFFB },   { 0x110BD, 0x110BD }, { 0x110CD, 0x110CD },
    { 0x13430, 0x1343F }, { 0x1BCA0, 0x1BCA3 }, { 0x1D173, 0x1D17A }, { 0xE0001, 0xE0001 },
    { 0xE0020, 0xE007F },
};

} // namespace

std::size_t decodeUtf8(std::string_view text, std::size_t offset, char32_t &codePoint)
{
    if (offset >= text.size())
        return 0;
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[offset + i]);
    };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes. C0 81 carries the value 1, below the 0x80 of
    // a two-byte form, so it is refused as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // offset is below the size here, so the subtraction cannot wrap, and no continuation byte is
    // read before its presence is known.
    if (text.size() - offset < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || !isScalarValue(value))
        return 0;
    // The caller's variable is written on success alone; after a result of 0 it keeps its old
    // value.
    codePoint = value;
    return length;
}

void appendUtf8(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

std::string utf8(char32_t codePoint)
{
    std::string text;
    appendUtf8(text, codePoint);
    return text;
}

void appendCodePointText(std::string &text, char32_t codePoint)
{
    text += "U+";
    Append_Hex(text, codePoint, 4);
}

std::string codePointText(char32_t codePoint)
{
    std::string text;
    appendCodePointText(text, codePoint);
    return text;
}

std::optional<char32_t> parseHexCodePoint(std::string_view digits)
{
    // Six digits give at most 0xFFFFFF, so the value below cannot overflow; isScalarValue then
    // cuts it to the real range.
    if (digits.empty() || digits.size() > 6)
        return std::nullopt;
    char32_t value = 0;
    for (const char c : digits) {
        const int digit = Hex_Digit_Value(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + char32_t(digit);
    }
    if (!isScalarValue(value))
        return std::nullopt;
    return value;
}

CodePointText readCodePointText(std::string_view text, std::size_t offset)
{
    CodePointText result;
    // substr throws std::out_of_range for an offset past the end; an offset exactly at the end
    // gives length 0.
    if (text.substr(offset, 2) != "U+")
        return result;
    std::size_t end = offset + 2;
    // One digit past the most a code point has is enough to refuse it.
    while (end < text.size() && end - offset < 2 + 7 && Hex_Digit_Value(text[end]) >= 0)
        ++end;
    const std::size_t digits = end - offset - 2;
    if (digits == 0)
        return result;
    // The length is set even when the value is refused, so a caller can tell "U+041" (length 5, no
    // value) from text that is no code point at all (length 0).
    result.length = end - offset;
    if (digits >= 4)
        result.value = parseHexCodePoint(text.substr(offset + 2, digits));
    return result;
}

bool showsAsItIs(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || !isScalarValue(c))
        return false;
    // Private use, and the noncharacters.
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || (c >= 0xFDD0 && c <= 0xFDEF)
        || (c & 0xFFFE) == 0xFFFE)
        return false;
    // Finds the first range that starts after c, so the range before it is the only one that can
    // hold c. For U+2030 that is 2028 to 202E, which ends before it, so the character shows.
    const auto after = std::upper_bound(std::begin(Hidden), std::end(Hidden), c,
                                        [](char32_t v, const Range &r) { return v < r.first; });
    return after == std::begin(Hidden) || c > std::prev(after)->last;
}

std::string glyphLabel(char32_t codePoint)
{
    std::string text;
    if (showsAsItIs(codePoint)) {
        text += '\'';
        appendUtf8(text, codePoint);
        text += "' ";
    }
    appendCodePointText(text, codePoint);
    return text;
}

std::string firstFewGlyphs(std::span<const char32_t> codes)
{
    std::string text;
    const std::size_t named = std::min(codes.size(), NamedInSummary);
    for (std::size_t i = 0; i < named; ++i) {
        // " and " joins the last label only when nothing is left to count; otherwise the closing "
        // and N more" brings its own.
        if (i > 0)
            text += i + 1 == named && named == codes.size() ? " and " : ", ";
        text += glyphLabel(codes[i]);
    }
    if (codes.size() > named)
        text += " and " + std::to_string(codes.size() - named) + " more";
    return text;
}

} // namespace glyph
