// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>
#include <vector>

namespace glyph {

// The characters to take from a font, in the order given, from pieces joined by commas:
//  - a code point, "0x41" or "U+0041" (1 to 6 hex digits, a Unicode scalar value);
//  - a range of two ends joined by '-', each a code point or one character:
//    "0x20-0x7E", "U+0410-U+044F", "0x20-~";
//  - literal UTF-8 text, each of its characters, where a character, '-' and a character
//    are the range between them: "A-Z", "a-z0-9", "АБВ".
// A literal comma is written 0x2C; a literal '-' stands first or last in its piece ("-",
// "+-") or is written 0x2D. Surrogates in a range are passed over; duplicates are dropped,
// the first place kept. Throws InputError (Setting::Characters) naming the faulty piece.
std::vector<char32_t> parseCharSet(std::string_view text);

// The printable ASCII set, 0x20 to 0x7E.
std::vector<char32_t> printableAscii();

} // namespace glyph
