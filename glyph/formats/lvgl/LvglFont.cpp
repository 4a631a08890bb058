// SPDX-License-Identifier: MIT
#include "LvglFont.h"

#include "CScanner.h"
#include "CSource.h"
#include "Counted.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"
#include "TextKind.h"
#include "Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace glyph {

namespace {

// The highest Unicode code point. layOut refuses a glyph beyond it, while readLvglFont quietly
// skips a mapped code beyond it.
constexpr char32_t LastCode = 0x10FFFF;

// What the normal glyph table's bit-fields hold; beyond them LVGL needs
// LV_FONT_FMT_TXT_LARGE, which the source demands with an #error.
constexpr long NormalBitmapBytes = 1L << 20;
// In sixteenths of a pixel, the unit of GlyphEntry::advance, so 4096 stands for 256 px.
constexpr long NormalAdvance = 4096;

// The identifiers the source uses besides the name, which the name must not take.
constexpr std::string_view LvglUses[] = {
    "glyph_bitmap",
    "glyph_dsc",
    "cmaps",
    "kern_pair_glyph_ids",
    "kern_pair_values",
    "kern_pairs",
    "kern_left_class_mapping",
    "kern_right_class_mapping",
    "kern_class_values",
    "kern_classes",
    "font_dsc",
    "cache",
    "lv_font_t",
    "lv_font_fmt_txt_dsc_t",
    "lv_font_fmt_txt_glyph_dsc_t",
    "lv_font_fmt_txt_cmap_t",
    "lv_font_fmt_txt_kern_pair_t",
    "lv_font_fmt_txt_kern_classes_t",
    "lv_font_fmt_txt_glyph_cache_t",
    "lv_font_get_glyph_dsc_fmt_txt",
    "lv_font_get_bitmap_fmt_txt",
    "LV_ATTRIBUTE_LARGE_CONST",
    "LV_LVGL_H_INCLUDE_SIMPLE",
    "LV_VERSION_CHECK",
    "LVGL_VERSION_MAJOR",
    "LVGL_VERSION_MINOR",
    "LV_FONT_FMT_TXT_LARGE",
};

// Rounds half up, as the converter (JavaScript's Math.round) rounds.
long roundHalfUp(double value)
{
    // floor(value + 0.5) differs from std::round on negative halves: -2.5 becomes -2 here, where
    // std::round gives -3. Kerning values are often negative, so swapping the two would change the
    // tables written.
    return long(std::floor(value + 0.5));
}

// ---- bitmaps ----

class BitWriter
{
public:
    // Appends the low `bits` bits of value, highest bit first, directly after the bits already
    // there. From an empty writer, put(5, 3) stores 101 and gives the byte 0xA0; a following
    // put(1, 1) fills the next bit and makes it 0xB0.
    void put(unsigned value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b) {
            // A byte is opened only when its first bit is due, and it starts as 0. The unused low
            // bits of the last byte therefore stay 0, and no surplus byte follows when the bits
            // end on a byte boundary.
            if (m_used % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> b) & 1)
                m_bytes.back() = std::uint8_t(m_bytes.back() | (0x80 >> (m_used % 8)));
            ++m_used;
        }
    }
    // Call this last: it moves the bytes out but leaves m_used as it was, so a later put would
    // work with a bit count that no longer fits the vector.
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    // Counts bits, not bytes; m_bytes holds this number divided by 8, rounded up.
    std::size_t m_used = 0;
};

// The glyph's levels at `bpp` bits, row after row.
std::vector<unsigned> levelsOf(const Picture &picture, int bpp)
{
    // The order is left to right within a row, top row first, with no padding between rows. Both
    // bitmap writers and the prefilter rely on index y * width + x.
    std::vector<unsigned> levels;
    levels.reserve(std::size_t(picture.width()) * std::size_t(picture.height()));
    const int depth = picture.depth();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // A level of a deeper picture passes through unchanged, so bpp has to equal the
            // picture's depth; layOut makes sure of that by refusing fonts of mixed depths. Only
            // depth 1 is stretched: at 4 bits a set pixel would become 15.
            const unsigned level = unsigned(picture.level(x, y));
            // A black-and-white pixel is full ink at any depth.
            levels.push_back(depth == 1 ? (level ? (1u << bpp) - 1 : 0) : level);
        }
    return levels;
}

// ---- character maps ----

struct Plan
{
    // One entry of the table in lvglCharacterMaps: the fewest bytes that cover the first i codes,
    // and the run that comes last in that solution. Following `from` backwards yields the whole
    // split.
    long cost = 0;
    std::size_t from = 0; // the first code of the last run
    LvglCmapKind kind = LvglCmapKind::Format0Tiny;
};

// ---- text ----

std::string hexText(unsigned long value)
{
    // At least two digits and more when needed: 5 gives 0x05 and 500 gives 0x1f4. The buffer holds
    // "0x", the 16 digits of a 64-bit value and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "0x%02lx", value);
    return text;
}

// Numbers 8 to a line after a 4-column indent, as the converter lists them.
template<typename Values, typename Format>
std::string listText(const Values &values, Format format)
{
    std::string text;
    // The separator goes before an item instead of after it, so the list ends without a comma
    // whatever its length. Items 0 to 7 share the first line, item 8 opens the second, and an
    // empty list gives empty text.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % 8 == 0)
            text += i == 0 ? "    " : ",\n    ";
        else
            text += ", ";
        text += format(values[i]);
    }
    return text;
}

std::string decimal(long value)
{
    return std::to_string(value);
}

// The character as a JSON string, as the converter's comments give it.
std::string jsonCharacter(char32_t c)
{
    switch (c) {
    case '"':
        return "\"\\\"\"";
    case '\\':
        return "\"\\\\\"";
    case '\b':
        return "\"\\b\"";
    case '\f':
        return "\"\\f\"";
    case '\n':
        return "\"\\n\"";
    case '\r':
        return "\"\\r\"";
    case '\t':
        return "\"\\t\"";
    default:
        break;
    }
    if (c < 0x20) {
        char text[16];
        std::snprintf(text, sizeof text, "\"\\u%04x\"", unsigned(c));
        return text;
    }
    return "\"" + utf8(c) + "\"";
}

// The text is placed inside a C comment. For the character '*' the closing quote of jsonCharacter
// stands between the star and the end of the comment, so the pair that closes a comment cannot
// form early.
std::string codeComment(char32_t c)
{
    // Room for "U+10FFFF" and its terminator; layOut has already refused larger code points.
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return std::string("/* ") + text + " " + jsonCharacter(c) + " */";
}

} // namespace

// layOut calls this before it looks at the font, so checkLvglFont and writeLvglFont refuse the
// same names.
void checkLvglName(std::string_view name)
{
    // The guard macro is the name in capitals.
    static constexpr std::string_view GuardSuffix[] = { "" };
    checkCName(name, { LvglUses, "\"lvgl.h\"", GuardSuffix });
}

namespace {

// ---- the font laid out ----

struct GlyphEntry
{
    // Points into the Font given to layOut, so a Layout must not outlive that font, and the font's
    // glyph vector must not change meanwhile.
    const Glyph *glyph = nullptr;
    // Byte offset of the glyph's first byte in the joined bitmap. A glyph without pixels gets the
    // offset at which the next one starts, so its share of the bitmap has length zero.
    long bitmapIndex = 0;
    long advance = 0; // 1/16 px
    int ofsX = 0;
    // Height of the bottom edge of the box over the baseline, positive upwards. A glyph whose top
    // is 9 and whose picture is 12 rows high has 9 - 12 = -3, three rows below the baseline.
    int ofsY = 0;
};

// Kerning in both shapes that LVGL accepts. kernTables fills the pairs, the class maps and the
// class counts in either case, since it needs them to compare sizes; classValues is filled only
// when `classes` is set. The writer must look at `classes` to choose which shape to print.
struct KernTables
{
    bool classes = false;
    int scale = 0; // kern_scale
    // pairs
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairIds;
    // Runs parallel to pairIds: the value at an index belongs to the pair at the same index. Both
    // are in ascending order of left id, then right id.
    std::vector<int> pairValues;
    // classes
    std::vector<int> leftMap;
    // Like leftMap, indexed by glyph id with a slot for the reserved id 0. The content is a class
    // number from 1, or 0 for a glyph that takes no part in kerning on that side.
    std::vector<int> rightMap;
    int leftCount = 0;
    int rightCount = 0;
    // leftCount rows of rightCount values. Classes count from 1, so the value for left class l and
    // right class r is at (l - 1) * rightCount + (r - 1).
    std::vector<int> classValues;
};

// What layOut works out once for both the check and the writer: glyph order, offsets, measures and
// kerning, but no C text yet. Entry i belongs to glyph id i + 1, because id 0 is reserved for "no
// glyph".
struct Layout
{
    std::vector<GlyphEntry> entries; // glyph ids 1..N
    // Stays empty when layOut runs without bitmaps; the offsets in the entries are the real ones
    // even then.
    std::vector<std::uint8_t> bitmap;
    int bpp = 1;
    int format = 0; // bitmap_format
    // Rows over the baseline. It starts at 0 and only grows, and descent starts at 0 and only
    // falls, so a font that lies wholly above the baseline has descent 0 and the line height
    // cannot be negative.
    int ascent = 0;
    int descent = 0;
    // Set when some value does not fit the normal glyph table. This is not an error here: the
    // writer adds a check to the source that stops its compilation unless LVGL is configured for
    // large fonts.
    bool large = false;
    std::optional<KernTables> kerning;
};

[[noreturn]] void failGlyph(const Glyph &glyph, const std::string &what)
{
    throw InputError(glyphLabel(glyph.codePoint) + " " + what,
                     InputPlace { {}, 0, 0, glyph.codePoint });
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t n)
{
    return (n + 3) & ~std::size_t(3);
}

// The font's kerning among its glyphs in LVGL's tables: values in 4.4 fixed point, scaled
// where the largest passes 7.5 pixels, as pairs or as classes, whichever is smaller.
std::optional<KernTables> kernTables(const Font &font, const std::map<char32_t, std::uint32_t> &ids)
{
    struct Pair
    {
        std::uint32_t left;
        std::uint32_t right;
        double pixels;
    };
    std::vector<Pair> pairs;
    double largest = 0;
    for (const PixelKerning &k : font.kerning) {
        // A pair that names a character without a glyph in the font has no id to be stored under,
        // so it is dropped without an error, as is a pair of zero pixels.
        const auto left = ids.find(k.left);
        const auto right = ids.find(k.right);
        if (left == ids.end() || right == ids.end() || k.pixels == 0)
            continue;
        pairs.push_back({ left->second, right->second, k.pixels });
        largest = std::max(largest, std::abs(k.pixels));
    }
    if (pairs.empty())
        return std::nullopt;
    // In 4.4 fixed point a signed byte ends just below 8 px. A larger font is divided by a factor
    // rounded up to a whole sixteenth, which kern_scale can state exactly. For 10 px: 10 / 7.5 *
    // 16 = 21.3, so 22/16 = 1.375; the stored value is 10 / 1.375 * 16, rounded to 116, and
    // reading gives 116 * 22 / 256 = 9.97 px. Rounding the factor down would let the largest value
    // pass 7.5 px again.
    const double scale = largest >= 7.5 ? std::ceil(largest / 7.5 * 16) / 16 : 1;
    KernTables tables;
    tables.scale = int(roundHalfUp(scale * 16));
    // The ordered map does two jobs. It lets the last nonzero value win when a pair occurs twice,
    // and it yields pairs by left id, then right id, the order that LVGL's binary search over
    // kerning pairs depends on. An unordered container would break the lookup on the device.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> values;
    // Values that round to 0 are left out, since an absent pair means the same. At scale 1 that is
    // anything nearer to 0 than 1/32 px: 0.03 * 16 = 0.48 rounds to 0.
    for (const Pair &p : pairs)
        if (const long v = roundHalfUp(p.pixels / scale * 16); v != 0)
            values[{ p.left, p.right }] = int(std::clamp(v, -128L, 127L));
    // Pairs existed but none survived the rounding, so the font is written as one without kerning.
    if (values.empty())
        return std::nullopt;
    for (const auto &[key, value] : values) {
        tables.pairIds.push_back(key);
        tables.pairValues.push_back(value);
    }

    // Classes: glyphs whose whole row (as the left one) or column (as the right one) of
    // values is the same share a class, numbered in the order of their first glyphs.
    const std::size_t count = font.glyphs.size();
    // The ids that occur on the left and on the right of some pair. They come once per pair here
    // and are reduced to sorted, distinct lists below; only these glyphs can get a class other
    // than 0.
    std::vector<std::uint32_t> lefts;
    std::vector<std::uint32_t> rights;
    for (const auto &[key, value] : values) {
        lefts.push_back(key.first);
        rights.push_back(key.second);
    }
    const auto unique = [](std::vector<std::uint32_t> &list) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    };
    unique(lefts);
    unique(rights);
    // Gives the glyphs of one side their classes. For each id it collects the values against all
    // ids of the other side; equal collections mean equal kerning and so one class. With the
    // values (1,2) = -16 and (1,3) = -16, glyph 1 is left class 1, glyphs 2 and 3 both have the
    // column [-16] and share right class 1, and one class value replaces two pairs.
    const auto classesOf = [&](const std::vector<std::uint32_t> &side,
                               const std::vector<std::uint32_t> &other, bool left,
                               std::vector<int> &map, std::vector<std::uint32_t> &firsts) {
        // One slot more than there are glyphs, since ids run from 1 to count. Ids not visited
        // below keep 0, which means no class.
        map.assign(count + 1, 0);
        std::map<std::vector<int>, int> seen;
        for (const std::uint32_t id : side) {
            std::vector<int> row;
            row.reserve(other.size());
            for (const std::uint32_t o : other) {
                const auto found = values.find(left ? std::pair(id, o) : std::pair(o, id));
                row.push_back(found == values.end() ? 0 : found->second);
            }
            // The argument seen.size() + 1 is computed before the insertion, so the first distinct
            // row gets class 1. For a row already known emplace inserts nothing and returns the
            // earlier entry, whose number is then used.
            const auto [at, inserted] = seen.emplace(std::move(row), int(seen.size()) + 1);
            // firsts[k] thus becomes a sample glyph of class k + 1. The class values are later
            // looked up through these samples, which works because the glyphs of a class agree in
            // their whole row.
            if (inserted)
                firsts.push_back(id);
            map[id] = at->second;
        }
        return int(seen.size());
    };
    std::vector<std::uint32_t> leftFirsts;
    std::vector<std::uint32_t> rightFirsts;
    tables.leftCount = classesOf(lefts, rights, true, tables.leftMap, leftFirsts);
    tables.rightCount = classesOf(rights, lefts, false, tables.rightMap, rightFirsts);
    // Ids up to 255 fit one byte. The writer picks the type of kern_pair_glyph_ids by the same
    // limit, so the two places have to change together or the size comparison goes wrong.
    const std::size_t idBytes = count > 255 ? 2 : 1;
    // The bytes in flash of each shape: two ids and one value a pair, against one byte per glyph
    // id in both maps plus the value matrix. For the two pairs above in a font of 3 glyphs, pairs
    // take 4 + 4 + 2 = 10, aligned to 12, and classes take 4 + 8 + 1 = 13, aligned to 16, so the
    // pairs are written.
    const std::size_t pairBytes = align4(4 + values.size() * 2 * idBytes + values.size());
    const std::size_t classBytes = align4(
            4 + 2 * (count + 1) + std::size_t(tables.leftCount) * std::size_t(tables.rightCount));
    // The class maps are written as uint8_t, so the numbers have to fit a byte; a font with too
    // many classes falls back to pairs whatever the sizes. On equal size classes win.
    if (tables.leftCount < 255 && tables.rightCount < 255 && classBytes <= pairBytes) {
        tables.classes = true;
        for (const std::uint32_t l : leftFirsts)
            for (const std::uint32_t r : rightFirsts) {
                // Left classes form the outer loop and right classes the inner one, which sets the
                // row order that readLvglFont assumes too. A combination that has no pair gets 0.
                const auto found = values.find({ l, r });
                tables.classValues.push_back(found == values.end() ? 0 : found->second);
            }
    }
    return tables;
}

// Validates the font and fixes everything the writer needs to print. The checks come first and the
// measuring second, so the loop that builds entries can rely on metrics being there, on one common
// depth and on distinct codes. It throws InputError for a font that LVGL could not show.
Layout layOut(const Font &font, const LvglSettings &settings, bool withBitmaps)
{
    checkLvglName(settings.name);
    if (font.glyphs.empty())
        throw InputError("the font has no glyph");
    Layout layout;
    // The first glyph sets the depth for the whole font, which is why the empty font must be
    // refused before this line.
    layout.bpp = font.glyphs.front().picture.depth();
    std::vector<const Glyph *> sorted;
    sorted.reserve(font.glyphs.size());
    for (const Glyph &glyph : font.glyphs) {
        if (!glyph.metrics)
            failGlyph(glyph,
                      "has no place and advance (left, top, advance); an LVGL font "
                      "needs them for every glyph");
        if (glyph.codePoint == 0)
            failGlyph(glyph, "is never looked up by LVGL, which takes code 0 for none");
        if (glyph.codePoint > LastCode)
            failGlyph(glyph, "is beyond " + codePointText(LastCode));
        if (glyph.picture.depth() != layout.bpp)
            failGlyph(glyph,
                      "holds " + std::to_string(glyph.picture.depth())
                              + " bits a pixel, but the font's first glyph "
                              + std::to_string(layout.bpp));
        // Pointers are sorted in place of glyphs, so the pictures are not copied and the caller's
        // font keeps its order.
        sorted.push_back(&glyph);
    }
    if (settings.compress && (layout.bpp == 1 || layout.bpp == 8))
        throw InputError::about(Setting::Depth, "",
                                " " + std::to_string(layout.bpp)
                                        + " bits a pixel cannot be compressed: LVGL "
                                          "decompresses 2, 3 and 4 bits a pixel only");
    // The order by code point decides the glyph ids, and lvglCharacterMaps needs its codes
    // ascending. It also brings duplicates next to each other, so comparing neighbours is enough
    // to find them.
    std::sort(sorted.begin(), sorted.end(),
              [](const Glyph *a, const Glyph *b) { return a->codePoint < b->codePoint; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->codePoint == sorted[i - 1]->codePoint)
            failGlyph(*sorted[i], "comes twice in the font");
    // The values of bitmap_format: 0 is plain, 1 is compressed after the row prefilter, 2 is
    // compressed without it. The reader undoes the prefilter only for 1.
    layout.format = settings.compress ? (settings.prefilter ? 1 : 2) : 0;

    long offset = 0;
    layout.entries.reserve(sorted.size());
    for (const Glyph *glyph : sorted) {
        const GlyphMetrics &m = *glyph->metrics;
        const Picture &picture = glyph->picture;
        GlyphEntry entry;
        entry.glyph = glyph;
        // Taken before the glyph's own bytes are added, so it is where they begin.
        entry.bitmapIndex = offset;
        // The finer advance wins where the font has one; otherwise whole pixels are converted, so
        // 8 px becomes 128.
        entry.advance = m.fineAdvance ? *m.fineAdvance : long(m.advance) * 16;
        if (entry.advance < 0)
            failGlyph(*glyph,
                      "has the advance " + std::to_string(entry.advance)
                              + "/16 px, but LVGL's advances are never negative");
        // A picture that lacks a width or a height has no pixels, like a space. It gets no bytes
        // and zero offsets and leaves ascent and descent alone, while its advance still counts.
        const bool empty = picture.width() == 0 || picture.height() == 0;
        entry.ofsX = empty ? 0 : m.left;
        entry.ofsY = empty ? 0 : m.top - picture.height();
        if (!empty) {
            // ofsY + height is the glyph's top again. For top 9 and height 12 this gives ascent 9
            // and descent -3, from which the writer makes a line height of 12 and a base line of
            // 3.
            layout.ascent = std::max(layout.ascent, entry.ofsY + picture.height());
            layout.descent = std::min(layout.descent, entry.ofsY);
            // Checking needs the offsets too, so the bytes are made either way.
            const std::vector<std::uint8_t> bytes = settings.compress
                    ? lvglCompressedBitmap(picture, layout.bpp, settings.prefilter)
                    : lvglPlainBitmap(picture, layout.bpp);
            offset += long(bytes.size());
            if (withBitmaps)
                layout.bitmap.insert(layout.bitmap.end(), bytes.begin(), bytes.end());
        }
        // The box sides must fit an unsigned byte and the offsets a signed one in the normal
        // table. One glyph past these limits makes the whole font large, since the table's layout
        // holds for all its rows.
        if (picture.width() > 255 || picture.height() > 255 || entry.ofsX < -128 || entry.ofsX > 127
            || entry.ofsY < -128 || entry.ofsY > 127 || entry.advance > NormalAdvance)
            layout.large = true;
        layout.entries.push_back(entry);
    }
    if (offset > NormalBitmapBytes)
        layout.large = true;
    if (settings.kerning) {
        std::map<char32_t, std::uint32_t> ids;
        // The ids follow the sorted order and start at 1, matching both the rows of glyph_dsc and
        // glyphIdStart in the character maps.
        for (std::size_t i = 0; i < sorted.size(); ++i)
            ids.emplace(sorted[i]->codePoint, std::uint32_t(i + 1));
        layout.kerning = kernTables(font, ids);
    }
    return layout;
}

// The height of the highest row of the glyph of that character, where the font has one.
std::optional<int> glyphTop(const Font &font, char32_t c)
{
    for (const Glyph &glyph : font.glyphs)
        if (glyph.codePoint == c && glyph.metrics && glyph.picture.height() > 0)
            return glyph.metrics->top;
    return std::nullopt;
}

} // namespace

// Splits the codes into consecutive runs, one map each, so that the maps take the fewest bytes.
// The codes must be ascending and distinct. best[i] is built from the best split of a shorter
// prefix plus one last run, with all starts and kinds of that run tried. Code k gets glyph id k +
// 1, and no codes give no maps.
std::vector<LvglCmap> lvglCharacterMaps(std::span<const char32_t> codes)
{
    const std::size_t n = codes.size();
    std::vector<Plan> best(n + 1);
    best[0].cost = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        // The last run covers codes[j - 1 .. i - 1].
        best[i].cost = std::numeric_limits<long>::max();
        const char32_t last = codes[i - 1];
        std::size_t j = i;
        // Goes back to the earliest code that can still share a map with the last one. The list of
        // a sparse map holds uint16_t offsets from its first code, so the distance must stay below
        // 65536. The limit also keeps the inner loop short for fonts spread over many planes.
        while (j > 1 && last - codes[j - 2] < 65536)
            --j;
        // Starts run from the longest last run to the shortest, and `consider` replaces only on a
        // strictly lower cost. On a tie the longer run stays, and within a run the kind that was
        // tried first.
        for (; j <= i; ++j) {
            // The costs are 16 bytes for the map itself plus its list. For codes 0x41 and 0x43 the
            // span is 2 and the count 2: FORMAT0_FULL costs 16 + 3 = 19, SPARSE_TINY 16 + 4 = 20
            // and two separate tiny maps 32, so the full map is chosen.
            const long span = long(last - codes[j - 1]);
            const long count = long(i - j + 1);
            const long before = best[j - 1].cost;
            const auto consider = [&](LvglCmapKind kind, long cost) {
                if (before + cost < best[i].cost)
                    best[i] = { before + cost, j - 1, kind };
            };
            // The offsets of this kind are single bytes, and a range of at most 256 codes keeps
            // them within 0 to 255.
            if (span < 256)
                consider(LvglCmapKind::Format0Full, 16 + span + 1);
            // span + 1 == count holds only when the run has no hole, and then no list is needed. A
            // longer unbroken stretch is cut into several such maps: 1000 codes in a row take four
            // of them, 64 bytes, where one sparse map would take 2016.
            if (span < 256 && span + 1 == count)
                consider(LvglCmapKind::Format0Tiny, 16);
            consider(LvglCmapKind::SparseTiny, 16 + 2 * count);
        }
    }
    std::vector<LvglCmap> maps;
    // Walks back from the last run to the first. `from` is smaller than i for each plan, so the
    // loop ends; the maps come out last first and are reversed afterwards.
    for (std::size_t i = n; i > 0; i = best[i].from) {
        const std::size_t from = best[i].from;
        LvglCmap map;
        map.rangeStart = codes[from];
        map.rangeLength = std::uint32_t(codes[i - 1] - codes[from] + 1);
        map.glyphIdStart = std::uint32_t(from + 1);
        map.kind = best[i].kind;
        if (map.kind == LvglCmapKind::Format0Full) {
            // A code in the range without a glyph keeps offset 0. Only the first code may have a
            // real offset of 0, so a 0 anywhere else reads as a hole. For 0x41 and 0x43 the list
            // is 0, 0, 1.
            map.offsets.assign(map.rangeLength, 0);
            for (std::size_t k = from; k < i; ++k)
                map.offsets[codes[k] - map.rangeStart] = std::uint32_t(k - from);
        } else if (map.kind == LvglCmapKind::SparseTiny) {
            // The distances from rangeStart, in ascending order because the codes are; lookups
            // search this list by halving. For 0x100 and 0x180 it holds 0 and 128.
            for (std::size_t k = from; k < i; ++k)
                map.codes.push_back(codes[k] - map.rangeStart);
        }
        maps.push_back(std::move(map));
    }
    std::reverse(maps.begin(), maps.end());
    return maps;
}

// The pixels follow each other without a break at the end of a row; only the end of the glyph is
// filled up to a whole byte. A picture of 5 x 3 at 1 bit takes 15 bits, so 2 bytes.
std::vector<std::uint8_t> lvglPlainBitmap(const Picture &picture, int bpp)
{
    BitWriter out;
    for (const unsigned level : levelsOf(picture, bpp))
        out.put(level, bpp);
    return out.take();
}

// Run-length coding that decompress below reverses. A pixel is written as a literal; a second
// equal literal announces a run, and what follows tells how far it goes on. At 4 bits five equal
// pixels take 4 + 4 + 4 = 12 bits in place of 20.
std::vector<std::uint8_t> lvglCompressedBitmap(const Picture &picture, int bpp, bool prefilter)
{
    std::vector<unsigned> levels = levelsOf(picture, bpp);
    if (prefilter) {
        // Each row XORed with the original row above it, from the bottom up.
        const std::size_t width = std::size_t(picture.width());
        // The index is compared before it is lowered, so the last pixel changed is the first of
        // the second row and the top row stays as it is. Going downwards through the rows would
        // XOR with rows already changed, and the reader could not undo that.
        for (std::size_t i = levels.size(); i-- > width;)
            levels[i] ^= levels[i - width];
    }
    BitWriter out;
    // The most one run can say: 12 pixels through the literals and the 1 bits, plus 63, the
    // highest 6-bit count. A longer stretch continues as a new run, which decodes properly because
    // the literal after a run is not compared with the run's value.
    constexpr std::size_t LongestRun = 75;
    for (std::size_t i = 0; i < levels.size();) {
        const unsigned value = levels[i];
        std::size_t run = 1;
        while (i + run < levels.size() && levels[i + run] == value && run < LongestRun)
            ++run;
        out.put(value, bpp);
        if (run >= 2) {
            out.put(value, bpp);
            // After the two literals each further pixel is a 1 bit and a 0 bit ends the run. A run
            // of 2 gives just 0, a run of 5 gives 1110, and a run of 11 has nine 1 bits, which
            // stays below the eleven that announce a count.
            if (run <= 11) {
                for (std::size_t k = 2; k < run; ++k)
                    out.put(1, 1);
                out.put(0, 1);
            } else {
                // Eleven 1 bits switch to the count. The first ten stand for pixels 3 to 12; the
                // eleventh only introduces the 6 bits, so the count is the run less 12. A run of
                // 20 writes 8, and a run of 12 writes 0.
                out.put(0x7FF, 11);
                out.put(unsigned(run - 12), 6);
            }
        }
        i += run;
    }
    return out.take();
}

// Wanted only for the InputErrors that layOut throws; the layout itself is dropped.
void checkLvglFont(const Font &font, const LvglSettings &settings)
{
    (void)layOut(font, settings, false);
}

std::string writeLvglFont(const Font &font, const LvglSettings &settings)
{
    const Layout layout = layOut(font, settings, true);
    const std::string &name = settings.name;
    const std::string guard = upperName(name);
    // descent is zero or negative, so subtracting it adds the rows below the baseline. base_line
    // is the same distance as a positive number.
    const int lineHeight = layout.ascent - layout.descent;
    const int baseLine = -layout.descent;
    const bool compressed = layout.format != 0;

    std::string text = "/" + std::string(79, '*') + "\n";
    text += " * Size: " + std::to_string(font.size ? *font.size : lineHeight) + " px\n";
    text += " * Bpp: " + std::to_string(layout.bpp) + "\n";
    text += " * Opts: " + settings.options + "\n";
    if (const std::string copyright = commentSafe(font.copyright); !copyright.empty())
        text += " * Copyright: " + copyright + "\n";
    text += " " + std::string(78, '*') + "/\n\n";
    text += "#ifdef __has_include\n"
            "    #if __has_include(\"lvgl.h\")\n"
            "        #ifndef LV_LVGL_H_INCLUDE_SIMPLE\n"
            "            #define LV_LVGL_H_INCLUDE_SIMPLE\n"
            "        #endif\n"
            "    #endif\n"
            "#endif\n\n"
            "#ifdef LV_LVGL_H_INCLUDE_SIMPLE\n"
            "    #include \"lvgl.h\"\n"
            "#else\n"
            "    #include \"lvgl/lvgl.h\"\n"
            "#endif\n\n\n\n";
    // The guard lets a project leave the font out: if the macro is defined as 0 before this point
    // the #if drops the body, and if it is not defined at all it becomes 1.
    text += "#ifndef " + guard + "\n#define " + guard + " 1\n#endif\n\n#if " + guard + "\n\n";

    // The bitmaps, each glyph's bytes after a comment that names it.
    text += "/*-----------------\n *    BITMAPS\n *----------------*/\n\n"
            "/*Store the image of the glyphs*/\n"
            "static LV_ATTRIBUTE_LARGE_CONST const uint8_t glyph_bitmap[] = {\n";
    // The last byte of the array has no comma after it; an array without bytes gets one 0,
    // which C needs in braces.
    const std::size_t total = layout.bitmap.size();
    for (std::size_t g = 0; g < layout.entries.size(); ++g) {
        const GlyphEntry &entry = layout.entries[g];
        if (g > 0)
            text += "\n";
        text += "    " + codeComment(entry.glyph->codePoint) + "\n";
        // A glyph's bytes reach to the start of the next glyph, or to the end of the array for the
        // last one. For a glyph without pixels both ends are equal, so only its comment is
        // printed.
        const std::size_t begin = std::size_t(entry.bitmapIndex);
        const std::size_t end = g + 1 < layout.entries.size()
                ? std::size_t(layout.entries[g + 1].bitmapIndex)
                : total;
        for (std::size_t b = begin; b < end; ++b) {
            text += (b - begin) % 8 == 0 ? "    " : " ";
            text += hexText(layout.bitmap[b]);
            if (b + 1 < total)
                text += ",";
            // Breaks the line after eight bytes and at the end of a glyph. `begin` restarts the
            // count, so the bytes of one glyph do not share a line with those of another.
            if ((b - begin) % 8 == 7 || b + 1 == end)
                text += "\n";
        }
    }
    if (total == 0)
        text += "    0x00\n";
    text += "};\n\n\n";

    text += "/*---------------------\n *  GLYPH DESCRIPTION\n *--------------------*/\n\n"
            "static const lv_font_fmt_txt_glyph_dsc_t glyph_dsc[] = {\n"
            "    {.bitmap_index = 0, .adv_w = 0, .box_w = 0, .box_h = 0, .ofs_x = 0, .ofs_y = 0} "
            "/* id = 0 reserved */";
    // The reserved row for id 0 is already there, so these rows get ids from 1 in the order of the
    // entries. Each brings the comma that separates it from the row before, and the last row has
    // none after it.
    for (const GlyphEntry &entry : layout.entries) {
        const Picture &picture = entry.glyph->picture;
        // Both sides become 0 even where only one of them was, so the box agrees with the missing
        // bytes and the zeroed offsets from layOut.
        const bool empty = picture.width() == 0 || picture.height() == 0;
        text += ",\n    {.bitmap_index = " + std::to_string(entry.bitmapIndex)
                + ", .adv_w = " + std::to_string(entry.advance)
                + ", .box_w = " + std::to_string(empty ? 0 : picture.width())
                + ", .box_h = " + std::to_string(empty ? 0 : picture.height()) + ", .ofs_x = "
                + std::to_string(entry.ofsX) + ", .ofs_y = " + std::to_string(entry.ofsY) + "}";
    }
    text += "\n};\n\n";

    // The character maps: their lists, then the maps.
    std::vector<char32_t> codes;
    codes.reserve(layout.entries.size());
    for (const GlyphEntry &entry : layout.entries)
        codes.push_back(entry.glyph->codePoint);
    // The codes are passed in the order of the entries, which is what makes the glyph_id_start
    // values of the maps point at the right rows of glyph_dsc.
    const std::vector<LvglCmap> maps = lvglCharacterMaps(codes);
    text += "/*---------------------\n *  CHARACTER MAPPING\n *--------------------*/\n\n";
    // The list arrays are gathered apart from the rows of cmaps because they have to be declared
    // above them. The map's index in a list's name keeps the names distinct and links list and
    // row.
    std::vector<std::string> lists;
    std::string entries;
    for (std::size_t k = 0; k < maps.size(); ++k) {
        const LvglCmap &map = maps[k];
        const std::string index = std::to_string(k);
        std::string unicodeList = "NULL";
        std::string offsetList = "NULL";
        // Remains 0, with both lists NULL, for FORMAT0_TINY, which needs no list.
        std::size_t length = 0;
        if (!map.codes.empty()) {
            unicodeList = "unicode_list_" + index;
            lists.push_back("static const uint16_t " + unicodeList + "[] = {\n"
                            + listText(map.codes, [](std::uint32_t v) { return hexText(v); })
                            + "\n};");
            length = map.codes.size();
        }
        if (!map.offsets.empty()) {
            offsetList = "glyph_id_ofs_list_" + index;
            const char *type = map.kind == LvglCmapKind::Format0Full ? "uint8_t" : "uint16_t";
            lists.push_back(
                    std::string("static const ") + type + " " + offsetList + "[] = {\n"
                    + listText(map.offsets, [](std::uint32_t v) { return decimal(long(v)); })
                    + "\n};");
            length = map.offsets.size();
        }
        // Indexed by the numeric value of LvglCmapKind, so the order here must follow that
        // enumeration; the table of the same name in the reader has the same order.
        static constexpr const char *KindNames[]
                = { "LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL", "LV_FONT_FMT_TXT_CMAP_SPARSE_FULL",
                    "LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY", "LV_FONT_FMT_TXT_CMAP_SPARSE_TINY" };
        if (k > 0)
            entries += ",\n";
        entries += "    {\n        .range_start = " + std::to_string(map.rangeStart)
                + ", .range_length = " + std::to_string(map.rangeLength) + ", .glyph_id_start = "
                + std::to_string(map.glyphIdStart) + ",\n        .unicode_list = " + unicodeList
                + ", .glyph_id_ofs_list = " + offsetList + ", .list_length = "
                + std::to_string(length) + ", .type = " + KindNames[int(map.kind)] + "\n    }";
    }
    for (std::size_t k = 0; k < lists.size(); ++k)
        text += (k > 0 ? "\n\n" : "") + lists[k];
    text += "\n\n/*Collect the unicode lists and glyph_id offsets*/\n"
            "static const lv_font_fmt_txt_cmap_t cmaps[] =\n{\n"
            + entries + "\n};\n\n";

    // Kerning.
    std::string kernDsc = "NULL";
    // Without kerning, kern_scale is written as 0 beside a NULL kern_dsc.
    int kernScale = 0;
    bool kernClasses = false;
    if (const std::optional<KernTables> &k = layout.kerning) {
        kernScale = k->scale;
        kernClasses = k->classes;
        text += "/*-----------------\n *    KERNING\n *----------------*/\n\n";
        const auto values = [](int v) {
            return decimal(v);
        };
        if (k->classes) {
            kernDsc = "&kern_classes";
            text += "/*Map glyph_ids to kern left classes*/\n"
                    "static const uint8_t kern_left_class_mapping[] =\n{\n"
                    + listText(k->leftMap, values) + "\n};\n\n"
                    + "/*Map glyph_ids to kern right classes*/\n"
                      "static const uint8_t kern_right_class_mapping[] =\n{\n"
                    + listText(k->rightMap, values) + "\n};\n\n"
                    + "/*Kern values between classes*/\n"
                      "static const int8_t kern_class_values[] =\n{\n"
                    + listText(k->classValues, values) + "\n};\n\n\n"
                    + "/*Collect the kern class' data in one place*/\n"
                      "static const lv_font_fmt_txt_kern_classes_t kern_classes =\n{\n"
                      "    .class_pair_values   = kern_class_values,\n"
                      "    .left_class_mapping  = kern_left_class_mapping,\n"
                      "    .right_class_mapping = kern_right_class_mapping,\n"
                      "    .left_class_cnt      = "
                    + std::to_string(k->leftCount) + ",\n    .right_class_cnt     = "
                    + std::to_string(k->rightCount) + ",\n};\n\n";
        } else {
            kernDsc = "&kern_pairs";
            // Has to match the limit in kernTables. The flag is also written as glyph_ids_size,
            // which tells LVGL whether the ids are 8 or 16 bits wide; a mismatch would make it
            // read the wrong ids.
            const bool wide = layout.entries.size() > 255;
            text += "/*Pair left and right glyphs for kerning*/\n";
            text += std::string("static const ") + (wide ? "uint16_t" : "uint8_t")
                    + " kern_pair_glyph_ids[] =\n{\n";
            // Two ids a line, left then right. In memory this is one flat array in which pair p
            // sits at 2p and 2p + 1.
            for (std::size_t p = 0; p < k->pairIds.size(); ++p)
                text += "    " + std::to_string(k->pairIds[p].first) + ", "
                        + std::to_string(k->pairIds[p].second)
                        + (p + 1 < k->pairIds.size() ? ",\n" : "\n");
            text += "};\n\n/* Kerning between the respective left and right glyphs\n"
                    " * 4.4 format which needs to scaled with `kern_scale`*/\n"
                    "static const int8_t kern_pair_values[] =\n{\n"
                    + listText(k->pairValues, values) + "\n};\n\n"
                    + "/*Collect the kern pair's data in one place*/\n"
                      "static const lv_font_fmt_txt_kern_pair_t kern_pairs =\n{\n"
                      "    .glyph_ids = kern_pair_glyph_ids,\n"
                      "    .values = kern_pair_values,\n"
                      "    .pair_cnt = "
                    + std::to_string(k->pairIds.size())
                    + ",\n    .glyph_ids_size = " + (wide ? "1" : "0") + "\n};\n\n";
        }
    } else {
        text += "\n\n";
    }

    text += "/*--------------------\n *  ALL CUSTOM DATA\n *--------------------*/\n\n"
            "#if LVGL_VERSION_MAJOR == 8\n"
            "/*Store all the custom data of the font*/\n"
            "static  lv_font_fmt_txt_glyph_cache_t cache;\n"
            "#endif\n\n"
            "#if LVGL_VERSION_MAJOR >= 8\n"
            "static const lv_font_fmt_txt_dsc_t font_dsc = {\n"
            "#else\n"
            "static lv_font_fmt_txt_dsc_t font_dsc = {\n"
            "#endif\n"
            "    .glyph_bitmap = glyph_bitmap,\n"
            "    .glyph_dsc = glyph_dsc,\n"
            "    .cmaps = cmaps,\n"
            "    .kern_dsc = "
            + kernDsc + ",\n    .kern_scale = " + std::to_string(kernScale) + ",\n    .cmap_num = "
            + std::to_string(maps.size()) + ",\n    .bpp = " + std::to_string(layout.bpp)
            + ",\n    .kern_classes = " + (kernClasses ? "1" : "0")
            + ",\n    .bitmap_format = " + std::to_string(layout.format)
            + ",\n#if LVGL_VERSION_MAJOR == 8\n    .cache = &cache\n#endif\n\n};\n\n\n\n";

    // The font's own lines where its file states them; measured from 'H' and 'x' (or
    // nothing) where it does not.
    const int capHeight = font.capHeight ? *font.capHeight : glyphTop(font, U'H').value_or(0);
    const int xHeight = font.xHeight ? *font.xHeight : glyphTop(font, U'x').value_or(0);
    // Where the font states no underline the source gets position -1 and thickness 1, a line of
    // one pixel just below the baseline.
    const int underlinePosition = font.underlinePosition.value_or(-1);
    const int underlineThickness = font.underlineThickness.value_or(1);
    text += "/*-----------------\n *  PUBLIC FONT\n *----------------*/\n\n"
            "/*Initialize a public general font descriptor*/\n"
            "#if LVGL_VERSION_MAJOR >= 8\n"
            "const lv_font_t "
            + name + " = {\n#else\nlv_font_t " + name + " = {\n#endif\n"
            + "    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,    /*Function pointer to get "
              "glyph's data*/\n"
              "    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,    /*Function pointer to get "
              "glyph's bitmap*/\n"
              "    .line_height = "
            + std::to_string(lineHeight)
            + ",          /*The maximum line height required by the font*/\n"
              "    .base_line = "
            + std::to_string(baseLine)
            + ",             /*Baseline measured from the bottom of the line*/\n"
              "#if LV_VERSION_CHECK(9, 6, 0) || LVGL_VERSION_MAJOR >= 10\n"
              "    .cap_height = "
            + std::to_string(capHeight)
            + ",           /*Cap height of the font*/\n"
              "    .x_height = "
            + std::to_string(xHeight)
            + ",               /*x-height of the font*/\n"
              "#endif\n"
              "#if !(LVGL_VERSION_MAJOR == 6 && LVGL_VERSION_MINOR == 0)\n"
              "    .subpx = LV_FONT_SUBPX_NONE,\n"
              "#endif\n"
              "#if LV_VERSION_CHECK(7, 4, 0) || LVGL_VERSION_MAJOR >= 8\n"
              "    .underline_position = "
            + std::to_string(underlinePosition)
            + ",\n    .underline_thickness = " + std::to_string(underlineThickness)
            + ",\n#endif\n\n"
              "#if LV_VERSION_CHECK(9, 3, 0)\n"
              "    .static_bitmap = "
            + (compressed ? "0" : "1")
            + ",    /*Bitmaps are stored as const so they are always static if not compressed "
              "*/\n"
              "#endif\n\n"
              "    .dsc = &font_dsc,          /*The custom font data. Will be accessed by "
              "`get_glyph_bitmap/dsc` */\n"
              "#if LV_VERSION_CHECK(8, 2, 0) || LVGL_VERSION_MAJOR >= 9\n"
              "    .fallback = NULL,\n"
              "#endif\n"
              "    .user_data = NULL,\n"
              "};\n\n\n\n";
    if (layout.large)
        text += "#if (LV_FONT_FMT_TXT_LARGE == 0)\n#  error \"Too large font or glyphs in " + guard
                + ". Enable LV_FONT_FMT_TXT_LARGE in lv_conf.h\")\n#endif\n\n";
    text += "#endif /*#if " + guard + "*/\n";
    return text;
}

// ---- reading ----

namespace {

// A designated initialiser's field, ".adv_w = 36", or a positional item.
struct Field
{
    std::string_view name; // empty for a positional item
    std::string_view value;
    // A position in the source text, kept so that an error about the value can point at it.
    std::size_t offset = 0; // of the value
};

// Tests ASCII ranges directly and not through isalnum, so the result depends neither on the locale
// nor on the sign of char.
bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Returns a part of the same text, not a copy. SourceReader::fields subtracts the data pointers to
// find out how much was cut from the front.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty()
           && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'
               || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty()
           && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'
               || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Gives typed access to the scanned declarations, with errors that point into the text. It holds
// the original text although the scan ran on the copy from newestLvgl; that works because both
// have the same length, so an offset means the same place in either. The text and the CSource must
// outlive the reader and the Field views it hands out.
class SourceReader
{
public:
    SourceReader(std::string_view text, const CSource &source) : m_text(text), m_source(source) { }

    [[noreturn]] void fail(std::size_t offset, const std::string &what) const
    {
        throw InputError::at(m_text, offset, what);
    }

    const CDeclaration *declared(std::string_view name) const
    {
        for (const CDeclaration &d : m_source.declarations)
            if (d.name == name)
                return &d;
        return nullptr;
    }

    // The fields of a braced list, designated or positional.
    std::vector<Field> fields(const CDeclaration &d, const CList &list) const
    {
        std::vector<Field> result;
        for (const CItem &item : list.items) {
            std::string_view text = m_text.substr(item.offset, item.length);
            Field field { {}, trimmed(text), item.offset };
            // An item in braces takes its value from the opening brace to the closing one, both
            // included, and keeps an empty name, so it counts as positional.
            if (item.kind == CItemKind::List) {
                field.value = m_text.substr(d.lists[item.list].open,
                                            d.lists[item.list].close - d.lists[item.list].open + 1);
            } else if (!text.empty() && text.front() == '.') {
                // Reads ".adv_w = 36" in steps: the name runs from behind the dot to the first
                // character that cannot be in an identifier, the value is what follows the '='. An
                // item with a dot but no '=' stays positional with its full text.
                std::size_t end = 1;
                while (end < text.size() && isNameCharacter(text[end]))
                    ++end;
                const std::size_t equals = text.find('=', end);
                if (equals != std::string_view::npos) {
                    field.name = text.substr(1, end - 1);
                    const std::string_view rest = text.substr(equals + 1);
                    const std::string_view value = trimmed(rest);
                    field.value = value;
                    // Blanks between the '=' and the value are counted in, so an error points at
                    // the value itself.
                    field.offset = item.offset + equals + 1
                            + std::size_t(value.empty() ? 0 : value.data() - rest.data());
                }
            }
            result.push_back(field);
        }
        return result;
    }

    // The field of that name, or the positional one at `position`.
    static const Field *field(const std::vector<Field> &fields, std::string_view name,
                              std::size_t position)
    {
        // A designator wins wherever it stands in the list. The position is tried only if the item
        // there has no name, so a designated initialiser is not mistaken for another field.
        // Passing std::size_t(-1) switches the position off, since no list is that long.
        for (const Field &f : fields)
            if (f.name == name)
                return &f;
        if (position < fields.size() && fields[position].name.empty())
            return &fields[position];
        return nullptr;
    }

    // Reads a field as a whole number with both limits included. Signs, opening brackets and
    // spaces are taken off the front one by one, each minus flipping the sign, and closing
    // brackets off the back: "(-3)" is reduced to 3 with the sign remembered. Anything else left
    // over that is no number is an error.
    std::int64_t number(const Field &field, std::string_view what, std::int64_t low,
                        std::int64_t high) const
    {
        std::string_view text = field.value;
        bool negative = false;
        while (!text.empty()
               && (text.front() == '-' || text.front() == '+' || text.front() == '('
                   || text.front() == ' ')) {
            if (text.front() == '-')
                negative = !negative;
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == ')' || text.back() == ' '))
            text.remove_suffix(1);
        const std::optional<std::int64_t> value = integerValue(text);
        if (!value)
            fail(field.offset,
                 "expected a whole number for " + std::string(what) + ", found "
                         + quoted(field.value));
        const std::int64_t signedValue = negative ? -*value : *value;
        if (signedValue < low || signedValue > high)
            fail(field.offset,
                 std::string(what) + " " + quoted(field.value) + " is outside "
                         + std::to_string(low) + ".." + std::to_string(high));
        return signedValue;
    }

    // `at` is where the error points when the field is missing, as there is no value to point at
    // then. A field that is present goes through number and its limits.
    std::int64_t required(const std::vector<Field> &fields, std::string_view name,
                          std::size_t position, std::size_t at, std::string_view what,
                          std::int64_t low, std::int64_t high) const
    {
        const Field *f = field(fields, name, position);
        if (!f)
            fail(at, std::string(what) + " gives no ." + std::string(name));
        return number(*f, std::string(what) + "'s ." + std::string(name), low, high);
    }

    // The array a field names ("glyph_bitmap", "&kern_pairs", "(void *)list"); null for
    // NULL or 0.
    const CDeclaration *array(const Field &field, std::string_view what) const
    {
        // Takes the last identifier in the value: non-name characters are skipped from the end,
        // then the name is collected backwards. "&kern_pairs" gives kern_pairs, and in "(void
        // *)list" the cast falls away.
        std::string_view text = field.value;
        std::size_t end = text.size();
        while (end > 0 && !isNameCharacter(text[end - 1]))
            --end;
        std::size_t start = end;
        while (start > 0 && isNameCharacter(text[start - 1]))
            --start;
        const std::string_view name = text.substr(start, end - start);
        if (name == "NULL" || name == "0" || name == "nullptr")
            return nullptr;
        // A name that is not in the text is an error and not a null, so a list kept in another
        // source is reported instead of being read as absent.
        const CDeclaration *d = declared(name);
        if (!d)
            fail(field.offset,
                 std::string(what) + " " + quoted(field.value)
                         + " is declared nowhere in the text");
        return d;
    }

    // The numbers of an array, each within low..high.
    std::vector<std::int64_t> numbers(const CDeclaration &d, std::int64_t low,
                                      std::int64_t high) const
    {
        std::vector<std::int64_t> values;
        values.reserve(d.lists.front().items.size());
        for (const CItem &item : d.lists.front().items) {
            // One value is pushed for each item accepted, so values.size() is the index of the
            // item at hand and serves to name it in the error.
            if (item.kind != CItemKind::Number || item.value < low || item.value > high)
                fail(item.offset,
                     std::string(d.name) + "[" + std::to_string(values.size()) + "] "
                             + quoted(m_text.substr(item.offset, item.length)) + " is no number in "
                             + std::to_string(low) + ".." + std::to_string(high));
            values.push_back(item.value);
        }
        return values;
    }

    std::string_view text() const { return m_text; }

private:
    std::string_view m_text;
    const CSource &m_source;
};

// The text with every LV_VERSION_CHECK(...) of its directives as a true "1" of the same
// length, so that the source reads as the newest LVGL compiles it and offsets still hold.
std::string newestLvgl(std::string_view text)
{
    // Works on a copy, and writes over characters without adding or removing one.
    // "LV_VERSION_CHECK(9, 3, 0)" turns into "1" and 24 blanks, so the directives hold and offsets
    // found in the copy apply to the original.
    std::string copy(text);
    constexpr std::string_view Check = "LV_VERSION_CHECK";
    for (std::size_t at = copy.find(Check); at != std::string::npos; at = copy.find(Check, at)) {
        const std::size_t close = copy.find(')', at);
        const std::size_t lineEnd = copy.find('\n', at);
        // The closing bracket has to be on the same line, otherwise the name is passed over. On a
        // last line without a line break lineEnd is npos, the largest value, so the comparison
        // still accepts the bracket.
        if (close == std::string::npos || close > lineEnd) {
            at += Check.size();
            continue;
        }
        copy[at] = '1';
        std::fill(copy.begin() + std::ptrdiff_t(at) + 1, copy.begin() + std::ptrdiff_t(close) + 1,
                  ' ');
        at = close;
    }
    return copy;
}

// Reads bits MSB first from a glyph's bytes; reading past the array is a fault.
class BitReader
{
public:
    // `start` is a byte offset, the bitmap_index of a glyph; from there on the position is counted
    // in bits.
    BitReader(const std::vector<std::uint8_t> &bytes, std::size_t start)
        : m_bytes(bytes), m_bit(start * 8)
    {
    }
    std::optional<unsigned> read(int bits)
    {
        unsigned value = 0;
        for (int b = 0; b < bits; ++b) {
            // Tested for each bit, since a value can begin inside the array and end outside it.
            // This also covers a start beyond the array, so callers need only look for an empty
            // result.
            if (m_bit / 8 >= m_bytes.size())
                return std::nullopt;
            value = (value << 1) | ((m_bytes[m_bit / 8] >> (7 - m_bit % 8)) & 1);
            ++m_bit;
        }
        return value;
    }

private:
    const std::vector<std::uint8_t> &m_bytes;
    std::size_t m_bit;
};

// LVGL's decompression of one glyph: nothing when the stream runs past the bitmap. A
// literal that equals the one before starts a run, continued by 1 bits; the 11th 1 is
// followed by a 6-bit count of further pixels. The literal that ends a run is never
// compared, and the first pixel is compared with nothing.
std::optional<std::vector<unsigned>> decompress(const std::vector<std::uint8_t> &bytes,
                                                std::size_t start, int width, int height, int bpp,
                                                bool prefilter)
{
    BitReader in(bytes, start);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    std::vector<unsigned> levels(count);
    // Says how the next pixel is found. Single reads a literal and compares it, Repeated reads one
    // bit that goes on with the run or ends it, and Counter reads nothing until the counted pixels
    // are used up.
    enum class State { Single, Repeated, Counter } state = State::Single;
    unsigned previous = 0;
    unsigned run = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The literal that ends a run: it becomes the value the next one is compared with.
        const auto fresh = [&]() -> bool {
            // Reads the pixel that follows a run. Going back to Single without comparing matters:
            // lvglCompressedBitmap cuts long stretches after 75 pixels, so this literal may equal
            // the run's value without starting a new one.
            const std::optional<unsigned> v = in.read(bpp);
            if (!v)
                return false;
            previous = *v;
            state = State::Single;
            return true;
        };
        if (state == State::Single) {
            const std::optional<unsigned> v = in.read(bpp);
            if (!v)
                return std::nullopt;
            // `previous` is 0 at the start, so without the test for i a first pixel of level 0
            // would be taken for the second one of a run.
            if (i > 0 && *v == previous) {
                state = State::Repeated;
                run = 0;
            }
            previous = *v;
        } else if (state == State::Repeated) {
            const std::optional<unsigned> bit = in.read(1);
            if (!bit)
                return std::nullopt;
            // Counts the bits read since the run was noticed. A 1 repeats the previous level for
            // this pixel; a 0 means the run ended one pixel earlier, so this pixel already needs a
            // literal.
            ++run;
            if (*bit == 0) {
                if (!fresh())
                    return std::nullopt;
            } else if (run == 11) {
                const std::optional<unsigned> c = in.read(6);
                if (!c)
                    return std::nullopt;
                // The pixel being decoded is the first of the counted ones. In a run of 14 the
                // literals and ten 1 bits give 12 pixels; the eleventh 1 comes with count 2, which
                // covers this pixel and the next, and the pixel after those lowers the counter to
                // 0 and reads a literal. A count of 0 means the run is over already.
                run = *c;
                if (run != 0)
                    state = State::Counter;
                else if (!fresh())
                    return std::nullopt;
            }
        } else if (--run == 0 && !fresh()) {
            return std::nullopt;
        }
        levels[i] = previous;
    }
    // Undoes the prefilter from the top row down, so each row is XORed with a row already
    // restored. This is the reverse of the writer's direction, and the order cannot be changed.
    if (prefilter)
        for (std::size_t i = std::size_t(width); i < count; ++i)
            levels[i] ^= levels[i - std::size_t(width)];
    return levels;
}

} // namespace

// Reads the source from the outside in: the lv_font_t, the font data its .dsc names, then the
// bitmap, glyph table and maps, from which the glyphs are drawn, and finally the kerning, which
// needs the ids met on the way. What LVGL could not use is refused with an InputError, mostly at
// its place in the text.
LvglFontText readLvglFont(std::string_view original)
{
    refuseOtherKind(recogniseText(original), {}, "an LVGL font");
    const std::string copy = newestLvgl(original);
    const std::string_view text = copy;
    const CSource source = scanCSource(text, std::size_t(1) << 24);
    // Gets the original and not the copy, so that messages quote what the user wrote and not the
    // blanks put in by newestLvgl.
    const SourceReader reader(original, source);

    // The lv_font_t: the declaration that points at its font data with .dsc.
    const CDeclaration *fontDecl = nullptr;
    std::vector<Field> fontFields;
    for (const CDeclaration &d : source.declarations) {
        if (!d.braced)
            continue;
        std::vector<Field> f = reader.fields(d, d.lists.front());
        // The font is known by its fields and not by its type. Both must be designated, as
        // position -1 allows no positional match. The loop does not stop at the first hit, so of
        // several fonts in one text the last is read.
        if (SourceReader::field(f, "dsc", std::size_t(-1))
            && SourceReader::field(f, "line_height", std::size_t(-1))) {
            fontDecl = &d;
            fontFields = std::move(f);
        }
    }
    if (!fontDecl)
        throw InputError("no LVGL font found: expected an lv_font_t such as \"const lv_font_t "
                         "NAME = { ..., .line_height = 16, .base_line = 3, .dsc = &font_dsc, "
                         "... };\"");
    // Passed as a position, it means that the field is found by name only.
    constexpr std::size_t Named = std::size_t(-1);
    LvglFontText result;
    result.name = std::string(fontDecl->name);
    const std::size_t fontAt = fontDecl->nameOffset;
    const std::string fontWhat = "the font " + result.name;
    const int lineHeight
            = int(reader.required(fontFields, "line_height", Named, fontAt, fontWhat, 0, 32767));
    const int baseLine
            = int(reader.required(fontFields, "base_line", Named, fontAt, fontWhat, -32768, 32767));
    result.font.lineHeight = lineHeight;
    result.font.ascent = lineHeight - baseLine;
    result.font.descent = baseLine;
    // Keeps a field that is left out apart from one that is 0, so measures which the source does
    // not give stay unset in the font.
    const auto optionalNumber
            = [&](const std::vector<Field> &fields, std::string_view name, std::string_view what,
                  std::int64_t low, std::int64_t high) -> std::optional<int> {
        const Field *f = SourceReader::field(fields, name, Named);
        if (!f)
            return std::nullopt;
        return int(reader.number(*f, what, low, high));
    };
    result.font.underlinePosition
            = optionalNumber(fontFields, "underline_position", "the underline position", -128, 127);
    result.font.underlineThickness
            = optionalNumber(fontFields, "underline_thickness", "the underline thickness", 0, 255);
    result.font.capHeight
            = optionalNumber(fontFields, "cap_height", "the cap height", -32768, 32767);
    result.font.xHeight = optionalNumber(fontFields, "x_height", "the x-height", -32768, 32767);

    const Field *dscField = SourceReader::field(fontFields, "dsc", Named);
    const CDeclaration *dsc = reader.array(*dscField, "the font's .dsc");
    if (!dsc || !dsc->braced)
        reader.fail(dscField->offset, "the font's .dsc points at no font data");
    const std::vector<Field> dscFields = reader.fields(*dsc, dsc->lists.front());
    const std::size_t dscAt = dsc->nameOffset;
    const std::string dscWhat = std::string(dsc->name);
    // The positions used for the font data, here 6, follow the order of the members in
    // lv_font_fmt_txt_dsc_t, so an initialiser without designators reads too. The later members
    // are found by name only.
    const int bpp = int(reader.required(dscFields, "bpp", 6, dscAt, dscWhat, 1, 8));
    if (bpp != 1 && bpp != 2 && bpp != 3 && bpp != 4 && bpp != 8)
        reader.fail(SourceReader::field(dscFields, "bpp", 6)->offset,
                    "the font's bpp " + std::to_string(bpp) + " is none of 1, 2, 3, 4 or 8");
    const int format
            = optionalNumber(dscFields, "bitmap_format", dscWhat + "'s .bitmap_format", 0, 2)
                      .value_or(0);
    const int stride
            = optionalNumber(dscFields, "stride", dscWhat + "'s .stride", 0, 255).value_or(0);
    // A kern_scale of 16 means unscaled, so that is what a source without the field gets.
    const int kernScale
            = optionalNumber(dscFields, "kern_scale", dscWhat + "'s .kern_scale", 0, 65535)
                      .value_or(16);
    const bool kernClasses
            = optionalNumber(dscFields, "kern_classes", dscWhat + "'s .kern_classes", 0, 1)
                      .value_or(0)
            == 1;
    // These two tests leave only the depths that the code below can decode: 2, 3 and 4 for a
    // compressed bitmap; 1, 2, 4 and 8 for a plain one.
    if (format != 0 && bpp != 2 && bpp != 3 && bpp != 4)
        reader.fail(SourceReader::field(dscFields, "bitmap_format", Named)->offset,
                    "the font is compressed at " + std::to_string(bpp)
                            + " bits a pixel, which LVGL decompresses at 2, 3 and 4 only");
    if (format == 0 && bpp == 3)
        reader.fail(SourceReader::field(dscFields, "bpp", 6)->offset,
                    "LVGL reads plain bitmaps of 1, 2, 4 and 8 bits a pixel, not 3");

    // Stops with an error that names the missing field, so the pointers it returns can be used
    // without a test.
    const auto arrayField = [&](std::string_view name, std::size_t position) {
        const Field *f = SourceReader::field(dscFields, name, position);
        if (!f)
            reader.fail(dscAt, dscWhat + " gives no ." + std::string(name));
        return f;
    };
    const Field *bitmapField = arrayField("glyph_bitmap", 0);
    const Field *glyphField = arrayField("glyph_dsc", 1);
    const Field *cmapField = arrayField("cmaps", 2);
    const CDeclaration *bitmapDecl = reader.array(*bitmapField, dscWhat + "'s .glyph_bitmap");
    const CDeclaration *glyphDecl = reader.array(*glyphField, dscWhat + "'s .glyph_dsc");
    const CDeclaration *cmapDecl = reader.array(*cmapField, dscWhat + "'s .cmaps");
    if (!bitmapDecl || !glyphDecl || !cmapDecl)
        reader.fail(dscAt, dscWhat + " lacks its bitmap, glyph table or character maps");

    std::vector<std::uint8_t> bitmap;
    for (const std::int64_t v : reader.numbers(*bitmapDecl, 0, 255))
        bitmap.push_back(std::uint8_t(v));

    // The glyph table.
    struct Entry
    {
        std::int64_t bitmapIndex, advance, width, height, ofsX, ofsY;
    };
    // Indexed by glyph id, with the reserved row 0 included, so an id from the maps can be used as
    // it is.
    std::vector<Entry> glyphs;
    const CList &glyphRows = glyphDecl->lists.front();
    for (std::size_t i = 0; i < glyphRows.items.size(); ++i) {
        const CItem &row = glyphRows.items[i];
        const std::string what = std::string(glyphDecl->name) + "[" + std::to_string(i) + "]";
        if (row.kind != CItemKind::List)
            reader.fail(row.offset, what + " is no braced glyph description");
        const std::vector<Field> f = reader.fields(*glyphDecl, glyphDecl->lists[row.list]);
        // A field left out is 0, as C initialises it ("{0}" for the reserved glyph).
        const auto value = [&](std::string_view name, std::size_t position, std::int64_t low,
                               std::int64_t high) -> std::int64_t {
            const Field *field = SourceReader::field(f, name, position);
            return field ? reader.number(*field, what + "'s ." + std::string(name), low, high) : 0;
        };
        // Keeps offsets and advances small enough that the later conversions to int and the
        // rounding of the advance cannot overflow.
        constexpr std::int64_t Big = 1L << 30;
        glyphs.push_back({ value("bitmap_index", 0, 0, Big), value("adv_w", 1, 0, Big),
                           value("box_w", 2, 0, GlyphMaxSize), value("box_h", 3, 0, GlyphMaxSize),
                           value("ofs_x", 4, -32768, 32767), value("ofs_y", 5, -32768, 32767) });
    }

    // The character maps, only the first cmap_num of them.
    const CList &cmapRows = cmapDecl->lists.front();
    // The number of rows present is the upper limit, so a cmap_num that counts more maps than the
    // array holds is refused here and the loop can index the rows freely.
    const std::int64_t cmapNum = reader.required(dscFields, "cmap_num", 5, dscAt, dscWhat, 0,
                                                 std::int64_t(cmapRows.items.size()));
    // A character map with its lists read in, together with the place and the name that errors
    // about it use.
    struct Map
    {
        LvglCmap map;
        std::vector<std::int64_t> list; // unicode_list
        std::vector<std::int64_t> ofs; // glyph_id_ofs_list
        std::size_t at;
        std::string what;
    };
    std::vector<Map> maps;
    // Adds up the codes of the maps before equal ones are merged. The sum is tested after each
    // map, before the set of codes is built, so a short text with huge ranges cannot make that set
    // enormous.
    std::size_t codeCount = 0;
    constexpr std::size_t MaxCodes = std::size_t(1) << 17;
    for (std::size_t k = 0; k < std::size_t(cmapNum); ++k) {
        const CItem &row = cmapRows.items[k];
        Map m;
        m.at = row.offset;
        m.what = std::string(cmapDecl->name) + "[" + std::to_string(k) + "]";
        if (row.kind != CItemKind::List)
            reader.fail(row.offset, m.what + " is no braced character map");
        const std::vector<Field> f = reader.fields(*cmapDecl, cmapDecl->lists[row.list]);
        m.map.rangeStart = std::uint32_t(
                reader.required(f, "range_start", 0, row.offset, m.what, 0, 0xFFFFFFFF));
        m.map.rangeLength = std::uint32_t(
                reader.required(f, "range_length", 1, row.offset, m.what, 0, 65535));
        m.map.glyphIdStart = std::uint32_t(
                reader.required(f, "glyph_id_start", 2, row.offset, m.what, 0, 65535));
        const Field *typeField = SourceReader::field(f, "type", 6);
        if (!typeField)
            reader.fail(row.offset, m.what + " gives no .type");
        static constexpr std::string_view KindNames[]
                = { "FORMAT0_FULL", "SPARSE_FULL", "FORMAT0_TINY", "SPARSE_TINY" };
        int kind = -1;
        // The kind is recognised by the end of its name, so the LV_FONT_FMT_TXT_CMAP_ prefix does
        // not matter. A plain number 0 to 3 is taken as well, which is why the order of the names
        // has to match LvglCmapKind.
        for (int n = 0; n < 4; ++n)
            if (typeField->value.ends_with(KindNames[n]))
                kind = n;
        if (kind < 0)
            kind = int(reader.number(*typeField, m.what + "'s .type", 0, 3));
        m.map.kind = LvglCmapKind(kind);
        const Field *listField = SourceReader::field(f, "unicode_list", 3);
        const Field *ofsField = SourceReader::field(f, "glyph_id_ofs_list", 4);
        const std::int64_t listLength
                = reader.required(f, "list_length", 5, row.offset, m.what, 0, 65535);
        // Fetches a list that the kind of map depends on. It must exist and hold at least as many
        // values as will be read, so lookup can index it without testing.
        const auto listOf = [&](const Field *field, const char *which, std::int64_t high,
                                std::int64_t need) {
            const CDeclaration *d = field ? reader.array(*field, m.what + "'s ." + which) : nullptr;
            if (!d)
                reader.fail(field ? field->offset : row.offset,
                            m.what + " needs its ." + which + " for its kind");
            std::vector<std::int64_t> values = reader.numbers(*d, 0, high);
            if (std::int64_t(values.size()) < need)
                reader.fail(d->nameOffset,
                            std::string(d->name) + " holds " + std::to_string(values.size())
                                    + " values, but " + m.what + " reads " + std::to_string(need));
            return values;
        };
        switch (m.map.kind) {
        case LvglCmapKind::Format0Full:
            // One offset is needed for each code of the range, so the length comes from
            // range_length and not from list_length.
            m.ofs = listOf(ofsField, "glyph_id_ofs_list", 255, m.map.rangeLength);
            codeCount += m.map.rangeLength;
            break;
        case LvglCmapKind::Format0Tiny:
            codeCount += m.map.rangeLength;
            break;
        case LvglCmapKind::SparseFull:
            // SPARSE_FULL needs both lists: the position of a code in unicode_list selects the
            // offset at the same index here. It falls through to read the code list in the same
            // way as SPARSE_TINY.
            m.ofs = listOf(ofsField, "glyph_id_ofs_list", 65535, listLength);
            [[fallthrough]];
        case LvglCmapKind::SparseTiny:
            m.list = listOf(listField, "unicode_list", 65535, listLength);
            // Only shrinks, since listOf has made sure of at least list_length values. Values past
            // that length are not part of the map and must not take part in the search.
            m.list.resize(std::size_t(listLength));
            codeCount += std::size_t(listLength);
            break;
        }
        if (codeCount > MaxCodes)
            reader.fail(row.offset,
                        "the character maps hold more than " + std::to_string(MaxCodes) + " codes");
        maps.push_back(std::move(m));
    }

    // LVGL's lookup: the first map whose range holds the code decides, but a FORMAT0_FULL
    // hole passes on to the next; the SPARSE lists are searched as sorted.
    const auto lookup = [&](std::uint32_t code) -> std::uint32_t {
        // Code 0 stands for "no character", so it finds no glyph even if a range covers it.
        if (code == 0)
            return 0;
        for (const Map &m : maps) {
            const std::uint64_t rcp = std::uint64_t(code) - m.map.rangeStart;
            if (code < m.map.rangeStart || rcp >= m.map.rangeLength)
                continue;
            switch (m.map.kind) {
            case LvglCmapKind::Format0Tiny:
                return m.map.glyphIdStart + std::uint32_t(rcp);
            case LvglCmapKind::Format0Full: {
                const std::int64_t ofs = m.ofs[rcp];
                // At the first code of the range an offset of 0 is genuine, anywhere else it marks
                // a hole. In the list 0, 0, 1 for 0x41 to 0x43, 0x42 has offset 0 at position 1
                // and goes on to the next map.
                if (ofs == 0 && rcp != 0)
                    continue;
                return m.map.glyphIdStart + std::uint32_t(ofs);
            }
            default: {
                const auto found
                        = std::lower_bound(m.list.begin(), m.list.end(), std::int64_t(rcp));
                // Unlike a hole in a FORMAT0_FULL map, a miss here ends the search: a later map
                // that covers the same code is not asked.
                if (found == m.list.end() || *found != std::int64_t(rcp))
                    return 0;
                const std::size_t index = std::size_t(found - m.list.begin());
                return m.map.glyphIdStart
                        + std::uint32_t(m.map.kind == LvglCmapKind::SparseTiny ? index
                                                                               : m.ofs[index]);
            }
            }
        }
        return 0;
    };
    // Only the candidates, in ascending order and without duplicates when ranges overlap. Whether
    // a code has a glyph, and which one, is settled by lookup, so holes may be in here too.
    std::set<std::uint32_t> codes;
    for (const Map &m : maps) {
        if (m.map.kind == LvglCmapKind::Format0Full || m.map.kind == LvglCmapKind::Format0Tiny) {
            for (std::uint32_t rcp = 0; rcp < m.map.rangeLength; ++rcp)
                codes.insert(m.map.rangeStart + rcp);
        } else {
            for (const std::int64_t rcp : m.list)
                codes.insert(m.map.rangeStart + std::uint32_t(rcp));
        }
    }

    // Three bits become a picture of depth 4; the other depths are kept.
    const int levels = bpp == 3 ? 4 : bpp;
    // The characters drawn with each glyph id. Kerning speaks of ids, so this is used below to
    // turn one stored pair into pairs of characters.
    std::map<std::uint32_t, std::vector<char32_t>> codesOfId;
    bool widened = false;
    std::size_t pixels = 0;
    std::map<std::uint32_t, std::size_t> glyphOfId; // where a glyph id's glyph went
    for (const std::uint32_t code : codes) {
        if (code > LastCode)
            continue;
        const std::uint32_t id = lookup(code);
        if (id == 0)
            continue;
        // lookup takes an id only from a map whose range holds the code, so the loop finds such a
        // map and fails there. Beyond this block the id is a valid index into glyphs.
        if (id >= glyphs.size()) {
            // Name the map that gave the id.
            for (const Map &m : maps)
                if (code >= m.map.rangeStart && code - m.map.rangeStart < m.map.rangeLength)
                    reader.fail(m.at,
                                m.what + " maps " + codePointText(code) + " to glyph id "
                                        + std::to_string(id) + ", but "
                                        + std::string(glyphDecl->name) + " holds ids 0.."
                                        + std::to_string(glyphs.size() - 1));
        }
        std::vector<char32_t> &sharing = codesOfId[id];
        sharing.push_back(char32_t(code));
        if (sharing.size() > 1) {
            // A glyph that several codes map to is drawn once.
            Glyph copy = result.font.glyphs[glyphOfId.at(id)];
            // The copy has the pixels and metrics of the first character with this id and differs
            // in its code only. It is not decoded again, nor counted towards the pixel limit.
            copy.codePoint = char32_t(code);
            result.font.glyphs.push_back(std::move(copy));
            continue;
        }
        const Entry &e = glyphs[id];
        const std::string what = std::string(glyphDecl->name) + "[" + std::to_string(id) + "]";
        const int width = int(e.width);
        const int height = int(e.height);
        // The pixels of every glyph of a whole Unicode font are a small part of this.
        constexpr std::size_t MaxPixels = std::size_t(1) << 26;
        // Added before the Picture is made, so a table of huge boxes is refused before memory is
        // taken for the glyph that goes over the limit.
        pixels += std::size_t(width) * std::size_t(height);
        if (pixels > MaxPixels)
            reader.fail(glyphRows.items[id].offset,
                        "the glyphs hold more than " + std::to_string(MaxPixels) + " pixels");
        Picture picture(width, height, levels);
        // A glyph with an empty box reads no bitmap, so its bitmap_index is not checked and may
        // lie at the very end of the array.
        if (width > 0 && height > 0) {
            const std::size_t start = std::size_t(e.bitmapIndex);
            std::vector<unsigned> values;
            if (format == 0) {
                // With a stride, rows start on a multiple of that many bytes. Ten pixels at 1 bit
                // take 2 bytes, and stride 4 raises that to 4; without a stride rows follow each
                // other bit by bit.
                const std::size_t rowBytes = stride > 0
                        ? (std::size_t(width * bpp + 7) / 8 + std::size_t(stride) - 1)
                                / std::size_t(stride) * std::size_t(stride)
                        : 0;
                // Without a stride only the whole glyph is rounded up to bytes: 10 x 3 pixels at 1
                // bit are 30 bits, so 4 bytes. The test below covers the full amount, so the pixel
                // loops can read without checking bounds.
                const std::size_t bytes = stride > 0
                        ? rowBytes * std::size_t(height)
                        : (std::size_t(width) * std::size_t(height) * std::size_t(bpp) + 7) / 8;
                if (start + bytes > bitmap.size())
                    reader.fail(glyphRows.items[id].offset,
                                what + " (" + glyphLabel(char32_t(code)) + ") takes "
                                        + counted(bytes, "byte") + " from bitmap_index "
                                        + std::to_string(start) + ", past the end of "
                                        + std::string(bitmapDecl->name) + "'s "
                                        + counted(bitmap.size(), "byte"));
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        // The position of the pixel's highest bit, counted from the start of the
                        // whole bitmap. Without a stride, pixel (2, 1) of a glyph 5 wide at 1 bit
                        // lies 7 bits after the glyph's first bit.
                        const std::size_t bit = stride > 0 ? (start + std::size_t(y) * rowBytes) * 8
                                        + std::size_t(x) * std::size_t(bpp)
                                                           : start * 8
                                        + (std::size_t(y) * std::size_t(width) + std::size_t(x))
                                                * std::size_t(bpp);
                        unsigned v = 0;
                        for (int b = 0; b < bpp; ++b)
                            v = (v << 1)
                                    | ((bitmap[(bit + std::size_t(b)) / 8]
                                        >> (7 - (bit + std::size_t(b)) % 8))
                                       & 1);
                        values.push_back(v);
                    }
            } else {
                // The length of compressed pixels is not known in advance, so only the start is
                // tested here; decompress reports a stream that runs out.
                if (start >= bitmap.size())
                    reader.fail(glyphRows.items[id].offset,
                                what + " (" + glyphLabel(char32_t(code))
                                        + ") starts at bitmap_index " + std::to_string(start)
                                        + ", past the end of " + std::string(bitmapDecl->name)
                                        + "'s " + counted(bitmap.size(), "byte"));
                std::optional<std::vector<unsigned>> decoded
                        = decompress(bitmap, start, width, height, bpp, format == 1);
                if (!decoded)
                    reader.fail(glyphRows.items[id].offset,
                                what + " (" + glyphLabel(char32_t(code))
                                        + "): its compressed pixels run past the end of "
                                        + std::string(bitmapDecl->name));
                values = std::move(*decoded);
            }
            // The 3-bit level times 15/7, rounded, so that blank stays 0 and full ink becomes 15.
            // Level 3 gives 6.4 and so 6, level 4 gives 8.6 and so 9.
            static constexpr unsigned ThreeToFour[8] = { 0, 2, 4, 6, 9, 11, 13, 15 };
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    unsigned v = values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    if (bpp == 3) {
                        // Blank and full ink survive the widening unchanged in meaning, so only a
                        // level between them calls for the note.
                        widened = widened || (v != 0 && v != 7);
                        v = ThreeToFour[v];
                    }
                    // Level 0 is not set, which counts on a new Picture being blank.
                    if (v)
                        picture.setLevel(x, y, int(v));
                }
        }
        GlyphMetrics metrics;
        metrics.left = int(e.ofsX);
        // The reverse of layOut: an ofs_y of -3 and a height of 12 give the top 9.
        metrics.top = int(e.ofsY + e.height);
        // Rounds sixteenths to whole pixels, halves upwards. 136 is 8.5 px and becomes 9; since 9
        // * 16 is not 136, the exact value is kept as fineAdvance. 128 becomes 8 without a
        // remainder and needs none.
        metrics.advance = int((e.advance + 8) >> 4);
        if (e.advance != std::int64_t(metrics.advance) * 16)
            metrics.fineAdvance = int(e.advance);
        // Must come before the glyph is appended: the present size is the index it is about to
        // get. Later codes with the same id copy the glyph from there.
        glyphOfId.emplace(id, result.font.glyphs.size());
        result.font.glyphs.emplace_back(char32_t(code), std::move(picture), metrics);
    }
    if (widened)
        result.notes.push_back("the font's 3 bits a pixel are read as 4: the sheet keeps the "
                               "ink levels LVGL draws, not the bits");
    if (result.font.glyphs.empty())
        reader.fail(cmapDecl->nameOffset, "the character maps give no glyph");

    // Kerning, in pixels: the stored 4.4 value times kern_scale / 16.
    if (const Field *kernField = SourceReader::field(dscFields, "kern_dsc", 3)) {
        // NULL or 0 gives a null pointer here, which simply means a font without kerning.
        const CDeclaration *kern = reader.array(*kernField, dscWhat + "'s .kern_dsc");
        if (kern) {
            if (!kern->braced)
                reader.fail(kern->nameOffset, std::string(kern->name) + " is no braced struct");
            const std::vector<Field> f = reader.fields(*kern, kern->lists.front());
            const std::string kernWhat(kern->name);
            // Pixels for one step of a stored value: 1/16 for the 4.4 format times kern_scale /
            // 16. At scale 16 a stored -24 is -24 / 16 = -1.5 px.
            const double unit = double(kernScale) / 256;
            // Keyed by the two characters, so a pair that is given twice ends with the later
            // nonzero value, and the font's list comes out ordered by left and right character.
            std::map<std::pair<char32_t, char32_t>, double> pairs;
            constexpr std::size_t MaxPairs = std::size_t(1) << 22;
            const auto add = [&](std::uint32_t left, std::uint32_t right, std::int64_t value,
                                 std::size_t at) {
                if (value == 0)
                    return;
                // Ids that no character maps to are passed over: a valid table may mention them,
                // but the font has nothing to attach the value to.
                const auto l = codesOfId.find(left);
                const auto r = codesOfId.find(right);
                if (l == codesOfId.end() || r == codesOfId.end())
                    return;
                // Where several characters share a glyph, each of them takes part: two characters
                // on the left and three on the right make six pairs out of one stored value.
                for (const char32_t a : l->second)
                    for (const char32_t b : r->second)
                        pairs[{ a, b }] = double(value) * unit;
                if (pairs.size() > MaxPairs)
                    reader.fail(at,
                                "the kerning holds more than " + std::to_string(MaxPairs)
                                        + " pairs");
            };
            // Returns a reference because a missing field and a NULL both end in an error here;
            // the kerning structures cannot be read without these arrays.
            const auto fieldArray
                    = [&](std::string_view name, std::size_t position) -> const CDeclaration & {
                const Field *a = SourceReader::field(f, name, position);
                const CDeclaration *d
                        = a ? reader.array(*a, kernWhat + "'s ." + std::string(name)) : nullptr;
                if (!d)
                    reader.fail(kern->nameOffset, kernWhat + " gives no ." + std::string(name));
                return *d;
            };
            // The flag in the font data decides how the structure behind kern_dsc is read, as
            // nothing in its own fields is consulted for that.
            if (kernClasses) {
                const CDeclaration &valuesDecl = fieldArray("class_pair_values", 0);
                const CDeclaration &leftDecl = fieldArray("left_class_mapping", 1);
                const CDeclaration &rightDecl = fieldArray("right_class_mapping", 2);
                const std::int64_t leftCount = reader.required(f, "left_class_cnt", 3,
                                                               kern->nameOffset, kernWhat, 0, 255);
                const std::int64_t rightCount = reader.required(f, "right_class_cnt", 4,
                                                                kern->nameOffset, kernWhat, 0, 255);
                const std::vector<std::int64_t> values = reader.numbers(valuesDecl, -128, 127);
                const std::vector<std::int64_t> leftMap = reader.numbers(leftDecl, 0, 255);
                const std::vector<std::int64_t> rightMap = reader.numbers(rightDecl, 0, 255);
                // Extra values are tolerated, too few are not. Together with the test in `classed`
                // this keeps the index used below inside the array.
                if (std::int64_t(values.size()) < leftCount * rightCount)
                    reader.fail(valuesDecl.nameOffset,
                                std::string(valuesDecl.name) + " holds "
                                        + std::to_string(values.size()) + " values, but "
                                        + std::to_string(leftCount) + " x "
                                        + std::to_string(rightCount) + " classes need "
                                        + std::to_string(leftCount * rightCount));
                // The glyphs of a class on each side, checked once; then every pair of them.
                const auto classed = [&](const std::vector<std::int64_t> &map,
                                         const CDeclaration &decl, std::int64_t count) {
                    // Only ids that some character uses are kept. One past the end of the mapping
                    // counts as class 0, without kerning; a class above the count is an error, as
                    // it would select a value outside the matrix.
                    std::vector<std::pair<std::uint32_t, std::int64_t>> ids;
                    for (const auto &entry : codesOfId) {
                        const std::uint32_t id = entry.first;
                        if (id >= map.size() || map[id] == 0)
                            continue;
                        if (map[id] > count)
                            reader.fail(decl.lists.front().items[id].offset,
                                        std::string(decl.name) + "[" + std::to_string(id)
                                                + "] is class " + std::to_string(map[id])
                                                + ", past " + kernWhat + "'s "
                                                + std::to_string(count));
                        ids.emplace_back(id, map[id]);
                    }
                    return ids;
                };
                const auto lefts = classed(leftMap, leftDecl, leftCount);
                const auto rights = classed(rightMap, rightDecl, rightCount);
                // Limits the work and not the result. The loops visit each combination even where
                // the value is 0 and `add` stores nothing, so the limit on stored pairs would not
                // stop them.
                constexpr std::size_t MaxVisits = std::size_t(1) << 26;
                if (lefts.size() * rights.size() > MaxVisits)
                    reader.fail(kern->nameOffset,
                                kernWhat + " puts more than " + std::to_string(MaxVisits)
                                        + " pairs of glyphs in classes");
                // Classes count from 1, so both are lowered by one. With 3 right classes, left
                // class 2 and right class 1 take value (2 - 1) * 3 + 0 = 3.
                for (const auto &[leftId, l] : lefts)
                    for (const auto &[rightId, r] : rights)
                        add(leftId, rightId, values[std::size_t((l - 1) * rightCount + (r - 1))],
                            valuesDecl.nameOffset);
            } else {
                const CDeclaration &idsDecl = fieldArray("glyph_ids", 0);
                const CDeclaration &valuesDecl = fieldArray("values", 1);
                const std::int64_t count = reader.required(f, "pair_cnt", 2, kern->nameOffset,
                                                           kernWhat, 0, (1L << 30) - 1);
                const std::vector<std::int64_t> ids = reader.numbers(idsDecl, 0, 65535);
                const std::vector<std::int64_t> values = reader.numbers(valuesDecl, -128, 127);
                // glyph_ids holds two ids for each value, so it must be twice as long as pair_cnt
                // says; longer arrays are accepted and the rest is ignored.
                if (std::int64_t(ids.size()) < 2 * count || std::int64_t(values.size()) < count)
                    reader.fail(kern->nameOffset,
                                kernWhat + "'s pair_cnt " + std::to_string(count) + " reads past "
                                        + std::string(std::int64_t(ids.size()) < 2 * count
                                                              ? idsDecl.name
                                                              : valuesDecl.name));
                for (std::int64_t p = 0; p < count; ++p)
                    add(std::uint32_t(ids[std::size_t(2 * p)]),
                        std::uint32_t(ids[std::size_t(2 * p + 1)]), values[std::size_t(p)],
                        idsDecl.nameOffset);
            }
            for (const auto &[key, pixels] : pairs)
                result.font.kerning.push_back({ key.first, key.second, pixels });
        }
    }

    // The banner's size and copyright, as written here and by the converter.
    if (const std::size_t at = original.find(" * Size: "); at != std::string_view::npos) {
        // Nine is the length of " * Size: ", so pos is at the first digit.
        std::size_t pos = at + 9;
        int size = 0;
        // The bound on size stops after six digits, which keeps the sum far from overflowing an
        // int. A longer number leaves a digit where " px" is expected, so it is ignored as a
        // whole.
        while (pos < original.size() && original[pos] >= '0' && original[pos] <= '9'
               && size < 100000)
            size = size * 10 + (original[pos++] - '0');
        // At least one digit and the unit are required. Otherwise the size stays unset, without an
        // error, as the banner is only a comment.
        if (pos > at + 9 && original.substr(pos, 3) == " px")
            result.font.size = size;
    }
    // Begins with the line break, so the words count only at the start of a line. Without a line
    // end after it the text is not taken.
    constexpr std::string_view CopyrightStart = "\n * Copyright: ";
    if (const std::size_t at = original.find(CopyrightStart); at != std::string_view::npos) {
        const std::size_t start = at + CopyrightStart.size();
        const std::size_t end = original.find('\n', start);
        if (end != std::string_view::npos)
            result.font.copyright = std::string(trimmed(original.substr(start, end - start)));
    }
    return result;
}

} // namespace glyph
