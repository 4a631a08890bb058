// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// Hexadecimal digits, read and written, for every text the matrix core and the glyph
// library read or write.

// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int Hex_Digit_Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends the value in hexadecimal, at least `minimumDigits` digits (leading zeros),
// upper-case unless `lowerCase`; no prefix. (A 64-bit value has 16 digits at the most.)
inline void Append_Hex(std::string &text, std::uint64_t value, int minimumDigits,
                       bool lowerCase = false)
{
    const char *digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    char buffer[16];
    int length = 0;
    do {
        buffer[length++] = digits[value & 15];
        value >>= 4;
    } while ((value != 0 || length < minimumDigits) && length < 16);
    while (length > 0)
        text += buffer[--length];
}
