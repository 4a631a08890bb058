// SPDX-License-Identifier: MIT
#include "Picture.h"

#include "InputError.h"

#include <gtest/gtest.h>

using namespace glyph;

namespace {

// Each row pairs an input text with the art asciiArt must give for the picture that readPicture
// makes of it. Going through art lets one table cover ASCII art, plain PBM and raw PBM, and shows
// width, height and every pixel in a single string comparison.
struct PictureCase
{
    const char *name;
    std::string text;
    std::string art; // asciiArt of the picture read
};

// Serves as both input and expected output: art written with '#' and a newline after each row
// comes back from asciiArt unchanged.
std::string full16x16()
{
    std::string text;
    for (int row = 0; row < 16; ++row)
        text += std::string(16, '#') + "\n";
    return text;
}

// Raw PBM rows start on a byte boundary with the leftmost pixel in the high bit. For the 3 x 2
// case 0xA1 is 1010 0001, whose top three bits give "#.#", and 0x4F is 0100 1111, giving ".#.";
// the low five bits must not matter. At 10 wide, 0x80 sets column 0 and 0x40 in the second byte
// sets column 9. The lengths 9 and 10 count header and raster, so they must change with the
// literals.
const std::vector<PictureCase> PictureCases = {
    { "every set and clear character", "#X1\n.0 \n", "###\n...\n" },
    { "last line without newline", "#.#\n.#.", "#.#\n.#.\n" },
    { "shorter lines padded on the right", "#\n..#\n#.\n", "#..\n..#\n#..\n" },
    { "trailing blanks are clear pixels", "#   \n#\n", "#...\n#...\n" },
    { "empty line in the middle is a clear row", "#\n\n#\n", "#\n.\n#\n" },
    { "CRLF line ends", "#.\r\n.#\r\n", "#.\n.#\n" },
    { "byte order mark skipped", "\xEF\xBB\xBF#.\n", "#.\n" },
    { "one pixel", "1", "#\n" },
    { "16 x 16", full16x16(), full16x16() },
    { "plain PBM with comments", "P1\n# made by hand\n5 # width\n2\n10001 0 1 0 1 0\n",
      "#...#\n.#.#.\n" },
    { "plain PBM, digits packed tightly", "P1 3 2 100001", "#..\n..#\n" },
    { "raw PBM, unused bits of a row byte ignored", std::string("P4\n3 2\n\xA1\x4F", 9),
      "#.#\n.#.\n" },
    { "raw PBM 10 wide, two bytes a row", std::string("P4 10 1\n\x80\x40", 10), "#........#\n" },
};

TEST(Picture, ReadsAsciiArtAndPbm)
{
    for (const PictureCase &c : PictureCases) {
        // Names the row in a failure report, since every row fails on the same source line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asciiArt(readPicture(c.text)), c.art);
    }
}

// The message is matched in full, so the wording, the line and the column of a refusal are all
// fixed by these rows.
struct BadPictureCase
{
    const char *name;
    std::string text;
    std::string message;
};

TEST(Picture, RefusesBadPicturesNamingWhere)
{
    const BadPictureCase cases[] = {
        { "nothing at all", "", "the picture is empty: it has no pixel, set or clear" },
        { "only line ends", "\n\n", "the picture is empty: it has no pixel, set or clear" },
        { "a letter", "#.\n.#a\n",
          "line 2, column 3: unexpected 'a' in the picture; a set pixel is '#', 'X', 'x' or '1', a "
          "clear one '.', '0' or a blank" },
        { "a tab", "#\t#\n",
          "line 1, column 2: unexpected a tab in the picture; a set pixel is '#', 'X', 'x' or '1', "
          "a "
          "clear one '.', '0' or a blank" },
        { "a non-ASCII letter", "#ä\n",
          "line 1, column 2: unexpected 'ä' (U+00E4) in the picture; a set pixel is '#', 'X', 'x' "
          "or "
          "'1', a clear one '.', '0' or a blank" },
        { "a byte that is no UTF-8", "..\xFF\n",
          "line 1, column 3: unexpected byte 0xFF in the picture; a set pixel is '#', 'X', 'x' or "
          "'1', "
          "a clear one '.', '0' or a blank" },
        { "4097 wide", "#\n" + std::string(4097, '.') + "\n",
          "line 2, column 4097: the picture is wider than 4096 pixels" },
        { "4097 high", "#" + std::string(4096, '\n') + "#",
          "line 4097, column 1: the picture is taller than 4096 rows" },
        { "4097 high, refused before a bad character further on", std::string(4097, '\n') + "#\n?",
          "line 4097, column 1: the picture is taller than 4096 rows" },
        { "greyscale PGM", "P5\n1 1\n255\n\x01",
          "this is a P5 file; pictures are read as ASCII art or PBM (P1 or P4)" },
        { "PBM width 0", "P1\n0 1\n", "line 2, column 1: the PBM width 0 is outside 1..4096" },
        { "PBM height 4097", "P1 1 4097\n",
          "line 1, column 6: the PBM height 4097 is outside 1..4096" },
        { "PBM huge width", "P4 99999999999999999999 1\n",
          "line 1, column 4: the PBM width 999999999999 is outside 1..4096" },
        { "PBM without size", "P1\n",
          "line 2, column 1: expected the PBM width, found the end of the input" },
        { "PBM magic run on", "P1x",
          "line 1, column 3: expected a blank after the PBM magic number, found 'x'" },
        { "plain PBM raster too short", "P1 2 2 1 0 1",
          "line 1, column 13: expected 0 or 1 for row 2, column 2 of the PBM raster, found the end "
          "of the input" },
        { "plain PBM raster digit 2", "P1 2 1\n12\n",
          "line 2, column 2: expected 0 or 1 for row 1, column 2 of the PBM raster, found '2'" },
        { "plain PBM more pixels than the size", "P1 2 1\n10 1\n",
          "line 2, column 4: unexpected '1' after the PBM raster" },
        { "raw PBM raster too short", "P4 9 2\n\x01\x02\x03",
          "the P4 raster ends after 3 of the 4 bytes a 9x2 picture needs" },
        { "raw PBM raster too long", "P4 8 1\n\x01\x02",
          "the P4 raster of a 8x1 picture is 1 bytes, but 1 more bytes follow it" },
    };
    for (const BadPictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readPicture(c.text);
            // Reached when readPicture accepts the text. The failure is recorded without leaving
            // the loop, so the remaining rows still run.
            ADD_FAILURE() << "read without error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// The two set pixels lie in opposite corners of a picture that is not square, so swapped columns
// and rows would show. In the PBM, width comes before height and the digits of a row stand without
// blanks.
TEST(Picture, WritesAsciiArtAndPlainPbm)
{
    Picture picture(3, 2);
    picture.setPixel(0, 0, true);
    picture.setPixel(2, 1, true);
    EXPECT_EQ(asciiArt(picture), "#..\n..#\n");
    EXPECT_EQ(plainPbm(picture), "P1\n3 2\n100\n001\n");
}

// The 4 x 3 pattern is not symmetric, so a mirrored or transposed raster would compare unequal.
// The == also covers the depth, which must come back as 1.
TEST(Picture, PbmOutputReadsBackAsTheSamePicture)
{
    const Picture picture = readPicture("#..#\n.##.\n#...\n");
    EXPECT_EQ(readPicture(plainPbm(picture)), picture);
}

// All 16 pixels share one 64-bit word. Clearing bit 15 must mask out that bit alone and keep bit
// 0.
TEST(Picture, ClearingAPixelLeavesTheOthers)
{
    Picture picture(16, 1);
    picture.setPixel(15, 0, true);
    picture.setPixel(0, 0, true);
    picture.setPixel(15, 0, false);
    EXPECT_EQ(asciiArt(picture), "#" + std::string(15, '.') + "\n");
}

// Bad coordinates and sizes passed by code raise std::out_of_range, whereas bad picture text
// raises InputError. Column 2 of a picture 2 wide is the first one outside.
TEST(Picture, PixelsOutsideThePictureAreProgrammingErrors)
{
    Picture picture(2, 2);
    EXPECT_THROW(picture.pixel(2, 0), std::out_of_range);
    EXPECT_THROW(picture.setPixel(0, -1, true), std::out_of_range);
    EXPECT_THROW(Picture(4097, 1), std::out_of_range);
    EXPECT_THROW(Picture(1, -1), std::out_of_range);
}

// Small pictures keep their pixels in the picture, larger ones on the heap; both ways a
// pixel is one bit, and a row's last pixel must not run into the next row's first.
TEST(Picture, EveryPixelIsItsOwnAtAnySize)
{
    // 16 x 16 and 64 x 4 are exactly 256 pixels, which fills the four inline words; 17 x 16 is 272
    // and needs the heap. Widths such as 37 and 255 do not divide 64, so rows begin in the middle
    // of a word and some run across two. The last two sizes reach MaxSide each way.
    const std::pair<int, int> sizes[] = { { 1, 1 },   { 16, 16 },   { 64, 4 },   { 17, 16 },
                                          { 37, 23 }, { 255, 255 }, { 4096, 1 }, { 1, 4096 } };
    for (const auto &[width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Picture picture(width, height);
        // A pattern that differs between neighbours in a row and in a column.
        const auto on = [](int column, int row) {
            // A step right moves the remainder by 2 and a step down by 3. Row 0 has remainders 0,
            // 2, 4, 1, 3, giving "#..#."; row 1 has 3, 0, 2, 4, 1, giving ".#..#".
            return (column * 7 + row * 3) % 5 < 2;
        };
        // The whole picture is written before anything is read back, so a write that spills into
        // an earlier or later pixel is caught.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                picture.setPixel(column, row, on(column, row));
        // Mismatches are counted and checked once; a check per pixel could print 65025 failures
        // for 255 x 255.
        int wrong = 0;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                wrong += picture.pixel(column, row) != on(column, row);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(readPicture(asciiArt(picture)), picture);
        // Column `width` must be refused by its own bound: in any row but the last, the index row
        // * width + column would land on the first pixel of the next row.
        EXPECT_THROW(picture.pixel(width, height - 1), std::out_of_range);
        EXPECT_THROW(picture.pixel(width - 1, height), std::out_of_range);
    }
}

TEST(Picture, EqualityComparesSizeAndPixels)
{
    // 1600 pixels take 25 heap words. Pixel (39, 39) is number 1599, bit 63 of word 24, the very
    // last bit stored, so == has to compare the words to their end.
    Picture a(40, 40);
    Picture b(40, 40);
    EXPECT_EQ(a, b);
    b.setPixel(39, 39, true);
    EXPECT_NE(a, b);
    b.setPixel(39, 39, false);
    EXPECT_EQ(a, b);
    // The same bits in another shape are another picture.
    EXPECT_NE(Picture(2, 8), Picture(8, 2));
    // Both have 1600 clear pixels and thus identical heap words; the width and height alone tell
    // them apart. The pair before does the same for inline words.
    EXPECT_NE(Picture(80, 20), Picture(20, 80));
    // At this size the pixels are on the heap, so the copy must duplicate the vector's contents.
    Picture copy = b;
    copy.setPixel(0, 0, true);
    EXPECT_FALSE(b.pixel(0, 0)) << "a copy shares no pixels with its original";
}

TEST(Picture, ReadsTheLargestPictureFromPbm)
{
    std::string raw = "P4 4096 4096\n";
    // 4096 pixels make 512 bytes a row. The explicit length is what puts zero bytes into the
    // string.
    raw += std::string(std::size_t(512) * 4096, '\0');
    raw[raw.size() - 1] = '\x01'; // the bottom right pixel
    // The header "P4 4096 4096\n" is 13 bytes long, so index 13 is the first raster byte. Its high
    // bit is column 0, while the low bit of the last byte is column 4095.
    raw[13] = '\x80'; // the top left one
    const Picture picture = readPicture(raw);
    // A wrong size ends the test here, before pixel() could throw for a coordinate outside.
    ASSERT_EQ(picture.width(), 4096);
    ASSERT_EQ(picture.height(), 4096);
    EXPECT_TRUE(picture.pixel(0, 0));
    EXPECT_TRUE(picture.pixel(4095, 4095));
    EXPECT_FALSE(picture.pixel(4094, 4095));
    EXPECT_FALSE(picture.pixel(1, 0));
}

TEST(Picture, GreyPicturesHoldEveryLevelOfTheirDepth)
{
    for (int depth : { 1, 2, 4, 8 }) {
        SCOPED_TRACE(depth);
        const int max = (1 << depth) - 1;
        // One column for each level. Row 1 takes the levels and row 0 stays clear, to show that
        // writes in one row leave the other alone. Depth 1 runs the same checks through the packed
        // bits instead of the level bytes.
        Picture picture(max + 1, 2, depth);
        EXPECT_EQ(picture.maxLevel(), max);
        for (int level = 0; level <= max; ++level)
            picture.setLevel(level, 1, level);
        for (int level = 0; level <= max; ++level) {
            EXPECT_EQ(picture.level(level, 1), level);
            EXPECT_EQ(picture.pixel(level, 1), level != 0);
            EXPECT_EQ(picture.level(level, 0), 0);
        }
        picture.setPixel(0, 0, true);
        EXPECT_EQ(picture.level(0, 0), max);
        EXPECT_THROW(picture.setLevel(0, 0, max + 1), std::out_of_range);
        EXPECT_THROW(picture.setLevel(0, 0, -1), std::out_of_range);
        EXPECT_THROW(picture.level(max + 1, 0), std::out_of_range);
    }
    // The size is valid, so the depth is what gets refused, and with another exception type than a
    // bad size.
    EXPECT_THROW(Picture(1, 1, 3), std::invalid_argument);
    // Equal pixels at other depths are other pictures.
    EXPECT_NE(Picture(2, 2, 2), Picture(2, 2, 4));
}

TEST(Picture, DepthsConvertAtTheEdgesOfTheirSteps)
{
    // Levels on the scale of 0..255, rounded to the nearest; the ends stay the ends.
    struct LevelCase
    {
        int depth, level, eightBits;
    };
    for (const LevelCase &c : std::vector<LevelCase> { { 1, 0, 0 },
                                                       { 1, 1, 255 },
                                                       { 2, 1, 85 },
                                                       { 2, 3, 255 },
                                                       { 4, 1, 17 },
                                                       { 4, 15, 255 },
                                                       { 8, 0, 0 },
                                                       { 8, 128, 128 },
                                                       { 8, 255, 255 } }) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits, level " + std::to_string(c.level));
        // Level 1 of 2 bits: (1 * 255 + 1) / 3 = 85. Back again: (85 * 3 + 127) / 255 = 1. Each
        // level in the table must survive this round trip.
        EXPECT_EQ(levelTo8Bits(c.level, c.depth), c.eightBits);
        EXPECT_EQ(levelFrom8Bits(c.eightBits, c.depth), c.level);
    }
    // Halfway between two steps of 2 bits (0, 85, 170, 255): 42 goes down, 43 up.
    EXPECT_EQ(levelFrom8Bits(42, 2), 0);
    // 43 * 3 + 127 = 256, which divided by 255 gives 1; for 42 the sum is 253 and gives 0.
    EXPECT_EQ(levelFrom8Bits(43, 2), 1);
    EXPECT_EQ(levelFrom8Bits(127, 1), 0);
    EXPECT_EQ(levelFrom8Bits(128, 1), 1);

    // Column x holds level x, so the columns read below are also the 8-bit levels that went in.
    Picture ramp(256, 1, 8);
    for (int x = 0; x < 256; ++x)
        ramp.setLevel(x, 0, x);
    // Level 8 gives (8 * 15 + 127) / 255 = 0 and level 9 gives 262 / 255 = 1. Going back to 8 bits
    // turns that 1 into 17, not 9: reducing the depth loses detail that widening cannot restore.
    const Picture four = withDepth(ramp, 4);
    EXPECT_EQ(four.level(0, 0), 0);
    EXPECT_EQ(four.level(8, 0), 0);
    EXPECT_EQ(four.level(9, 0), 1);
    EXPECT_EQ(four.level(255, 0), 15);
    EXPECT_EQ(withDepth(four, 8).level(255, 0), 255);
    EXPECT_EQ(withDepth(four, 8).level(9, 0), 17);
    // To black and white: the threshold is the least ink that sets a pixel.
    const Picture at128 = reduceToBlackAndWhite(ramp, 128);
    EXPECT_EQ(at128.depth(), 1);
    EXPECT_FALSE(at128.pixel(127, 0));
    EXPECT_TRUE(at128.pixel(128, 0));
    // The ends of the threshold range: 255 accepts full ink alone, and 1 accepts any ink at all.
    EXPECT_FALSE(reduceToBlackAndWhite(ramp, 255).pixel(254, 0));
    EXPECT_TRUE(reduceToBlackAndWhite(ramp, 255).pixel(255, 0));
    EXPECT_FALSE(reduceToBlackAndWhite(ramp, 1).pixel(0, 0));
    EXPECT_TRUE(reduceToBlackAndWhite(ramp, 1).pixel(1, 0));
}

} // namespace
