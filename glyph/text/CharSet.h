// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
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

// Every character of `text` as it stands, in order, duplicates dropped (the first place
// kept): no pieces and no ranges, so ',' and '-' are characters like any other. Throws
// InputError (Setting::Text) for an empty text or one that is not valid UTF-8.
std::vector<char32_t> textCharacters(std::string_view text);

// Every character of a UTF-8 text file (the strings of a user interface, say), in order,
// duplicates dropped (the first place kept); its line ends ("\n" and "\r\n") are no
// characters of it, and a byte order mark at its start is passed over. Throws InputError
// at the line and column of a byte that starts no valid UTF-8 sequence, and for a file that
// holds no character.
std::vector<char32_t> fileCharacters(std::string_view text);

// The characters of several sets in one, in the order the sets are given and then their
// own, each once (the first place kept).
class CharacterList
{
public:
    CharacterList();
    ~CharacterList();
    CharacterList(CharacterList &&) noexcept;
    CharacterList &operator=(CharacterList &&) noexcept;

    void add(char32_t c);
    void add(const std::vector<char32_t> &chars);
    // The characters added so far; the list is empty afterwards.
    std::vector<char32_t> take();

private:
    struct Seen;
    std::unique_ptr<Seen> m_seen;
    std::vector<char32_t> m_chars;
};

// The printable ASCII set, 0x20 to 0x7E.
std::vector<char32_t> printableAscii();

} // namespace glyph
