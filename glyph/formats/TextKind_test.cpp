// SPDX-License-Identifier: MIT
#include "TextKind.h"

#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "InputError.h"

#include <gtest/gtest.h>

using namespace glyph;

namespace {

// Runs recogniseText over small texts, most of them carrying the mark of a single kind, and
// compares the kind it returns.
TEST(TextKind, TheMarksOfEachKind)
{
    // The two sheet cases show that neither an empty line nor a line-height line before the first
    // "---" hides a sheet. In the case with two marks, "u8g2_font_" stands at offset 3 and
    // "GFXfont" at 28, so the smaller offset wins although the GFX marks are listed first.
    const std::pair<std::string, TextKind> cases[] = {
        { "\n--- 'A' U+0041\n#\n", TextKind::GlyphSheet },
        { "line-height 9\n--- 'A' U+0041 left=0 top=1 advance=2\n#\n", TextKind::GlyphSheet },
        { "const GFXfont FreeSans9pt7b PROGMEM = {\n", TextKind::GfxFont },
        { "extern const uint8_t u8g2_font_5x7_tr[] U8G2_FONT_SECTION(\"u8g2_font_5x7_tr\");",
          TextKind::U8g2Font },
        { "const uint8_t u8g2_font_5x7_tr[] = \"\";", TextKind::U8g2Font },
        { "const uint8_t f[5] U8X8_FONT_SECTION(\"f\") = \"\";", TextKind::U8x8Font },
        { "Simb_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}\n", TextKind::PackedTable },
        { "#define logo_width 8\nstatic unsigned char logo_bits[] = { 0x01 };\n", TextKind::Xbm },
        // The first mark decides: a u8g2 font whose comment speaks of GFX.
        { "/* u8g2_font_f: made from a GFXfont */", TextKind::U8g2Font },
        { "int x = 3;", TextKind::Unknown },
        { "", TextKind::Unknown },
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the text is
    // printed to tell which one it was.
    for (const auto &[text, kind] : cases)
        EXPECT_EQ(recogniseText(text), kind) << text;
}

// A font read with another format's reader: it says what the text is instead of failing
// on what the text holds ("a field of 255 bits", "no GFX font struct found").
TEST(TextKind, EachFontReaderRefusesTheOtherKindsAndNamesThem)
{
    const Picture a = readPicture(".#.\n#.#\n###\n#.#\n");
    // The same picture goes into two fonts: this one has metrics, for the font libraries' formats
    // and the sheet, while `cells` has none, for the packed tables.
    const Font proportional { { { U'A', a, GlyphMetrics { 0, 4, 4 } } }, 5 };
    const Font cells { { { U'A', a } }, std::nullopt };
    // The name "f" contains none of the marks, so recognition has to rest on what the writer adds.
    // The format is dereferenced unchecked, so it must be one that findGlyphFormat knows.
    const auto written = [](const char *format, const Font &font, std::optional<int> mode = {}) {
        WriteSettings settings;
        settings.name = "f";
        settings.mode = mode;
        return writeFont(*findGlyphFormat(FormatFamily::Font, format), font, settings);
    };
    // An empty `readers` list means that all three readers below must refuse the text.
    const struct
    {
        const char *name;
        std::string text;
        std::string words; // as the message names it; empty: the reader's own
        std::vector<std::string> readers; // the formats that read it
    } samples[] = {
        { "gfx", written("gfx", proportional), "a GFX font header", { "gfx" } },
        { "u8g2", written("u8g2", proportional), "a u8g2 font", { "u8g2" } },
        // Build mode 3 writes the array in the u8x8 section: the bytes tell it apart.
        { "u8g2 mode 3", written("u8g2", proportional, 3), "a u8g2 font", { "u8g2" } },
        { "u8x8", written("u8x8", proportional), "a u8x8 font", { "u8x8" } },
        { "c", written("c", cells, 0), "a table of packed glyphs", {} },
        { "python", written("python", cells, 0), "a table of packed glyphs", {} },
        { "rasterim", written("rasterim", cells, 0), "a table of packed glyphs", {} },
        { "sheet", writeFontSheet(proportional), "a glyph sheet", {} },
        { "xbm",
          "#define f_width 3\n#define f_height 4\nstatic unsigned char f_bits[] = {\n"
          "  0x02, 0x05, 0x07, 0x05 };\n",
          "an XBM picture",
          {} },
    };
    const std::pair<const char *, std::string> readers[] = {
        { "gfx", "a GFX font header" },
        { "u8g2", "a u8g2 font" },
        { "u8x8", "a u8x8 font" },
    };
    // Nine samples by three readers make 27 pairs: four must read and the other 23 must be
    // refused.
    for (const auto &sample : samples) {
        for (const auto &[reader, wanted] : readers) {
            SCOPED_TRACE(std::string(sample.name) + " read as " + reader);
            const GlyphFormat &format = *findGlyphFormat(FormatFamily::Font, reader);
            // The elements are std::string, so comparing them with the `reader` pointer compares
            // the characters, not addresses.
            const bool reads = std::find(sample.readers.begin(), sample.readers.end(), reader)
                    != sample.readers.end();
            // Either outcome is checked against `reads`: a font returned by the wrong reader fails
            // just as a refusal by the right one does. An exception of another type escapes and
            // fails the test.
            try {
                const Font font = format.read(sample.text, {});
                EXPECT_TRUE(reads);
                EXPECT_EQ(font.glyphs.at(0).codePoint, U'A');
            } catch (const InputError &error) {
                EXPECT_FALSE(reads) << error.what();
                // The whole message must match, for example "the text is a u8g2 font, not a GFX
                // font header". A reader that failed later, on the contents, would throw
                // InputError too but with other words.
                EXPECT_EQ(std::string(error.what()),
                          "the text is " + sample.words + ", not " + wanted);
            }
        }
    }
}

} // namespace
