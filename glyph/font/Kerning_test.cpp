// SPDX-License-Identifier: MIT
#include "Kerning.h"

#include "KerningTables.h"

#include <gtest/gtest.h>

#include FT_TRUETYPE_TABLES_H

#ifdef GLYPH_HAVE_HARFBUZZ
#include <hb.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using namespace glyph;

namespace {

const std::string TestData = GLYPH_TESTDATA;
const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Liberation 2 where it is, else the older package's folder.
std::string liberationSans()
{
    for (const char *path : { "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf" }) {
        if (std::filesystem::exists(path))
            return path;
    }
    return {};
}

FontSource fontFile(const std::string &path)
{
    FontSource source;
    source.path = path;
    return source;
}

std::vector<char32_t> range(char32_t first, char32_t last)
{
    std::vector<char32_t> characters;
    for (char32_t c = first; c <= last; ++c)
        characters.push_back(c);
    return characters;
}

std::vector<char32_t> printableAscii()
{
    return range(0x20, 0x7E);
}

// ASCII, Latin-1 and Cyrillic: the characters of a typical display font.
std::vector<char32_t> europeanCharacters()
{
    std::vector<char32_t> characters = range(0x20, 0x7E);
    for (const std::vector<char32_t> &block : { range(0xA0, 0xFF), range(0x400, 0x4FF) })
        characters.insert(characters.end(), block.begin(), block.end());
    return characters;
}

int unitsOf(const std::vector<KerningPair> &pairs, char32_t left, char32_t right)
{
    const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const KerningPair &p) {
        return p.left == left && p.right == right;
    });
    return found == pairs.end() ? 0 : found->units;
}

// The pairs by their characters, for the comparisons over every pair.
std::map<std::pair<char32_t, char32_t>, int> byCharacters(const std::vector<KerningPair> &pairs)
{
    std::map<std::pair<char32_t, char32_t>, int> units;
    for (const KerningPair &p : pairs)
        units[{ p.left, p.right }] = p.units;
    return units;
}

int unitsOf(const std::map<std::pair<char32_t, char32_t>, int> &units, char32_t left,
            char32_t right)
{
    const auto found = units.find({ left, right });
    return found == units.end() ? 0 : found->second;
}

#define SKIP_WITHOUT(path)                                                                         \
    if ((path).empty() || !std::filesystem::exists(path))                                          \
    GTEST_SKIP() << "no font at '" << (path) << "'"

TEST(Kerning, DejaVuSansPullsTheClassicPairsTogether)
{
    SKIP_WITHOUT(DejaVuSans);
    const FontFace face(fontFile(DejaVuSans));
    ASSERT_EQ(face.face()->units_per_EM, 2048);
    const std::vector<KerningPair> pairs = fontKerning(face, printableAscii());
    EXPECT_EQ(unitsOf(pairs, U'A', U'V'), -131);
    EXPECT_EQ(unitsOf(pairs, U'T', U'o'), -348);
    // Sorted by left, then right, each pair once, none of no adjustment.
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    }));
    EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end(),
                                 [](const auto &a, const auto &b) {
                                     return a.left == b.left && a.right == b.right;
                                 }),
              pairs.end());
    EXPECT_TRUE(
            std::none_of(pairs.begin(), pairs.end(), [](const auto &p) { return p.units == 0; }));
}

TEST(Kerning, AsksOnlyAboutTheGivenCharactersWhateverTheirOrder)
{
    SKIP_WITHOUT(DejaVuSans);
    const FontFace face(fontFile(DejaVuSans));
    const std::vector<KerningPair> all = fontKerning(face, printableAscii());
    // Repeated and unordered, with characters the font lacks among them.
    const std::vector<char32_t> some = { U'o', U'V', U'T', U'A', U'V', U'\uE000', U'\U0010FFFD' };
    std::vector<KerningPair> expected;
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected), [](const KerningPair &p) {
        auto in = [](char32_t c) {
            return c == U'o' || c == U'V' || c == U'T' || c == U'A';
        };
        return in(p.left) && in(p.right);
    });
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(fontKerning(face, some), expected);
    EXPECT_TRUE(fontKerning(face, {}).empty());
}

TEST(Kerning, BitmapFontsHaveNone)
{
    for (const std::string &path :
         { TestData + "/tiny6x8.bdf", TestData + "/tiny6x8.pcf.gz", TestData + "/tiny6x8.otb",
           std::string("/usr/share/fonts/X11/misc/6x13.pcf.gz") }) {
        SCOPED_TRACE(path);
        if (!std::filesystem::exists(path))
            continue;
        const FontFace face(fontFile(path));
        EXPECT_TRUE(fontKerning(face, europeanCharacters()).empty());
    }
}

// FreeType reads the TrueType 'kern' table itself (FT_Get_Kerning): DejaVu and Liberation
// carry one beside their GPOS, so the table alone, handed over as if the font had no GPOS,
// must give FreeType's figures for every pair.
TEST(Kerning, KernTableAgreesWithFreeType)
{
    for (const std::string &path : { DejaVuSans, DejaVuSerif, liberationSans() }) {
        SCOPED_TRACE(path);
        if (path.empty() || !std::filesystem::exists(path))
            continue;
        const FontFace face(fontFile(path));
        FT_ULong length = 0;
        ASSERT_EQ(FT_Load_Sfnt_Table(face.face().get(), FT_MAKE_TAG('k', 'e', 'r', 'n'), 0, nullptr,
                                     &length),
                  0);
        std::string kern(length, '\0');
        ASSERT_EQ(FT_Load_Sfnt_Table(face.face().get(), FT_MAKE_TAG('k', 'e', 'r', 'n'), 0,
                                     reinterpret_cast<FT_Byte *>(kern.data()), &length),
                  0);
        const std::vector<char32_t> characters = europeanCharacters();
        const std::vector<KerningPair> found = detail::kerningFromTables(
                { .kern = kern }, characters, [&](char32_t c) { return face.glyphIndex(c); });
        const auto pairs = byCharacters(found);
        EXPECT_GT(pairs.size(), 50u);
        int differing = 0;
        for (char32_t left : characters) {
            for (char32_t right : characters) {
                FT_Vector expected {};
                FT_Get_Kerning(face.face().get(), face.glyphIndex(left), face.glyphIndex(right),
                               FT_KERNING_UNSCALED, &expected);
                if (face.glyphIndex(left) == 0 || face.glyphIndex(right) == 0)
                    expected.x = 0;
                const int units = unitsOf(pairs, left, right);
                if (units != expected.x && ++differing <= 10)
                    ADD_FAILURE() << std::hex << "U+" << unsigned(left) << " U+" << unsigned(right)
                                  << std::dec << ": " << units << ", FreeType " << expected.x;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

#ifdef GLYPH_HAVE_HARFBUZZ

// A font opened by HarfBuzz at its own units, and the kerning it shapes between two
// characters.
class HarfBuzzFont
{
public:
    explicit HarfBuzzFont(const std::string &path)
    {
        hb_blob_t *blob = hb_blob_create_from_file(path.c_str());
        hb_face_t *face = hb_face_create(blob, 0);
        m_font = hb_font_create(face);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        m_buffer = hb_buffer_create();
    }
    ~HarfBuzzFont()
    {
        hb_buffer_destroy(m_buffer);
        hb_font_destroy(m_font);
    }
    HarfBuzzFont(const HarfBuzzFont &) = delete;
    HarfBuzzFont &operator=(const HarfBuzzFont &) = delete;

    // The first glyph's advance beyond its own, plus the second's shift: false when the
    // pair did not come out as its two glyphs.
    bool kerning(char32_t left, char32_t right, unsigned leftGlyph, unsigned rightGlyph, int &units)
    {
        const std::uint32_t text[2] = { left, right };
        hb_buffer_clear_contents(m_buffer);
        hb_buffer_add_utf32(m_buffer, text, 2, 0, 2);
        hb_buffer_set_direction(m_buffer, HB_DIRECTION_LTR);
        // Latin text, whatever the characters: fontKerning reads the kern feature of 'latn'.
        hb_buffer_set_script(m_buffer, HB_SCRIPT_LATIN);
        // The default features, less those that join the two glyphs into one.
        static const hb_feature_t noLigatures[] = {
            { HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END },
            { HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END },
            { HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END },
        };
        hb_shape(m_font, m_buffer, noLigatures, std::size(noLigatures));
        unsigned count = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(m_buffer, &count);
        const hb_glyph_position_t *position = hb_buffer_get_glyph_positions(m_buffer, nullptr);
        if (count != 2 || info[0].codepoint != leftGlyph || info[1].codepoint != rightGlyph)
            return false;
        units = position[0].x_advance - hb_font_get_glyph_h_advance(m_font, info[0].codepoint)
                + position[1].x_offset;
        return true;
    }

private:
    hb_font_t *m_font = nullptr;
    hb_buffer_t *m_buffer = nullptr;
};

TEST(Kerning, AgreesWithHarfBuzzOnEveryPair)
{
    struct FontCase
    {
        std::string path;
        std::vector<char32_t> characters;
    };
    // Less the Cyrillic combining marks (U+0483 to U+0489), which HarfBuzz sets on the glyph
    // before through the mark features (no kerning), and the soft hyphen, which it hides.
    std::vector<char32_t> spacing = europeanCharacters();
    std::erase_if(spacing, [](char32_t c) { return (c >= 0x483 && c <= 0x489) || c == 0xAD; });
    const std::vector<FontCase> cases = {
        { DejaVuSans, spacing },
        { DejaVuSerif, printableAscii() },
        { liberationSans(), spacing },
    };
    for (const FontCase &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path.empty() || !std::filesystem::exists(c.path))
            continue;
        const FontFace face(fontFile(c.path));
        HarfBuzzFont harfBuzz(c.path);
        const auto pairs = byCharacters(fontKerning(face, c.characters));
        EXPECT_GT(pairs.size(), 50u);
        int differing = 0;
        int unshaped = 0;
        for (char32_t left : c.characters) {
            for (char32_t right : c.characters) {
                const unsigned leftGlyph = face.glyphIndex(left);
                const unsigned rightGlyph = face.glyphIndex(right);
                int expected = 0;
                if (leftGlyph == 0 || rightGlyph == 0)
                    continue;
                if (!harfBuzz.kerning(left, right, leftGlyph, rightGlyph, expected)) {
                    ++unshaped;
                    continue;
                }
                const int units = unitsOf(pairs, left, right);
                if (units != expected && ++differing <= 10)
                    ADD_FAILURE() << std::hex << "U+" << unsigned(left) << " U+" << unsigned(right)
                                  << std::dec << ": " << units << ", HarfBuzz " << expected;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(unshaped, 0);
    }
}

TEST(Kerning, HarfBuzzShapesTheClassicPairsOfDejaVuSansAlike)
{
    SKIP_WITHOUT(DejaVuSans);
    const FontFace face(fontFile(DejaVuSans));
    HarfBuzzFont harfBuzz(DejaVuSans);
    int units = 0;
    ASSERT_TRUE(harfBuzz.kerning(U'A', U'V', face.glyphIndex(U'A'), face.glyphIndex(U'V'), units));
    EXPECT_EQ(units, -131);
    ASSERT_TRUE(harfBuzz.kerning(U'T', U'o', face.glyphIndex(U'T'), face.glyphIndex(U'o'), units));
    EXPECT_EQ(units, -348);
}

#endif

} // namespace
