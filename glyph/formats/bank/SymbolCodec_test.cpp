// SPDX-License-Identifier: MIT
#include "SymbolCodec.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <random>

using namespace glyph;

namespace {

// Checks the symbol codec in both directions: known pictures against their exact text, several
// spellings of one array against one picture, and random pictures through encoding and back. The
// refusal tests compare whole messages, positions included, so a change of wording in the codec
// has to be made here too. Pictures are given as text art, and this letter is the sample that the
// encoding and decoding tests share.
const std::string LetterA = ".###.\n"
                            "#...#\n"
                            "#...#\n"
                            "#####\n"
                            "#...#\n"
                            "#...#\n"
                            "#...#\n"
                            ".....\n";

struct SymbolCase
{
    const char *name;
    std::string art;
    std::string text;
};

TEST(SymbolCodec, EncodesAsPixletShowsIt)
{
    // The first row of the letter, .###., is 01110 in binary and so 0xE. In the third and fourth
    // cases one line of five characters gives the picture its width, and the shorter lines stand
    // for pixels that are off.
    const SymbolCase cases[] = {
        { "letter A", LetterA, "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} " },
        { "all off", ".....\n.....\n.....\n.....\n.....\n.....\n.....\n.....\n",
          "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} " },
        { "top left is bit 4", "#\n\n\n\n\n\n\n    .\n",
          "Symbol[8]={0x10, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} " },
        { "bottom right is bit 0 of the last row", ".....\n\n\n\n\n\n\n....#\n",
          "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x1} " },
    };
    for (const SymbolCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeSymbol(readPicture(c.art)), c.text);
    }
}

TEST(SymbolCodec, DecodesPixletsTextAndCArrays)
{
    // All four spell the same eight values: upper and lower case hex, binary with a trailing
    // comma, and a bare list without braces where 021 is octal for 17 and 0x11u carries a suffix.
    const std::string arrays[] = {
        "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} ",
        "const uint8_t letterA[8] = {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11, 0x00};",
        "{ 0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001, 0b00000, }",
        "14, 17, 17, 31, 17, 021, 0x11u, 0 // letter A",
    };
    for (const std::string &text : arrays) {
        SCOPED_TRACE(text);
        EXPECT_EQ(asciiArt(decodeSymbol(text)), LetterA);
    }
}

TEST(SymbolCodec, DecodesEveryEncodedSymbolBack)
{
    // The fixed seed makes a failing picture come up again on the next run.
    std::mt19937 random(5081);
    std::bernoulli_distribution on(0.5);
    for (int i = 0; i < 200; ++i) {
        Picture picture(SymbolWidth, SymbolHeight);
        for (int row = 0; row < SymbolHeight; ++row)
            for (int column = 0; column < SymbolWidth; ++column)
                picture.setPixel(column, row, on(random));
        const std::string text = encodeSymbol(picture);
        // ASSERT ends the test at the first mismatch and prints the text that failed to come back.
        ASSERT_EQ(decodeSymbol(text), picture) << text;
    }
}

struct BadSymbolCase
{
    const char *name;
    std::string text;
    std::string message;
};

TEST(SymbolCodec, RefusesBadArrays)
{
    // Columns in the messages count from 1. In the first case the brace is column 1 and the
    // elements start at columns 2, 5 and 8, so 0x20 is reported at column 8.
    const BadSymbolCase cases[] = {
        { "a row above 0x1F", "{0, 0, 0x20, 0, 0, 0, 0, 0}",
          "line 1, column 8: element 3 of 8 is '0x20', but a symbol row holds 5 pixels, so it must "
          "be at most 0x1F" },
        { "seven rows", "{0, 0, 0, 0, 0, 0, 0}",
          "line 1, column 21: the array ends after 7 elements, but a symbol has 8 rows" },
        { "nine rows", "{0, 0, 0, 0, 0, 0, 0, 0, 9}",
          "line 1, column 26: the array has 9 elements, but a symbol has 8 rows; element 9 here is "
          "the first one too many" },
        { "Rasterim's line", "Simb_H_5x8  - {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}",
          "line 1, column 1: this is Rasterim's matrix array, not the eight row values of a "
          "symbol" },
    };
    for (const BadSymbolCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeSymbol(c.text);
            // Reached when decodeSymbol returns normally; without it a bad array that is accepted
            // would pass the test.
            ADD_FAILURE() << "decoded without error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(SymbolCodec, RefusesPicturesOfAnotherSize)
{
    // Each picture misses the size in one direction: 4 x 8, 5 x 7 and 6 x 8.
    for (const char *art :
         { "....\n\n\n\n\n\n\n\n", ".....\n\n\n\n\n\n\n", "......\n\n\n\n\n\n\n\n" }) {
        SCOPED_TRACE(art);
        EXPECT_THROW(encodeSymbol(readPicture(art)), InputError);
    }
}

} // namespace
