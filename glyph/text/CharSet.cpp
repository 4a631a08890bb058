// SPDX-License-Identifier: MIT
#include "CharSet.h"

#include "InputError.h"
#include "SourceText.h"
#include "Unicode.h"

#include <HexDigits.h>

#include <array>
#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace glyph {

namespace {

// The piece as it may be shown on one line: bytes that are not printable ASCII become \xHH,
// so a broken UTF-8 sequence or a control character cannot garble the message.
std::string shown(std::string_view piece)
{
    std::string text = "'";
    // The unsigned type keeps bytes from 0x80 up positive for Append_Hex, where plain char may be
    // signed. Bytes are taken singly, so é appears as two escapes.
    for (const unsigned char byte : piece) {
        if (byte >= 0x20 && byte < 0x7F) {
            text += char(byte);
        } else {
            text += "\\x";
            Append_Hex(text, byte, 2);
        }
    }
    return text + "'";
}

// `what` continues a sentence that is already begun, so callers start it with a blank or a colon.
// As it never returns, callers may dereference an optional right after the check that calls it.
[[noreturn]] void refuse(const std::string &what)
{
    throw InputError::about(Setting::Characters, "", what);
}

// substr cuts short at the end of the text instead of throwing, so a lone "U" is simply no prefix
// and is read as a character.
bool hasCodePointPrefix(std::string_view text)
{
    const std::string_view prefix = text.substr(0, 2);
    return prefix == "0x" || prefix == "0X" || prefix == "U+" || prefix == "u+";
}

// "0x41", "U+0041".
std::optional<char32_t> codePoint(std::string_view text)
{
    if (!hasCodePointPrefix(text))
        return std::nullopt;
    return parseHexCodePoint(text.substr(2));
}

// The end of a range: a code point or one character.
std::optional<char32_t> rangeEnd(std::string_view text)
{
    // The prefix decides first: "0x5A" is read as a code point and never tried as characters.
    if (hasCodePointPrefix(text))
        return codePoint(text);
    char32_t c = 0;
    // The one character must use up the whole text, so "ab" is no end. Without the test for empty,
    // a decode length of 0 would equal the size 0 and "0x41-" would pass as a range ending in
    // U+0000.
    if (!text.empty() && decodeUtf8(text, 0, c) == text.size())
        return c;
    return std::nullopt;
}

const std::string Rule = " (0x0 to 0x10FFFF without the surrogates)";

class CharSetBuilder : public CharacterList
{
public:
    // Both ends belong to the range, and equal ends give one character. Surrogates inside it are
    // skipped, not refused: 0xD7FF-0xE000 adds just those two ends. `piece` serves only the
    // message.
    void addRange(char32_t low, char32_t high, std::string_view piece)
    {
        if (high < low)
            refuse(": the range " + shown(piece) + " runs backwards");
        for (char32_t c = low; c <= high; ++c)
            if (!isSurrogate(c))
                add(c);
    }
};

} // namespace

// One bit a code point, a plane's table made when the plane is first used: the usual set
// touches only the first plane, and a whole-Unicode one costs 136 KiB.
struct CharacterList::Seen
{
    // 17 planes of 0x10000 bits reach exactly to 0x10FFFF, whose plane index is 16.
    std::array<std::unique_ptr<std::bitset<0x10000>>, 17> planes;
};

CharacterList::CharacterList() : m_seen(std::make_unique<Seen>()) { }
// The destructor and the moves are defaulted here, below the definition of Seen, because
// destroying the table needs the complete type.
CharacterList::~CharacterList() = default;
// The list moved from is left without a table, so it needs an assignment or take() before the next
// add().
CharacterList::CharacterList(CharacterList &&) noexcept = default;
CharacterList &CharacterList::operator=(CharacterList &&) noexcept = default;

// Keeps the order of first appearance and ignores repeats. The upper bits pick the plane and the
// lower 16 the bit: 0x1F600 is bit 0xF600 of plane 1. `c` must not exceed 0x10FFFF, since the
// plane index is not checked.
void CharacterList::add(char32_t c)
{
    auto &plane = m_seen->planes[c >> 16];
    if (!plane)
        plane = std::make_unique<std::bitset<0x10000>>();
    if (!plane->test(c & 0xFFFF)) {
        plane->set(c & 0xFFFF);
        m_chars.push_back(c);
    }
}

void CharacterList::add(const std::vector<char32_t> &chars)
{
    for (const char32_t c : chars)
        add(c);
}

// Hands the characters over and starts afresh. The table must be renewed with the list, or
// characters already taken would count as seen and be dropped from the next one.
std::vector<char32_t> CharacterList::take()
{
    m_seen = std::make_unique<Seen>();
    return std::exchange(m_chars, {});
}

// Reads pieces separated by commas: "0x41-0x43,x" gives A, B, C and x. Characters come in the
// order first named, and repeats are dropped.
std::vector<char32_t> parseCharSet(std::string_view text)
{
    if (text.empty())
        refuse(" is empty");
    CharSetBuilder set;
    std::size_t start = 0;
    // The <= gives a trailing comma one more round, whose empty piece is refused. Without such a
    // comma, start ends at size + 1 and the loop stops.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = text.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty())
            refuse(" has an empty piece (write a comma as 0x2C)");

        if (hasCodePointPrefix(piece)) {
            // A code point, or a range from one.
            const std::size_t dash = piece.find('-');
            // With no dash the count is npos, so the whole piece is parsed.
            const auto low = codePoint(piece.substr(0, dash));
            if (!low)
                refuse(": " + shown(piece) + " is not a code point" + Rule);
            if (dash == std::string_view::npos) {
                set.add(*low);
                continue;
            }
            // Everything after the first dash is the end, so "0x41-Z" works and "0x21--" ends at
            // the dash itself.
            const auto high = rangeEnd(piece.substr(dash + 1));
            if (!high)
                refuse(": the range " + shown(piece)
                       + " does not end in a code point or one character" + Rule);
            set.addRange(*low, *high, piece);
            continue;
        }

        // The end offsets let the error message cut a range's own bytes out of the piece.
        std::vector<std::pair<char32_t, std::size_t>> decoded; // each character and its end
        for (std::size_t i = 0; i < piece.size();) {
            char32_t c = 0;
            const std::size_t length = decodeUtf8(piece, i, c);
            if (length == 0)
                refuse(": " + shown(piece) + " is not valid UTF-8");
            i += length;
            decoded.emplace_back(c, i);
        }
        // A dash makes a range only between two characters; first or last in the piece it stands
        // for itself. "a-c-e" gives a to c, then '-' and e, because a range's end does not start
        // another.
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            if (i + 2 < decoded.size() && decoded[i + 1].first == '-') {
                // A character, '-' and a character: the range between them.
                const std::size_t from = i == 0 ? 0 : decoded[i - 1].second;
                set.addRange(decoded[i].first, decoded[i + 2].first,
                             piece.substr(from, decoded[i + 2].second - from));
                i += 2;
                continue;
            }
            set.add(decoded[i].first);
        }
    }
    return set.take();
}

// Nothing is special here: commas, dashes and line ends count as characters, and "hello" gives h,
// e, l, o.
std::vector<char32_t> textCharacters(std::string_view text)
{
    if (text.empty())
        throw InputError::about(Setting::Text, "", " is empty");
    CharacterList list;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, i, c);
        // A length of 0 marks invalid UTF-8 and would also keep the loop from advancing. The byte
        // is reported counting from 1.
        if (length == 0)
            throw InputError::about(Setting::Text, "",
                                    " " + shown(text) + " is not valid UTF-8: its byte "
                                            + std::to_string(i + 1) + ", "
                                            + hexByte(static_cast<unsigned char>(text[i]))
                                            + ", starts no character");
        list.add(c);
        i += length;
    }
    return list.take();
}

std::vector<char32_t> fileCharacters(std::string_view text)
{
    CharacterList list;
    for (std::size_t i = byteOrderMarkLength(text); i < text.size();) {
        // Only "\n" and "\r\n" are line ends; a '\r' on its own is kept as a character.
        if (text[i] == '\n' || text.substr(i, 2) == "\r\n") {
            i += text[i] == '\n' ? 1 : 2;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, i, c);
        if (length == 0)
            throw InputError::at(text, i,
                                 describeCharacter(text, i) + " starts no valid UTF-8 character");
        list.add(c);
        i += length;
    }
    std::vector<char32_t> chars = list.take();
    // An empty file, or one with just a byte order mark, ends up here as well.
    if (chars.empty())
        throw InputError("the file holds no character, only line ends");
    return chars;
}

// Both ends are included, blank to '~', which makes 95 characters.
std::vector<char32_t> printableAscii()
{
    std::vector<char32_t> chars;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        chars.push_back(c);
    return chars;
}

} // namespace glyph
