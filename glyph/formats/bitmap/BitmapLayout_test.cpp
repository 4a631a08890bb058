// SPDX-License-Identifier: MIT
#include "BitmapLayout.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace glyph;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lists every enumerator of BitmapLayout, and the round-trip tests loop over it. A layout added to
// the enum must be added here too, or those tests skip it without a sign.
constexpr BitmapLayout Layouts[]
        = { BitmapLayout::RowsMsb, BitmapLayout::RowsLsb, BitmapLayout::Pages };

// Draws one bit a pixel, row by row, from the caller's generator, so a picture depends on the seed
// and on every draw before it: one more call ahead of it changes all later pictures. The tests
// compare a picture only with its own bytes or text, so no particular pattern matters.
Picture randomPicture(std::mt19937 &random, int width, int height)
{
    Picture picture(width, height);
    std::bernoulli_distribution on(0.5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, on(random));
    return picture;
}

// The 10 x 3 picture of the reference's worked example: a diagonal and a right edge.
const std::string Diagonal = "#........#\n"
                             ".#.......#\n"
                             "..#......#\n";

// Ten pixels need a stride of 2, so three rows give 6 bytes. In the page layout the three rows fit
// one page of 10 bytes, where column 9 is set in rows 0, 1 and 2 and gives 1 + 2 + 4 = 0x07.
TEST(BitmapLayout, PacksTheWorkedExamples)
{
    const Picture picture = readPicture(Diagonal);
    // Row 0 has pixels 0 and 9 set: pixel 0 is bit 7 of the first byte, 0x80, and pixel 9 is bit 7
    // - 9 % 8 = 6 of the second, 0x40. The diagonal then moves right to 0x40 and 0x20 while the
    // right edge stays 0x40.
    EXPECT_EQ(packBitmap(picture, BitmapLayout::RowsMsb),
              (Bytes { 0x80, 0x40, 0x40, 0x40, 0x20, 0x40 }));
    // Bits count from the low end here: pixel 9 is bit 9 % 8 = 1 of the second byte, 0x02, and the
    // diagonal climbs through 0x01, 0x02 and 0x04.
    EXPECT_EQ(packBitmap(picture, BitmapLayout::RowsLsb),
              (Bytes { 0x01, 0x02, 0x02, 0x02, 0x04, 0x02 }));
    // One page: a byte per column, the top row in bit 0.
    EXPECT_EQ(packBitmap(picture, BitmapLayout::Pages),
              (Bytes { 0x01, 0x02, 0x04, 0, 0, 0, 0, 0, 0, 0x07 }));
}

// A 128 x 64 display buffer: (5, 10) is byte 133, mask 0x04; (127, 63) byte 1023, mask
// 0x80; and every pixel of a random picture where the page layout puts it.
TEST(BitmapLayout, PagesOfA128x64DisplayPixelByPixel)
{
    Picture two(128, 64);
    two.setPixel(5, 10, true);
    two.setPixel(127, 63, true);
    // Eight pages of 128 columns make 1024 bytes. Pixel (5, 10) lies in page 10 / 8 = 1, so its
    // byte is 5 + 128 = 133 and its bit 10 % 8 = 2. Pixel (127, 63) lies in page 7: byte 127 + 7 *
    // 128 = 1023, bit 7.
    Bytes expected(1024, 0);
    expected[133] = 0x04;
    expected[1023] = 0x80;
    EXPECT_EQ(packBitmap(two, BitmapLayout::Pages), expected);

    // The fixed seed repeats the same picture on each run with one standard library. The engine's
    // sequence is set by the C++ standard but the distribution's is not, so another library may
    // draw a different picture.
    std::mt19937 random(12864);
    const Picture picture = randomPicture(random, 128, 64);
    const Bytes bytes = packBitmap(picture, BitmapLayout::Pages);
    // ASSERT and not EXPECT: the loop below indexes up to byte 1023, and a shorter vector must end
    // the test before it is read past its end.
    ASSERT_EQ(bytes.size(), 1024u);
    // Mismatches are summed and checked once, so a wrong layout gives one failure with a count and
    // not up to 8192 of them. In the loop != binds tighter than +=, so each differing pixel adds
    // 1. The address is computed here apart from packBitmap, which a round trip alone could not
    // check: a packer and unpacker wrong in the same way would still agree.
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            wrong += bool((bytes[std::size_t((y / 8) * 128 + x)] >> (y & 7)) & 1)
                    != picture.pixel(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(unpackBitmap(bytes, 128, 64, BitmapLayout::Pages), picture);
}

TEST(BitmapLayout, EveryLayoutRoundTripsAtOddSizes)
{
    std::mt19937 random(3723);
    // The sizes sit on and around the byte borders: exactly 8, one past it (9, 17), one short of a
    // multiple (7, 15), a single pixel, and single rows and columns. A stride or page count
    // rounded the wrong way shows up in at least one of them.
    const std::pair<int, int> sizes[]
            = { { 37, 23 }, { 1, 1 }, { 8, 8 }, { 9, 9 }, { 17, 1 }, { 1, 17 }, { 7, 15 } };
    for (const auto &[width, height] : sizes) {
        const Picture picture = randomPicture(random, width, height);
        for (const BitmapLayout layout : Layouts) {
            // The trace names the size and layout in a failure message, since the checks in the
            // loop look the same for every combination.
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " "
                         + std::string(bitmapLayoutName(layout)));
            const Bytes bytes = packBitmap(picture, layout);
            EXPECT_EQ(bytes.size(), packedBytes(width, height, layout));
            EXPECT_EQ(unpackBitmap(bytes, width, height, layout), picture);
        }
    }
    // 37 pixels round up to 5 bytes a row, and 23 rows round up to 3 pages of 37 columns. The
    // literals check packedBytes itself, which the loop only compares with packBitmap.
    EXPECT_EQ(packedBytes(37, 23, BitmapLayout::RowsMsb), 5u * 23);
    EXPECT_EQ(packedBytes(37, 23, BitmapLayout::Pages), 37u * 3);
}

TEST(BitmapLayout, PaddingBitsAreWrittenClearAndIgnoredOnReading)
{
    // A set picture: every bit that is a pixel is 1, every padding bit 0.
    Picture full(10, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            full.setPixel(x, y, true);
    // Pixels 8 and 9 are the two high bits of each row's second byte, 0xC0, and the six bits below
    // them are padding.
    EXPECT_EQ(packBitmap(full, BitmapLayout::RowsMsb),
              (Bytes { 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0 }));
    // The same two pixels are the two low bits here, 0x03, so the padding is at the high end.
    EXPECT_EQ(packBitmap(full, BitmapLayout::RowsLsb),
              (Bytes { 0xFF, 0x03, 0xFF, 0x03, 0xFF, 0x03 }));
    // Three rows fill bits 0 to 2 of each column byte, 0x07; bits 3 to 7 lie below the picture.
    EXPECT_EQ(packBitmap(full, BitmapLayout::Pages), Bytes(10, 0x07));
    // All bits are set, padding included, and the result must equal a picture built pixel by
    // pixel, so padding that leaked into the picture or its comparison would fail here.
    EXPECT_EQ(unpackBitmap(Bytes(6, 0xFF), 10, 3, BitmapLayout::RowsMsb), full);
    EXPECT_EQ(unpackBitmap(Bytes(6, 0xFF), 10, 3, BitmapLayout::RowsLsb), full);
    EXPECT_EQ(unpackBitmap(Bytes(10, 0xFF), 10, 3, BitmapLayout::Pages), full);
    // A 10x3 picture takes 6 bytes in rows, and 5 must throw rather than leave the last row partly
    // read.
    EXPECT_THROW(unpackBitmap(Bytes(5, 0), 10, 3, BitmapLayout::RowsMsb), InputError);
}

TEST(BitmapLayout, NamesTheLayoutsAndFormats)
{
    // The loop proves only that the two functions are inverses of each other. The literals after
    // it pin the spelling that callers type, and check that a part of a name, "msb", is not
    // accepted.
    for (const BitmapLayout layout : Layouts)
        EXPECT_EQ(bitmapLayoutNamed(bitmapLayoutName(layout)), layout);
    EXPECT_EQ(bitmapLayoutNamed("rows-msb"), BitmapLayout::RowsMsb);
    EXPECT_EQ(bitmapLayoutNamed("pages"), BitmapLayout::Pages);
    EXPECT_EQ(bitmapLayoutNamed("msb"), std::nullopt);
    EXPECT_EQ(bitmapFormatNamed("xbm"), BitmapFormat::Xbm);
    EXPECT_EQ(bitmapFormatNamed("arduino"), BitmapFormat::Arduino);
    EXPECT_EQ(bitmapFormatNamed("gfx"), std::nullopt);
}

// Each format holds the name to the language its text is read in, and to what the text
// defines around it: a header that compiles, a module that runs.
TEST(BitmapLayout, ChecksTheNameForTheFormatsLanguage)
{
    // The same name can pass in one language and fail in another: "PROGMEM" clashes only where
    // <avr/pgmspace.h> is included, "def" is a keyword only in Python, and Python's "int" is a
    // builtin that may be rebound. For XBM "int" is refused as a name in itself, although the text
    // would only hold joined names such as int_bits.
    const struct
    {
        BitmapFormat format;
        const char *name;
        bool accepted;
    } cases[] = {
        { BitmapFormat::C, "logo", true },
        { BitmapFormat::C, "int8", false }, // INT8_WIDTH is <stdint.h>'s
        { BitmapFormat::C, "PROGMEM", true },
        { BitmapFormat::C, "def", true },
        { BitmapFormat::Arduino, "PROGMEM", false },
        { BitmapFormat::Arduino, "memcpy_P", false },
        { BitmapFormat::Python, "def", false },
        { BitmapFormat::Python, "None", false },
        { BitmapFormat::Python, "int", true },
        { BitmapFormat::Xbm, "int", false },
        { BitmapFormat::Xbm, "my-logo", false },
    };
    const Picture picture = readPicture(Diagonal);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // XBM takes rows-lsb alone, so its cases get that layout. With pages they could be refused
        // for the layout, and the check for Setting::Name below would fail for the wrong reason.
        const BitmapWriting writing { c.format,
                                      c.format == BitmapFormat::Xbm ? BitmapLayout::RowsLsb
                                                                    : BitmapLayout::Pages,
                                      c.name };
        // An accepted name must pass the check and also turn up in the written text, so the writer
        // cannot drop or replace it unnoticed.
        if (c.accepted) {
            EXPECT_NO_THROW(checkBitmapWriting(writing));
            EXPECT_NE(writeBitmap(picture, writing).find(c.name), std::string::npos);
            continue;
        }
        // Both entry points must refuse the name with the same setting and fault: a caller may
        // rely on the early check, and another may call writeBitmap directly.
        for (const auto &attempt :
             { std::function<void()>([&] { checkBitmapWriting(writing); }),
               std::function<void()>([&] { writeBitmap(picture, writing); }) }) {
            try {
                attempt();
                // Reached only when the attempt returns without throwing. The failure is recorded
                // and the loop goes on, so one run reports every name wrongly accepted.
                ADD_FAILURE() << "accepted";
            } catch (const InputError &error) {
                EXPECT_EQ(error.setting(), Setting::Name);
                EXPECT_EQ(error.fault(), Fault::Setting);
            }
        }
    }
    // XBM rows are rows-lsb, whatever the name.
    for (const BitmapLayout layout : { BitmapLayout::RowsMsb, BitmapLayout::Pages }) {
        try {
            // The name is a valid one, so the layout is the only thing left to refuse, and the
            // setting in the error proves that it was the cause.
            checkBitmapWriting({ BitmapFormat::Xbm, layout, "logo" });
            ADD_FAILURE() << bitmapLayoutName(layout) << " accepted for XBM";
        } catch (const InputError &error) {
            EXPECT_EQ(error.setting(), Setting::Layout);
        }
    }
}

TEST(BitmapLayout, WritesXbmAsX11Does)
{
    // Compared as a whole text: the indent is three spaces, the hex is lower case, and the closing
    // brace stands on the last line of values, unlike in the C header.
    EXPECT_EQ(writeBitmap(readPicture(Diagonal), { BitmapFormat::Xbm, BitmapLayout::RowsLsb, "x" }),
              "#define x_width 10\n"
              "#define x_height 3\n"
              "static unsigned char x_bits[] = {\n"
              "   0x01, 0x02, 0x02, 0x02, 0x04, 0x02 };\n");
    // Twelve values a line: the thirteenth starts a new one.
    Picture wide(97, 1);
    // 97 pixels take 13 bytes, one more than fits on a line. Pixel 96 is bit 0 of byte 12, so the
    // value that wraps is 0x01 and not a zero; pixel 2 is bit 2 of byte 0, 0x04.
    wide.setPixel(96, 0, true);
    wide.setPixel(2, 0, true);
    EXPECT_EQ(writeBitmap(wide, { BitmapFormat::Xbm, BitmapLayout::RowsLsb, "logo" }),
              "#define logo_width 97\n"
              "#define logo_height 1\n"
              "static unsigned char logo_bits[] = {\n"
              "   0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n"
              "   0x01 };\n");
    // The two refusals have different causes: a layout XBM cannot hold, and a C keyword as the
    // array's name.
    EXPECT_THROW(writeBitmap(wide, { BitmapFormat::Xbm, BitmapLayout::Pages, "logo" }), InputError);
    EXPECT_THROW(writeBitmap(wide, { BitmapFormat::C, BitmapLayout::Pages, "int" }), InputError);
}

TEST(BitmapLayout, WritesCArduinoAndPythonWithTheSize)
{
    const Picture picture = readPicture(Diagonal);
    // The exact text matters beyond its looks: readBitmap takes the layout from the first comment
    // and the size from the macros, so a change of wording here must be matched in the reader. The
    // macros use the name in upper case, the array the name as given.
    EXPECT_EQ(writeBitmap(picture, { BitmapFormat::C, BitmapLayout::RowsMsb, "diag" }),
              "/* diag: a 10x3 picture in layout rows-msb (rows from the top, each padded to a "
              "byte, the leftmost pixel in bit 7), 6 bytes. Written by rastercode. */\n"
              "#ifndef DIAG_H\n"
              "#define DIAG_H\n"
              "\n"
              "#include <stdint.h>\n"
              "\n"
              "#define DIAG_WIDTH 10\n"
              "#define DIAG_HEIGHT 3\n"
              "#define DIAG_BYTES 6\n"
              "\n"
              "static const uint8_t diag[DIAG_BYTES] = {\n"
              "    0x80, 0x40, 0x40, 0x40, 0x20, 0x40\n"
              "};\n"
              "\n"
              "#endif /* DIAG_H */\n");
    // Only what differs from the C header is checked: the second include after <stdint.h>, and
    // PROGMEM between the array's bounds and its values.
    const std::string arduino
            = writeBitmap(picture, { BitmapFormat::Arduino, BitmapLayout::Pages, "diag" });
    EXPECT_NE(arduino.find("#include <stdint.h>\n#include <avr/pgmspace.h>\n"), std::string::npos);
    EXPECT_NE(arduino.find("static const uint8_t diag[DIAG_BYTES] PROGMEM = {\n"
                           "    0x01, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07\n};\n"),
              std::string::npos)
            << arduino;
    // The parentheses let Python join adjacent bytes literals, so a longer picture can run over
    // several lines and still be one value.
    EXPECT_EQ(writeBitmap(picture, { BitmapFormat::Python, BitmapLayout::RowsLsb, "diag" }),
              "# diag: a 10x3 picture in layout rows-lsb (rows from the top, each padded to a "
              "byte, the leftmost pixel in bit 0), 6 bytes. Written by rastercode.\n"
              "DIAG_WIDTH = 10\n"
              "DIAG_HEIGHT = 3\n"
              "DIAG_BYTES = 6\n"
              "diag = (\n"
              "    b'\\x01\\x02\\x02\\x02\\x04\\x02'\n"
              ")\n");
}

TEST(BitmapLayout, EveryFormatAndLayoutReadsBack)
{
    std::mt19937 random(97);
    // 97x51 takes 13 * 51 = 663 bytes in rows, so its text runs over many lines; 1x1 is the least
    // there can be, one byte.
    for (const auto &[width, height] : { std::pair(37, 23), std::pair(97, 51), std::pair(1, 1) }) {
        const Picture picture = randomPicture(random, width, height);
        for (const BitmapFormat format :
             { BitmapFormat::C, BitmapFormat::Arduino, BitmapFormat::Python }) {
            for (const BitmapLayout layout : Layouts) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " format "
                             + std::to_string(int(format)) + " "
                             + std::string(bitmapLayoutName(layout)));
                const std::string text = writeBitmap(picture, { format, layout, "img" });
                // The text names its size and layout.
                EXPECT_EQ(readBitmap(text, {}), picture);
                // A size and layout that agree with the text are accepted as well.
                // RefusesTextsThatDoNotFitNamingWhere covers those that disagree.
                EXPECT_EQ(readBitmap(text, { layout, width, height }), picture);
            }
        }
        // XBM stands outside the format loop because it takes one layout only. Its text names no
        // layout, so the empty reading also checks that the reader falls back to rows-lsb.
        const std::string xbm
                = writeBitmap(picture, { BitmapFormat::Xbm, BitmapLayout::RowsLsb, "img" });
        EXPECT_EQ(readBitmap(xbm, {}), picture);
    }
}

TEST(BitmapLayout, ReadsXbmAndBareArraysAsPeopleWriteThem)
{
    const Picture diagonal = readPicture(Diagonal);
    // The variants cover what files in the wild differ in: plain char for unsigned char, CRLF line
    // ends, the 0X prefix, a comment inside the list and a comma after the last value. All hold
    // the same six bytes, so one expected picture serves them all.
    const std::pair<const char *, std::string> xbms[] = {
        { "as GIMP writes it",
          "#define d_width 10\n#define d_height 3\nstatic unsigned char "
          "d_bits[] = {\n   0x01, 0x02, 0x02, 0x02, 0x04, 0x02 };\n" },
        { "as X11 writes it",
          "#define d_width 10\n#define d_height 3\nstatic char d_bits[] = {\n   0x01, 0x02, "
          "0x02, 0x02,\n   0x04, 0x02};\n" },
        { "Arduino style with PROGMEM, upper-case hex and a comment",
          "// logo\n#define d_width 10\r\n#define d_height 3\r\nconst unsigned char d_bits[] "
          "PROGMEM = { 0X01,0X02, /* row 2 */ 0X02,0X02, 0x04,0x02, };\r\n" },
    };
    for (const auto &[name, text] : xbms) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBitmap(text, {}), diagonal);
    }
    // Bare lists name neither size nor layout, so both come from the reading. Each holds the same
    // picture in another layout, in decimal, in hex or in both mixed.
    const std::pair<std::string, BitmapLayout> bare[] = {
        { "0x80, 0x40, 0x40, 0x40, 0x20, 0x40", BitmapLayout::RowsMsb },
        { "{ 1, 2, 2, 2, 4, 2 };", BitmapLayout::RowsLsb },
        { "const uint8_t oled[] = {0x01,0x02,0x04,0,0,0,0,0,0,0x07};", BitmapLayout::Pages },
    };
    for (const auto &[text, layout] : bare) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readBitmap(text, { layout, 10, 3 }), diagonal);
    }
}

TEST(BitmapLayout, RefusesTextsThatDoNotFitNamingWhere)
{
    const std::string header = writeBitmap(readPicture(Diagonal),
                                           { BitmapFormat::C, BitmapLayout::RowsMsb, "diag" });
    // Two cases below cut this text by counting from its end. Dropping 10 characters removes ",
    // 0x02 };" and the newline, which leaves five bytes; dropping 4 removes only " };" and the
    // newline, so that a seventh byte can be added. A change to the end of this string must adjust
    // both counts.
    const std::string xbm = "#define d_width 10\n#define d_height 3\nstatic unsigned char "
                            "d_bits[] = {\n   0x01, 0x02, 0x02, 0x02, 0x04, 0x02 };\n";
    const std::tuple<std::string, BitmapReading, std::string> cases[] = {
        { header,
          { BitmapLayout::Pages, {}, {} },
          "the text says layout rows-msb, but the layout is pages" },
        { header, { {}, 11, {} }, "line 7, column 20: DIAG_WIDTH is 10, but the size gives 11" },
        { xbm.substr(0, xbm.size() - 10) + " };",
          { {}, {}, {} },
          "line 4, column 33: the bytes end after 5, but a 10x3 picture in layout rows-lsb "
          "takes 6" },
        { xbm.substr(0, xbm.size() - 4) + ", 0x00 };",
          { {}, {}, {} },
          "line 4, column 40: there are 7 bytes, but a 10x3 picture in layout rows-lsb takes "
          "6; byte 7 here is the first one too many" },
        { "#define d_width 10\n#define d_height 3\nchar d_bits[] = { 1, 2, 0x100, 2, 4, 2 };",
          { {}, {}, {} },
          "line 3, column 25: value 3, '0x100', is no byte: bytes are 0 to 0xFF" },
        { "#define d_width 5000\n#define d_height 1\nchar d_bits[] = { 1 };",
          { {}, {}, {} },
          "line 1, column 17: d_width 5000 is outside 1..4096" },
        { "char x[] = { 1, 2, -3 };",
          { BitmapLayout::RowsMsb, 8, 3 },
          "line 1, column 20: value 3, '-3', is no byte: bytes are 0 to 0xFF" },
        { "char x[] = { 1, 2, 3 + 4 };",
          { BitmapLayout::RowsMsb, 8, 3 },
          "line 1, column 20: '3 + 4' is no byte value; the bitmap is one flat list of integer "
          "constants" },
        { "char x[] = { 1, 2, 3 ",
          { BitmapLayout::RowsMsb, 8, 3 },
          "line 1, column 12: this '{' is never closed: the text ends inside its list" },
        { "b'\\x01\\x0'",
          { BitmapLayout::RowsMsb, 8, 2 },
          "line 1, column 7: \\x needs two hex digits" },
        { "b'\\x01\\x0",
          { BitmapLayout::RowsMsb, 8, 2 },
          "line 1, column 1: this string is never closed on its line" },
        { "X = 1\nx = (\n    b'\\x01\\q')",
          { BitmapLayout::RowsMsb, 8, 2 },
          "line 3, column 11: unknown escape in a bytes literal: 'q'" },
        { "x = b'\\x01\xC3\xA9'",
          { BitmapLayout::RowsMsb, 8, 2 },
          "line 1, column 11: a bytes literal holds ASCII only, found '\xC3\xA9' (U+00E9)" },
        { "# b'\\x01'\nx = b'\\x01'  # b'\\x02'",
          { BitmapLayout::RowsMsb, 8, 2 },
          "line 2, column 11: the bytes end after 1, but a 8x2 picture in layout rows-msb takes "
          "2" },
        { "", { BitmapLayout::RowsMsb, 8, 2 }, "the text holds no list of bytes" },
    };
    for (const auto &[text, reading, message] : cases) {
        SCOPED_TRACE(message);
        try {
            readBitmap(text, reading);
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // Three bytes would suit an 8x3 picture in rows, but nothing says which end of a byte is left,
    // so the reader must refuse rather than guess. The second call has a layout but no size.
    EXPECT_THROW(readBitmap("1, 2, 3", { {}, 8, 3 }), InputError); // no layout
    EXPECT_THROW(readBitmap("1, 2, 3", { BitmapLayout::Pages, {}, {} }), InputError); // no size
}

} // namespace

namespace {

// The seed comes from the cell size alone, so fonts of one size start with the same pictures
// whatever their characters. One generator runs through all glyphs, so they differ from each other
// within a font.
GlyphList fontOf(int width, int height, std::vector<char32_t> codes)
{
    std::mt19937 random(width * 100 + height);
    GlyphList glyphs;
    for (const char32_t code : codes)
        glyphs.push_back({ code, randomPicture(random, width, height) });
    return glyphs;
}

TEST(BitmapLayout, AFixedCellFontInEveryLayoutAndFormatReadsBack)
{
    // A run without a gap is written with NAME_FIRST, so its characters come back from first code
    // plus index.
    const std::vector<char32_t> gapless = { U'A', U'B', U'C' };
    // These characters do not run on, so a C table needs its name_codes array. They are also the
    // awkward ones to write in quotes: a quote, a backslash, a letter beyond ASCII, a control
    // character and one beyond U+FFFF. They are not in ascending order, so the check also shows
    // that the order of the list is kept.
    const std::vector<char32_t> gaps = { U'\'', U'\\', U'Ж', 0x07, 0x1F600 };
    // 24 x 32: clock digits for a 128 x 64 display, beyond the packing modes' 16 x 16.
    for (const auto &[width, height] :
         { std::pair(8, 8), std::pair(5, 7), std::pair(12, 16), std::pair(24, 32) }) {
        for (const auto &codes : { gapless, gaps }) {
            const GlyphList glyphs = fontOf(width, height, codes);
            for (const BitmapFormat format :
                 { BitmapFormat::C, BitmapFormat::Arduino, BitmapFormat::Python }) {
                for (const BitmapLayout layout : Layouts) {
                    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " format "
                                 + std::to_string(int(format)) + " "
                                 + std::string(bitmapLayoutName(layout)) + " codes "
                                 + std::to_string(codes.size()));
                    const std::string text = writeFontBitmaps(glyphs, { format, layout, "font" });
                    // The reading is empty: the cell size, layout and characters must all come
                    // from the text. Glyph lists are compared whole, code points and pictures
                    // alike.
                    EXPECT_EQ(readFontBitmaps(text, {}), glyphs) << text;
                }
            }
        }
    }
}

// An SSD1306 text line: 8 x 8 glyphs in pages, each a column byte, the top pixel in bit 0.
TEST(BitmapLayout, WritesAFontTableInPages)
{
    const GlyphList glyphs = { { U'A', readPicture(".##.\n#..#\n####\n#..#\n") },
                               { U'B', readPicture("###.\n#..#\n###.\n####\n") } };
    // Each byte is one column with the top row in bit 0. The first column of 'A' is set in rows 1,
    // 2 and 3: 2 + 4 + 8 = 0x0E; its second in rows 0 and 2: 1 + 4 = 0x05. The last column of 'B'
    // is set in rows 1 and 3: 2 + 8 = 0x0A.
    EXPECT_EQ(writeFontBitmaps(glyphs, { BitmapFormat::C, BitmapLayout::Pages, "line" }),
              "/* line: 2 glyphs of 4x4 pixels in layout pages (pages of 8 rows from the top, a "
              "byte per column, the top pixel in bit 0), 4 bytes a glyph. Written by rastercode. "
              "*/\n"
              "#ifndef LINE_H\n#define LINE_H\n\n#include <stdint.h>\n\n"
              "#define LINE_WIDTH 4\n#define LINE_HEIGHT 4\n#define LINE_BYTES 4\n"
              "#define LINE_COUNT 2\n#define LINE_FIRST 0x0041\n\n"
              "static const uint8_t line[LINE_COUNT][LINE_BYTES] = {\n"
              "    { 0x0E, 0x05, 0x05, 0x0E }, /* 'A' U+0041 */\n"
              "    { 0x0F, 0x0D, 0x0D, 0x0A }, /* 'B' U+0042 */\n"
              "};\n\n#endif /* LINE_H */\n");
    // In rows, 'A' starts with .##. in the high four bits, 0110 0000 = 0x60. The Python module has
    // no count or first code, since the dictionary's keys carry the characters.
    EXPECT_EQ(writeFontBitmaps(glyphs, { BitmapFormat::Python, BitmapLayout::RowsMsb, "line" }),
              "# line: 2 glyphs of 4x4 pixels in layout rows-msb (rows from the top, each padded "
              "to a byte, the leftmost pixel in bit 7), 4 bytes a glyph. Written by rastercode.\n"
              "LINE_WIDTH = 4\nLINE_HEIGHT = 4\nLINE_BYTES = 4\nline = {\n"
              "    'A': b'\\x60\\x90\\xf0\\x90',  # U+0041\n"
              "    'B': b'\\xe0\\x90\\xe0\\xf0',  # U+0042\n"
              "}\n");
}

// Tables written by hand: a row's character from the comment beside it, else the one after
// the row before; rows in a preprocessor block that is off are no glyphs.
TEST(BitmapLayout, FindsTheCharactersOfAHandWrittenTable)
{
    // These tables state no size or layout. An 8x1 cell makes each glyph exactly one byte, which
    // keeps the rows short.
    const BitmapReading cell { BitmapLayout::RowsMsb, 8, 1 };
    // In the second case the comment belongs to the row before it, though another row follows on
    // the same line, and that next row gets 0x416 + 1 = 0x417. In the third a comment on its own
    // line names no row, so counting starts at U+0020. In the fourth the block under MORE, which
    // is 0, drops its row and the comment with it.
    const std::pair<std::string, std::vector<char32_t>> cases[] = {
        { "const uint8_t f[][1] = {\n  {0x01}, // U+0041\n  {0x02},\n};\n", { U'A', U'B' } },
        { "const uint8_t f[][1] = {\n  {0x01}, /* 'x' U+0416 */ {0x02}\n};\n", { U'Ж', 0x417 } },
        { "const uint8_t f[][1] = {\n  {0x01},\n  // U+0041 on a line of its own\n  {0x02}\n};\n",
          { U' ', U'!' } },
        { "#define MORE 0\nconst uint8_t f[][1] = {\n  {0x01}, // U+0041\n#if MORE\n  {0x02}, // "
          "U+0042\n#endif\n  {0x03}, // U+0043\n};\n",
          { U'A', U'C' } },
    };
    for (const auto &[text, codes] : cases) {
        SCOPED_TRACE(text);
        std::vector<char32_t> read;
        for (const Glyph &glyph : readFontBitmaps(text, cell))
            read.push_back(glyph.codePoint);
        EXPECT_EQ(read, codes);
    }
}

// A font table's name is checked in the language of its format: a Python module was
// refused a name such as "int" because the writer checked every name as C.
TEST(BitmapLayout, ChecksAFontTablesNameForTheFormatsLanguage)
{
    // "True" shows the split best: a keyword in Python, an ordinary identifier in C.
    const struct
    {
        BitmapFormat format;
        const char *name;
        bool accepted;
    } cases[] = {
        { BitmapFormat::Python, "int", true },       { BitmapFormat::Python, "font", true },
        { BitmapFormat::Python, "def", false },      { BitmapFormat::Python, "True", false },
        { BitmapFormat::C, "True", true },           { BitmapFormat::C, "int", false },
        { BitmapFormat::C, "int8", false }, // INT8_WIDTH is <stdint.h>'s
        { BitmapFormat::Arduino, "PROGMEM", false }, { BitmapFormat::Arduino, "digits", true },
    };
    const GlyphList glyphs = { { U'1', readPicture("#.\n##\n") } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapWriting writing { c.format, BitmapLayout::Pages, c.name };
        if (c.accepted) {
            EXPECT_NO_THROW(checkFontBitmapWriting(writing));
            EXPECT_NE(writeFontBitmaps(glyphs, writing).find(c.name), std::string::npos);
            continue;
        }
        try {
            // The writer and the early check are tried apart, as either may be the first to see
            // the name.
            writeFontBitmaps(glyphs, writing);
            ADD_FAILURE() << "accepted";
        } catch (const InputError &error) {
            EXPECT_EQ(error.setting(), Setting::Name);
        }
        EXPECT_THROW(checkFontBitmapWriting(writing), InputError);
    }
}

// A count of one is said in the singular: "1 bytes a glyph" in a header's first comment
// and "there are 1 bytes" in a message read wrong.
TEST(BitmapLayout, SaysACountOfOneInTheSingular)
{
    // One row of eight pixels is one byte, so this font has both counts at one: one glyph, and one
    // byte a glyph.
    const GlyphList one = { { U'A', readPicture("#.#.#.#.\n") } };
    const std::string header
            = writeFontBitmaps(one, { BitmapFormat::C, BitmapLayout::RowsMsb, "f" });
    EXPECT_NE(header.find("/* f: 1 glyph of 8x1 pixels in layout rows-msb ("), std::string::npos)
            << header;
    EXPECT_NE(header.find("), 1 byte a glyph. Written by rastercode. */"), std::string::npos)
            << header;

    // The attempts are stored as functions because the two messages come from different calls,
    // unpackBitmap and readFontBitmaps.
    const struct
    {
        const char *name;
        std::function<void()> attempt;
        std::string message;
    } cases[] = {
        { "one byte for two rows",
          [] { unpackBitmap(Bytes { 0xAA }, 8, 2, BitmapLayout::RowsMsb); },
          "there is 1 byte, but a 8x2 picture in layout rows-msb takes 2" },
        { "one entry of the code table for two glyphs",
          [] {
              // The table has two rows and its code table one entry. The mismatch must be
              // reported, not filled in by counting on from 0x41.
              readFontBitmaps("#define F_WIDTH 8\n#define F_HEIGHT 1\n"
                              "static const uint8_t f[2][1] = { { 0x01 }, { 0x02 } };\n"
                              "static const uint32_t f_codes[1] = { 0x41 };\n",
                              { BitmapLayout::RowsMsb, {}, {} });
          },
          "the code table has 1 entry, but there are 2 glyphs" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.attempt();
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            const std::string what = error.what();
            // Only part of the message is looked for, so any position put before the wording does
            // not matter here.
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

TEST(BitmapLayout, RefusesFontTablesThatDoNotFit)
{
    const GlyphList glyphs = fontOf(5, 7, { U'A', U'B' });
    const std::string header
            = writeFontBitmaps(glyphs, { BitmapFormat::C, BitmapLayout::RowsMsb, "f" });
    // Returns the error's message, or a fixed sentence when nothing was thrown. Either way
    // EXPECT_EQ prints what came out, and a text wrongly accepted cannot match an expected
    // message.
    const auto refused = [](const std::string &text, const BitmapReading &reading) {
        try {
            readFontBitmaps(text, reading);
        } catch (const InputError &error) {
            return std::string(error.what());
        }
        return std::string("read without complaint");
    };
    EXPECT_EQ(refused(header, { BitmapLayout::Pages, {}, {} }),
              "the text says layout rows-msb, but the layout is pages");
    std::string cut = header;
    // Replacing zero characters inserts an eighth byte before the closing brace of the row for
    // 'B'. The search relies on the comment the writer puts beside each row: if that changes, find
    // returns npos and replace throws std::out_of_range.
    cut.replace(cut.find(" }, /* 'B'"), 0, ", 0x00");
    EXPECT_EQ(refused(cut, {}),
              "line 15, column 5: glyph 2 has 8 bytes, but a 5x7 glyph in layout rows-msb takes 7");
    // Python tables: the key of each glyph is one character, written plainly or escaped.
    const BitmapReading cell { BitmapLayout::RowsMsb, 8, 1 };
    // The repeated key is written once as 'A' and once as '\x41', so keys must be compared after
    // their escapes are decoded. The last text has a size that agrees with the cell but no table
    // at all.
    const std::pair<std::string, std::string> python[] = {
        { "f = {\n    'AB': b'\\x01',\n}\n",
          "line 2, column 5: expected one character in quotes as the key" },
        { "f = {\n    'A' b'\\x01',\n}\n", "line 2, column 8: expected ':' after the key" },
        { "f = {\n    '\\u00e': b'\\x01',\n}\n", "line 2, column 6: \\u needs four hex digits" },
        { "f = {\n    'A': b'\\x01',\n    '\\x41': b'\\x02',\n}\n",
          "line 3, column 5: 'A' U+0041 comes twice in the table" },
        { "F_WIDTH = 8\n",
          "the text holds no glyph: expected lines such as \"    'A': b'\\x3c...',\"" },
    };
    for (const auto &[text, message] : python) {
        SCOPED_TRACE(text);
        EXPECT_EQ(refused(text, cell), message);
    }
    // The glyphs are 5x7 and 6x7. One table has a single width and byte count for all its rows, so
    // a mixed list cannot be written.
    EXPECT_THROW(writeFontBitmaps({ glyphs[0], { U'C', Picture(6, 7) } },
                                  { BitmapFormat::C, BitmapLayout::Pages, "f" }),
                 InputError);
    // The layout is the one XBM does take, so the refusal here is for the format: XBM holds no
    // font.
    EXPECT_THROW(writeFontBitmaps(glyphs, { BitmapFormat::Xbm, BitmapLayout::RowsLsb, "f" }),
                 InputError);
    // A cell 256 pixels wide is refused for a font, although a single bitmap's width may be up to
    // 4096.
    EXPECT_THROW(writeFontBitmaps({ { U'A', Picture(256, 8) } },
                                  { BitmapFormat::C, BitmapLayout::Pages, "f" }),
                 InputError);
}

} // namespace
