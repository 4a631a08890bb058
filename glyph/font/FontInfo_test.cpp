// SPDX-License-Identifier: MIT
#include "FontInfo.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace glyph;

namespace {

// Checks font descriptions against real files: small fonts from the test data directory, which the
// build passes in as GLYPH_TESTDATA, and fonts installed under /usr/share, which must be present
// for their tests to pass. Bitmap fonts are compared as whole texts, the larger ones field by
// field. The last tests cover a font with no usable character map, which is still described, and
// input that is no font, which must throw.
const std::string TestData = GLYPH_TESTDATA;

FontSource fontFile(const std::string &path)
{
    FontSource source;
    source.path = path;
    return source;
}

// Sets only the data and leaves the path at its default, so the font comes from memory.
FontSource fontBytes(const std::string &bytes)
{
    FontSource source;
    source.data = bytes;
    return source;
}

// Compares the complete text, so a change to a label, to the order of lines or to a condition for
// leaving one out shows up here.
TEST(FontInfo, DescribesABitmapFontWithItsStrikesAndBlocks)
{
    struct TextCase
    {
        const char *file;
        std::string text;
    };
    // The block counts add up to the characters line, as in 4 + 1 + 1 = 6, so no line for
    // characters outside blocks is expected. The second font's strike is 11 pixels high with a
    // nominal size of 8, which brings out the nominal note; the other two have equal values and go
    // without it.
    const std::vector<TextCase> cases = {
        { "tiny6x8.bdf",
          "family: Tiny\n"
          "style: Regular\n"
          "format: BDF\n"
          "outlines: no\n"
          "bitmap sizes: 8 px\n"
          "character map: Unicode\n"
          "characters: 6\n"
          "blocks:\n"
          "  U+0000..U+007F Basic Latin: 4 of 128\n"
          "  U+0080..U+00FF Latin-1 Supplement: 1 of 128\n"
          "  U+0400..U+04FF Cyrillic: 1 of 256\n" },
        { "tiny6x8.otb",
          "family: Tiny\n"
          "style: Regular\n"
          "format: OpenType bitmap\n"
          "outlines: no\n"
          "bitmap sizes: 11 px (nominal 8)\n"
          "character map: Unicode\n"
          "characters: 6\n"
          "blocks:\n"
          "  U+0000..U+007F Basic Latin: 4 of 128\n"
          "  U+0080..U+00FF Latin-1 Supplement: 1 of 128\n"
          "  U+0400..U+04FF Cyrillic: 1 of 256\n" },
        { "koi8r6x8.pcf.gz",
          "family: TinyKoi\n"
          "style: Regular\n"
          "format: PCF (gzip)\n"
          "outlines: no\n"
          "bitmap sizes: 8 px\n"
          "character map: KOI8-R\n"
          "characters: 3\n"
          "blocks:\n"
          "  U+0000..U+007F Basic Latin: 1 of 128\n"
          "  U+0400..U+04FF Cyrillic: 2 of 256\n" },
    };
    for (const TextCase &c : cases) {
        // All cases fail on the same line below, so the trace tells which font it was.
        SCOPED_TRACE(c.file);
        EXPECT_EQ(fontDescriptionText(describeFont(fontFile(TestData + "/" + c.file))), c.text);
    }
}

TEST(FontInfo, DescribesATwoByteFontThroughItsCharacterSet)
{
    // X11's 16-pixel Chinese font (package xfonts-base): every character of GB 2312.
    const FontDescription d = describeFont(fontFile("/usr/share/fonts/X11/misc/gb16st.pcf.gz"));
    EXPECT_EQ(d.characterMap, "GB2312");
    // The 6763 hanzi checked below and the set's 682 other characters make 7445.
    EXPECT_EQ(d.characterCount, 7445u);
    const auto ideographs
            = std::find_if(d.blocks.begin(), d.blocks.end(), [](const BlockCoverage &b) {
                  return b.name == "CJK Unified Ideographs";
              });
    // An ASSERT, because the iterator is dereferenced next and a missing block must end the test
    // here.
    ASSERT_NE(ideographs, d.blocks.end());
    EXPECT_EQ(ideographs->covered, 6763u); // the hanzi of GB 2312's two levels
}

TEST(FontInfo, DescribesAConsoleFont)
{
    const FontDescription d
            = describeFont(fontFile("/usr/share/consolefonts/Unifont-APL8x16.psf.gz"));
    EXPECT_EQ(d.family, "Unifont APL8x16");
    EXPECT_EQ(d.format, "PSF 1 (gzip)");
    EXPECT_FALSE(d.scalable);
    // Height and nominal size are both stored even when they are equal; only the text leaves the
    // second out.
    EXPECT_EQ(d.bitmapSizes, (std::vector<BitmapSize> { { 16, 16 } }));
    EXPECT_EQ(d.characterMap, "Unicode");
    const auto boxDrawing
            = std::find_if(d.blocks.begin(), d.blocks.end(),
                           [](const BlockCoverage &b) { return b.name == "Box Drawing"; });
    ASSERT_NE(boxDrawing, d.blocks.end());
    // Compares name, range and count at once. The range holds 0x257F - 0x2500 + 1 = 128
    // characters, so the block is fully covered.
    EXPECT_EQ(*boxDrawing, (BlockCoverage { "Box Drawing", 0x2500, 0x257F, 128 }));
}

TEST(FontInfo, DescribesAnOutlineFont)
{
    const FontDescription d
            = describeFont(fontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_EQ(d.family, "DejaVu Sans");
    EXPECT_EQ(d.style, "Book");
    EXPECT_EQ(d.format, "TrueType");
    EXPECT_TRUE(d.scalable);
    EXPECT_TRUE(d.bitmapSizes.empty());
    EXPECT_TRUE(d.usableMap);
    // A lower bound, so the test does not depend on the exact number of characters in the
    // installed font.
    EXPECT_GT(d.characterCount, 5000u);
    // The blocks in code point order, each counted within its range, and all of them
    // together every character.
    std::size_t total = d.outsideBlocks;
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        SCOPED_TRACE(d.blocks[i].name);
        // An entry is only created for a character that is then counted in it, so none can stay at
        // zero.
        EXPECT_GE(d.blocks[i].covered, 1u);
        EXPECT_LE(d.blocks[i].covered, std::size_t(d.blocks[i].last - d.blocks[i].first + 1));
        if (i > 0) {
            // Strictly less, so this also fails if one block were split over two entries.
            EXPECT_LT(d.blocks[i - 1].last, d.blocks[i].first);
        }
        total += d.blocks[i].covered;
    }
    EXPECT_EQ(total, d.characterCount);
    // The 95 are the printable characters U+0020 to U+007E; the block's control characters have no
    // glyph.
    EXPECT_EQ(d.blocks.front(), (BlockCoverage { "Basic Latin", 0, 0x7F, 95 }));
    const std::string text = fontDescriptionText(d);
    EXPECT_NE(text.find("outlines: yes, any size\n"), std::string::npos);
    // With no strikes the whole line is left out, not printed empty.
    EXPECT_EQ(text.find("bitmap sizes"), std::string::npos);
}

TEST(FontInfo, AFontWithoutAUsableMapIsDescribedWithoutCharacters)
{
    // X11's cursor font (package xfonts-base) names no character set.
    const FontDescription d = describeFont(fontFile("/usr/share/fonts/X11/misc/cursor.pcf.gz"));
    EXPECT_FALSE(d.usableMap);
    EXPECT_EQ(d.characterCount, 0u);
    EXPECT_TRUE(d.blocks.empty());
    // The characterMap field carries the reason in place of a name, and fontDescriptionText would
    // print it on the same line.
    EXPECT_EQ(d.characterMap,
              "the font names no character set (CHARSET_REGISTRY) and FreeType "
              "finds no Unicode map in it");
}

TEST(FontInfo, RefusesWhatIsNoFont)
{
    EXPECT_THROW(describeFont(fontFile(TestData + "/letter_a.txt")), InputError);
    // The length is given because the third byte is zero: built from the literal alone, the string
    // would end after two bytes.
    EXPECT_THROW(describeFont(fontBytes(std::string("\x36\x04\x00\x10", 4))), InputError);
}

} // namespace
