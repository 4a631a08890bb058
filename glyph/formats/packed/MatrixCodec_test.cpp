// SPDX-License-Identifier: MIT
#include "MatrixCodec.h"

#include "InputError.h"
#include "SourceText.h"

#include <MassText.h>

#include <gtest/gtest.h>

#include <random>

using namespace glyph;

namespace {

// Being 5 pixels wide, each row is a single rest group in modes 0 and 1. The 35 pixels leave a
// part-filled last element in mode 3 (4 x 8 + 3) and fill mode 4 exactly (5 x 7). The letter
// mirrors left to right, so it can't show a swapped row direction; Wide12x2 and the 3x3 diagonal
// below do that.
const std::string LetterA = ".###.\n"
                            "#...#\n"
                            "#...#\n"
                            "#####\n"
                            "#...#\n"
                            "#...#\n"
                            "#...#\n";

// Set pixels (0, 0), (11, 0), (4, 1) and (8, 1): rows and columns both hold a rest group.
const std::string Wide12x2 = "#..........#\n"
                             "....#...#...\n";

// The generator comes by reference, so its state moves on and each call draws fresh pixels.
Picture randomPicture(std::mt19937 &random, int width, int height)
{
    Picture picture(width, height);
    std::bernoulli_distribution on(0.5);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            picture.setPixel(column, row, on(random));
    return picture;
}

// The element list of Rasterim's line without its header, as a bare C list.
std::string elementsOnly(const std::string &text)
{
    // Keeps the brace and what follows it. The text must hold one: otherwise find gives npos and
    // substr throws std::out_of_range.
    return text.substr(text.find('{'));
}

TEST(MatrixCodec, EncodesAsTheCoreDoes)
{
    // Mode 3 strings the rows together from the top, each read right to left, and fills an element
    // from its low bit. The first eight pixels are 0,1,1,1,0 of row 1 and 1,0,0 of row 2, so bits
    // 1, 2, 3 and 5 are set: 0x2E. The C of this header is the Cyrillic letter; typing a Latin one
    // here breaks the match.
    EXPECT_EQ(encodeMatrix(readPicture(LetterA), 3),
              "Simb_Сompress_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}");
    // Mode 1 splits 12 columns into 4 and then 8, the leftmost pixel of a group in its highest
    // bit. Row 1 gives "#..." = 0x08 and ".......#" = 0x01, row 2 gives "...." = 0x00 and
    // "#...#..." = 0x88.
    EXPECT_EQ(encodeMatrix(readPicture(Wide12x2), 1), "Simb_H_12x2  - {0x08, 0x01, 0x00, 0x88}");
}

// Pictures can be larger than any packing mode takes; the modes refuse them whole rather
// than pack a part.
TEST(MatrixCodec, RefusesPicturesLargerThanThePackingModesTake)
{
    // The first two sizes go one past the limit on one side only, so a check that looks at just
    // the width or just the height is caught.
    const std::pair<int, int> sizes[] = { { 17, 1 }, { 1, 17 }, { 255, 255 } };
    for (const auto &[width, height] : sizes) {
        for (int mode = 0; mode < PackingModeCount; ++mode) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " mode "
                         + std::to_string(mode));
            try {
                encodeMatrix(Picture(width, height), mode);
                // Reached only if encodeMatrix returns. ADD_FAILURE records the failure without
                // leaving the test, so the other sizes and modes still run.
                ADD_FAILURE() << "encoded";
            } catch (const InputError &error) {
                EXPECT_EQ(error.what(),
                          "the picture is " + std::to_string(width) + "x" + std::to_string(height)
                                  + " pixels, larger than the 16x16 the packing modes take");
            }
        }
    }
}

TEST(MatrixCodec, DecodesEveryEncodedPictureBackForEveryModeAndSize)
{
    // A fixed seed, so a failing picture turns up again on the next run with the same standard
    // library.
    std::mt19937 random(20240601);
    for (int mode = 0; mode < PackingModeCount; ++mode) {
        for (int width = 1; width <= 16; ++width) {
            for (int height = 1; height <= 16; ++height) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(width) + "x"
                             + std::to_string(height));
                const Picture picture = randomPicture(random, width, height);
                const std::string text = encodeMatrix(picture, mode);
                // With no size passed, the decoder has to take it from the header that
                // encodeMatrix wrote.
                const Picture decoded = decodeMatrix(text, mode, std::nullopt, std::nullopt);
                // Compared as art so that a mismatch prints both drawings. ASSERT ends the whole
                // test here, since the checks below mean little once the picture is wrong.
                ASSERT_EQ(asciiArt(decoded), asciiArt(picture));
                EXPECT_EQ(encodeMatrix(decoded, mode), text);
                // The same elements without the header, sized by the options.
                EXPECT_EQ(decodeMatrix(elementsOnly(text), mode, width, height), picture);
            }
        }
    }
}

// Every bit of every element is either one pixel, which then comes back through the
// encoder, or a bit the element may not set, which is refused. So the accepted flips
// number exactly W x H, and none is silently dropped.
TEST(MatrixCodec, EveryElementBitIsOnePixelOrRefused)
{
    for (int mode = 0; mode < PackingModeCount; ++mode) {
        for (int width = 1; width <= 16; ++width) {
            for (int height = 1; height <= 16; ++height) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(width) + "x"
                             + std::to_string(height));
                // A blank picture encodes as zeros throughout, so after the replacement below
                // exactly one bit of the whole array is set.
                const std::string blank = encodeMatrix(Picture(width, height), mode);
                const auto count = std::size_t(Mass_Element_Count(width, height, mode));
                int pixels = 0;
                for (std::size_t element = 0; element < count; ++element) {
                    for (int bit = 0; bit < 8; ++bit) {
                        // Elements are "0x00" six characters apart after the brace.
                        std::string text = blank;
                        // Counted from the brace, an element's "0x" sits at 1 and 2 and its two
                        // digits at 3 and 4; the third element (index 2) has its digits at 3 + 6 *
                        // 2 = 15. substr(2) drops the "0x" of the new byte, so the text keeps its
                        // length.
                        text.replace(text.find('{') + 3 + 6 * element, 2,
                                     hexByte(1u << bit).substr(2));
                        try {
                            const Picture picture
                                    = decodeMatrix(text, mode, std::nullopt, std::nullopt);
                            // Counted only once decodeMatrix has returned, so a refused bit
                            // doesn't add to the total.
                            ++pixels;
                            EXPECT_EQ(encodeMatrix(picture, mode), text);
                        } catch (const InputError &error) {
                            // Only the message of the value check will do. A refusal for some
                            // other reason, such as a damaged header, fails the test instead of
                            // passing as a refused bit.
                            EXPECT_NE(std::string(error.what()).find("so it must be at most"),
                                      std::string::npos)
                                    << error.what();
                        }
                    }
                }
                // For 12x2 in mode 0 there are 4 elements and 32 flips: 24 come back as pixels,
                // and the upper 4 bits of the two rest groups, 8 in all, are refused.
                EXPECT_EQ(pixels, width * height);
            }
        }
    }
}

// One decoding with its expected picture. Empty `width` and `height` leave the size to the header
// in `text`; a text without that header has to give both.
struct DecodeCase
{
    const char *name;
    std::string text;
    int mode;
    std::optional<int> width;
    std::optional<int> height;
    // The rows as asciiArt prints them, each ended by a line feed, the last one too.
    std::string art;
};

TEST(MatrixCodec, DecodesHandWrittenArraysToKnownPictures)
{
    // These arrays are written out rather than made by encodeMatrix, so a mistake made alike in
    // packing and unpacking can't cancel out. In the 1x12 column, rows 5 to 12 come first with the
    // upper row in the high bit, 1000 0001 = 0x81, then rows 1 to 4, 1001 = 0x09. In the 3x3
    // diagonal the stream starts 0,0,1,0,1,0,1,0, which sets bits 2, 4 and 6 = 0x54, and the ninth
    // pixel is alone in the second element.
    const DecodeCase cases[] = {
        { "rows, full group first",
          "Simb_H_12x2  - {0x80, 0x01, 0x08, 0x08}",
          0,
          {},
          {},
          Wide12x2 },
        { "rows, rest group first",
          "Simb_H_12x2  - {0x08, 0x01, 0x00, 0x88}",
          1,
          {},
          {},
          Wide12x2 },
        { "columns",
          "Simb_V_12x2  - {0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02}",
          2,
          {},
          {},
          Wide12x2 },
        { "a column: bottom eight rows, then the top four",
          "Simb_V_1x12  - {0x81, 0x09}",
          2,
          {},
          {},
          "#\n.\n.\n#\n#\n.\n.\n.\n.\n.\n.\n#\n" },
        { "columns of ten rows",
          "Simb_V_3x10  - {0x00, 0x02, 0x01, 0x00, 0x00, 0x01}",
          2,
          {},
          {},
          "#..\n..#\n...\n...\n...\n...\n...\n...\n...\n.#.\n" },
        { "8-pixel stream",
          "Simb_Сompress_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}",
          3,
          {},
          {},
          LetterA },
        { "7-pixel stream",
          "Simb_Сompress_H_7_5x7  - {0x2E, 0x0C, 0x7F, 0x18, 0x46}",
          4,
          {},
          {},
          LetterA },
        { "stream runs right to left",
          "Simb_Сompress_H_8_3x3  - {0x54, 0x00}",
          3,
          {},
          {},
          "#..\n.#.\n..#\n" },
        { "header with a Latin C",
          "Simb_Compress_H_7_3x3  - {0x7F, 0x03}",
          4,
          {},
          {},
          "###\n###\n###\n" },
        { "header and options agree", "Simb_H_5x7  - {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}", 0,
          5, 7, LetterA },
        { "C declaration, hex, comments",
          "/* letter A */\n"
          "static const uint8_t letter_a[7] = {\n"
          "    0x0E, // .###.\n"
          "    0x11, 0x11, 0x1f, 0x11, 0x11,\n"
          "    0x11, // #...#\n"
          "};\n",
          0, 5, 7, LetterA },
        { "octal, no braces", "016, 021, 021, 037, 021, 021, 021", 1, 5, 7, LetterA },
        { "binary with suffixes",
          "{0b01110u, 0b10001U, 0b10001, 0b11111ul, 0b10001, 0b10001, 0b10001,}", 0, 5, 7,
          LetterA },
        { "decimal columns", "const unsigned char a[] = {63, 72, 72, 72, 63};", 2, 5, 7, LetterA },
        { "C++ brace initialiser", "constexpr std::uint8_t g[] {0x80, 0x01}", 0, 16, 1,
          "#..............#\n" },
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The decimal columns case shows the bit order: the left leg of the A fills rows 2 to 7,
        // the low six bits, 63, and a middle column has rows 1 and 4, 64 + 8 = 72.
        EXPECT_EQ(asciiArt(decodeMatrix(c.text, c.mode, c.width, c.height)), c.art);
    }
}

// One refused decoding. `message` is the full text a command line user would see, with position
// and option name, so any change of wording has to be made here too.
struct BadDecodeCase
{
    const char *name;
    std::string text;
    int mode;
    std::optional<int> width;
    std::optional<int> height;
    std::string message;
};

// A 16x16 array in mode 4 that is complete but for its last element, given as source text in
// `last`. The 256 pixels fill 36 elements of 7 and leave 4 for the 37th, whose largest value is
// therefore 0x0F.
std::string mode4Full16x16(const char *last)
{
    std::string text = "Simb_Сompress_H_7_16x16  - {";
    for (int i = 0; i < 36; ++i)
        text += "0x7F, ";
    return text + last + "}";
}

TEST(MatrixCodec, RefusesBadArraysNamingTheElement)
{
    // An element holding n pixels may be at most 2^n - 1: 4 pixels give 0x0F, 5 give 0x1F. Columns
    // in the messages count characters, not bytes: the Cyrillic letter in a stream header takes
    // one column though it is two bytes in UTF-8. A short array is reported at its closing brace,
    // a long one at the first element too many.
    const BadDecodeCase cases[] = {
        { "too few elements", "{0x00, 0x00}", 0, 5, 3,
          "line 1, column 12: the array ends after 2 elements, but a 5x3 picture in mode 0 takes "
          "3" },
        { "too many elements", "{1, 2, 3, 4}", 0, 5, 3,
          "line 1, column 11: the array has 4 elements, but a 5x3 picture in mode 0 takes 3; "
          "element 4 here is the first one too many" },
        { "rows: rest group after the full one",
          "Simb_H_12x2  - {0x80, 0x10, 0x08, 0x08}",
          0,
          {},
          {},
          "line 1, column 23: element 2 of 4 is '0x10', but it holds the 4 pixels of row 1, "
          "columns "
          "9 to 12, so it must be at most 0x0F" },
        { "rows: rest group first",
          "Simb_H_12x2  - {0x10, 0x01, 0x00, 0x88}",
          1,
          {},
          {},
          "line 1, column 17: element 1 of 4 is '0x10', but it holds the 4 pixels of row 1, "
          "columns "
          "1 to 4, so it must be at most 0x0F" },
        { "rows: one-pixel rest group", "{0, 2}", 0, 9, 1,
          "line 1, column 5: element 2 of 2 is '2', but it holds the one pixel of row 1, column 9, "
          "so it must be at most 0x01" },
        { "rows: a narrow picture", "{0x20}", 0, 5, 1,
          "line 1, column 2: element 1 of 1 is '0x20', but it holds the 5 pixels of row 1, columns "
          "1 "
          "to 5, so it must be at most 0x1F" },
        { "columns: rest group at the top",
          "Simb_V_1x12  - {0x81, 0x10}",
          2,
          {},
          {},
          "line 1, column 23: element 2 of 2 is '0x10', but it holds the 4 pixels of column 1, "
          "rows "
          "1 to 4, so it must be at most 0x0F" },
        { "a full group above a byte", "{256}", 0, 8, 1,
          "line 1, column 2: element 1 of 1 is '256', but it holds the 8 pixels of row 1, columns "
          "1 "
          "to 8, so it must be at most 0xFF" },
        { "7-bit stream, bit 7 set",
          "Simb_Сompress_H_7_3x3  - {0x80, 0x00}",
          4,
          {},
          {},
          "line 1, column 27: element 1 of 2 is '0x80', but mode 4 packs 7 pixels an element, so "
          "it must be at most 0x7F" },
        { "8-bit stream above a byte", "{0x100, 0}", 3, 3, 3,
          "line 1, column 2: element 1 of 2 is '0x100', but mode 3 packs 8 pixels an element, so "
          "it "
          "must be at most 0xFF" },
        { "padding bit of the last element",
          "Simb_Сompress_H_8_3x3  - {0xFF, 0x02}",
          3,
          {},
          {},
          "line 1, column 33: element 2 of 2 is '0x02', but the last element holds only the last 1 "
          "pixel, so it must be at most 0x01" },
        { "padding bits in mode 4",
          mode4Full16x16("0x1F"),
          4,
          {},
          {},
          "line 1, column 245: element 37 of 37 is '0x1F', but the last element holds only the "
          "last "
          "4 pixels, so it must be at most 0x0F" },
        { "header of another mode",
          "Simb_V_5x7  - {0, 0, 0, 0, 0}",
          0,
          {},
          {},
          "line 1, column 1: the header 'Simb_V_' is written in mode 2, but --mode is 0" },
        { "row header in a stream mode",
          "Simb_H_5x1  - {0}",
          3,
          {},
          {},
          "line 1, column 1: the header 'Simb_H_' is written in modes 0 and 1, but --mode is 3" },
        { "header wider than 16",
          "Simb_H_17x1  - {0, 0, 0}",
          0,
          {},
          {},
          "line 1, column 8: the header's width 17 is outside 1..16" },
        { "header height 0",
          "Simb_H_5x0  - {}",
          0,
          {},
          {},
          "line 1, column 10: the header's height 0 is outside 1..16" },
        { "header negative width",
          "Simb_H_-3x7  - {}",
          0,
          {},
          {},
          "line 1, column 8: the header's width -3 is outside 1..16" },
        { "header disagrees with --width",
          "Simb_H_5x1  - {0}",
          0,
          6,
          {},
          "line 1, column 8: the header's width is 5, but --width is 6" },
        { "header disagrees with --height",
          "Simb_H_5x1  - {0}",
          0,
          {},
          2,
          "line 1, column 10: the header's height is 1, but --height is 2" },
    };
    for (const BadDecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeMatrix(c.text, c.mode, c.width, c.height);
            ADD_FAILURE() << "decoded without error";
        } catch (const InputError &error) {
            // A setting named as a command line names it.
            const char *option = error.setting() == Setting::Mode ? "--mode"
                    : error.setting() == Setting::Width           ? "--width"
                                                                  : "--height";
            // describe puts the option's name where the message speaks of a setting. Errors about
            // the text alone mention none, so the "--height" they are handed here doesn't show.
            EXPECT_EQ(error.describe(option), c.message);
        }
    }
}

TEST(MatrixCodec, ABareListNeedsBothSizes)
{
    // Either side alone must be refused. The pairs are spelled out in full because a bare {} gives
    // the compiler no type to deduce.
    for (const auto &[width, height] :
         { std::pair<std::optional<int>, std::optional<int>>(5, {}),
           std::pair<std::optional<int>, std::optional<int>>({}, 1) }) {
        try {
            // One zero is just what a 5x1 picture takes in mode 0, so the list itself is in order
            // and only the missing side can be the cause.
            decodeMatrix("{0}", 0, width, height);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            // The fault and the setting are checked instead of the message, as they are what lets
            // a caller tell a size it can still supply from an error in the text.
            EXPECT_EQ(error.fault(), Fault::MissingSetting);
            EXPECT_EQ(error.setting(), Setting::Size);
        }
    }
}

} // namespace
