// SPDX-License-Identifier: MIT
#pragma once

#include "Picture.h"

#include <array>
#include <string>
#include <string_view>

namespace glyph {

struct ParsedArray;

// An HD44780 custom character is 5 pixels wide and 8 rows high.
inline constexpr int SymbolWidth = 5;
inline constexpr int SymbolHeight = 8;

// Pixlet's array text for a 5 x 8 picture, built by the symbol core ("Symbol[8]={...} ",
// the blank after the brace included; no newline). Throws InputError for another size.
std::string encodeSymbol(const Picture &picture);

// The eight row values of a 5 x 8 picture, top row first, from the symbol core's RowValue.
// Throws InputError for another size.
std::array<unsigned, SymbolHeight> symbolRows(const Picture &picture);

// The 5 x 8 picture of an array already read: exactly eight elements of 0..0x1F. `text` is
// what `array` was read from, for the positions in messages. Throws InputError.
Picture decodeSymbolElements(std::string_view text, const ParsedArray &array);

// The 5 x 8 picture of an array of eight row values 0..0x1F, in any of the dialects
// readArray takes (Pixlet's own text among them). Throws InputError.
Picture decodeSymbol(std::string_view text);

} // namespace glyph
