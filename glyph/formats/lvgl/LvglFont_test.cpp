// SPDX-License-Identifier: MIT
#include "LvglFont.h"

#include "GlyphSheet.h"
#include "InputError.h"
#include "Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace glyph;

namespace {

// ---- LVGL as its reader draws a font, over the arrays of a written source ----

// The text between the braces of the initialiser of `name`, comments left out.
std::string initialiser(const std::string &text, const std::string &name)
{
    // The leading space keeps a struct field such as ".kern_classes = 0" from matching, since a
    // dot stands before that name. An array's "[] =" is tried first, then the plain "=" of a
    // single struct.
    std::size_t at = text.find(" " + name + "[] =");
    if (at == std::string::npos)
        at = text.find(" " + name + " =");
    if (at == std::string::npos)
        return {};
    // The search for the brace starts at the name, so it may stand on the next line, as it does
    // for cmaps. The font_dsc of a written source opens two braces, one in each branch of its #if,
    // and closes one. Its body therefore runs on past the struct, and a field looked up there has
    // to occur in font_dsc first.
    const std::size_t open = text.find('{', at);
    int depth = 0;
    std::string body;
    for (std::size_t i = open; i < text.size(); ++i) {
        // Comments go first because they quote glyphs: a brace or comma quoted in one would upset
        // the depth count here or the splitting in numbers(). The index is left on the closing
        // slash, which the loop then steps over.
        if (text.compare(i, 2, "/*") == 0) {
            i = text.find("*/", i) + 1;
            continue;
        }
        depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
        if (depth == 0)
            break;
        // The opening brace is counted but not kept. The closing one ends the loop before it is
        // reached here, so the body has neither.
        if (i > open)
            body += text[i];
    }
    return body;
}

// Reads a comma separated list whose items may be hex or signed decimal, as both "0x28" and "-12"
// occur in the written arrays.
std::vector<long> numbers(const std::string &body)
{
    std::vector<long> values;
    std::size_t pos = 0;
    while (pos < body.size()) {
        // With no comma left, find gives npos and the minimum turns that into the end of the body,
        // so the last item needs no comma after it.
        const std::size_t end = std::min(body.find(',', pos), body.size());
        const std::string item = body.substr(pos, end - pos);
        // A blank item, from an empty array or a trailing comma, would otherwise be read as 0 and
        // add an element that is not there.
        if (item.find_first_not_of(" \n") != std::string::npos)
            values.push_back(std::strtol(item.c_str(), nullptr, 0));
        pos = end + 1;
    }
    return values;
}

// ".name = value" in a struct's initialiser.
std::string fieldText(const std::string &body, const std::string &name)
{
    // The space after the name makes it match whole: a longer field name that starts the same is
    // passed over.
    std::size_t at = body.find("." + name + " ");
    if (at == std::string::npos)
        return {};
    // Steps over the dot and the name, then over blanks and the equals sign. From ".kern_dsc =
    // &kern_pairs," this leaves "&kern_pairs". If nothing ends the value, as in an entry already
    // cut at its brace, the rest of the body is taken.
    at = body.find_first_not_of(" =", at + name.size() + 1);
    return body.substr(at, body.find_first_of(",\n}", at) - at);
}

// A field that is absent gives an empty text and so 0, the value C itself gives a member left out
// of an initialiser.
long field(const std::string &body, const std::string &name)
{
    return std::strtol(fieldText(body, name).c_str(), nullptr, 0);
}

// The braced entries of an array of structs.
std::vector<std::string> entries(const std::string &body)
{
    std::vector<std::string> list;
    // Works for flat structs only: an entry ends at the next closing brace, so a nested one would
    // cut it short. Comments must be gone already, which initialiser() sees to.
    for (std::size_t at = body.find('{'); at != std::string::npos; at = body.find('{', at)) {
        const std::size_t end = body.find('}', at);
        list.push_back(body.substr(at + 1, end - at - 1));
        at = end;
    }
    return list;
}

// A small model of how LVGL reads a font, fed with the written C source and not using
// readLvglFont. The constructor parses the arrays once; after that draw() and kern16() both turn
// codes into glyph ids through glyphId() and look those ids up in the parsed tables. Vector access
// with at() makes an index outside a table throw, which fails the running test.
class MiniLvgl
{
public:
    explicit MiniLvgl(const std::string &text)
    {
        // The other arrays are found by fixed names, but how to read them depends on this struct:
        // its depth, bitmap format, kerning kind and scale.
        const std::string font = initialiser(text, "font_dsc");
        m_bitmap = numbers(initialiser(text, "glyph_bitmap"));
        m_bpp = int(field(font, "bpp"));
        m_format = int(field(font, "bitmap_format"));
        m_kernScale = field(font, "kern_scale");
        m_classes = field(font, "kern_classes") == 1;
        // Position in this vector is the glyph id, so the reserved entry 0 has to be kept, too.
        for (const std::string &e : entries(initialiser(text, "glyph_dsc")))
            m_glyphs.push_back({ field(e, "bitmap_index"), field(e, "adv_w"), field(e, "box_w"),
                                 field(e, "box_h"), field(e, "ofs_x"), field(e, "ofs_y") });
        for (const std::string &e : entries(initialiser(text, "cmaps"))) {
            // Both lists start empty and are filled below only when the entry names an array.
            // Which of them glyphId() reads depends on the map's type.
            Cmap map { field(e, "range_start"),
                       field(e, "range_length"),
                       field(e, "glyph_id_start"),
                       fieldText(e, "type"),
                       {},
                       {} };
            if (const std::string list = fieldText(e, "unicode_list"); list != "NULL")
                map.list = numbers(initialiser(text, list));
            if (const std::string list = fieldText(e, "glyph_id_ofs_list"); list != "NULL")
                map.ofs = numbers(initialiser(text, list));
            m_cmaps.push_back(map);
        }
        // The pointer's text tells whether there is kerning, and the kern_classes flag tells which
        // arrays hold it. Only the arrays of that kind are looked for, as the source has just one
        // kind.
        const std::string kern = fieldText(font, "kern_dsc");
        m_kerning = kern != "NULL";
        if (m_kerning && m_classes) {
            const std::string classes = initialiser(text, "kern_classes");
            m_left = numbers(initialiser(text, "kern_left_class_mapping"));
            m_right = numbers(initialiser(text, "kern_right_class_mapping"));
            m_values = numbers(initialiser(text, "kern_class_values"));
            m_rightCount = field(classes, "right_class_cnt");
        } else if (m_kerning) {
            m_pairIds = numbers(initialiser(text, "kern_pair_glyph_ids"));
            m_values = numbers(initialiser(text, "kern_pair_values"));
        }
        // Cutting the text at the public font's first metric keeps the searches below out of
        // everything before it. A source without that field throws std::out_of_range here.
        const std::string dsc = text.substr(text.find(".line_height"));
        lineHeight = std::strtol(dsc.c_str() + dsc.find('=') + 1, nullptr, 10);
        baseLine = field(dsc, "base_line");
    }

    // The glyph id LVGL finds for the code, 0 for none.
    long glyphId(char32_t code) const
    {
        // LVGL has no glyph for code 0, whatever the maps say.
        if (code == 0)
            return 0;
        for (const Cmap &m : m_cmaps) {
            // Maps are tried in the order of the source, and the first that settles the code wins.
            // The code is taken relative to the map's start; the length is exclusive, so a map at
            // 0x20 with length 95 ends with 0x7E.
            const long rcp = long(code) - m.start;
            if (rcp < 0 || rcp >= m.length)
                continue;
            if (m.type.ends_with("FORMAT0_TINY"))
                return m.idStart + rcp;
            if (m.type.ends_with("FORMAT0_FULL")) {
                // Offset 0 marks a hole except in the first place, where it stands for the map's
                // first glyph. With offsets 0, 0, 0, 1, 0, 2 from 0x2600 and first id 1, 0x2600 is
                // id 1, 0x2601 is a hole and 0x2603 is id 2.
                if (m.ofs[std::size_t(rcp)] == 0 && rcp != 0)
                    continue; // a hole passes on
                return m.idStart + m.ofs[std::size_t(rcp)];
            }
            // The list holds relative codes. A tiny map numbers its glyphs by their place in it:
            // with start 32 and list 0, 0x21, 0x36, 'V' is 86 - 32 = 0x36, at place 2, so id 3. A
            // full one takes the id offset from the parallel list.
            for (std::size_t k = 0; k < m.list.size(); ++k)
                if (m.list[k] == rcp)
                    return m.idStart + (m.type.ends_with("SPARSE_TINY") ? long(k) : m.ofs[k]);
            return 0; // a miss in a sparse list ends the search
        }
        return 0;
    }

    // A glyph as it would land on screen: left and top in pixels from the pen on the baseline, top
    // counted upwards to the upper edge, and the advance in 1/16 px.
    struct Drawn
    {
        Picture picture;
        int left;
        int top;
        long advance16;
    };

    std::optional<Drawn> draw(char32_t code) const
    {
        const long id = glyphId(code);
        if (id == 0)
            return std::nullopt;
        const Dsc &g = m_glyphs.at(std::size_t(id));
        const int width = int(g.width);
        const int height = int(g.height);
        // Rows follow each other with no padding, so the pixel count alone tells where the bitmap
        // ends.
        const std::size_t count = std::size_t(width * height);
        // A glyph starts on a whole byte; from there on the position is counted in bits.
        std::size_t bit = std::size_t(g.index) * 8;
        // Takes the next bits, highest first, and moves the shared position on. At 2 bpp the byte
        // 0x28 is 00 10 10 00, the levels 0, 2, 2, 0, which is the top row of the worked example's
        // 'A'.
        const auto get = [&](int bits) {
            int v = 0;
            for (int b = 0; b < bits; ++b, ++bit)
                v = v * 2 + int((m_bitmap.at(bit / 8) >> (7 - bit % 8)) & 1);
            return v;
        };
        std::vector<int> out;
        if (m_format == 0) {
            while (out.size() < count)
                out.push_back(get(m_bpp));
        } else {
            // Tells whether the next literal may start a run. It is false at the start and after a
            // run, so the first pixel read then is just a literal, even if it equals the one
            // before.
            bool compare = false;
            int previous = 0;
            while (out.size() < count) {
                const int v = get(m_bpp);
                out.push_back(v);
                // Two equal literals in a row switch to run mode. From there single bits are read:
                // a 1 repeats the level, a 0 ends the run.
                const bool run = compare && v == previous;
                previous = v;
                compare = true;
                // The pixel count is tested here as well, because a run that reaches the glyph's
                // end need not be closed by a 0. Reading on would take padding or the next glyph's
                // bits for pixels.
                for (int ones = 0; run && out.size() < count;) {
                    if (get(1) == 0) {
                        compare = false;
                        break;
                    }
                    // The first ten 1s stand for one pixel each. The eleventh adds no pixel itself
                    // but announces a 6 bit count of further ones, so a run holds at most 2 + 10 +
                    // 63 = 75 pixels.
                    if (++ones <= 10) {
                        out.push_back(v);
                        continue;
                    }
                    for (int c = get(6); c > 0 && out.size() < count; --c)
                        out.push_back(v);
                    // A count ends the run without a closing 0, and it may be 0, for a run of
                    // exactly 12 that other pixels follow.
                    compare = false;
                    break;
                }
            }
            // In format 1 each row after the first is stored as its XOR with the row above. Going
            // from the top down matters, as the row above must be restored already. The 'A' of the
            // worked example has 1221 under 0220, stored as 1001; XOR with 0220 gives 1221 again.
            // Format 2 has runs without this step.
            if (m_format == 1)
                for (std::size_t i = std::size_t(width); i < count; ++i)
                    out[i] ^= out[i - std::size_t(width)];
        }
        Picture picture(width, height, m_bpp);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setLevel(x, y, out[std::size_t(y * width + x)]);
        // The offset in the source is that of the bottom edge, so the height is added to get the
        // top: the worked 'V' has ofs_y -1 and height 4, giving top 3.
        return Drawn { picture, int(g.ofsX), int(g.ofsY + g.height), g.advance };
    }

    // What LVGL adds to the left glyph's advance, in 1/16 px.
    long kern16(char32_t left, char32_t right) const
    {
        const long l = glyphId(left);
        const long r = glyphId(right);
        if (!m_kerning || l == 0 || r == 0)
            return 0;
        long v = 0;
        if (m_classes) {
            // Both mappings are indexed by glyph id. Class 0 means that the glyph takes no part in
            // kerning on that side; real classes count from 1, hence the subtractions in the row
            // by row index.
            const long lc = m_left.at(std::size_t(l));
            const long rc = m_right.at(std::size_t(r));
            if (lc > 0 && rc > 0)
                v = m_values.at(std::size_t((lc - 1) * m_rightCount + (rc - 1)));
        } else {
            // Ids lie in twos, left then right, and pair p has value p. A pair that is not listed
            // keeps 0.
            for (std::size_t p = 0; p < m_values.size(); ++p)
                if (m_pairIds[2 * p] == l && m_pairIds[2 * p + 1] == r)
                    v = m_values[p];
        }
        // The scale has four fractional bits, so 16 leaves a value as it is: -12 with scale 16 is
        // -12/16, or -0.75 px. The shift rounds a negative result downwards.
        return (v * m_kernScale) >> 4;
    }

    long lineHeight = 0;
    long baseLine = 0;

private:
    // The constructor fills this by position, so the order of the members must match the order in
    // which it reads the fields.
    struct Dsc
    {
        long index, advance, width, height, ofsX, ofsY;
    };
    // Also filled by position. The type stays text and is compared by its ending, which leaves out
    // the long common prefix of LVGL's constants.
    struct Cmap
    {
        long start, length, idStart;
        std::string type;
        std::vector<long> list, ofs;
    };
    // One element per byte of the array, as numbers() gives them.
    std::vector<long> m_bitmap;
    std::vector<Dsc> m_glyphs;
    std::vector<Cmap> m_cmaps;
    int m_bpp = 1;
    int m_format = 0;
    long m_kernScale = 0;
    bool m_classes = false;
    bool m_kerning = false;
    // The values have two layouts: a table of left by right classes when classes are used,
    // otherwise one value per pair of ids. The mappings or the pair ids stay empty accordingly.
    std::vector<long> m_left, m_right, m_values, m_pairIds;
    long m_rightCount = 0;
};

// Every glyph of the font drawn by LVGL's rules as the font has it, every code between
// them not found, and the kerning of every pair of glyphs as the font gives it.
void expectDrawsLikeFont(const std::string &text, const Font &font)
{
    const MiniLvgl lvgl(text);
    const int depth = fontDepth(font);
    int ascent = 0;
    int descent = 0;
    for (const Glyph &glyph : font.glyphs) {
        SCOPED_TRACE(glyphLabel(glyph.codePoint));
        const std::optional<MiniLvgl::Drawn> drawn = lvgl.draw(glyph.codePoint);
        // Leaves this function at the first glyph not found, since what follows dereferences the
        // result. The font's glyphs must all have metrics, which are dereferenced unchecked.
        ASSERT_TRUE(drawn);
        const GlyphMetrics &m = *glyph.metrics;
        EXPECT_EQ(drawn->advance16, m.fineAdvance ? *m.fineAdvance : m.advance * 16);
        // The stored advance must also round to the glyph's whole pixels, a half going up: 75
        // gives (75 + 8) >> 4 = 5 and 56 gives 4.
        EXPECT_EQ((drawn->advance16 + 8) >> 4, m.advance);
        // A glyph without pixels has no edges to compare, and it must not count towards the line's
        // height below.
        if (glyph.picture.width() == 0 || glyph.picture.height() == 0) {
            EXPECT_EQ(drawn->picture.width() * drawn->picture.height(), 0);
            continue;
        }
        EXPECT_EQ(drawn->left, m.left);
        EXPECT_EQ(drawn->top, m.top);
        // Levels are compared at the font's common depth, because the source has one bpp for the
        // whole font.
        EXPECT_EQ(drawn->picture, withDepth(glyph.picture, depth));
        ascent = std::max(ascent, m.top);
        descent = std::min(descent, m.top - glyph.picture.height());
    }
    EXPECT_EQ(lvgl.lineHeight, ascent - descent);
    EXPECT_EQ(lvgl.baseLine, -descent);
    std::vector<char32_t> codes;
    for (const Glyph &glyph : font.glyphs)
        codes.push_back(glyph.codePoint);
    // Glyphs may stand in the font in any order, as those of Symbols do, while the binary search
    // needs them sorted.
    std::sort(codes.begin(), codes.end());
    // The cap of 0x3000 codes keeps the walk short for a font that also has a code such as
    // U+1F600. Gaps beyond it are not checked.
    for (char32_t c = codes.front(); c <= codes.back() && c < codes.front() + 0x3000; ++c)
        if (!std::binary_search(codes.begin(), codes.end(), c)) {
            EXPECT_EQ(lvgl.glyphId(c), 0) << glyphLabel(c);
        }
    double largest = 0;
    // Indexed by pair for the full comparison below. Of two entries for the same pair the last one
    // counts.
    std::map<std::pair<char32_t, char32_t>, double> kerning;
    for (const PixelKerning &k : font.kerning) {
        kerning[{ k.left, k.right }] = k.pixels;
        largest = std::max(largest, std::abs(k.pixels));
    }
    // Each stored value is rounded to a sixteenth of the scale.
    const double tolerance = (largest >= 7.5 ? std::ceil(largest / 7.5 * 16) / 16 : 1) / 2 + 1e-9;
    // Goes over all ordered pairs, not just the listed ones, so a class table that gives kerning
    // to an unlisted pair fails too. With the largest value at 20 px the tolerance is ceil(42.67)
    // / 16 / 2, about 1.34 sixteenths; below 7.5 px it is half a sixteenth.
    for (char32_t left : codes)
        for (char32_t right : codes) {
            const auto found = kerning.find({ left, right });
            const double wanted = found == kerning.end() ? 0 : found->second * 16;
            EXPECT_LE(std::abs(double(lvgl.kern16(left, right)) - wanted), tolerance)
                    << glyphLabel(left) << " " << glyphLabel(right);
        }
}

// ---- fonts to write ----

// A glyph whose levels follow from its code, with runs of every length the compression
// codes differently.
Glyph sampleGlyph(char32_t code, int depth)
{
    const int max = (1 << depth) - 1;
    // The space has metrics but no pixels. Its advance of 69 sixteenths is 4.3125 px, which rounds
    // to the 4 beside it.
    if (code == ' ')
        return { code, Picture(0, 0, depth), GlyphMetrics { 0, 0, 4, 69 } };
    // 'W' is 90 wide so that its top row alone is longer than the 75 pixels one coded run can
    // hold.
    const int width = code == 'W' ? 90 : 3 + int(code % 9);
    const int height = 4 + int(code % 7);
    Picture picture(width, height, depth);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Modulo the number of levels, so the result fits the depth, whatever that is.
            int level = int((code * 7 + unsigned(x) * 3 + unsigned(y * y)) % unsigned(max + 1));
            // 'W' has a full row, then 80 full pixels and 10 empty ones, then alternating pixels,
            // then empty rows: runs that need a count, or several, next to pixels that form no
            // run.
            if (code == 'W')
                level = y == 0 ? max : y == 1 ? (x < 80 ? max : 0) : y == 2 ? x % 2 * max : 0;
            else if ((x + y) % 4 == 0)
                level = max;
            picture.setLevel(x, y, level);
        }
    // Left goes from -1 to 1, and the top is up to 3 px lower than the height, so some glyphs
    // start left of the pen and some reach below the baseline.
    GlyphMetrics metrics { int(code % 3) - 1, height - int(code % 4), width + 1 };
    // Odd codes get an advance between whole pixels. Five sixteenths less still rounds to the same
    // whole advance, as expectDrawsLikeFont() asks.
    if (code % 2)
        metrics.fineAdvance = metrics.advance * 16 - 5;
    return { code, std::move(picture), metrics };
}

// Glyphs keep the order of the codes given, sorted or not.
Font sampleFont(int depth, std::u32string_view codes, std::vector<PixelKerning> kerning = {})
{
    Font font;
    for (char32_t c : codes)
        font.glyphs.push_back(sampleGlyph(c, depth));
    font.kerning = std::move(kerning);
    return font;
}

// A long alphabet with a few kerning pairs, which go as pairs.
const std::u32string Alphabet = [] {
    std::u32string codes;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        codes += c;
    // Every third code leaves regular gaps, where the printable ASCII before it has none. The
    // symbols added after it lie far apart, the last of them more than 65535 above the first code.
    for (char32_t c = 0xA0; c <= 0xFF; c += 3)
        codes += c;
    return codes + U"\u2600\u2603\u2605\u4E00\u4F60\u597D\U0001F600";
}();
// These are multiples of 1/16 px and small enough to need no scaling, so they are stored without
// rounding and can be compared for equality after reading back.
const std::vector<PixelKerning> FewPairs = {
    { U'A', U'V', -0.75 },
    { U'L', U'T', -1.5 },
    { U'T', U'o', -1 },
    { U'V', U'A', -0.75 },
};
// A handful of symbols that all kern, which go as classes.
const std::u32string Symbols = U"AVTWYoaey.,";
std::vector<PixelKerning> denseKerning()
{
    // Thirty pairs with just three values. The left glyphs fall into two groups, 'A' and the rest,
    // and so do the right ones, '.' and the rest, which is what lets a small class table stand for
    // them all.
    std::vector<PixelKerning> kerning;
    for (char32_t left : std::u32string_view(U"AVTWY"))
        for (char32_t right : std::u32string_view(U"oaey.,"))
            kerning.push_back({ left, right, left == U'A' ? -0.5 : right == U'.' ? -2 : -1.25 });
    return kerning;
}

// The prefilter flag matters only together with compression, where it chooses between bitmap
// formats 1 and 2.
LvglSettings settingsFor(bool compress, bool prefilter = true, bool kerning = true)
{
    return { "test_font", compress, prefilter, kerning, "--test" };
}

TEST(LvglFont, DrawsEveryGlyphAsWrittenAtEveryDepthCompressedOrPlain)
{
    struct Case
    {
        const char *name;
        std::u32string codes;
        std::vector<PixelKerning> kerning;
        // The start of the expected table's name. The scaled case gives just "kern_", so either
        // kind passes there.
        const char *kernTable;
    };
    const Case cases[] = {
        { "alphabet, kerning in pairs", Alphabet, FewPairs, "kern_pairs" },
        { "symbols, kerning in classes", Symbols, denseKerning(), "kern_classes" },
        { "kerning past 7.5 px, scaled",
          U"AVo",
          { { U'A', U'V', -20 }, { U'V', U'o', 3.25 } },
          "kern_" },
    };
    for (const Case &c : cases)
        for (const int depth : { 1, 2, 4, 8 })
            for (const int format : { 0, 1, 2 }) {
                // Compressed bitmaps exist at 2 and 4 bpp only; the writer's check refuses the
                // other two depths, as a later test shows.
                if (format != 0 && (depth == 1 || depth == 8))
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(depth)
                             + " bpp, bitmap_format " + std::to_string(format));
                const Font font = sampleFont(depth, c.codes, c.kerning);
                const std::string text = writeLvglFont(font, settingsFor(format != 0, format == 1));
                // Makes sure that the format and, below, the kerning table meant by the case were
                // really written. The drawing comparison alone would pass with another choice.
                EXPECT_NE(text.find(".bitmap_format = " + std::to_string(format)),
                          std::string::npos);
                EXPECT_NE(text.find(std::string(".kern_dsc = &") + c.kernTable), std::string::npos);
                expectDrawsLikeFont(text, font);
            }
}

TEST(LvglFont, LeavesOutKerningWhenAskedOrWhenThereIsNone)
{
    for (const Font &font : { sampleFont(4, Symbols, denseKerning()), sampleFont(4, Symbols) }) {
        const std::string text = writeLvglFont(font, settingsFor(false, true, false));
        // The text spans a line break, so both fields must stand next to each other, with the
        // scale at 0 as well.
        EXPECT_NE(text.find(".kern_dsc = NULL,\n    .kern_scale = 0,"), std::string::npos);
        // The heading of the section stands for the arrays under it: with no kerning the section
        // is left out whole.
        EXPECT_EQ(text.find("KERNING"), std::string::npos);
    }
}

// ---- the worked example of the converter's layout ----

const std::string WorkedExample
        = R"lvgl(/*******************************************************************************
 * Size: 8 px
 * Bpp: 2
 * Opts: --font Example.ttf --size 8 --bpp 2 --no-compress --symbols  AV --format lvgl -o tiny_font.c
 ******************************************************************************/

#ifdef __has_include
    #if __has_include("lvgl.h")
        #ifndef LV_LVGL_H_INCLUDE_SIMPLE
            #define LV_LVGL_H_INCLUDE_SIMPLE
        #endif
    #endif
#endif

#ifdef LV_LVGL_H_INCLUDE_SIMPLE
    #include "lvgl.h"
#else
    #include "lvgl/lvgl.h"
#endif



#ifndef TINY_FONT
#define TINY_FONT 1
#endif

#if TINY_FONT

/*-----------------
 *    BITMAPS
 *----------------*/

/*Store the image of the glyphs*/
static LV_ATTRIBUTE_LARGE_CONST const uint8_t glyph_bitmap[] = {
    /* U+0020 " " */

    /* U+0041 "A" */
    0x28, 0x69, 0xc3, 0xff, 0xc3,

    /* U+0056 "V" */
    0xcf, 0x36, 0x4c
};


/*---------------------
 *  GLYPH DESCRIPTION
 *--------------------*/

static const lv_font_fmt_txt_glyph_dsc_t glyph_dsc[] = {
    {.bitmap_index = 0, .adv_w = 0, .box_w = 0, .box_h = 0, .ofs_x = 0, .ofs_y = 0} /* id = 0 reserved */,
    {.bitmap_index = 0, .adv_w = 36, .box_w = 0, .box_h = 0, .ofs_x = 0, .ofs_y = 0},
    {.bitmap_index = 0, .adv_w = 75, .box_w = 4, .box_h = 5, .ofs_x = 0, .ofs_y = 0},
    {.bitmap_index = 5, .adv_w = 56, .box_w = 3, .box_h = 4, .ofs_x = 0, .ofs_y = -1}
};

/*---------------------
 *  CHARACTER MAPPING
 *--------------------*/

static const uint16_t unicode_list_0[] = {
    0x00, 0x21, 0x36
};

/*Collect the unicode lists and glyph_id offsets*/
static const lv_font_fmt_txt_cmap_t cmaps[] =
{
    {
        .range_start = 32, .range_length = 55, .glyph_id_start = 1,
        .unicode_list = unicode_list_0, .glyph_id_ofs_list = NULL, .list_length = 3, .type = LV_FONT_FMT_TXT_CMAP_SPARSE_TINY
    }
};

/*-----------------
 *    KERNING
 *----------------*/

/*Pair left and right glyphs for kerning*/
static const uint8_t kern_pair_glyph_ids[] =
{
    2, 3
};

/* Kerning between the respective left and right glyphs
 * 4.4 format which needs to scaled with `kern_scale`*/
static const int8_t kern_pair_values[] =
{
    -12
};

/*Collect the kern pair's data in one place*/
static const lv_font_fmt_txt_kern_pair_t kern_pairs =
{
    .glyph_ids = kern_pair_glyph_ids,
    .values = kern_pair_values,
    .pair_cnt = 1,
    .glyph_ids_size = 0
};

/*--------------------
 *  ALL CUSTOM DATA
 *--------------------*/

#if LVGL_VERSION_MAJOR == 8
/*Store all the custom data of the font*/
static  lv_font_fmt_txt_glyph_cache_t cache;
#endif

#if LVGL_VERSION_MAJOR >= 8
static const lv_font_fmt_txt_dsc_t font_dsc = {
#else
static lv_font_fmt_txt_dsc_t font_dsc = {
#endif
    .glyph_bitmap = glyph_bitmap,
    .glyph_dsc = glyph_dsc,
    .cmaps = cmaps,
    .kern_dsc = &kern_pairs,
    .kern_scale = 16,
    .cmap_num = 1,
    .bpp = 2,
    .kern_classes = 0,
    .bitmap_format = 0,
#if LVGL_VERSION_MAJOR == 8
    .cache = &cache
#endif

};



/*-----------------
 *  PUBLIC FONT
 *----------------*/

/*Initialize a public general font descriptor*/
#if LVGL_VERSION_MAJOR >= 8
const lv_font_t tiny_font = {
#else
lv_font_t tiny_font = {
#endif
    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,    /*Function pointer to get glyph's data*/
    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,    /*Function pointer to get glyph's bitmap*/
    .line_height = 6,          /*The maximum line height required by the font*/
    .base_line = 1,             /*Baseline measured from the bottom of the line*/
#if LV_VERSION_CHECK(9, 6, 0) || LVGL_VERSION_MAJOR >= 10
    .cap_height = 5,           /*Cap height of the font*/
    .x_height = 3,               /*x-height of the font*/
#endif
#if !(LVGL_VERSION_MAJOR == 6 && LVGL_VERSION_MINOR == 0)
    .subpx = LV_FONT_SUBPX_NONE,
#endif
#if LV_VERSION_CHECK(7, 4, 0) || LVGL_VERSION_MAJOR >= 8
    .underline_position = -1,
    .underline_thickness = 1,
#endif

#if LV_VERSION_CHECK(9, 3, 0)
    .static_bitmap = 1,    /*Bitmaps are stored as const so they are always static if not compressed */
#endif

    .dsc = &font_dsc,          /*The custom font data. Will be accessed by `get_glyph_bitmap/dsc` */
#if LV_VERSION_CHECK(8, 2, 0) || LVGL_VERSION_MAJOR >= 9
    .fallback = NULL,
#endif
    .user_data = NULL,
};



#endif /*#if TINY_FONT*/
)lvgl";

Font workedExampleFont()
{
    Picture a(4, 5, 2);
    Picture v(3, 4, 2);
    // One digit per pixel and one string per row, top row first. Digits go up to 3, the highest
    // level at 2 bpp.
    const char *aRows[] = { "0220", "1221", "3003", "3333", "3003" };
    const char *vRows[] = { "303", "303", "121", "030" };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            a.setLevel(x, y, aRows[y][x] - '0');
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            v.setLevel(x, y, vRows[y][x] - '0');
    // Advances 2.25, 4.6875 and 3.5 px.
    Font font({ { U' ', Picture(0, 0, 2), GlyphMetrics { 0, 0, 2, 36 } },
                { U'A', a, GlyphMetrics { 0, 5, 5, 75 } },
                { U'V', v, GlyphMetrics { 0, 3, 4, 56 } } });
    // -0.75 px is -12 sixteenths, the single entry of kern_pair_values.
    font.kerning = { { U'A', U'V', -0.75 } };
    font.size = 8;
    font.underlinePosition = -1;
    font.underlineThickness = 1;
    font.capHeight = 5;
    font.xHeight = 3;
    return font;
}

// The prefilter is already on but has no effect on a plain font, so the compressed example needs
// only one setting changed. The options go into the header comment as they are, with the two
// spaces after "--symbols".
const LvglSettings WorkedSettings { "tiny_font", false, true, true,
                                    "--font Example.ttf --size 8 --bpp 2 --no-compress "
                                    "--symbols  AV --format lvgl -o tiny_font.c" };

TEST(LvglFont, WritesTheWorkedExampleByteForByte)
{
    // Compares the whole text, so blank lines, indentation and trailing spaces count as much as
    // the values.
    EXPECT_EQ(writeLvglFont(workedExampleFont(), WorkedSettings), WorkedExample);
}

// The example compressed: only the bitmaps, their offsets and the two flags change.
std::string compressedWorkedExample()
{
    std::string text = WorkedExample;
    // Replaces the first match only, so each text has to be unique or come first. One that is
    // missing is reported, and the replacement then throws, ending the test.
    const auto replace = [&](const std::string &from, const std::string &to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // 'A' grows from 5 bytes to 6, as its runs are too short to pay for their closing bits. That
    // moves the start of 'V' from 5 to 6; 'V' itself keeps its 3 bytes.
    replace("0x28, 0x69, 0xc3, 0xff, 0xc3,", "0x28, 0x20, 0x6b, 0x1e, 0x07, 0x80,");
    replace("0xcf, 0x36, 0x4c", "0xcc, 0x2a, 0x96");
    replace(".bitmap_index = 5,", ".bitmap_index = 6,");
    replace(".bitmap_format = 0,", ".bitmap_format = 1,");
    replace(".static_bitmap = 1,", ".static_bitmap = 0,");
    return text;
}

TEST(LvglFont, CompressesTheWorkedExampleAsTheConverterDoes)
{
    LvglSettings settings = WorkedSettings;
    settings.compress = true;
    EXPECT_EQ(writeLvglFont(workedExampleFont(), settings), compressedWorkedExample());
}

TEST(LvglFont, ReadsTheWorkedExampleBackPlainAndCompressed)
{
    const Font wanted = workedExampleFont();
    // Both texts must give the same font, since compression changes how the levels are stored and
    // not the levels.
    for (const std::string &text : { WorkedExample, compressedWorkedExample() }) {
        const LvglFontText read = readLvglFont(text);
        EXPECT_EQ(read.name, "tiny_font");
        EXPECT_EQ(read.font.glyphs, wanted.glyphs);
        EXPECT_EQ(read.font.kerning, wanted.kerning);
        // These three are not set in the wanted font, so they are given as numbers: ascent and
        // descent add up to the line height, 5 + 1 = 6.
        EXPECT_EQ(read.font.lineHeight, 6);
        EXPECT_EQ(read.font.ascent, 5);
        EXPECT_EQ(read.font.descent, 1);
        // No struct of the source has the size; it stands only in the header comment.
        EXPECT_EQ(read.font.size, 8);
        EXPECT_EQ(read.font.underlinePosition, -1);
        EXPECT_EQ(read.font.capHeight, 5);
        EXPECT_EQ(read.font.xHeight, 3);
        // A source in the converter's own layout leaves the reader nothing to remark on.
        EXPECT_TRUE(read.notes.empty());
    }
}

// ---- the parts ----

TEST(LvglFont, SplitsCodesIntoTheCheapestCharacterMaps)
{
    // A skip of 0 leaves nothing out, as the ranges used here start above 0.
    const auto range = [](char32_t first, char32_t last, char32_t skip = 0) {
        std::vector<char32_t> codes;
        for (char32_t c = first; c <= last; ++c)
            if (c != skip)
                codes.push_back(c);
        return codes;
    };
    using K = LvglCmapKind;
    struct Case
    {
        const char *name;
        std::vector<char32_t> codes;
        std::vector<LvglCmap> maps;
    };
    // Each map lists first code, length, first glyph id, kind, relative codes and id offsets. The
    // tie is in bytes: six one-byte offsets against three two-byte codes. In the Greek case the
    // first map covers 0x391 to 0x3A1, 17 codes with ids 1 to 17, so the second starts at id 18.
    const Case cases[] = {
        { "printable ASCII: one tiny map",
          range(0x20, 0x7E),
          { { 0x20, 95, 1, K::Format0Tiny, {}, {} } } },
        { "three codes far apart: one sparse list",
          { 32, 65, 86 },
          { { 32, 55, 1, K::SparseTiny, { 0, 0x21, 0x36 }, {} } } },
        { "a tie of full and sparse goes to full",
          { 0x2600, 0x2603, 0x2605 },
          { { 0x2600, 6, 1, K::Format0Full, {}, { 0, 0, 0, 1, 0, 2 } } } },
        { "a hole in Greek: two tiny maps",
          range(0x391, 0x3C9, 0x3A2),
          { { 0x391, 17, 1, K::Format0Tiny, {}, {} }, { 0x3A3, 39, 18, K::Format0Tiny, {}, {} } } },
        { "beyond 65535 apart: separate maps",
          { 0x41, 0x1F600 },
          { { 0x41, 1, 1, K::Format0Tiny, {}, {} }, { 0x1F600, 1, 2, K::Format0Tiny, {}, {} } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lvglCharacterMaps(c.codes), c.maps);
    }
}

TEST(LvglFont, CodesRunsAsTheConverterDoes)
{
    struct Case
    {
        const char *name;
        std::vector<int> levels; // one row at 2 bpp
        std::vector<std::uint8_t> bytes;
    };
    // Round brackets are needed: with braces the vector would hold the two numbers instead of
    // repeated values.
    const auto run = [](int value, int length) {
        return std::vector<int>(std::size_t(length), value);
    };
    // At 2 bpp level 3 is two 1 bits, so a run of 11 is 4 bits of literals, nine 1s and a closing
    // 0: 0xFF, 0xF8. For 76 there are 4 + 11 + 6 bits for the first 75 pixels and 2 for the last,
    // 23 ones and a padding bit.
    const Case cases[] = {
        { "a single pixel: its literal", { 2 }, { 0x80 } },
        { "changing pixels: literals only", { 1, 2, 1, 2 }, { 0x66 } },
        { "a run of 2: two literals and a 0", run(3, 2), { 0xF0 } },
        { "a run of 11: nine 1s", run(3, 11), { 0xFF, 0xF8 } },
        { "a run of 12: eleven 1s and a count of 0", run(3, 12), { 0xFF, 0xFE, 0x00 } },
        { "a run of 76: 75 counted, then a literal", run(3, 76), { 0xFF, 0xFF, 0xFE } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A single row has none above it, so only the run coding is tested; the prefilter is off
        // in the call below anyway.
        Picture row(int(c.levels.size()), 1, 2);
        for (std::size_t x = 0; x < c.levels.size(); ++x)
            row.setLevel(int(x), 0, c.levels[x]);
        EXPECT_EQ(lvglCompressedBitmap(row, 2, false), c.bytes);
    }
}

// ---- reading ----

TEST(LvglFont, ReadsBackWhatItWritesThroughASheet)
{
    for (const int depth : { 1, 2, 4, 8 })
        for (const bool compress : { false, true }) {
            if (compress && (depth == 1 || depth == 8))
                continue;
            SCOPED_TRACE(std::to_string(depth) + " bpp" + (compress ? ", compressed" : ""));
            // Alphabet is in rising order and its kerning is exact in sixteenths, so the lists can
            // be compared as they stand.
            Font font = sampleFont(depth, Alphabet, FewPairs);
            font.size = 16;
            font.copyright = "Copyright (c) 2026 Nobody";
            const LvglSettings settings = settingsFor(compress);
            const std::string text = writeLvglFont(font, settings);
            const LvglFontText read = readLvglFont(text);
            EXPECT_EQ(read.font.kerning, font.kerning);
            EXPECT_EQ(read.font.copyright, font.copyright);
            // Takes the font through the sheet format as well. Equality with what was read shows
            // that the sheet drops nothing.
            const Font again = readFontSheet(writeFontSheet(read.font));
            EXPECT_EQ(again, read.font);
            // The strictest check comes last: after both round trips the writer must give the
            // first text again, character for character.
            EXPECT_EQ(writeLvglFont(again, settings), text);
        }
}

// Both kinds the writer never uses: a SPARSE_FULL map, and a FORMAT0_FULL hole that
// passes the code on to the next map.
const std::string HandMade = R"(#include "lvgl.h"
static const uint8_t glyph_bitmap[] = { 0xF0, 0x0F, 0x12, 0x34 };
static const lv_font_fmt_txt_glyph_dsc_t glyph_dsc[] = {
    {0},
    {.bitmap_index = 0, .adv_w = 64, .box_w = 2, .box_h = 2, .ofs_x = 0, .ofs_y = 0},
    {.bitmap_index = 2, .adv_w = 72, .box_w = 2, .box_h = 2, .ofs_x = 1, .ofs_y = -1},
};
static const uint16_t unicode_list_0[] = { 0, 2 };
static const uint16_t glyph_id_ofs_list_0[] = { 1, 0 };
static const uint8_t glyph_id_ofs_list_1[] = { 0, 0, 1 };
static const lv_font_fmt_txt_cmap_t cmaps[] = {
    { .range_start = 0x61, .range_length = 3, .glyph_id_start = 1, .unicode_list = NULL,
      .glyph_id_ofs_list = glyph_id_ofs_list_1, .list_length = 3,
      .type = LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL },
    { .range_start = 0x41, .range_length = 34, .glyph_id_start = 1,
      .unicode_list = unicode_list_0, .glyph_id_ofs_list = glyph_id_ofs_list_0,
      .list_length = 2, .type = LV_FONT_FMT_TXT_CMAP_SPARSE_FULL },
};
static const lv_font_fmt_txt_dsc_t font_dsc = {
    .glyph_bitmap = glyph_bitmap, .glyph_dsc = glyph_dsc, .cmaps = cmaps, .kern_dsc = NULL,
    .kern_scale = 0, .cmap_num = 2, .bpp = 4, .kern_classes = 0, .bitmap_format = 0,
};
const lv_font_t hand = { .line_height = 3, .base_line = 1, .dsc = &font_dsc };
)";

TEST(LvglFont, ReadsEveryKindOfCharacterMapAsLvglLooksCodesUp)
{
    const LvglFontText read = readLvglFont(HandMade);
    // The two glyphs have different advances, so an advance tells which id a code was given: 64 is
    // id 1 and 72 is id 2. Two codes may share an id.
    std::map<char32_t, int> advances;
    for (const Glyph &glyph : read.font.glyphs)
        advances[glyph.codePoint]
                = glyph.metrics->fineAdvance.value_or(glyph.metrics->advance * 16);
    // 'a' is id 1 and 'c' id 2 by the full map; 'b', a hole there, is not in the sparse
    // map either. 'A' is id 2 and 'C' id 1 by the sparse offsets.
    const std::map<char32_t, int> wanted
            = { { U'a', 64 }, { U'c', 72 }, { U'A', 72 }, { U'C', 64 } };
    // Comparing the whole map also proves that no further code was found, 'b' among them. The
    // second map's range takes in 'b', at relative code 33, but its list does not.
    EXPECT_EQ(advances, wanted);
}

TEST(LvglFont, RefusesAFontThatPointsOutsideItselfNamingTheArray)
{
    struct Case
    {
        const char *name;
        std::string from;
        std::string to;
        std::string message; // a part of it
    };
    // Each case breaks one thing in a valid source. The index in a message counts from the
    // reserved entry, so glyph_dsc[3] is 'V'. Its bitmap index of 50 lies past the 8 bytes there
    // are, and a first id of 9 past the 4 glyph entries.
    const Case cases[] = {
        { "a bitmap index past the bitmap", ".bitmap_index = 5,", ".bitmap_index = 50,",
          "glyph_dsc[3]" },
        { "glyph ids past the glyph table", ".glyph_id_start = 1,", ".glyph_id_start = 9,",
          "cmaps[0]" },
        { "a unicode list shorter than its length", "0x00, 0x21, 0x36", "0x00, 0x21",
          "unicode_list_0" },
        { "more kerning pairs than listed", ".pair_cnt = 1,", ".pair_cnt = 2,", "kern_pairs" },
        { "font data declared nowhere", ".dsc = &font_dsc,", ".dsc = &other_dsc,",
          "declared nowhere" },
        { "more character maps than there are", ".cmap_num = 1,", ".cmap_num = 2,", "cmap_num" },
        { "a depth LVGL has not", ".bpp = 2,", ".bpp = 5,", "bpp" },
        { "a compressed glyph cut short", "0xcc, 0x2a, 0x96", "0xcc", "glyph_dsc[3]" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cut needs the compressed bytes, which the plain example does not contain.
        std::string text = c.name == std::string("a compressed glyph cut short")
                ? compressedWorkedExample()
                : WorkedExample;
        const std::size_t at = text.find(c.from);
        // Without this check a changed example could leave a case that breaks nothing.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        try {
            readLvglFont(text);
            // Reached only if the reader accepts the text. An exception of another type is not
            // caught and fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(LvglFont, RefusesWhatLvglCannotHoldNamingTheGlyph)
{
    struct Case
    {
        const char *name;
        Font font;
        LvglSettings settings;
        std::string message;
    };
    Font atZero = sampleFont(2, U"AB");
    // The code is changed after sampling, so everything else about the glyph stays valid and only
    // the code can be refused.
    atZero.glyphs[0].codePoint = 0;
    Font noMetrics = sampleFont(2, U"AB");
    // The second glyph loses its metrics, so the message has to name 'B' and not simply the first
    // glyph.
    noMetrics.glyphs[1].metrics.reset();
    // The last two cases set only the name; the other settings keep their defaults. "9font" starts
    // with a digit, which C does not allow, and "glyph_dsc" would clash with the array of that
    // name in the same source.
    const Case cases[] = {
        { "code 0", atZero, settingsFor(false), "U+0000" },
        { "no metrics", noMetrics, settingsFor(false), "'B'" },
        { "compressed at 8 bpp", sampleFont(8, U"AB"), settingsFor(true), "decompresses" },
        { "compressed at 1 bpp", sampleFont(1, U"AB"), settingsFor(true), "decompresses" },
        { "a name that is no identifier", sampleFont(1, U"AB"), { "9font" }, "9font" },
        { "a name the source declares", sampleFont(1, U"AB"), { "glyph_dsc" }, "glyph_dsc" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Calls the check on its own, so a refusal does not depend on any text being written.
            checkLvglFont(c.font, c.settings);
            ADD_FAILURE() << "checked";
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
