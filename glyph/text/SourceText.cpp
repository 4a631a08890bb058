// SPDX-License-Identifier: MIT
#include "SourceText.h"

#include "InputError.h"
#include "Unicode.h"

#include <HexDigits.h>

#include <algorithm>

namespace glyph {

namespace {

// Continuation bytes have the top bits 10, so they lie in 0x80..0xBF. Of the two bytes of U+0416,
// 0xD0 0x96, only the second is one, and the letter counts as one column.
bool continuesSequence(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

TextPosition positionOf(std::string_view text, std::size_t offset)
{
    TextPosition position;
    const std::size_t end = offset < text.size() ? offset : text.size();
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if (!continuesSequence(byte)) {
            ++position.column;
        }
    }
    return position;
}

std::string describePosition(std::string_view text, std::size_t offset)
{
    const TextPosition position = positionOf(text, offset);
    return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
}

std::string describeCharacter(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return "the end of the input";
    const char c = text[offset];
    switch (c) {
    case '\t':
        return "a tab";
    case '\r':
        return "a carriage return";
    case '\n':
        return "the end of the line";
    // Without this case the quote would be shown between two of its own kind, as three quotes in a
    // row.
    case '\'':
        return "\"'\"";
    default:
        break;
    }
    char32_t codePoint = 0;
    const std::size_t length = decodeUtf8(text, offset, codePoint);
    if (length == 1 && codePoint >= 0x20 && codePoint < 0x7F)
        return std::string("'") + c + "'";
    // Has to come before the quoting below, or a character such as U+202E would be put raw into
    // the message and could reorder the text around it.
    if (length > 1 && !showsAsItIs(codePoint))
        return codePointText(codePoint);
    if (length > 1)
        return "'" + std::string(text.substr(offset, length)) + "' (" + codePointText(codePoint)
                + ")";
    // Reached by bytes that do not decode and also by the ASCII control characters not named
    // above: 0x01 gives "byte 0x01".
    return "byte " + hexByte(static_cast<unsigned char>(c));
}

std::size_t byteOrderMarkLength(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

std::string quoted(std::string_view literal)
{
    constexpr std::size_t Shown = 24;
    if (literal.size() <= Shown)
        return "'" + std::string(literal) + "'";
    return "'" + std::string(literal.substr(0, Shown)) + "...'";
}

std::string hexByte(unsigned value)
{
    std::string text = "0x";
    Append_Hex(text, value, 2);
    return text;
}

IntegerConstant readIntegerConstant(std::string_view literal)
{
    IntegerConstant constant;
    std::size_t i = 0;
    const std::string_view head = literal.substr(0, 2);
    if (head == "0x" || head == "0X")
        constant.base = 16, i = 2;
    else if (head == "0b" || head == "0B")
        constant.base = 2, i = 2;
    else if (!literal.empty() && literal[0] == '0')
        constant.base = 8, i = 1;
    // For octal this lies after the leading 0, so "0" alone has no further digits and is still
    // complete; the check for missing digits therefore leaves base 8 out.
    const std::size_t digitsStart = i;
    // Decimal digits of a binary or octal constant are still part of it (a wrong digit,
    // not a suffix); hex digits are letters too.
    const auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    while (i < literal.size()
           && (isDigit(literal[i]) || (constant.base == 16 && Hex_Digit_Value(literal[i]) >= 0))) {
        const int digit = Hex_Digit_Value(literal[i]);
        // In "0b12" the 1 is taken, then the 2 is not below base 2, so the reading stops with
        // BadDigit and end = 3.
        if (digit >= constant.base) {
            constant.fault = IntegerConstant::Fault::BadDigit;
            constant.end = i;
            return constant;
        }
        // Clamping at every step keeps the product from overflowing: at most 2^40 * 16 + 15 fits
        // easily in 64 bits. Once at the limit, the value stays there however many digits follow.
        constant.value = std::min<std::uint64_t>(constant.value * std::uint64_t(constant.base)
                                                         + std::uint64_t(digit),
                                                 IntegerConstantLimit);
        ++i;
    }
    constant.end = i;
    if (i == digitsStart && constant.base != 8) {
        constant.fault = IntegerConstant::Fault::NoDigits;
        return constant;
    }
    // u or U before or after l, L, ll or LL, each part optional.
    std::string_view suffix = literal.substr(i);
    // Only one u is taken, from the front or else from the back: "ull" and "llu" both leave "ll",
    // while "uLu" leaves "Lu" and is refused. Mixed case such as "lL" is refused too.
    if (!suffix.empty() && (suffix.front() == 'u' || suffix.front() == 'U'))
        suffix.remove_prefix(1);
    else if (!suffix.empty() && (suffix.back() == 'u' || suffix.back() == 'U'))
        suffix.remove_suffix(1);
    if (!(suffix.empty() || suffix == "l" || suffix == "L" || suffix == "ll" || suffix == "LL"))
        constant.fault = IntegerConstant::Fault::BadSuffix;
    return constant;
}

std::size_t commentEnd(std::string_view text, std::size_t offset)
{
    if (offset + 1 >= text.size() || text[offset] != '/')
        return offset;
    // When no line feed follows, find gives npos, the largest size_t, and min turns it into the
    // end of the text.
    if (text[offset + 1] == '/')
        return std::min(text.find('\n', offset), text.size());
    if (text[offset + 1] == '*') {
        const std::size_t end = text.find("*/", offset + 2);
        if (end == std::string_view::npos)
            throw InputError::at(text, offset, "this comment is never closed with '*/'");
        return end + 2;
    }
    return offset;
}

// A blank is only noted when met and written just before the next visible character, so runs
// shrink to one and those at either end are never written: " a \n b " becomes "a b".
std::string commentSafe(std::string_view text)
{
    std::string safe;
    bool blank = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t length = decodeUtf8(text, i, c);
        // A byte that does not decode is taken as the code point of the same value, so 0xE9
        // becomes U+00E9. Setting the length to 1 also keeps the loop moving.
        if (length == 0) {
            c = static_cast<unsigned char>(text[i]);
            length = 1;
        }
        i += length;
        if (c == ' ' || !showsAsItIs(c)) {
            blank = true;
            continue;
        }
        if (blank && !safe.empty())
            safe += ' ';
        blank = false;
        // "*/", "/*" and "??" (which starts a trigraph) are split by a blank.
        const char before = safe.empty() ? '\0' : safe.back();
        if ((c == '/' && before == '*') || (c == '*' && before == '/')
            || (c == '?' && before == '?'))
            safe += ' ';
        appendUtf8(safe, c);
    }
    return safe;
}

} // namespace glyph
