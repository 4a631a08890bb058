// SPDX-License-Identifier: MIT
#include "CharSet.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glyph;

namespace {

struct CharSetCase
{
    const char *text;
    std::vector<char32_t> chars;
};

TEST(CharSet, ParsesCharacterSets)
{
    const std::vector<CharSetCase> cases = {
        { "0x41", { 0x41 } },
        { "U+0416", { 0x416 } },
        { "u+41,0X42", { 0x41, 0x42 } },
        { "0x30-0x33", { 0x30, 0x31, 0x32, 0x33 } },
        { "U+0410-U+0412", { 0x410, 0x411, 0x412 } },
        { "0x41-U+0041", { 0x41 } },
        { "AbЖ", { 'A', 'b', 0x416 } },
        { "0x2C", { ',' } },
        { "ba,0x61-0x63", { 'b', 'a', 'c' } }, // duplicates dropped, first place kept
        { "€😀", { 0x20AC, 0x1F600 } },
        { "0x10FFFF", { 0x10FFFF } },
        { "U+D7FF-U+E000", { 0xD7FF, 0xE000 } }, // surrogates are no characters
        { " ", { ' ' } },
        // A range written with characters is a range; a code point's range may end in one.
        { "a-c", { 'a', 'b', 'c' } },
        { "A-CЖ", { 'A', 'B', 'C', 0x416 } },
        { "a-c0-2", { 'a', 'b', 'c', '0', '1', '2' } },
        { "А-В", { 0x410, 0x411, 0x412 } },
        { "0x7A-~", { 'z', '{', '|', '}', '~' } },
        { "x-x", { 'x' } },
        // A literal '-': first or last in its piece, alone, or as 0x2D.
        { "-", { '-' } },
        { "+-", { '+', '-' } },
        { "-+", { '-', '+' } },
        { "0x2D,a", { '-', 'a' } },
        { "a-c-e", { 'a', 'b', 'c', '-', 'e' } },
    };
    for (const CharSetCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCharSet(c.text), c.chars);
    }
    EXPECT_EQ(parseCharSet("0x20-0x7E"), printableAscii());
    EXPECT_EQ(parseCharSet(" -~"), printableAscii());
    EXPECT_EQ(printableAscii().size(), 95u);
}

struct BadCharSetCase
{
    std::string text;
    std::string message;
};

// The messages as a command line shows them, the setting named as its option.
TEST(CharSet, RefusesBadCharacterSetsNamingThePiece)
{
    const std::string rule = " (0x0 to 0x10FFFF without the surrogates)";
    const std::vector<BadCharSetCase> cases = {
        { "", "--chars is empty" },
        { "A,,B", "--chars has an empty piece (write a comma as 0x2C)" },
        { "A,", "--chars has an empty piece (write a comma as 0x2C)" },
        { "0x7E-0x20", "--chars: the range '0x7E-0x20' runs backwards" },
        { "z-a", "--chars: the range 'z-a' runs backwards" },
        { "Az-a", "--chars: the range 'z-a' runs backwards" },
        { "0xZZ", "--chars: '0xZZ' is not a code point" + rule },
        { "0x", "--chars: '0x' is not a code point" + rule },
        { "0x110000", "--chars: '0x110000' is not a code point" + rule },
        { "U+D800", "--chars: 'U+D800' is not a code point" + rule },
        { "0x20-",
          "--chars: the range '0x20-' does not end in a code point or one character" + rule },
        { "0x20-zz",
          "--chars: the range '0x20-zz' does not end in a code point or one character" + rule },
        { "A,\xFF", "--chars: '\\xFF' is not valid UTF-8" },
        { "\xC3", "--chars: '\\xC3' is not valid UTF-8" }, // cut short
        { "\xC0\x81", "--chars: '\\xC0\\x81' is not valid UTF-8" }, // overlong
        { "\xED\xA0\x80", "--chars: '\\xED\\xA0\\x80' is not valid UTF-8" }, // surrogate
        { "\xF4\x90\x80\x80", "--chars: '\\xF4\\x90\\x80\\x80' is not valid UTF-8" },
    };
    for (const BadCharSetCase &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseCharSet(c.text);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.message("--chars"), c.message);
            EXPECT_EQ(error.setting(), Setting::Characters);
            EXPECT_EQ(error.fault(), Fault::Setting);
        }
    }
}

// --chars reads "ab-cd" as a range and cannot hold ',' at all in literal text; a text
// taken as it stands keeps every character, in order, each once.
TEST(CharSet, TakesTextAsItStands)
{
    const std::vector<CharSetCase> cases = {
        { "ab-cd", { 'a', 'b', '-', 'c', 'd' } },
        { "Hello, world", { 'H', 'e', 'l', 'o', ',', ' ', 'w', 'r', 'd' } },
        { "z-a", { 'z', '-', 'a' } },
        { "0x41", { '0', 'x', '4', '1' } },
        { ",-,", { ',', '-' } },
        { "Привет!", { 0x41F, 0x440, 0x438, 0x432, 0x435, 0x442, '!' } },
        { "a\nb", { 'a', '\n', 'b' } }, // a text is one string: no line ends to leave out
    };
    for (const CharSetCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textCharacters(c.text), c.chars);
    }
    const std::vector<BadCharSetCase> bad = {
        { "", "--text is empty" },
        { "ab\xFF", "--text 'ab\\xFF' is not valid UTF-8: its byte 3, 0xFF, starts no character" },
        { "\xD0", "--text '\\xD0' is not valid UTF-8: its byte 1, 0xD0, starts no character" },
    };
    for (const BadCharSetCase &c : bad) {
        SCOPED_TRACE(c.text);
        try {
            textCharacters(c.text);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.message("--text"), c.message);
            EXPECT_EQ(error.setting(), Setting::Text);
        }
    }
}

// A file of the strings a user interface shows: its line ends are no characters, a byte
// order mark is passed over, and a byte that is no UTF-8 is named by its line and column.
TEST(CharSet, TakesEveryCharacterOfATextFile)
{
    const std::vector<CharSetCase> cases = {
        { "Start\nStop\n", { 'S', 't', 'a', 'r', 'o', 'p' } },
        { "ab\r\ncd\r\n", { 'a', 'b', 'c', 'd' } },
        { "\xEF\xBB\xBFOK", { 'O', 'K' } },
        { "a-c,\n", { 'a', '-', 'c', ',' } },
        { "Вкл\nВыкл", { 0x412, 0x43A, 0x43B, 0x44B } },
        { "a\tb\rc", { 'a', '\t', 'b', '\r', 'c' } }, // a lone carriage return ends no line
        { "\n\nx", { 'x' } },
    };
    for (const CharSetCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fileCharacters(c.text), c.chars);
    }
    const std::vector<BadCharSetCase> bad = {
        { "ok\nab\xFF"
          "c\n",
          "line 2, column 3: byte 0xFF starts no valid UTF-8 character" },
        { "Вкл\n\xD0", "line 2, column 1: byte 0xD0 starts no valid UTF-8 character" },
        { "\xED\xA0\x80", "line 1, column 1: byte 0xED starts no valid UTF-8 character" },
        { "", "the file holds no character, only line ends" },
        { "\r\n\n", "the file holds no character, only line ends" },
        { "\xEF\xBB\xBF", "the file holds no character, only line ends" },
    };
    for (const BadCharSetCase &c : bad) {
        SCOPED_TRACE(c.text);
        try {
            fileCharacters(c.text);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.fault(), Fault::Input);
        }
    }
}

TEST(CharSet, ListsTheCharactersOfSeveralSetsOnceInTheirOrder)
{
    CharacterList list;
    list.add(parseCharSet("a-c"));
    list.add(fileCharacters("cab\nd\n"));
    list.add(textCharacters("e,a"));
    EXPECT_EQ(list.take(), (std::vector<char32_t> { 'a', 'b', 'c', 'd', 'e', ',' }));
    list.add(U'a');
    EXPECT_EQ(list.take(), (std::vector<char32_t> { 'a' })); // taking starts a new list
}

// The library names no option: its own message speaks of the character set.
TEST(CharSet, NamesTheSettingInItsOwnWords)
{
    try {
        parseCharSet("");
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(), "the character set is empty");
    }
}

} // namespace
