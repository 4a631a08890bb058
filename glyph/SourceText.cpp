// SPDX-License-Identifier: MIT
#include "SourceText.h"

namespace rastercode {

namespace {

// Turns byte offsets in a text into words for error messages: line and column, the character found
// there, hex values and shortened literals. Line and column come from one forward walk over the
// bytes, while describing a character decodes a single UTF-8 sequence and falls back to the raw
// byte when decoding returns 0. No state is kept between calls, and both the position and the
// character functions accept an offset past the end.
bool continuesSequence(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at offset and its code point, or 0 when the
// bytes there are not one (overlong forms and surrogates included).
std::size_t decodeUtf8(std::string_view text, std::size_t offset, char32_t &codePoint)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[offset + i]);
    };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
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
    // The lead byte has been read by now, so the caller must pass an offset below text.size(); the
    // subtraction then cannot wrap.
    if (text.size() - offset < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!continuesSequence(byte(i)))
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 passes the bit tests but gives value 0, below the
    // 0x80 that a two-byte sequence starts at.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

std::string hexDigits(unsigned long value, int minimumDigits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string digits;
    // Runs at least once, so 0 still gives a digit. Remainders come lowest first and go in front:
    // 10 with two digits gives "A", then "0A".
    do {
        digits.insert(digits.begin(), Digits[value % 16]);
        value /= 16;
    } while (value != 0 || int(digits.size()) < minimumDigits);
    return digits;
}

} // namespace

TextPosition positionOf(std::string_view text, std::size_t offset)
{
    TextPosition position;
    const std::size_t end = offset < text.size() ? offset : text.size();
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The two bytes C3 A9 of 'é' move the column once, at C3.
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
    case '\'':
        return "\"'\"";
    default:
        break;
    }
    char32_t codePoint = 0;
    const std::size_t length = decodeUtf8(text, offset, codePoint);
    if (length == 1 && codePoint >= 0x20 && codePoint < 0x7F)
        return std::string("'") + c + "'";
    if (length > 1 && codePoint < 0xA0) // C1 controls are not printed as they are
        return "U+" + hexDigits(codePoint, 4);
    if (length > 1)
        return "'" + std::string(text.substr(offset, length)) + "' (U+" + hexDigits(codePoint, 4)
                + ")";
    // Reached by bytes that decode to nothing, and also by 0x7F and the control characters not
    // named above, which decode with length 1.
    return "byte 0x" + hexDigits(static_cast<unsigned char>(c), 2);
}

std::size_t byteOrderMarkLength(std::string_view text)
{
    // substr stops at the end of the text, so one shorter than three bytes compares unequal.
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
    return "0x" + hexDigits(value, 2);
}

} // namespace rastercode
