// SPDX-License-Identifier: MIT
#include "ProportionalRender.h"

#include "FontRender.h"
#include "InputError.h"

#include <gtest/gtest.h>

#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

using namespace glyph;

namespace {

// Renders real fonts through renderProportional and compares sizes, metrics and pixels with fixed
// expectations or with FreeType called directly. Two builders turn a path, a size and a character
// set into ProportionalOptions, and a test then changes fields such as depth or skipMissing before
// it renders. The bitmap tests share tiny6x8.bdf from the test data directory; the outline tests
// need DejaVu and Liberation fonts at fixed system paths. The tables of refused input compare
// whole messages, so rewording an error in the renderer means changing its row here as well.
const std::string TestData = GLYPH_TESTDATA;
const std::string TinyBdf = TestData + "/tiny6x8.bdf";
// An absolute path: where this font is not installed, the outline tests fail rather than skip, as
// renderProportional throws for a font it cannot read.
const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Sets sizePx alone and leaves sizePoints empty, since the renderer takes exactly one of the two.
// A space in chars counts as a character.
ProportionalOptions inPixels(const std::string &path, int px, const std::string &chars)
{
    ProportionalOptions options;
    options.font.path = path;
    options.sizePx = px;
    options.chars = parseCharSet(chars);
    return options;
}

ProportionalOptions inPoints(const std::string &path, double points, int dpi,
                             const std::string &chars)
{
    ProportionalOptions options;
    options.font.path = path;
    options.sizePoints = points;
    options.dpi = dpi;
    options.chars = parseCharSet(chars);
    return options;
}

struct BoxCase
{
    char32_t codePoint;
    int width, height;
    // In the order left, top, advance.
    GlyphMetrics metrics;
};

// In the row for 'g', top 4 with 5 rows means yoff -1, so one row hangs below the baseline. U+00C5
// is 10 rows high in a font whose line height is 8, which shows that a box is not clipped to the
// line.
TEST(ProportionalRender, BitmapGlyphsKeepTheBoxesAndBearingsTheFontStores)
{
    // From tiny6x8.bdf: BBX w h xoff yoff gives a w x h box, left = xoff, top = yoff + h;
    // DWIDTH 6 is the advance; FONT_ASCENT 7 + FONT_DESCENT 1 the line height.
    const std::vector<BoxCase> cases = {
        { ' ', 5, 7, { 0, 6, 6 } }, { 'A', 5, 7, { 0, 7, 6 } },    { 'g', 4, 5, { 1, 4, 6 } },
        { 'j', 3, 8, { 1, 7, 6 } }, { 0xC5, 5, 10, { 0, 10, 6 } }, { 0x416, 5, 7, { 0, 7, 6 } },
    };
    // The strike named in pixels, or in points that give its size (8 pt at 72 dpi).
    for (const ProportionalOptions &options : { inPixels(TinyBdf, 8, " Agj\u00C5\u0416"),
                                                inPoints(TinyBdf, 8, 72, " Agj\u00C5\u0416") }) {
        const ProportionalResult result = renderProportional(options);
        EXPECT_EQ(result.font.lineHeight, 8);
        EXPECT_TRUE(result.missing.empty());
        // Fatal on a mismatch, because the loop below indexes both lists with one counter.
        ASSERT_EQ(result.font.glyphs.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Glyph &glyph = result.font.glyphs[i];
            // Cast so that a failure prints the code point as a number.
            SCOPED_TRACE(static_cast<unsigned>(cases[i].codePoint));
            EXPECT_EQ(glyph.codePoint, cases[i].codePoint);
            EXPECT_EQ(glyph.picture.width(), cases[i].width);
            EXPECT_EQ(glyph.picture.height(), cases[i].height);
            EXPECT_EQ(glyph.metrics, cases[i].metrics);
        }
        EXPECT_EQ(asciiArt(result.font.glyphs[2].picture), // 'g' as stored, no blank rows
                  ".###\n"
                  "#..#\n"
                  ".###\n"
                  "...#\n"
                  "###.\n");
    }
}

TEST(ProportionalRender, OutlineGlyphsAtPointsAndResolutionAsTheConverterMakesThem)
{
    // Pixels and metrics of FreeType 2.12 (Debian 12); a FreeType whose hinter changes may
    // move a pixel here: look at the new glyphs, then update them. The space comes out as a
    // 1 x 1 blank bitmap, as the converter records it with this FreeType.
    const ProportionalResult result = renderProportional(inPoints(DejaVuSans, 9, 141, "A g"));
    EXPECT_EQ(result.font.lineHeight, 21);
    ASSERT_EQ(result.font.glyphs.size(), 3u);
    const Glyph &a = result.font.glyphs[0];
    // Top 13 with 13 rows puts the last row of 'A' right on the baseline.
    EXPECT_EQ(a.metrics, (GlyphMetrics { 0, 13, 12 }));
    EXPECT_EQ(asciiArt(a.picture),
              ".....##.....\n"
              ".....##.....\n"
              "....####....\n"
              "....####....\n"
              "...##..##...\n"
              "...##..##...\n"
              "...##..##...\n"
              "..##....##..\n"
              "..########..\n"
              ".##########.\n"
              ".##......##.\n"
              ".##......##.\n"
              "##........##\n");
    EXPECT_EQ(result.font.glyphs[1].metrics, (GlyphMetrics { 0, 1, 6 }));
    EXPECT_EQ(asciiArt(result.font.glyphs[1].picture), ".\n");
    const Glyph &g = result.font.glyphs[2];
    // Top 10 with 14 rows leaves 4 rows of 'g' below the baseline.
    EXPECT_EQ(g.metrics, (GlyphMetrics { 1, 10, 11 }));
    EXPECT_EQ(g.picture.width(), 9);
    EXPECT_EQ(g.picture.height(), 14);
}

TEST(ProportionalRender, SizeFollowsPointsResolutionOrPixels)
{
    struct SizeCase
    {
        const char *name;
        ProportionalOptions options;
        int lineHeight;
        int heightOfA;
    };
    // The row with 9.5 pt proves that fractions of a point count: cut to 9 pt it would give 21 and
    // 13, as the row above it, instead of 22 and 14.
    const std::vector<SizeCase> cases = {
        { "9 pt at 72 dpi", inPoints(DejaVuSans, 9, 72, "A"), 10, 7 },
        { "9 pt at 141 dpi", inPoints(DejaVuSans, 9, 141, "A"), 21, 13 },
        { "9.5 pt at 141 dpi", inPoints(DejaVuSans, 9.5, 141, "A"), 22, 14 },
        { "13 px", inPixels(DejaVuSans, 13, "A"), 15, 9 },
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ProportionalResult result = renderProportional(c.options);
        EXPECT_EQ(result.font.lineHeight, c.lineHeight);
        ASSERT_EQ(result.font.glyphs.size(), 1u);
        EXPECT_EQ(result.font.glyphs[0].picture.height(), c.heightOfA);
    }
}

TEST(ProportionalRender, AFontWithoutALineHeightTakesItsFirstGlyphsHeight)
{
    // Ascent and descent 0: FreeType gives the size a height of 0.
    ProportionalOptions options;
    // The font is handed over as bytes in font.data, with no path set.
    options.font.data
            = "STARTFONT 2.1\nFONT flat\nSIZE 8 75 75\nFONTBOUNDINGBOX 3 5 0 0\n"
              "STARTPROPERTIES 4\nFONT_ASCENT 0\nFONT_DESCENT 0\n"
              "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n"
              "CHARS 2\n"
              "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 3 5 0 0\nBITMAP\n"
              "C0\nA0\nC0\nA0\nC0\nENDCHAR\n"
              "STARTCHAR dot\nENCODING 46\nSWIDTH 250 0\nDWIDTH 2 0\nBBX 1 1 0 0\nBITMAP\n"
              "80\nENDCHAR\nENDFONT\n";
    options.sizePx = 8;
    options.chars = { 'B', '.' };
    const ProportionalResult result = renderProportional(options);
    EXPECT_EQ(result.font.lineHeight, 5);
    // The same two characters the other way round: 'B' has 5 rows and '.' has 1, so the line
    // height follows whichever comes first in chars, not the tallest glyph.
    options.chars = { '.', 'B' };
    EXPECT_EQ(renderProportional(options).font.lineHeight, 1);
}

TEST(ProportionalRender, SkipsMissingCharactersListingThem)
{
    ProportionalOptions options = inPixels(TinyBdf, 8, "A\u4E2Dg");
    options.skipMissing = true;
    const ProportionalResult result = renderProportional(options);
    ASSERT_EQ(result.font.glyphs.size(), 2u);
    // The glyph after the skipped character moves up to index 1; no empty glyph marks the gap.
    EXPECT_EQ(result.font.glyphs[1].codePoint, U'g');
    EXPECT_EQ(result.missing, std::vector<char32_t> { U'\u4E2D' });
}

TEST(ProportionalRender, RefusesWhatItCannotRender)
{
    struct ErrorCase
    {
        const char *name;
        ProportionalOptions options;
        std::string message;
    };
    // Sizes here are within the permitted range, so the refusal comes from the font itself: 9 pt
    // at 72 dpi is 9 px and tiny6x8.bdf has a strike of 8 px only. The first row leaves
    // skipMissing false, which turns a missing character into an error.
    const std::vector<ErrorCase> inputErrors = {
        { "a character the font lacks", inPixels(TinyBdf, 8, "A\u4E2D"),
          "no glyph for '\u4E2D' U+4E2D" },
        { "points that give no strike of a bitmap font", inPoints(TinyBdf, 9, 72, "A"),
          "cannot set the size 9 pt at 72 dpi (9 px): the bitmap font has only 8 px" },
        { "pixels that name no strike", inPixels(TinyBdf, 12, "A"),
          "a bitmap font without the size 12 px; it has 8 px" },
        { "no font there", inPixels(TestData + "/no-such.ttf", 8, "A"),
          "cannot open it: No such file or directory" },
    };
    for (const ErrorCase &c : inputErrors) {
        SCOPED_TRACE(c.name);
        try {
            renderProportional(c.options);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }

    // A glyph larger than a picture can hold, whatever that bound is.
    try {
        // 1000 px is the largest size the renderer accepts, so the size check passes and the
        // refusal comes from the bound on a single glyph.
        renderProportional(inPixels(DejaVuSans, 1000, "W"));
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        const std::string message = error.what();
        const std::string bound = std::to_string(GlyphMaxSize);
        // Finding the text at position 0 means that the message starts with it. The glyph's
        // measured size, which comes next, is left uncompared because it depends on the font and
        // the hinter.
        EXPECT_EQ(message.rfind("'W' U+0057 is ", 0), 0u) << message;
        EXPECT_NE(
                message.find(" pixels, more than the " + bound + " x " + bound + " a glyph can be"),
                std::string::npos)
                << message;
    }

    // The builder has already set sizePx, so adding points gives both sizes; resetting it below
    // gives none.
    ProportionalOptions both = inPixels(TinyBdf, 8, "A");
    both.sizePoints = 8;
    ProportionalOptions neither = inPixels(TinyBdf, 8, "A");
    neither.sizePx.reset();
    // Settings that are wrong whatever the font holds, hence Fault::Setting. The upper bound
    // applies to the pixels that result: 600 pt at 141 dpi is 1175 px, above 1000. 0 px is no
    // strike of the bitmap font either, yet the range message is the one expected.
    const std::vector<ErrorCase> usageErrors = {
        { "both sizes", both, "give the pixel size either in points or in pixels" },
        { "no size", neither, "give the pixel size either in points or in pixels" },
        { "0 px", inPixels(TinyBdf, 0, "A"), "the pixel size 0 px is outside 1..1000" },
        { "0 pt", inPoints(TinyBdf, 0, 141, "A"),
          "the pixel size 0 pt at 141 dpi is outside 1/64 pt..1000 px" },
        { "too many pixels", inPoints(TinyBdf, 600, 141, "A"),
          "the pixel size 600 pt at 141 dpi is outside 1/64 pt..1000 px" },
        { "0 dpi", inPoints(TinyBdf, 9, 0, "A"), "the resolution 0 dpi is outside 1..10000" },
    };
    for (const ErrorCase &c : usageErrors) {
        SCOPED_TRACE(c.name);
        try {
            renderProportional(c.options);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.fault(), Fault::Setting);
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// FreeType's own grey bitmap of a character, loaded and rendered directly with the light
// autohinter: the levels the renderer cuts to its depth.
struct FreeTypeGlyph
{
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    int sixteenths = 0; // the unhinted advance in 1/16 px, rounded half up
    std::vector<int> levels; // 0..255, row by row
};

// Opens a library and face of its own, so the expected values do not pass through the renderer
// under test. If the font cannot be opened, it records a failure and returns an empty glyph.
FreeTypeGlyph freeTypeGrey(const std::string &path, int px, char32_t c)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeTypeGlyph glyph;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, path.c_str(), 0, &face)) {
        ADD_FAILURE() << "cannot open " << path;
        return glyph;
    }
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_FORCE_AUTOHINT),
              0);
    const FT_Bitmap &bitmap = face->glyph->bitmap;
    EXPECT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    // linearHoriAdvance is in 16.16 fixed point pixels; adding 0x8000, one half, before the shift
    // rounds to the nearest pixel. 10.5 px is 0xA8000, which becomes 0xB0000 and so 11.
    glyph.advance = int((face->glyph->linearHoriAdvance + 0x8000) >> 16);
    // An advance of 10.3 px is 164.8 sixteenths and gives 165.
    glyph.sixteenths = int(std::floor(double(face->glyph->linearHoriAdvance) / 65536 * 16 + 0.5));
    // Rows in the buffer lie pitch bytes apart, which can be more than the width. The copy drops
    // that padding, so callers index levels by y * width + x.
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
            glyph.levels.push_back(bitmap.buffer[y * bitmap.pitch + x]);
    // The bitmap belongs to the face's glyph slot, so all that is needed from it has been copied
    // by now. The face goes before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyph;
}

TEST(ProportionalRender, GreyGlyphsAreFreeTypesOwnCutToTheirDepth)
{
    struct GreyCase
    {
        std::string font;
        int px;
        const char *chars;
    };
    const std::vector<GreyCase> cases = {
        { DejaVuSans, 16, "A,g,W,0x2C,@" },
        { "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 9, "a,1,|" },
        { "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 23, "Q,f,%" },
    };
    for (const GreyCase &c : cases) {
        // Depth 1 is left out because it takes the monochrome path, which has no grey levels to
        // compare.
        for (int depth : { 2, 4, 8 }) {
            SCOPED_TRACE(c.font + " at " + std::to_string(c.px) + " px, " + std::to_string(depth)
                         + " bits");
            ProportionalOptions options = inPixels(c.font, c.px, c.chars);
            options.depth = depth;
            const ProportionalResult result = renderProportional(options);
            ASSERT_EQ(result.font.glyphs.size(), options.chars.size());
            int between = 0; // pixels of partial ink: the grey rasteriser, not the mono one
            for (const Glyph &glyph : result.font.glyphs) {
                SCOPED_TRACE(std::string(1, char(glyph.codePoint)));
                const FreeTypeGlyph expected = freeTypeGrey(c.font, c.px, glyph.codePoint);
                const Picture &picture = glyph.picture;
                ASSERT_EQ(picture.depth(), depth);
                // Width and height are fatal checks, since the pixel loops below read the picture
                // by FreeType's dimensions.
                ASSERT_EQ(picture.width(), expected.width);
                ASSERT_EQ(picture.height(), expected.rows);
                // The advance in sixteenths too, where it is finer than the whole one.
                const std::optional<int> fine = expected.sixteenths == expected.advance * 16
                        ? std::nullopt
                        : std::optional<int>(expected.sixteenths);
                // The fourth field is set only when sixteenths say more than whole pixels: 165
                // against 10 * 16 = 160 keeps 165, while 160 leaves it empty.
                EXPECT_EQ(glyph.metrics,
                          (GlyphMetrics { expected.left, expected.top, expected.advance, fine }));
                for (int y = 0; y < expected.rows; ++y)
                    for (int x = 0; x < expected.width; ++x) {
                        const int level = expected.levels[std::size_t(y * expected.width + x)];
                        // The cut keeps the top bits and does not round: level 200 becomes 3 at
                        // depth 2, 12 at depth 4 and stays 200 at depth 8.
                        EXPECT_EQ(picture.level(x, y), level >> (8 - depth)) << x << "," << y;
                        between += level > 0 && level < 255;
                    }
            }
            // Were all levels 0 or 255, a monochrome rendering could pass the comparison above;
            // some partial ink must be present for it to prove anything.
            EXPECT_GT(between, 0);
        }
    }
}

TEST(ProportionalRender, ABitmapFontInGreyIsFullInkAtItsSetPixels)
{
    const ProportionalResult mono = renderProportional(inPixels(TinyBdf, 8, "A,g"));
    ProportionalOptions options = inPixels(TinyBdf, 8, "A,g");
    options.depth = 4;
    const ProportionalResult grey = renderProportional(options);
    ASSERT_EQ(grey.font.glyphs.size(), mono.font.glyphs.size());
    for (std::size_t i = 0; i < grey.font.glyphs.size(); ++i) {
        EXPECT_EQ(grey.font.glyphs[i].metrics, mono.font.glyphs[i].metrics);
        // Asking for depth 4 must equal rendering at depth 1 and widening the picture afterwards.
        EXPECT_EQ(grey.font.glyphs[i].picture, withDepth(mono.font.glyphs[i].picture, 4));
        // Going back at the highest threshold, 255, still restores the original, which holds only
        // if set pixels carry full ink.
        EXPECT_EQ(reduceToBlackAndWhite(grey.font.glyphs[i].picture, 255),
                  mono.font.glyphs[i].picture);
    }
    // Only 1, 2, 4 and 8 bits a pixel are accepted.
    options.depth = 3;
    EXPECT_THROW(renderProportional(options), InputError);
}

} // namespace
