// SPDX-License-Identifier: MIT
#include "U8g2Font.h"

#include "FontArray.h"
#include "FontRender.h"
#include "GlyphBox.h"
#include "GlyphSheet.h"
#include "InputError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

using namespace glyph;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::set<std::pair<int, int>>; // (x, y) on the screen, y downwards

Picture art(std::string_view text)
{
    return readPicture(text);
}

// ---- the library's drawing, written here from the format's description alone ----------

struct Drawing
{
    bool found = false;
    int advance = 0;
    Pixels pixels; // with the pen at (0, 0) on the baseline
};

class LibraryDrawer
{
public:
    explicit LibraryDrawer(const Bytes &font) : m_font(font) { }

    Drawing draw(char32_t code) const
    {
        Drawing drawing;
        m_pos = glyphData(code);
        if (m_pos == 0)
            return drawing;
        drawing.found = true;
        m_bit = 0;
        const int w = int(bits(m_font[4]));
        const int h = int(bits(m_font[5]));
        const int x = signedBits(m_font[6]);
        const int y = signedBits(m_font[7]);
        drawing.advance = signedBits(m_font[8]);
        if (w == 0)
            return drawing;
        const int left = x, top = -(h + y);
        int lx = 0, ly = 0;
        const auto step = [&] {
            if (++lx == w) {
                lx = 0;
                ++ly;
            }
        };
        for (int groups = 0;; ++groups) {
            if (groups > 100000) {
                ADD_FAILURE() << "the runs of U+" << std::hex << unsigned(code) << " do not end";
                return drawing;
            }
            const unsigned a = bits(m_font[2]);
            const unsigned b = bits(m_font[3]);
            do {
                for (unsigned i = 0; i < a; ++i)
                    step();
                for (unsigned i = 0; i < b; ++i) {
                    drawing.pixels.insert({ left + lx, top + ly });
                    step();
                }
            } while (bits(1) != 0);
            if (ly >= h)
                break;
        }
        return drawing;
    }

private:
    unsigned word(std::size_t at) const { return unsigned(m_font[at]) << 8 | m_font[at + 1]; }

    // The lookup of the library: from 'A' or 'a' on for codes up to 255, through the
    // Unicode index for the rest. 0 when the font lacks the code.
    std::size_t glyphData(char32_t code) const
    {
        if (code <= 255) {
            std::size_t p = 23;
            if (code >= 'a')
                p += word(19);
            else if (code >= 'A')
                p += word(17);
            while (m_font.at(p + 1) != 0) {
                if (m_font[p] == code)
                    return p + 2;
                p += m_font[p + 1];
            }
            return 0;
        }
        std::size_t entry = 23 + word(21);
        std::size_t p = entry;
        while (true) {
            p += word(entry);
            const unsigned last = word(entry + 2);
            entry += 4;
            if (last >= code)
                break;
        }
        while (word(p) != 0) {
            if (word(p) == code)
                return p + 3;
            p += m_font.at(p + 2);
        }
        return 0;
    }

    unsigned bits(unsigned count) const
    {
        unsigned value = 0;
        for (unsigned i = 0; i < count; ++i) {
            value |= unsigned((m_font.at(m_pos) >> m_bit) & 1) << i;
            if (++m_bit == 8) {
                m_bit = 0;
                ++m_pos;
            }
        }
        return value;
    }

    int signedBits(unsigned count) const { return int(bits(count)) - (1 << (count - 1)); }

    const Bytes &m_font;
    mutable std::size_t m_pos = 0;
    mutable int m_bit = 0;
};

// Where a glyph of the font puts its pixels, and its advance; a fixed cell stands
// `descent` rows below the baseline.
Drawing expected(const Glyph &glyph, int descent)
{
    Drawing drawing;
    drawing.found = true;
    const Picture &picture = glyph.picture;
    const int left = glyph.metrics ? glyph.metrics->left : 0;
    const int top = glyph.metrics ? glyph.metrics->top : picture.height() - descent;
    drawing.advance = glyph.metrics ? glyph.metrics->advance : picture.width();
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            if (picture.pixel(column, row))
                drawing.pixels.insert({ left + column, row - top });
    return drawing;
}

// Every glyph of the font, drawn by the library's rules from the bytes, lights exactly its
// own pixels at their place and advances the pen by its advance.
void expectDrawsLike(const Bytes &bytes, const Font &font, int descent = 0)
{
    const LibraryDrawer drawer(bytes);
    for (const Glyph &glyph : font.glyphs) {
        SCOPED_TRACE(glyphLabel(glyph.codePoint));
        const Drawing drawn = drawer.draw(glyph.codePoint);
        const Drawing wanted = expected(glyph, descent);
        ASSERT_TRUE(drawn.found);
        EXPECT_EQ(drawn.pixels, wanted.pixels);
        EXPECT_EQ(drawn.advance, wanted.advance);
    }
}

// ---- fixtures -------------------------------------------------------------------------

// The worked font of the format's description: space, 'A', 'g' and U+2190 as boxes
// against the baseline.
Font workedFont()
{
    Font font;
    font.glyphs.emplace_back(U' ', Picture(1, 1), GlyphMetrics { 0, 1, 3 });
    font.glyphs.emplace_back(U'A', art(".#.\n#.#\n###\n#.#\n"), GlyphMetrics { 0, 4, 4 });
    font.glyphs.emplace_back(U'g', art("##\n.#\n##\n"), GlyphMetrics { 0, 2, 3 });
    font.glyphs.emplace_back(U'\u2190', art("###\n"), GlyphMetrics { 0, 2, 4 });
    return font;
}

const Bytes WorkedBytes = {
    0x04, 0x00, 0x02, 0x03, 0x02, 0x03, 0x01, 0x02, 0x04, 0x03, 0x05, 0x00,
    0xFF, 0x04, 0xFF, 0x04, 0xFF, 0x00, 0x04, 0x00, 0x00, 0x00, 0x11, // header
    0x20, 0x04, 0xE0, 0x0B, // space
    0x41, 0x06, 0xB3, 0x5C, 0xAA, 0x0A, // 'A'
    0x67, 0x05, 0x6E, 0x8B, 0x34, // 'g'
    0x00, 0x00, // end of codes up to 255
    0x00, 0x04, 0xFF, 0xFF, // the index, one entry
    0x21, 0x90, 0x06, 0xE7, 0xCC, 0x00, // U+2190
    0x00, 0x00,
};

const std::string WorkedDeclaration
        = "const uint8_t u8g2_font_tiny_tf[52] U8G2_FONT_SECTION(\"u8g2_font_tiny_tf\") = \n"
          "  \"\\4\\0\\2\\3\\2\\3\\1\\2\\4\\3\\5\\0\\377\\4\\377\\4\\377\\0\\4\\0\\0\\0\\21 "
          "\\4\\340\\13A\\6\\263\\134\\252\"\n"
          "  \"\\12g\\5n\\213\\64\\0\\0\\0\\4\\377\\377!\\220\\6\\347\\314\\0\\0\";\n";

// A picture of its own for every glyph, from a fixed seed: varied widths, heights and
// runs, so that records differ in size.
Picture patterned(std::mt19937 &random, int maxSize)
{
    std::uniform_int_distribution<int> size(1, maxSize);
    Picture picture(size(random), size(random));
    std::bernoulli_distribution on(0.45);
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            picture.setPixel(column, row, on(random));
    return picture;
}

Font patternedFont(const std::vector<char32_t> &codes, unsigned seed, bool metrics)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> offset(-3, 3);
    Font font;
    for (const char32_t code : codes) {
        Picture picture = patterned(random, 12);
        if (metrics) {
            const int left = offset(random);
            font.glyphs.emplace_back(code, picture,
                                     GlyphMetrics { left, offset(random) + picture.height() - 2,
                                                    std::max(0, left + picture.width() + 1) });
        } else {
            font.glyphs.emplace_back(code, Picture(12, 12));
            for (int row = 0; row < picture.height(); ++row)
                for (int column = 0; column < picture.width(); ++column)
                    font.glyphs.back().picture.setPixel(column, row, picture.pixel(column, row));
        }
    }
    return font;
}

std::vector<char32_t> codeRange(char32_t first, std::size_t count)
{
    std::vector<char32_t> codes;
    for (std::size_t i = 0; i < count; ++i)
        codes.push_back(first + char32_t(i));
    return codes;
}

unsigned word(const Bytes &bytes, std::size_t at)
{
    return unsigned(bytes.at(at)) << 8 | bytes.at(at + 1);
}

std::string errorOf(const Bytes &bytes)
{
    try {
        decodeU8g2(bytes);
    } catch (const InputError &error) {
        return error.what();
    }
    return "no error";
}

// ---- the worked example -----------------------------------------------------------------

TEST(U8g2Font, TheWorkedFontComesOutByteForByte)
{
    const U8g2Encoding encoded = encodeU8g2(workedFont());
    EXPECT_EQ(encoded.bytes, WorkedBytes);
    EXPECT_TRUE(encoded.cut.empty());

    const std::string source = writeFontArray(
            encoded.bytes, { .name = "u8g2_font_tiny_tf", .fontName = "-tiny-", .glyphs = 4 });
    EXPECT_EQ(
            source,
            "/*\n  Fontname: -tiny-\n  Copyright: (null)\n  Glyphs: 4/4\n  BBX Build Mode: 0\n*/\n"
                    + WorkedDeclaration);
    EXPECT_EQ(readFontArray(source).bytes, WorkedBytes);
}

TEST(U8g2Font, ARunAsLongAsItsFieldHoldsIsNotSplit)
{
    // "#...#": runs (0, 1) and (3, 1). With 2-bit fields a run of 3 zeros fits as it is,
    // so the pair (2, 2) gives the smallest record, worked out by hand from the rules:
    // w=5 (3 bits) h=1 (1) x=0 (1) y=0 (1) dx=5 (4), then 00 10, 0, 11 10, 0.
    Font font;
    font.glyphs.emplace_back(U'I', art("#...#\n"), GlyphMetrics { 0, 1, 5 });
    const Bytes expectedBytes = {
        0x01, 0x00, 0x02, 0x02, 0x03, 0x01, 0x01, 0x01, 0x04, 0x05, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, // header
        0x49, 0x05, 0x7D, 0x93, 0x03, // 'I'
        0x00, 0x00, 0x00, 0x04, 0xFF, 0xFF, 0x00, 0x00,
    };
    EXPECT_EQ(encodeU8g2(font).bytes, expectedBytes);
}

TEST(U8g2Font, TheWorkedFontDecodesToItsGlyphs)
{
    const U8g2Decoding decoded = decodeU8g2(WorkedBytes);
    Font font = workedFont();
    font.glyphs[0].picture = Picture(); // a blank glyph is stored as 0 x 0
    font.lineHeight = 5; // the largest box's height
    EXPECT_EQ(decoded.font, font);
    EXPECT_TRUE(decoded.unicodeIndex);
    const U8g2Header &header = decoded.header;
    EXPECT_EQ(header.mode, 0);
    EXPECT_EQ(std::make_tuple(header.bitsPer0, header.bitsPer1), std::make_tuple(2, 3));
    EXPECT_EQ(std::tie(header.maxWidth, header.maxHeight, header.maxX, header.maxY),
              std::make_tuple(3, 5, 0, -1));
    EXPECT_EQ(header.ascents, (U8g2Ascents { 4, -1, 4, -1 }));
    EXPECT_EQ(std::tie(header.startUpperA, header.startLowerA, header.startUnicode),
              std::make_tuple(4, 0, 17));

    // The same from its C source, and from the raw bytes as a file would hold them.
    EXPECT_EQ(readU8g2("/* a font */\n" + WorkedDeclaration).font, decoded.font);
    const std::string raw(WorkedBytes.begin(), WorkedBytes.end());
    EXPECT_EQ(readU8g2(raw).font, decoded.font);
}

TEST(U8g2Font, TheWorkedFontDrawsItsGlyphs)
{
    expectDrawsLike(WorkedBytes, workedFont());
}

// ---- encoding ---------------------------------------------------------------------------

TEST(U8g2Font, EveryGlyphDrawsAtItsPlaceWhateverItsBoxAndOrder)
{
    // Glyphs given out of order, with boxes left of the pen and below the baseline, blank
    // ones and codes on both sides of 255.
    std::vector<char32_t> codes = codeRange(0x20, 95);
    for (const char32_t c : { 0xFFu, 0x100u, 0x410u, 0x2190u, 0xFFFEu, 0x0u, 0x1u })
        codes.push_back(c);
    std::reverse(codes.begin(), codes.end());
    for (const bool metrics : { true, false }) {
        for (const unsigned seed : { 1u, 2u, 3u }) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (metrics ? " with metrics" : " cells"));
            Font font = patternedFont(codes, seed, metrics);
            font.glyphs[3].picture = Picture(metrics ? 0 : 12, metrics ? 0 : 12);
            const U8g2Encoding encoded = encodeU8g2(font, { .cellDescent = 2 });
            expectDrawsLike(encoded.bytes, font, 2);
            // Records ascend: the library's lookup from 'A' and 'a' depends on it.
            EXPECT_EQ(decodeU8g2(encoded.bytes).font.glyphs.size(), codes.size());
        }
    }
}

TEST(U8g2Font, LongRunsAreSplitAndRepeatedPairsStillDraw)
{
    // Runs far longer than any field, and runs that end exactly on a field's largest value.
    Font font;
    Picture full(16, 16), lone(16, 16), stripes(16, 16), edge(7, 3);
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            full.setPixel(column, row, true);
            stripes.setPixel(column, row, row % 4 == 0);
        }
    lone.setPixel(15, 15, true);
    lone.setPixel(0, 0, true);
    for (int column = 0; column < 7; ++column)
        edge.setPixel(column, 1, true);
    font.glyphs = { { U'#', full }, { U'.', lone }, { U'=', stripes }, { U'-', edge } };
    for (int mode = 0; mode <= 2; ++mode) {
        const U8g2Encoding encoded = encodeU8g2(font, { .mode = mode });
        const U8g2Decoding decoded = decodeU8g2(encoded.bytes);
        expectDrawsLike(encoded.bytes, decoded.font);
        if (mode == 0)
            expectDrawsLike(encoded.bytes, font);
    }
}

TEST(U8g2Font, HeaderReferenceHeightsFollowTheConvertersChoices)
{
    // Each case: the glyphs present, then ascent of 'A', descent of 'g', and the
    // parenthesis' ascent and descent.
    const auto glyph = [](char32_t c, int top, int height) {
        Picture picture(2, height);
        picture.setPixel(0, 0, true);
        picture.setPixel(1, height - 1, true);
        return Glyph(c, picture, GlyphMetrics { 0, top, 3 });
    };
    struct Case
    {
        GlyphList glyphs;
        U8g2Ascents ascents;
    };
    const Case cases[] = {
        { { glyph(U'A', 7, 7), glyph(U'g', 4, 6), glyph(U'(', 8, 10) }, { 7, -2, 8, -2 } },
        // No parenthesis: 'A' and 'g' stand in.
        { { glyph(U'A', 7, 7), glyph(U'g', 4, 6) }, { 7, -2, 7, -2 } },
        // No 'A': the digit one gives the ascent.
        { { glyph(U'1', 6, 6), glyph(U'g', 4, 6) }, { 6, -2, 6, -2 } },
        // Nothing of them at all.
        { { glyph(U'x', 4, 4) }, { 0, 0, 0, 0 } },
        // An 'A' wholly below the baseline: '1' for the ascent, 'A' itself for '('.
        { { glyph(U'1', 6, 6), glyph(U'A', -1, 2) }, { 6, 0, -1, 0 } },
    };
    for (const Case &c : cases) {
        const Bytes bytes = encodeU8g2(Font { c.glyphs, {} }).bytes;
        EXPECT_EQ(decodeU8g2(bytes).header.ascents, c.ascents) << writeSheet(c.glyphs);
    }
    // A font of digits alone takes the letters' heights from a font that has them, as the
    // converter takes them from its whole source font.
    const Font letters { cases[0].glyphs, {} };
    const Font digits { { glyph(U'1', 6, 6), glyph(U'2', 6, 6) }, {} };
    const Bytes digitBytes = encodeU8g2(digits, { .ascents = u8g2Ascents(letters) }).bytes;
    EXPECT_EQ(decodeU8g2(digitBytes).header.ascents, cases[0].ascents);
    EXPECT_EQ(u8g2Ascents(digits), (U8g2Ascents { 6, 0, 6, 0 }));

    // Stated heights replace them.
    const U8g2Ascents stated { 9, -3, 10, -4 };
    const Bytes bytes = encodeU8g2(Font { cases[0].glyphs, {} }, { .ascents = stated }).bytes;
    EXPECT_EQ(decodeU8g2(bytes).header.ascents, stated);
}

TEST(U8g2Font, TheBoxAroundAllGlyphsAndTheFieldWidths)
{
    // 'A' 3 x 4 on the baseline, 'j' reaching left of the pen and below the baseline, and a
    // glyph whose advance (-2) lies left of every box: the converter lowers the left edge
    // to it.
    Font font;
    font.glyphs.emplace_back(U'A', art(".#.\n#.#\n###\n#.#\n"), GlyphMetrics { 1, 4, 5 });
    font.glyphs.emplace_back(U'j', art(".#\n.#\n##\n"), GlyphMetrics { -1, 1, 2 });
    font.glyphs.emplace_back(U'~', art("##\n"), GlyphMetrics { 0, 6, -2 });
    const U8g2Header header = decodeU8g2(encodeU8g2(font).bytes).header;
    EXPECT_EQ(std::make_tuple(header.maxX, header.maxY, header.maxWidth, header.maxHeight),
              std::make_tuple(-2, -2, 6, 8));
    // w up to 3: 2 bits; h up to 4: 3 bits; x -1..1: 2 bits; y -2..5: 4 bits; dx -2..5: 4.
    EXPECT_EQ(std::make_tuple(header.bitsWidth, header.bitsHeight, header.bitsX, header.bitsY,
                              header.bitsAdvance),
              std::make_tuple(2, 3, 2, 4, 4));
}

TEST(U8g2Font, UnicodeIndexHasOneEntryPer101GlyphsEndingIn0xFFFF)
{
    for (const std::size_t count : { 0u, 1u, 100u, 101u, 201u, 202u, 250u, 303u, 1000u }) {
        SCOPED_TRACE(std::to_string(count) + " Unicode glyphs");
        std::vector<char32_t> codes = codeRange(0x30, 10);
        // Gaps between the codes, so that an entry's code is not its glyph's place.
        for (std::size_t i = 0; i < count; ++i)
            codes.push_back(char32_t(0x400 + 3 * i));
        const Font font = patternedFont(codes, unsigned(count), true);
        const Bytes bytes = encodeU8g2(font).bytes;
        expectDrawsLike(bytes, font);

        const std::size_t table = 23 + word(bytes, 21);
        const std::size_t entries = std::max<std::size_t>(1, count / 101);
        EXPECT_EQ(word(bytes, table), 4 * entries);
        std::size_t block = table + 4 * entries;
        for (std::size_t k = 0; k < entries; ++k) {
            const unsigned last = word(bytes, table + 4 * k + 2);
            if (k + 1 == entries) {
                EXPECT_EQ(last, 0xFFFFu);
                break;
            }
            EXPECT_EQ(last, 0x400 + 3 * (101 * (k + 1) - 1));
            // The next entry skips this block's 101 records.
            std::size_t p = block;
            for (int i = 0; i < 101; ++i)
                p += bytes.at(p + 2);
            EXPECT_EQ(word(bytes, table + 4 * (k + 1)), p - block);
            block = p;
        }
        const U8g2Decoding decoded = decodeU8g2(bytes);
        EXPECT_EQ(decoded.font.glyphs.size(), codes.size());
        EXPECT_EQ(encodeU8g2(decoded.font).bytes, bytes);
    }
}

// The font's Unicode index rebuilt with blocks of the given glyph counts (the last block
// takes the rest), as fonts of other times and tools lay it out.
Bytes withIndex(const Bytes &font, const std::vector<std::size_t> &blocks)
{
    const std::size_t table = 23 + word(font, 21);
    const std::size_t oldEntries = word(font, table) / 4;
    std::vector<std::size_t> starts; // of every Unicode record
    for (std::size_t p = table + 4 * oldEntries; word(font, p) != 0; p += font.at(p + 2))
        starts.push_back(p);
    starts.push_back(font.size() - 2);
    const std::size_t entries = blocks.size() + 1;
    Bytes index;
    std::size_t glyph = 0, previous = table + 4 * oldEntries;
    for (std::size_t k = 0; k < entries; ++k) {
        const std::size_t skip = k == 0 ? 4 * entries : starts[glyph] - previous;
        previous = starts[glyph];
        if (k < blocks.size())
            glyph += blocks[k];
        const unsigned code = k + 1 == entries ? 0xFFFF : word(font, starts[glyph - 1]);
        for (const unsigned value : { unsigned(skip), code }) {
            index.push_back(std::uint8_t(value >> 8));
            index.push_back(std::uint8_t(value & 0xFF));
        }
    }
    Bytes rebuilt(font.begin(), font.begin() + std::ptrdiff_t(table));
    rebuilt.insert(rebuilt.end(), index.begin(), index.end());
    rebuilt.insert(rebuilt.end(), font.begin() + std::ptrdiff_t(table + 4 * oldEntries),
                   font.end());
    return rebuilt;
}

TEST(U8g2Font, IndexesOfAnyEntryCountDecode)
{
    const Font font = patternedFont(codeRange(0x400, 200), 11, true);
    const Bytes bytes = encodeU8g2(font).bytes;
    // Two entries for 200 glyphs, as fonts of 2018 to 2021 have them; blocks of 50; one
    // glyph a block.
    const std::vector<std::vector<std::size_t>> layouts
            = { { 101 }, { 50, 50, 50 }, std::vector<std::size_t>(199, 1), {} };
    for (const auto &blocks : layouts) {
        SCOPED_TRACE(std::to_string(blocks.size() + 1) + " entries");
        const Bytes other = withIndex(bytes, blocks);
        expectDrawsLike(other, font);
        const U8g2Decoding decoded = decodeU8g2(other);
        EXPECT_TRUE(decoded.unicodeIndex);
        EXPECT_EQ(decoded.font, decodeU8g2(bytes).font);
    }
    EXPECT_EQ(withIndex(bytes, {}), bytes);
}

TEST(U8g2Font, CommonHeightMonospaceAndEightByEightModes)
{
    Font font;
    font.glyphs.emplace_back(U'i', art("#\n.\n#\n#\n#\n"), GlyphMetrics { 1, 5, 3 });
    font.glyphs.emplace_back(U'M', art("#...#\n##.##\n#.#.#\n#...#\n"), GlyphMetrics { 0, 4, 6 });
    font.glyphs.emplace_back(U'y', art("#.#\n#.#\n.##\n..#\n##.\n"), GlyphMetrics { 0, 3, 4 });
    font.glyphs.emplace_back(U' ', Picture(), GlyphMetrics { 0, 0, 4 });
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const U8g2Encoding encoded = encodeU8g2(font, { .mode = mode });
        EXPECT_TRUE(encoded.cut.empty());
        const U8g2Decoding decoded = decodeU8g2(encoded.bytes);
        EXPECT_EQ(decoded.header.mode, mode);
        // Glyphs within the pen's box draw where they did.
        const LibraryDrawer drawer(encoded.bytes);
        for (const Glyph &glyph : font.glyphs)
            EXPECT_EQ(drawer.draw(glyph.codePoint).pixels, expected(glyph, 0).pixels);
        std::set<int> heights, widths, advances;
        for (const Glyph &glyph : decoded.font.glyphs) {
            heights.insert(glyph.picture.height());
            widths.insert(glyph.picture.width());
            advances.insert(glyph.metrics->advance);
            EXPECT_EQ(glyph.metrics->advance, glyph.picture.width());
            EXPECT_EQ(glyph.metrics->left, 0);
        }
        EXPECT_EQ(heights, (mode == 3 ? std::set { 8 } : std::set { 7 }));
        if (mode == 1)
            EXPECT_EQ(widths, (std::set { 3, 4, 6 }));
        else
            EXPECT_EQ(widths, (mode == 2 ? std::set { 6 } : std::set { 8 }));
        expectDrawsLike(encodeU8g2(decoded.font, { .mode = mode }).bytes, decoded.font);
    }
}

TEST(U8g2Font, FixedBoxModesMoveGlyphsLeftOfThePenAndWarnOfCutPixels)
{
    Font font;
    font.glyphs.emplace_back(U'j', art(".#\n..\n.#\n##\n"), GlyphMetrics { -1, 3, 2 });
    Picture wide(10, 2);
    wide.setPixel(0, 0, true);
    wide.setPixel(9, 1, true);
    font.glyphs.emplace_back(U'W', wide, GlyphMetrics { 0, 2, 11 });

    const Bytes height = encodeU8g2(font, { .mode = 1 }).bytes;
    const Drawing j = LibraryDrawer(height).draw(U'j');
    EXPECT_EQ(j.pixels, (Pixels { { 1, -3 }, { 1, -1 }, { 0, 0 }, { 1, 0 } }));

    const U8g2Encoding eight = encodeU8g2(font, { .mode = 3 });
    EXPECT_EQ(eight.cut, std::vector<char32_t> { U'W' });
    EXPECT_EQ(LibraryDrawer(eight.bytes).draw(U'W').pixels, (Pixels { { 0, -2 } }));
}

TEST(U8g2Font, FixedCellsStandOnTheBaselineUnderTheirCapital)
{
    // Cells of 5 x 8 whose 'A' ends on row 5: two rows of descent, unless stated.
    Picture a(5, 8), h(5, 8), x(5, 8);
    for (int row = 1; row <= 5; ++row)
        a.setPixel(0, row, true), h.setPixel(4, row - 1, true);
    x.setPixel(2, 7, true);
    const std::pair<GlyphList, int> cases[] = {
        { { { U'A', a }, { U'x', x } }, 2 },
        { { { U'x', x }, { U'H', h } }, 3 },
        { { { U'\u0410', h }, { U'x', x } }, 3 },
        { { { U'x', x } }, 0 },
    };
    for (const auto &[glyphs, descent] : cases) {
        EXPECT_EQ(defaultCellDescent(glyphs), descent) << writeSheet(glyphs);
        expectDrawsLike(encodeU8g2(Font { glyphs, {} }).bytes, Font { glyphs, {} }, descent);
    }
    const GlyphList glyphs = { { U'A', a } };
    expectDrawsLike(encodeU8g2(Font { glyphs, {} }, { .cellDescent = 5 }).bytes,
                    Font { glyphs, {} }, 5);
}

TEST(U8g2Font, FontsItCannotHoldAreRefused)
{
    const auto refusal = [](const Font &font, const U8g2Options &options = {}) -> std::string {
        try {
            encodeU8g2(font, options);
        } catch (const InputError &error) {
            return std::string(error.fault() == Fault::Setting ? "setting: " : "input: ")
                    + error.what();
        }
        return "accepted";
    };
    const Picture dot = art("#\n");
    const struct
    {
        Font font;
        U8g2Options options;
        std::string message;
    } cases[] = {
        { Font { { { U'\U0001F600', dot } }, {} }, {}, "U+1F600 is above U+FFFF" },
        { Font { { { U'a', dot }, { U'a', dot } }, {} }, {}, "input: 'a' U+0061 comes twice" },
        { Font { { { U'a', dot, GlyphMetrics { 200, 1, 1 } } }, {} },
          {},
          "input: 'a' U+0061: its left offset is 200, outside the -128..127" },
        { Font { { { U'a', dot, GlyphMetrics { 0, 1, -129 } } }, {} },
          {},
          "input: 'a' U+0061: its advance is -129" },
        { Font {}, {}, "input: a u8g2 font needs at least one glyph" },
        { Font { { { U'a', dot } }, {} }, { .mode = 4 }, "setting: the u8g2 build mode 4" },
    };
    for (const auto &c : cases) {
        const std::string got = refusal(c.font, c.options);
        EXPECT_NE(got.find(c.message), std::string::npos) << got;
    }
}

// ---- decoding ---------------------------------------------------------------------------

TEST(U8g2Font, FontsWithoutTheUnicodeIndexDecodeToo)
{
    // The older layout: the Unicode glyphs' records right at the Unicode offset.
    Bytes old = WorkedBytes;
    old.erase(old.begin() + 40, old.begin() + 44);
    const U8g2Decoding decoded = decodeU8g2(old);
    EXPECT_FALSE(decoded.unicodeIndex);
    EXPECT_EQ(decoded.font, decodeU8g2(WorkedBytes).font);

    // With no Unicode glyph at all, both layouts.
    Font ascii = workedFont();
    ascii.glyphs.pop_back();
    Bytes plain = encodeU8g2(ascii).bytes;
    EXPECT_EQ(Bytes(plain.end() - 6, plain.end()), (Bytes { 0, 4, 0xFF, 0xFF, 0, 0 }));
    EXPECT_TRUE(decodeU8g2(plain).unicodeIndex);
    plain.erase(plain.end() - 6, plain.end() - 2);
    EXPECT_FALSE(decodeU8g2(plain).unicodeIndex);
    EXPECT_EQ(decodeU8g2(plain).font.glyphs.size(), 3u);
}

TEST(U8g2Font, BrokenFontsNameTheByteOffset)
{
    const auto with = [](std::size_t at, std::uint8_t value) {
        Bytes bytes = WorkedBytes;
        bytes.at(at) = value;
        return bytes;
    };
    const auto cut = [](std::size_t size) {
        return Bytes(WorkedBytes.begin(), WorkedBytes.begin() + std::ptrdiff_t(size));
    };
    const std::pair<Bytes, std::string> cases[] = {
        { cut(20), "a header of 23 bytes" },
        { cut(36), "byte 33 of the font: the record of 'g' U+0067 runs past the end" },
        { cut(50), "byte 50 of the font: the Unicode glyphs run past the end" },
        // 'A' says 60 bytes, past the end; then 3, too short for its pixels.
        { with(28, 60), "byte 27 of the font: the record of 'A' U+0041 runs past the end" },
        { with(28, 3), "byte 27 of the font: the record of 'A' U+0041 is 3 bytes" },
        { with(28, 1), "byte 27 of the font: a record of 1 byte" },
        // 'A' one row lower than its pixels.
        { with(29, 0xAF), "byte 27 of the font: 'A' U+0041 paints below its box of 3 x 3" },
        { with(2, 9), "byte 2 of the font: a field of 9 bits" },
        { with(7, 0), "byte 7 of the font: a signed field of 0 bits" },
        { with(18, 3), "byte 17 of the font: the offset of 'A' points to byte 26" },
        { with(20, 1), "byte 19 of the font: the offset of 'a' points to byte 24" },
        { with(22, 200), "byte 21 of the font: the Unicode offset points to byte 223" },
        { with(46, 9), "U+2190 runs past the end" },
        { with(46, 2), "byte 44 of the font: a record of 2 bytes" },
    };
    for (const auto &[bytes, message] : cases) {
        const std::string got = errorOf(bytes);
        EXPECT_NE(got.find(message), std::string::npos) << got;
    }

    // An index entry that points between records.
    Font font = patternedFont(codeRange(0x400, 250), 7, true);
    Bytes bytes = encodeU8g2(font).bytes;
    const std::size_t table = 23 + word(bytes, 21);
    bytes[table + 5] += 1;
    const std::string got = errorOf(bytes);
    EXPECT_NE(got.find("byte " + std::to_string(table + 4)
                       + " of the font: the Unicode index entry 1 points to byte"),
              std::string::npos)
            << got;
}

TEST(U8g2Font, EveryDamagedByteDecodesOrIsRefused)
{
    // Each byte of the worked font set to every value, and every length cut short: the
    // decoder either reads a font or refuses it, and what it reads encodes again.
    for (std::size_t at = 0; at < WorkedBytes.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            Bytes bytes = WorkedBytes;
            bytes[at] = std::uint8_t(value);
            std::optional<U8g2Decoding> decoded;
            try {
                decoded = decodeU8g2(bytes);
            } catch (const InputError &) {
                continue;
            }
            if (!decoded->font.glyphs.empty())
                expectDrawsLike(encodeU8g2(decoded->font).bytes, decoded->font);
        }
    }
    for (std::size_t size = 0; size < WorkedBytes.size(); ++size)
        EXPECT_NE(errorOf(Bytes(WorkedBytes.begin(), WorkedBytes.begin() + std::ptrdiff_t(size))),
                  "no error");
}

// A source cut short: C would fill a declared array with zeros, which read as the end of
// the glyphs, so that the cut went unseen.
TEST(U8g2Font, ASourceCutShortIsRefused)
{
    // The worked font's source without its second line of bytes.
    const std::string lineLost
            = WorkedDeclaration.substr(0, WorkedDeclaration.find("\"\n  \"")) + "\";\n";
    // Its first 30 bytes, declared without a length: 'A' runs past them.
    std::string undeclared = writeFontArray(Bytes(WorkedBytes.begin(), WorkedBytes.begin() + 30),
                                            { .name = "u8g2_font_tiny_tf" });
    undeclared.replace(undeclared.find("[31]"), 4, "[]");
    const std::pair<std::string, std::string> cases[] = {
        { lineLost,
          "line 2, column 82: u8g2_font_tiny_tf is declared [52] (51 bytes and the string's "
          "closing NUL), but its string holds 32 bytes: the font is cut short" },
        { undeclared, "byte 27 of the font: the record of 'A' U+0041 runs past the end" },
    };
    for (const auto &[source, message] : cases) {
        try {
            readU8g2(source);
            ADD_FAILURE() << "read: " << source;
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(U8g2Font, ReadsOneFontOfASourceWithMany)
{
    const std::string source
            = "#include <u8g2.h>\n"
              "const uint8_t other[4] U8G2_FONT_SECTION(\"other\") = \"\\1\\2\\3\";\n"
            + WorkedDeclaration;
    EXPECT_EQ(readU8g2(source, "u8g2_font_tiny_tf").font.glyphs.size(), 4u);
    try {
        readU8g2(source, "missing");
        FAIL() << "a missing array was found";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(), "no array named 'missing' in the source");
    }
}

// ---- whole fonts through the renderer ----------------------------------------------------

const std::string Misc = "/usr/share/fonts/X11/misc/";

struct Rendered
{
    std::string path;
    int size;
    std::string chars;
};

TEST(U8g2Font, RenderedFontsRoundTrip)
{
    const Rendered fonts[] = {
        { Misc + "6x13.pcf.gz", 13, "0x20-0x7E" },
        { Misc + "6x13.pcf.gz", 13, "0x400-0x45F" },
        { Misc + "9x15.pcf.gz", 15, "0x20-0x7E,0xA0-0xFF" },
        { Misc + "5x7.pcf.gz", 7, "0x20-0x7E" },
        { "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf", 14, "0x20-0x7E" },
        { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, "0x20-0x7E" },
    };
    for (const Rendered &rendered : fonts) {
        SCOPED_TRACE(rendered.path + " " + rendered.chars);
        ASSERT_TRUE(std::filesystem::exists(rendered.path)) << "see scripts/packages.txt";
        RenderOptions options;
        options.fontPath = rendered.path;
        options.sizePx = rendered.size;
        options.chars = parseCharSet(rendered.chars);
        options.skipMissing = true;
        const Font font { renderFont(options).glyphs, {} };
        const int descent = defaultCellDescent(font.glyphs);
        for (int mode = 0; mode <= 3; ++mode) {
            const U8g2Encoding encoded = encodeU8g2(font, { .mode = mode });
            const U8g2Decoding decoded = decodeU8g2(encoded.bytes);
            ASSERT_EQ(decoded.font.glyphs.size(), font.glyphs.size());
            expectDrawsLike(encoded.bytes, decoded.font);
            // Re-encoding the decoded glyphs in their mode draws the same.
            expectDrawsLike(encodeU8g2(decoded.font, { .mode = mode }).bytes, decoded.font);
            if (mode != 0)
                continue;
            expectDrawsLike(encoded.bytes, font, descent);
            // Through the C source and back, to the very bytes.
            const std::string source
                    = writeFontArray(encoded.bytes, { .name = "f", .glyphs = font.glyphs.size() });
            EXPECT_EQ(readU8g2(source).font, decoded.font);
            EXPECT_EQ(encodeU8g2(decoded.font).bytes, encoded.bytes);
        }
    }
}

} // namespace
