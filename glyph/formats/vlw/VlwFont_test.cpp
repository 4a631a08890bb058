// SPDX-License-Identifier: MIT
#include "VlwFont.h"

#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "ProportionalRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace glyph;

namespace {

// GLYPH_TESTDATA must come from the build as a string: the directory of the font files that the
// rendering cases open, without a slash at its end, as the cases add "/koi8r6x8.bdf" and the like.
const std::string TestData = GLYPH_TESTDATA;

// A picture of 8-bit ink from rows of hex bytes: "00 FF 00/80 00 80".
Picture inkPicture(int width, const std::string &rows)
{
    std::vector<int> levels;
    // The step depends on what is found, so the loop head has none: one character for a separator,
    // two for a hex byte. Digits must therefore come in pairs.
    for (std::size_t at = 0; at < rows.size();) {
        // The slash only shows the eye where a row ends. Rows are really cut by the width, so a
        // misplaced slash changes nothing.
        if (rows[at] == ' ' || rows[at] == '/') {
            ++at;
            continue;
        }
        levels.push_back(std::stoi(rows.substr(at, 2), nullptr, 16));
        at += 2;
    }
    // The guard keeps an empty picture from dividing by zero; width 0 goes with empty rows.
    // Otherwise the count of levels must be a multiple of the width: 12 levels at width 3 give 4
    // rows, and level 7 lands in column 1 of row 2.
    const int height = width == 0 ? 0 : int(levels.size()) / width;
    Picture picture(width, height, 8);
    for (std::size_t n = 0; n < levels.size(); ++n)
        picture.setLevel(int(n) % width, int(n) / width, levels[n]);
    return picture;
}

// Turns hex pairs into raw bytes, which may include zeros, so the result has to be measured by its
// size and not as a C string. Only spaces and newlines may stand between pairs; a slash, which
// inkPicture takes, makes std::stoi throw here.
std::string fromHex(const std::string &hex)
{
    std::string bytes;
    for (std::size_t at = 0; at < hex.size();) {
        if (hex[at] == ' ' || hex[at] == '\n') {
            ++at;
            continue;
        }
        bytes += char(std::stoi(hex.substr(at, 2), nullptr, 16));
        at += 2;
    }
    return bytes;
}

// The reference's worked example: 'A' and 'g', size 8, ascent 4, descent 2, named "Ex".
Font workedExample()
{
    // The metrics are left, top and advance, in that order. The 'g' starts one column left of the
    // pen (-1) to exercise a negative dX, and the two advances are both 4. Each picture is 3 x 4,
    // so each bitmap takes 12 bytes; the offsets used in later tests rest on that.
    Font font { { { U'A', inkPicture(3, "00 FF 00/80 00 80/FF FF FF/FF 00 FF"),
                    GlyphMetrics { 0, 4, 4 } },
                  { U'g', inkPicture(3, "7F FF FF/FF 00 FF/00 C0 FF/FF FF 80"),
                    GlyphMetrics { -1, 2, 4 } } },
                8,
                4,
                2 };
    return font;
}

// All numbers are big-endian. The header takes 24 bytes, six words with the glyph count first and
// the ascent fifth. Two records of 28 bytes follow: code, height, width, advance, dY, dX and a
// zero. The bitmaps start at 24 + 56 = 80 and take 24 bytes. The trailer starts at 104 with the
// name twice, each after a two-byte length, and a final flag byte, which makes 113.
const std::string WorkedExampleBytes = fromHex("00 00 00 02 00 00 00 0B 00 00 00 08 00 00 00 00\n"
                                               "00 00 00 04 00 00 00 02 00 00 00 41 00 00 00 04\n"
                                               "00 00 00 03 00 00 00 04 00 00 00 04 00 00 00 00\n"
                                               "00 00 00 00 00 00 00 67 00 00 00 04 00 00 00 03\n"
                                               "00 00 00 04 00 00 00 02 FF FF FF FF 00 00 00 00\n"
                                               "00 FF 00 80 00 80 FF FF FF FF 00 FF 7F FF FF FF\n"
                                               "00 FF 00 C0 FF FF FF 80 00 02 45 78 00 02 45 78\n"
                                               "01");

TEST(VlwFont, WritesTheWorkedExampleByteForByte)
{
    // Checks the hex above first: a dropped or doubled byte in it stops the test here, not in a
    // long comparison of binary strings.
    ASSERT_EQ(WorkedExampleBytes.size(), 113u);
    EXPECT_EQ(writeVlw(workedExample(), "Ex"), WorkedExampleBytes);
    // The records go in code order whatever order the font has.
    Font reversed = workedExample();
    std::swap(reversed.glyphs[0], reversed.glyphs[1]);
    EXPECT_EQ(writeVlw(reversed, "Ex"), WorkedExampleBytes);
}

TEST(VlwFont, ReadsTheWorkedExampleBack)
{
    const VlwFontData read = readVlw(WorkedExampleBytes);
    EXPECT_EQ(read.font, workedExample());
    EXPECT_EQ(read.name, "Ex");
    EXPECT_EQ(read.postScriptName, "Ex");
    // The names are all a sheet cannot keep, and the one note says so.
    ASSERT_EQ(read.notes.size(), 1u);
    // Only the quoted name is looked for, so the rest of the note can be reworded without touching
    // this test.
    EXPECT_NE(read.notes[0].find("'Ex'"), std::string::npos) << read.notes[0];
}

TEST(VlwFont, WritesTheWorkedExampleAsTheFontToolsArray)
{
    const std::string text = writeVlwArray(WorkedExampleBytes, "Ex8");
    const std::string start = "#include <pgmspace.h>\n\nconst uint8_t Ex8[] PROGMEM = {\n";
    ASSERT_EQ(text.substr(0, start.size()), start);
    std::vector<std::string> lines;
    // Cuts what follows the opening into lines without their newlines. It counts on a newline
    // after the last line, the closing brace, too.
    for (std::size_t at = start.size(); at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // 113 bytes at 16 a line make seven full lines and one line with a single byte; the closing
    // brace is the ninth.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0],
              "0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x08, "
              "0x00, 0x00, 0x00, 0x00,");
    EXPECT_EQ(lines[6],
              "0x00, 0xFF, 0x00, 0xC0, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x02, 0x45, 0x78, "
              "0x00, 0x02, 0x45, 0x78,");
    // The short last line keeps the space after its comma, while a full line ends in the bare
    // comma. The match is to the byte, so the difference has to stay.
    EXPECT_EQ(lines[7], "0x01, ");
    EXPECT_EQ(lines[8], "};");
    // Sixteen bytes end their line as every full line does, with nothing after.
    EXPECT_EQ(writeVlwArray(WorkedExampleBytes.substr(0, 16), "f"),
              "#include <pgmspace.h>\n\nconst uint8_t f[] PROGMEM = {\n0x00, 0x00, 0x00, 0x02, "
              "0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, "
              "0x00, 0x08, 0x00, 0x00, 0x00, 0x00,\n};\n");

    // The array reads back as the file does, its copyright with it.
    const std::string withCopyright = writeVlwArray(WorkedExampleBytes, "Ex8", "(c) 2024 Ex");
    EXPECT_TRUE(withCopyright.starts_with("/* Copyright: (c) 2024 Ex */\n\n#include"));
    Font expected = workedExample();
    expected.copyright = "(c) 2024 Ex";
    EXPECT_EQ(readVlwOrArray(withCopyright).font, expected);
    EXPECT_EQ(readVlwOrArray(text).font, workedExample());
    EXPECT_EQ(readVlwOrArray(WorkedExampleBytes).font, workedExample());
}

// ---- an independent reader, drawing as TFT_eSPI draws ----

struct TftGlyph
{
    // The fields keep the file's full 32 bits. Advance, dY and dX are signed, since FF FF FF FF in
    // the file stands for -1.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t advance = 0;
    // Rows from the baseline up to the top row of the ink; the drawing subtracts it from the
    // ascent.
    std::int32_t dY = 0;
    std::int32_t dX = 0;
    // One byte for each pixel, row by row with no padding, so pixel (column, row) is at row *
    // width + column.
    std::string ink;
};

struct TftFont
{
    // The one header measure that the drawing needs; the size and the descent are not loaded.
    std::uint32_t ascent = 0;
    // A list of pairs and not a map, so that the order of the records can be checked and a
    // repeated code would still show.
    std::vector<std::pair<std::uint32_t, TftGlyph>> glyphs; // in file order
};

// Reads four bytes, highest first. The cast to unsigned char keeps a byte such as FF from
// spreading its sign over the upper bits, and widening before the shift keeps bit 31 out of a
// signed int. Reading past the end throws, as at() checks the index.
std::uint32_t word(const std::string &bytes, std::size_t at)
{
    return std::uint32_t(static_cast<unsigned char>(bytes.at(at))) << 24
            | std::uint32_t(static_cast<unsigned char>(bytes.at(at + 1))) << 16
            | std::uint32_t(static_cast<unsigned char>(bytes.at(at + 2))) << 8
            | std::uint32_t(static_cast<unsigned char>(bytes.at(at + 3)));
}

// The file as the library loads it: the header, the records one after another, then the
// bitmaps summed from width x height.
TftFont loadTft(const std::string &bytes)
{
    TftFont font;
    const std::uint32_t count = word(bytes, 0);
    font.ascent = word(bytes, 16);
    // The bitmaps begin right after the last record: with two glyphs at 24 + 28 * 2 = 80.
    std::size_t bitmap = 24 + 28 * std::size_t(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 24 + 28 * std::size_t(i);
        TftGlyph g;
        // The height comes before the width in a record. Swapping them would go unnoticed in the
        // size of the bitmap, which is the same product, but would skew the drawing.
        g.height = word(bytes, at + 4);
        g.width = word(bytes, at + 8);
        g.advance = std::int32_t(word(bytes, at + 12));
        g.dY = std::int32_t(word(bytes, at + 16));
        g.dX = std::int32_t(word(bytes, at + 20));
        g.ink = bytes.substr(bitmap, std::size_t(g.width) * g.height);
        // A record holds no offset to its bitmap, so each start is the sum of the sizes before it.
        // In the example 'A' takes 3 * 4 = 12 bytes, which puts 'g' at 80 + 12 = 92. The records
        // must be walked in file order for this to hold.
        bitmap += g.ink.size();
        font.glyphs.emplace_back(word(bytes, at), g);
    }
    return font;
}

// A line of text: each glyph's ink at (x + dX + column, maxAscent - dY + row), then the
// cursor on by the advance. Rows above the line's top are kept: `top` rows of margin.
using Canvas = std::map<std::pair<int, int>, int>;

// In the example, 'g' is drawn with x at 4 and dX -1, so its first column is 3, and its top row is
// 4 - 2 = 2. Pixels without ink are not stored: two canvases are equal when the same places hold
// the same ink, and an empty pixel never wipes ink that an earlier glyph left there. Where inks
// overlap, the later glyph's wins.
Canvas drawTft(const TftFont &font)
{
    Canvas canvas;
    int x = 0;
    for (const auto &[code, g] : font.glyphs) {
        for (std::uint32_t row = 0; row < g.height; ++row)
            for (std::uint32_t column = 0; column < g.width; ++column)
                if (const int ink = static_cast<unsigned char>(g.ink[row * g.width + column]))
                    canvas[{ x + g.dX + int(column), int(font.ascent) - g.dY + int(row) }] = ink;
        x += g.advance;
    }
    return canvas;
}

// The same line from the font as the sheet gives it: the pen on the baseline, which lies
// `ascent` rows below the line's top.
Canvas drawSheet(const Font &font)
{
    // Follows the same rules as drawTft for empty and overlapping pixels, or the two canvases
    // could not be compared. Levels are scaled to 8 bits for the same reason. Kerning is left out,
    // as the file cannot carry it.
    Canvas canvas;
    int pen = 0;
    for (const Glyph &glyph : font.glyphs) {
        // Taken without a test: each glyph passed here must have metrics, and the font an ascent.
        const GlyphMetrics &m = *glyph.metrics;
        const Picture &p = glyph.picture;
        for (int row = 0; row < p.height(); ++row)
            for (int column = 0; column < p.width(); ++column)
                if (const int level = p.level(column, row))
                    canvas[{ pen + m.left + column, *font.ascent - m.top + row }]
                            = levelTo8Bits(level, p.depth());
        pen += m.advance;
    }
    return canvas;
}

Font rendered(const std::string &path, int size, const std::vector<char32_t> &chars)
{
    ProportionalOptions options;
    options.font.path = path;
    options.sizePx = size;
    // The file stores one byte of ink for each pixel, so the font is rendered at that depth from
    // the start.
    options.depth = 8;
    options.chars = chars;
    // The cases ask for whole ranges of codes, of which a small font may lack some; those are left
    // out of the result.
    options.skipMissing = true;
    return renderProportional(options).font;
}

// Both ends are included: range(0x20, 0x7E) gives 95 characters.
std::vector<char32_t> range(char32_t first, char32_t last)
{
    std::vector<char32_t> chars;
    for (char32_t c = first; c <= last; ++c)
        chars.push_back(c);
    return chars;
}

TEST(VlwFont, DrawsWhatTheSheetDrawsAndReadsBackLosslessly)
{
    struct Case
    {
        const char *name;
        std::string path;
        int size;
        std::vector<char32_t> chars;
    };
    std::vector<char32_t> latinAndCyrillic = range(0x20, 0x7E);
    for (const char32_t c : range(0x410, 0x44F))
        latinAndCyrillic.push_back(c);
    // The first two fonts are opened from fixed system paths, so they must be installed on the
    // machine that runs the test; the other two come from the test data.
    const Case cases[] = {
        { "DejaVu Sans, outlines in 256 levels", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          16, latinAndCyrillic },
        { "a PCF bitmap font", "/usr/share/fonts/X11/misc/10x20-ISO8859-1.pcf.gz", 20,
          range(0x20, 0xFF) },
        { "a BDF in KOI8-R", TestData + "/koi8r6x8.bdf", 8, latinAndCyrillic },
        { "a PSF console font", TestData + "/tiny6x8.psf", 8, range(0x20, 0x7E) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Font font = rendered(c.path, c.size, c.chars);
        // Since missing characters are skipped, this makes sure that something is left to compare.
        ASSERT_FALSE(font.glyphs.empty());
        // Drawn from code order, as the records lie: the renderer's order is the chars'.
        Font sorted = font;
        std::stable_sort(sorted.glyphs.begin(), sorted.glyphs.end(),
                         [](const Glyph &a, const Glyph &b) { return a.codePoint < b.codePoint; });

        const std::string bytes = writeVlw(font, "Font");
        const TftFont tft = loadTft(bytes);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(tft.glyphs.size(), font.glyphs.size());
        for (std::size_t i = 0; i < tft.glyphs.size(); ++i)
            EXPECT_EQ(tft.glyphs[i].first, sorted.glyphs[i].codePoint);
        // The loader and drawing above share no code with the writer, so a mistake made alike in
        // writeVlw and readVlw would still show here, where a plain round trip would pass.
        EXPECT_EQ(drawTft(tft), drawSheet(sorted));

        // What reads back is the font, and writes back to the very bytes; so does its sheet.
        // The file has no place for a copyright, kerning, fractions of an advance or the
        // font's other measures either.
        const Font read = readVlw(bytes).font;
        sorted.copyright.clear();
        sorted.kerning.clear();
        sorted.size = sorted.underlinePosition = sorted.underlineThickness = std::nullopt;
        sorted.capHeight = sorted.xHeight = std::nullopt;
        for (Glyph &glyph : sorted.glyphs)
            if (glyph.metrics)
                glyph.metrics->fineAdvance = std::nullopt;
        EXPECT_EQ(read, sorted);
        EXPECT_EQ(writeVlw(read, "Font"), bytes);
        // Goes by way of the sheet's text as well: what the sheet writes and reads must lose
        // nothing that the file needs.
        EXPECT_EQ(writeVlw(readFontSheet(writeFontSheet(read)), "Font"), bytes);
    }
}

// A font of black and white goes in at full ink.
TEST(VlwFont, WritesOneBitGlyphsAtFullInk)
{
    const Font font {
        { { U'i', readPicture("#\n.\n#\n#\n"), GlyphMetrics { 1, 4, 3 } } }, 5, 4, 1
    };
    const std::string bytes = writeVlw(font, "i");
    // With one record the ink starts at byte 24 + 28 = 52. The picture is one pixel wide and four
    // high, so its rows are the four bytes. The length is given because the string holds a zero
    // byte, at which a plain literal would end.
    EXPECT_EQ(bytes.substr(24 + 28, 4), std::string("\xFF\x00\xFF\xFF", 4));
}

// ---- what the library would cut ----

TEST(VlwFont, RefusesWhatTheLibraryWouldCut)
{
    // Builds a new font on each call, so that one case's change cannot reach the next. Unchanged,
    // it is within the limits, and each case breaks one thing.
    const auto base = [] {
        return Font { { { U'A', Picture(2, 3, 8), GlyphMetrics { 0, 3, 3 } } }, 8, 6, 2 };
    };
    struct Case
    {
        const char *name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(Font &);
        const char *message;
    };
    // The messages are compared whole, so they pin the wording too. The code in the first one
    // shows the cut: 0x1F600 without its bits above the sixteenth is 0xF600.
    const Case cases[] = {
        { "a code above U+FFFF", [](Font &f) { f.glyphs[0].codePoint = 0x1F600; },
          "'\xF0\x9F\x98\x80' U+1F600: its code U+1F600 is above U+FFFF: TFT_eSPI keeps 16 bits "
          "of a code and would take it for U+F600" },
        { "a box wider than 255", [](Font &f) { f.glyphs[0].picture = Picture(256, 1, 8); },
          "'A' U+0041: its width 256 is outside 0..255, all TFT_eSPI keeps of it" },
        { "a box taller than 255", [](Font &f) { f.glyphs[0].picture = Picture(1, 300, 8); },
          "'A' U+0041: its height 300 is outside 0..255, all TFT_eSPI keeps of it" },
        { "an advance past 8 bits", [](Font &f) { f.glyphs[0].metrics->advance = 256; },
          "'A' U+0041: its advance 256 is outside 0..255, all TFT_eSPI keeps of it" },
        { "a negative advance", [](Font &f) { f.glyphs[0].metrics->advance = -1; },
          "'A' U+0041: its advance -1 is outside 0..255, all TFT_eSPI keeps of it" },
        { "dX below int8", [](Font &f) { f.glyphs[0].metrics->left = -129; },
          "'A' U+0041: its dX -129 is outside -128..127, all TFT_eSPI keeps of it" },
        { "dX above int8", [](Font &f) { f.glyphs[0].metrics->left = 128; },
          "'A' U+0041: its dX 128 is outside -128..127, all TFT_eSPI keeps of it" },
        { "dY past 16 bits", [](Font &f) { f.glyphs[0].metrics->top = 40000; },
          "'A' U+0041: its dY 40000 is outside -32767..32767, all TFT_eSPI keeps of it" },
        { "no metrics", [](Font &f) { f.glyphs[0].metrics.reset(); },
          "'A' U+0041 has no place and advance (left, top, advance); a smooth font needs them "
          "for every glyph" },
        { "a code twice", [](Font &f) { f.glyphs.push_back(f.glyphs[0]); },
          "'A' U+0041 comes twice in the font" },
        { "no glyph", [](Font &f) { f.glyphs.clear(); }, "the font has no glyph" },
        { "a negative descent", [](Font &f) { f.descent = -1; },
          "the font's descent -1 is outside 0..32767" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Font font = base();
        c.change(font);
        try {
            checkVlw(font, "f");
            // Reached only when nothing was thrown; without it an accepted font would pass the
            // test silently.
            ADD_FAILURE() << "accepted";
        } catch (const InputError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The writer has to refuse the same font by itself, for a caller who did not run checkVlw
        // first.
        EXPECT_THROW(writeVlw(font, "f"), InputError);
    }
    // The edges themselves are kept.
    Font edges = base();
    edges.glyphs[0].picture = Picture(255, 255, 8);
    // Left at its lowest, top and advance at their highest. Reading back the same font shows that
    // -128 keeps its sign and that 255 is not taken for -1.
    edges.glyphs[0].metrics = GlyphMetrics { -128, 32767, 255 };
    edges.glyphs[0].codePoint = 0xFFFD;
    EXPECT_EQ(readVlw(writeVlw(edges, "f")).font, edges);
}

TEST(VlwFont, RefusesNamesTheTrailerCannotHold)
{
    // An empty name, one with a control character, and one whose single byte is not valid UTF-8.
    for (const char *name : { "", "tab\there", "\xFF" }) {
        SCOPED_TRACE(name);
        try {
            checkVlwName(name);
            ADD_FAILURE() << "accepted";
        } catch (const InputError &error) {
            // The error must point at the name setting; its wording is left open here.
            EXPECT_EQ(error.setting(), Setting::Name);
        }
    }
    // Beyond the BMP a character is two surrogates of three bytes each, as Java writes it.
    const Font font = workedExample();
    const std::string bytes = writeVlw(font, "\xF0\x9F\x98\x80 Ж");
    // U+1F600 less 0x10000 is 0xF600, whose upper ten bits give D83D and lower ten DE00; as three
    // bytes each they are ED A0 BD and ED B8 80. With the space and the two bytes of the Cyrillic
    // letter the name takes 9 bytes, not 9 characters.
    const std::string name = std::string("\xED\xA0\xBD\xED\xB8\x80 \xD0\x96", 9);
    // The trailer is twice a two-byte length and 9 bytes of name, then the flag: 2 * 11 + 1 = 23.
    EXPECT_EQ(bytes.substr(bytes.size() - 23),
              std::string("\x00\x09", 2) + name + std::string("\x00\x09", 2) + name + "\x01");
    EXPECT_EQ(readVlw(bytes).name, "\xF0\x9F\x98\x80 Ж");
}

// ---- cut and lying files ----

std::string withField(std::string bytes, std::size_t at, std::uint32_t value)
{
    // Overwrites four bytes, highest first, in its own copy of the string. The length does not
    // change, so the byte offsets in the expected messages stay true.
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char(value >> (24 - 8 * i));
    return bytes;
}

TEST(VlwFont, RefusesCutAndLyingFilesNamingTheByte)
{
    const std::string &good = WorkedExampleBytes;
    // 'g' record starts at byte 52, the bitmaps at 80, the names at 104.
    struct Case
    {
        const char *name;
        std::string bytes;
        const char *message;
    };
    // A count of 3 needs 84 bytes of records and 89 follow the header, so the length check passes;
    // the third record then lies on the bitmaps at byte 80, where 00 FF 00 80 reads as code
    // U+FF0080. A count of 4 needs 112 bytes and fails on the length. A width of 30 makes the
    // second bitmap 120 bytes, with 113 - 92 = 21 left.
    const Case cases[] = {
        { "a header cut short", good.substr(0, 20),
          "byte 0 of the font: the file ends within the header: it takes 24 bytes, but 20 bytes "
          "are left" },
        { "records cut short", good.substr(0, 70),
          "byte 24 of the font: the file ends within the 2 glyph records that the header counts: "
          "it takes 56 bytes, but 46 bytes are left" },
        { "a count that takes bitmaps for a record", withField(good, 0, 3),
          "glyph record 3 at byte 80: its code U+FF0080 is above U+FFFF: TFT_eSPI keeps 16 bits "
          "of a code and would take it for U+0080" },
        { "a count past the file", withField(good, 0, 4),
          "byte 24 of the font: the file ends within the 4 glyph records that the header counts: "
          "it takes 112 bytes, but 89 bytes are left" },
        { "no glyph", withField(good, 0, 0),
          "byte 0 of the font: the font's glyph count 0 is outside 1..65535" },
        { "a count past 16 bits", withField(good, 0, 0x10000),
          "byte 0 of the font: the font's glyph count 65536 is outside 1..65535" },
        { "an ascent past what a sheet holds", withField(good, 16, 0x8000),
          "byte 16 of the font: the font's ascent 32768 is outside 0..32767" },
        { "a width that runs the bitmap past the end", withField(good, 52 + 8, 30),
          "byte 92 of the font: the bitmap of glyph record 2 at byte 52 (U+0067, 30 x 4) runs "
          "past the end of the file: 21 bytes are left" },
        { "a width past 8 bits", withField(good, 52 + 8, 256),
          "'g' U+0067: glyph record 2 at byte 52: its width 256 is outside 0..255, all "
          "TFT_eSPI keeps of it" },
        { "a huge height", withField(good, 24 + 4, 0xFFFFFFFF),
          "'A' U+0041: glyph record 1 at byte 24: its height 4294967295 is outside 0..255, all "
          "TFT_eSPI keeps of it" },
        { "dX past int8", withField(good, 52 + 20, 0xFFFFFF00),
          "'g' U+0067: glyph record 2 at byte 52: its dX -256 is outside -128..127, all "
          "TFT_eSPI keeps of it" },
        { "a code beyond 16 bits", withField(good, 24, 0x1F600),
          "glyph record 1 at byte 24: its code U+1F600 is above U+FFFF: TFT_eSPI keeps 16 bits "
          "of a code and would take it for U+F600" },
        { "a surrogate code", withField(good, 24, 0xD800),
          "glyph record 1 at byte 24: its code U+D800 is a surrogate, no character" },
        { "a name longer than the file", good.substr(0, 104) + std::string("\x01\x00", 2) + "Ex",
          "byte 106 of the font: the file ends within the font's name: it takes 256 bytes, but "
          "2 bytes are left" },
        { "no trailer", good.substr(0, 104),
          "byte 104 of the font: the file ends within the font's name's length: it takes 2 "
          "bytes, but 0 bytes are left" },
        { "a name's length cut", good.substr(0, 105),
          "byte 104 of the font: the file ends within the font's name's length: it takes 2 "
          "bytes, but 1 byte is left" },
        { "no smooth flag", good.substr(0, 112),
          "byte 112 of the font: the file ends within the smooth flag after the names: it "
          "takes 1 byte, but 0 bytes are left" },
        { "a smooth flag of 2", good.substr(0, 112) + "\x02",
          "byte 112 of the font: the smooth flag is 0x02, where 0 or 1 was expected" },
        { "bytes after the flag", good + "xy",
          "byte 113 of the font: 2 bytes follow the smooth flag, which ends the font" },
        { "a name of broken UTF-8", good.substr(0, 106) + "\xC3\x28" + good.substr(108),
          "byte 106 of the font: the font's name is no modified UTF-8" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readVlw(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const InputError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Whatever the cut, a refusal and never more.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_THROW(readVlw(good.substr(0, size)), InputError) << size;
}

// What reads but does not write back byte for byte is said, never silently changed.
TEST(VlwFont, SaysWhatAFontWrittenBackWillNotKeep)
{
    const std::string &good = WorkedExampleBytes;
    std::string reordered = good;
    // Swap the two records and the two bitmaps ('A' and 'g' are 12 bytes each).
    reordered.replace(24, 56, good.substr(52, 28) + good.substr(24, 28));
    // The bitmaps have to move with their records, as they are found by order alone; otherwise
    // each glyph would be drawn with the other's ink.
    reordered.replace(80, 24, good.substr(92, 12) + good.substr(80, 12));
    // Gives the second record the code of 'A', so both records claim U+0041 and one glyph is left
    // after reading.
    std::string repeated = withField(good, 52, 0x41);
    struct Case
    {
        const char *name;
        std::string bytes;
        const char *note;
        // How many glyphs are left after reading; it differs from the two records only where a
        // code repeats.
        std::size_t glyphs;
    };
    const Case cases[] = {
        { "another version", withField(good, 4, 10),
          "the font says it is of version 10; written back, it is of version 11, whose layout "
          "it has",
          2 },
        { "the unused field set", withField(good, 12, 5),
          "the header's fourth field holds 5; written back, it holds 0", 2 },
        { "padding set", withField(good, 24 + 24, 7),
          "1 glyph record holds something in the last field; written back, it is 0", 2 },
        { "records out of order", reordered,
          "the glyph records are not in code order; written back, they are", 2 },
        { "a code twice", repeated,
          "1 glyph record repeats a code of a record before; TFT_eSPI draws the first, and the "
          "sheet keeps only that",
          1 },
        { "not smoothed", good.substr(0, 112) + std::string(1, '\0'),
          "the font says it is not smoothed; written back, it says it is", 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VlwFontData read = readVlw(c.bytes);
        // The note is searched for among all of them, since the font's name brings a note of its
        // own. The first note is printed only when the search fails.
        EXPECT_NE(std::find(read.notes.begin(), read.notes.end(), c.note), read.notes.end())
                << read.notes.front();
        EXPECT_EQ(read.font.glyphs.size(), c.glyphs);
    }
    // Out of order, the glyphs are the same and write back as the example.
    EXPECT_EQ(writeVlw(readVlw(reordered).font, "Ex"), good);
}

// The formats through the table: the file and the array read alike.
TEST(VlwFont, BothFormatsWriteAndReadThroughTheTable)
{
    const GlyphFormat *file = findGlyphFormat(FormatFamily::Font, "vlw");
    const GlyphFormat *array = findGlyphFormat(FormatFamily::Font, "vlw-array");
    // Both lookups must have found their format before the pointers are used below.
    ASSERT_TRUE(file && array);
    WriteSettings settings;
    // One setting serves both formats: the name in the trailer, and for the array also the C name.
    settings.name = "Ex";
    EXPECT_EQ(writeFont(*file, workedExample(), settings), WorkedExampleBytes);
    const std::string text = writeFont(*array, workedExample(), settings);
    EXPECT_EQ(text, writeVlwArray(WorkedExampleBytes, "Ex"));
    for (const GlyphFormat *reader : { file, array })
        for (const std::string &input : { WorkedExampleBytes, text })
            EXPECT_EQ(reader->read(input, {}), workedExample());
    // A grey font of 4 bits is not the format's: the caller scales it first.
    Font shallow = workedExample();
    shallow.glyphs[0].picture = withDepth(shallow.glyphs[0].picture, 4);
    EXPECT_THROW(writeFont(*file, shallow, settings), InputError);
    // A hyphen cannot stand in a C identifier, so the array refuses this name, while the file,
    // which only stores it as text, takes it.
    EXPECT_THROW(array->checkName("Final-Frontier28"), InputError);
    EXPECT_NO_THROW(file->checkName("Final-Frontier28"));
}

} // namespace
