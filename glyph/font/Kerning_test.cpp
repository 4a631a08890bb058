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
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace glyph;

namespace glyph {
// Checks the kerning reader against known figures of installed fonts, against hand-made table
// bytes, and against FreeType and, where it is built in, HarfBuzz. For the hand-made tables,
// pairSets, classPairs and extension give subtables, gpos or kernTable wraps them into a whole
// table, kerned runs the reader over it with letters for glyphs, and expect turns the wanted pairs
// into the reader's own type. Tests over installed fonts skip or pass over a font whose file is
// not there. This printer stands in KerningPair's namespace because GoogleTest finds it by
// argument-dependent lookup, so that a failed comparison shows readable pairs.
void PrintTo(const KerningPair &pair, std::ostream *out)
{
    *out << "U+" << std::hex << unsigned(pair.left) << " U+" << unsigned(pair.right) << std::dec
         << ' ' << pair.units;
}
} // namespace glyph

namespace {

const std::string TestData = GLYPH_TESTDATA;
// Fixed system paths: each test that opens one first checks that the file exists, so a machine
// without these fonts does not fail.
const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Liberation 2 where it is, else the older package's folder.
std::string liberationSans()
{
    // The order of the list is the preference, since the first path that exists is returned.
    for (const char *path : { "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf" }) {
        if (std::filesystem::exists(path))
            return path;
    }
    // An empty path stands for no font found; callers test for it before they open a FontFace.
    return {};
}

// Sets the path alone and leaves whatever else a FontSource holds at its defaults.
FontSource fontFile(const std::string &path)
{
    FontSource source;
    source.path = path;
    return source;
}

// Both ends are included: range(0x20, 0x7E) gives 95 characters. The last one must lie below the
// greatest char32_t value, or the counter would wrap and the loop would not end.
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
    // Latin-1 starts at 0xA0, which leaves out the control codes from 0x7F to 0x9F. With 95 + 96 +
    // 256 = 447 characters, a test over every ordered pair makes 199,809 comparisons.
    for (const std::vector<char32_t> &block : { range(0xA0, 0xFF), range(0x400, 0x4FF) })
        characters.insert(characters.end(), block.begin(), block.end());
    return characters;
}

// Gives 0 for a pair that is not listed, which matches the reader's rule of leaving out pairs of
// no adjustment. It searches from the front, which is enough for a few lookups; the overload on a
// map serves the loops over every pair.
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
    // Keyed by left, then right. A repeated pair would silently keep its last value here, so the
    // check that each pair comes once has to be made on the vector, as the first test does.
    std::map<std::pair<char32_t, char32_t>, int> units;
    for (const KerningPair &p : pairs)
        units[{ p.left, p.right }] = p.units;
    return units;
}

int unitsOf(const std::map<std::pair<char32_t, char32_t>, int> &units, char32_t left,
            char32_t right)
{
    // Uses find rather than operator[], which would need a map that can change and would add an
    // entry for each pair asked about.
    const auto found = units.find({ left, right });
    return found == units.end() ? 0 : found->second;
}

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in:
// inside a helper it would leave the helper and let the test run on. It belongs directly in a test
// body, and it evaluates its argument more than once.
#define SKIP_WITHOUT(path)                                                                         \
    if ((path).empty() || !std::filesystem::exists(path))                                          \
    GTEST_SKIP() << "no font at '" << (path) << "'"

TEST(Kerning, DejaVuSansPullsTheClassicPairsTogether)
{
    SKIP_WITHOUT(DejaVuSans);
    const FontFace face(fontFile(DejaVuSans));
    // The figures below are counts of font units, so they hold just for this em size. The test
    // stops here if the installed font has another.
    ASSERT_EQ(face.face()->units_per_EM, 2048);
    const std::vector<KerningPair> pairs = fontKerning(face, printableAscii());
    // -131 of 2048 units is about -0.064 em, or roughly one pixel closer at 16 pixels to the em.
    EXPECT_EQ(unitsOf(pairs, U'A', U'V'), -131);
    EXPECT_EQ(unitsOf(pairs, U'T', U'o'), -348);
    // Sorted by left, then right, each pair once, none of no adjustment.
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
        // The same order as the sort at the end of kerningFromTables. The totals are gathered in
        // an unordered map, so without that sort the order would be arbitrary.
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    }));
    // is_sorted accepts equal neighbours, so repeats need a check of their own. Looking at
    // neighbours is enough, because sorting puts equal pairs side by side.
    EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end(),
                                 [](const auto &a, const auto &b) {
                                     return a.left == b.left && a.right == b.right;
                                 }),
              pairs.end());
    // A total can come to 0 although entries were added, as when one lookup gives -20 and another
    // 20. Such a pair is dropped when the totals are turned into the result.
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
    // Built by filtering the full ASCII result, so it keeps that result's order and can be
    // compared as a whole, with no sorting here.
    std::vector<KerningPair> expected;
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected), [](const KerningPair &p) {
        auto in = [](char32_t c) {
            return c == U'o' || c == U'V' || c == U'T' || c == U'A';
        };
        return in(p.left) && in(p.right);
    });
    // Guards the next comparison, which two empty lists would also pass.
    EXPECT_FALSE(expected.empty());
    // U+0056 is asked about twice yet its pairs must come once, and the unordered request must
    // give a sorted answer: ChosenGlyphs sorts the characters and removes repeats before it looks
    // up a glyph.
    EXPECT_EQ(fontKerning(face, some), expected);
    // With no characters there are no chosen glyphs, and kerningFromTables returns before it reads
    // a table.
    EXPECT_TRUE(fontKerning(face, {}).empty());
}

TEST(Kerning, BitmapFontsHaveNone)
{
    // The formats end at different places in fontKerning. BDF and PCF fonts are not sfnt files and
    // stop at the FT_IS_SFNT check, while an OTB file is an sfnt container and passes it, so its
    // empty result comes from reading the tables.
    for (const std::string &path :
         { TestData + "/tiny6x8.bdf", TestData + "/tiny6x8.pcf.gz", TestData + "/tiny6x8.otb",
           std::string("/usr/share/fonts/X11/misc/6x13.pcf.gz") }) {
        SCOPED_TRACE(path);
        // Passes over one absent file instead of skipping the test, so that the remaining formats
        // are still checked.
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
        // The first call has no buffer and a length of 0, which makes FreeType report the table's
        // size; the second call then fills a buffer of that size. An assertion on each stops the
        // test before bytes that were not loaded are compared.
        ASSERT_EQ(FT_Load_Sfnt_Table(face.face().get(), FT_MAKE_TAG('k', 'e', 'r', 'n'), 0, nullptr,
                                     &length),
                  0);
        std::string kern(length, '\0');
        ASSERT_EQ(FT_Load_Sfnt_Table(face.face().get(), FT_MAKE_TAG('k', 'e', 'r', 'n'), 0,
                                     reinterpret_cast<FT_Byte *>(kern.data()), &length),
                  0);
        const std::vector<char32_t> characters = europeanCharacters();
        // With gpos left empty its version reads as 0 rather than 1, so GposReader::read returns
        // false and the 'kern' table is used.
        const std::vector<KerningPair> found = detail::kerningFromTables(
                { .kern = kern }, characters, [&](char32_t c) { return face.glyphIndex(c); });
        const auto pairs = byCharacters(found);
        // Makes sure that the table gave a fair number of pairs; otherwise a reader that finds
        // nothing would be judged on zeros alone.
        EXPECT_GT(pairs.size(), 50u);
        int differing = 0;
        for (char32_t left : characters) {
            for (char32_t right : characters) {
                FT_Vector expected {};
                // FT_KERNING_UNSCALED gives the figure in font units, as the reader does, so no
                // character size has to be set on the face.
                FT_Get_Kerning(face.face().get(), face.glyphIndex(left), face.glyphIndex(right),
                               FT_KERNING_UNSCALED, &expected);
                // The reader leaves out characters without a glyph, whereas FreeType is asked here
                // about glyph 0 like any other. Whatever it answers for such a pair is set to 0 to
                // match.
                if (face.glyphIndex(left) == 0 || face.glyphIndex(right) == 0)
                    expected.x = 0;
                const int units = unitsOf(pairs, left, right);
                // The increment runs for each mismatch, but only the first ten are printed. With
                // 300 differing pairs the log shows ten, and the check after the loops reports the
                // total of 300.
                if (units != expected.x && ++differing <= 10)
                    ADD_FAILURE() << std::hex << "U+" << unsigned(left) << " U+" << unsigned(right)
                                  << std::dec << ": " << units << ", FreeType " << expected.x;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Tables made by hand, for the rules of reading them and for the damaged ones. Their glyphs
// are the capital letters, A = 1 to Z = 26.
unsigned letterGlyph(char32_t c)
{
    // The character map of the hand-made fonts: V becomes 22, and anything outside A to Z gives 0,
    // the value for a character the font lacks.
    return c >= U'A' && c <= U'Z' ? unsigned(c - U'A' + 1) : 0;
}

// Gives the same numbers as letterGlyph, for writing glyphs into table bytes. It does not check
// its argument, so it takes capital letters alone.
unsigned g(char letter)
{
    return unsigned(letter - 'A' + 1);
}

// Big-endian bytes, with offsets written once what they point to is placed.
struct Bytes
{
    std::string data;

    std::size_t size() const { return data.size(); }
    // Keeps the low 16 bits and writes the high byte first, so -50, passed as 0xFFCE, becomes FF
    // CE. Returning the object lets the fields of a header be chained in their order in the table.
    Bytes &u16(unsigned value)
    {
        data += char(value >> 8 & 0xFF);
        data += char(value & 0xFF);
        return *this;
    }
    // High half first, which keeps the whole number big-endian.
    Bytes &u32(std::uint32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
    // Takes exactly four bytes without looking for an end, so the name must have at least four
    // characters.
    Bytes &tag(const char *name)
    {
        data.append(name, 4);
        return *this;
    }
    Bytes &append(const std::string &bytes)
    {
        data += bytes;
        return *this;
    }
    // Overwrites two bytes already written, which is how an offset is filled in once its target
    // has a place. The position must lie inside the data, and an offset above 65535 would lose its
    // high bits.
    void set16(std::size_t at, unsigned value)
    {
        data[at] = char(value >> 8 & 0xFF);
        data[at + 1] = char(value & 0xFF);
    }
};

// Value record formats: the first glyph's XAdvance alone, and with the fields before and
// after it; the second glyph's XPlacement with an XAdvance that is no kerning.
constexpr unsigned Advance = 0x0004;
// Four fields of two bytes each, with XAdvance third. The reader has to step over both placements,
// 4 bytes, to reach it.
constexpr unsigned PlacementsAndAdvance = 0x000F;
// XPlacement at byte 0 and XAdvance at byte 2. The reader takes the placement of the second glyph
// and must leave its advance alone.
constexpr unsigned SecondPlacement = 0x0005;

// Writes a value record whose kerning part is `units`; every other field holds a number
// that must not count.
void valueRecord(Bytes &out, unsigned format, int units)
{
    // Fields are written from the lowest bit up, the order in which a value record stores them.
    // For format 0x000F and -50 units the record is 999, 999, -50, 999, so a reader that picks the
    // wrong field gives 999 and fails the test.
    for (unsigned bit = 1; bit <= 0x80; bit <<= 1) {
        if (!(format & bit))
            continue;
        // The kerning field is chosen by the whole format: 0x0005 counts as a second glyph's
        // record, any other as a first glyph's. For that reason 0x0005 cannot serve as the first
        // glyph's format here.
        const bool kerning = bit == (format == SecondPlacement ? 0x0001u : Advance);
        // Fields from bit 0x10 up are offsets to device tables, where 0 means none; 999 there
        // would point at unrelated bytes.
        out.u16(kerning ? unsigned(units) & 0xFFFF : bit >= 0x10 ? 0 : 999);
    }
}

struct Pair
{
    char second;
    int units; // the first glyph's advance, or with SecondPlacement the second's placement
};

// A format 1 subtable: each first letter with its second letters, in one value format.
std::string pairSets(const std::vector<std::pair<char, std::vector<Pair>>> &sets,
                     unsigned format1 = Advance, unsigned format2 = 0)
{
    Bytes out;
    // A header of 10 bytes: format, coverage offset, the two value formats and the number of sets.
    // The coverage offset, at byte 2, is written as 0 and set further down.
    out.u16(1).u16(0).u16(format1).u16(format2).u16(unsigned(sets.size()));
    const std::size_t offsets = out.size();
    for (std::size_t i = 0; i < sets.size(); ++i)
        out.u16(0);
    // Offsets count from the start of the subtable, which is the start of this buffer, so the
    // buffer's size at this moment is the offset itself.
    out.set16(2, unsigned(out.size()));
    // Coverage format 1, where a glyph's position in the list is its index. The letters must
    // therefore be written in the order of the sets, so that index i leads to the offset of set i.
    out.u16(1).u16(unsigned(sets.size()));
    for (const auto &set : sets)
        out.u16(g(set.first));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        out.set16(offsets + 2 * i, unsigned(out.size()));
        out.u16(unsigned(sets[i].second.size()));
        for (const Pair &pair : sets[i].second) {
            out.u16(g(pair.second));
            // When there is a second format, the first record's advance is 0 and the units go to
            // the second record. The reader adds both parts, so -7 comes out as 0 + -7 and is not
            // counted twice.
            valueRecord(out, format1, format2 ? 0 : pair.units);
            valueRecord(out, format2, pair.units);
        }
    }
    return out.data;
}

// A format 2 subtable: the first letters covered (as ranges), their classes (format 2), the
// second letters' classes (format 1, from A), and the advances by class.
std::string classPairs(const std::string &covered,
                       const std::vector<std::pair<char, unsigned>> &classes1,
                       const std::vector<unsigned> &classes2,
                       const std::vector<std::vector<int>> &units)
{
    Bytes out;
    // The first row sets the width for the whole matrix, so each row must have as many columns; a
    // shorter one would shift all rows after it.
    const unsigned class2Count = units.empty() ? 0 : unsigned(units[0].size());
    // A header of 16 bytes with the offsets at bytes 2, 8 and 10 left as 0. The tests on damaged
    // tables patch the class counts at bytes 12 and 14.
    out.u16(2)
            .u16(0)
            .u16(Advance)
            .u16(0)
            .u16(0)
            .u16(0)
            .u16(unsigned(units.size()))
            .u16(class2Count);
    // Row by row: the advance for classes c1 and c2 lies at byte 16 + 2 * (c1 * class2Count + c2),
    // which is how applyClassPairs finds it.
    for (const std::vector<int> &row : units)
        for (int value : row)
            out.u16(unsigned(value) & 0xFFFF);
    out.set16(2, unsigned(out.size()));
    out.u16(2).u16(unsigned(covered.size()));
    unsigned index = 0;
    // Each letter is a range of its own, from itself to itself, with the next coverage index.
    // Class pairs do not use that index, since applyClassPairs goes by the glyph's class.
    for (char letter : covered)
        out.u16(g(letter)).u16(g(letter)).u16(index++);
    out.set16(8, unsigned(out.size()));
    out.u16(2).u16(unsigned(classes1.size()));
    // The letters must be given in ascending order, because glyphClass searches these ranges by
    // halving. A covered letter that is not listed here gets class 0.
    for (const auto &[letter, value] : classes1)
        out.u16(g(letter)).u16(g(letter)).u16(value);
    out.set16(10, unsigned(out.size()));
    // An array of classes beginning at A. Letters past its end have class 0, so an empty list puts
    // all letters in class 0.
    out.u16(1).u16(g('A')).u16(unsigned(classes2.size()));
    for (unsigned value : classes2)
        out.u16(value);
    return out.data;
}

// An extension subtable holding a subtable of `type`.
std::string extension(const std::string &subtable, unsigned type = 2)
{
    Bytes out;
    // The extension's own header is 8 bytes long, hence the offset of 8. The offsets inside the
    // wrapped subtable count from its own start and stay right wherever it is placed.
    out.u16(1).u16(type).u32(8).append(subtable);
    return out.data;
}

struct Lookup
{
    // 2 is a pair adjustment and 9 an extension, in which case each subtable must already be
    // wrapped by extension().
    unsigned type = 2;
    std::vector<std::string> subtables;
    unsigned flag = 0;
    // How many offsets lead to each subtable.
    unsigned repeats = 1;
};

struct Feature
{
    const char *tag;
    // Indices into the list of lookups given to gpos. They are written unchecked, so that a test
    // can name a lookup that does not exist.
    std::vector<unsigned> lookups;
};

struct Script
{
    const char *tag;
    // Indices into the list of features given to gpos, which is how two scripts can lead to
    // different kern features.
    std::vector<unsigned> features;
};

// A GPOS table of the scripts (each with a default language system only), the features and
// the lookups.
std::string gpos(const std::vector<Lookup> &lookups,
                 const std::vector<Feature> &features = { { "kern", { 0 } } },
                 const std::vector<Script> &scripts = { { "latn", { 0 } } })
{
    Bytes out;
    // A header of 10 bytes, so the script list follows at offset 10. The offsets of the feature
    // list, at byte 6, and the lookup list, at byte 8, are set once those lists are begun.
    out.u16(1).u16(0).u16(10).u16(0).u16(0);
    const std::size_t scriptList = out.size();
    out.u16(unsigned(scripts.size()));
    for (const Script &script : scripts)
        out.tag(script.tag).u16(0);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // A record is a tag of 4 bytes and an offset of 2, after the list's 2-byte count. The
        // offset counts from the script list and not from the start of the table, hence the
        // subtraction.
        out.set16(scriptList + 2 + 6 * i + 4, unsigned(out.size() - scriptList));
        // The default language system follows these 4 bytes directly, and no other language
        // systems are listed.
        out.u16(4).u16(0);
        // 0xFFFF says that no feature is required, so kernLookupsOf takes its features from the
        // list alone.
        out.u16(0).u16(0xFFFF).u16(unsigned(scripts[i].features.size()));
        for (unsigned index : scripts[i].features)
            out.u16(index);
    }
    const std::size_t featureList = out.size();
    out.set16(6, unsigned(featureList));
    out.u16(unsigned(features.size()));
    for (const Feature &feature : features)
        out.tag(feature.tag).u16(0);
    for (std::size_t i = 0; i < features.size(); ++i) {
        out.set16(featureList + 2 + 6 * i + 4, unsigned(out.size() - featureList));
        out.u16(0).u16(unsigned(features[i].lookups.size()));
        for (unsigned index : features[i].lookups)
            out.u16(index);
    }
    const std::size_t lookupList = out.size();
    out.set16(8, unsigned(lookupList));
    out.u16(unsigned(lookups.size()));
    for (std::size_t i = 0; i < lookups.size(); ++i)
        out.u16(0);
    for (std::size_t i = 0; i < lookups.size(); ++i) {
        const std::size_t lookup = out.size();
        // Lookups are placed from the start of the lookup list, while their subtables, below, are
        // placed from the start of the lookup.
        out.set16(lookupList + 2 + 2 * i, unsigned(lookup - lookupList));
        const unsigned repeats = lookups[i].repeats;
        const std::size_t count = lookups[i].subtables.size() * repeats;
        out.u16(lookups[i].type).u16(lookups[i].flag).u16(unsigned(count));
        for (std::size_t s = 0; s < count; ++s)
            out.u16(0);
        for (std::size_t s = 0; s < lookups[i].subtables.size(); ++s) {
            // Several offsets can lead to one copy of the subtable. With 5000 repeats the offsets
            // take 10,000 bytes after the 6-byte header, so the subtable lies at 10,006, well
            // within 16 bits.
            for (unsigned r = 0; r < repeats; ++r)
                out.set16(lookup + 6 + 2 * (s * repeats + r), unsigned(out.size() - lookup));
            out.append(lookups[i].subtables[s]);
        }
    }
    return out.data;
}

// Serves both as an entry to write into a 'kern' table and, through expect, as a pair wanted from
// the reader.
struct KernPair
{
    char left;
    char right;
    int units;
};

struct KernSubtable
{
    std::vector<KernPair> pairs;
    // The high byte is the subtable's format and the low bits are flags: 0x0009 is horizontal with
    // override, 0x0201 is horizontal but of format 2, which the reader passes over.
    unsigned coverage = 0x0001; // format 0, horizontal
};

// A version 0 kern table.
std::string kernTable(const std::vector<KernSubtable> &subtables)
{
    Bytes out;
    out.u16(0).u16(unsigned(subtables.size()));
    for (const KernSubtable &subtable : subtables) {
        // The length counts the 14 bytes of header and 6 for each pair; the reader adds it to its
        // position to reach the next subtable.
        out.u16(0).u16(unsigned(14 + 6 * subtable.pairs.size())).u16(subtable.coverage);
        // The three zeros after the pair count are fields that help a binary search. The reader
        // goes through the pairs in order and does not look at them.
        out.u16(unsigned(subtable.pairs.size())).u16(0).u16(0).u16(0);
        for (const KernPair &pair : subtable.pairs)
            out.u16(g(pair.left)).u16(g(pair.right)).u16(unsigned(pair.units) & 0xFFFF);
    }
    return out.data;
}

// GDEF 1.0 giving the letters listed the class of a mark.
std::string gdefMarks(const std::string &marks)
{
    Bytes out;
    // The 12-byte header puts the glyph class table at offset 12 and leaves the other offsets
    // null.
    out.u16(1).u16(0).u16(12).u16(0).u16(0).u16(0);
    out.u16(2).u16(unsigned(marks.size()));
    // One range for each letter with class 3, the mark class. The letters must be ascending, as
    // glyphClass finds them by halving.
    for (char letter : marks)
        out.u16(g(letter)).u16(g(letter)).u16(3);
    return out.data;
}

std::vector<KerningPair> kerned(const detail::KerningTables &tables,
                                const std::string &characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
{
    // Widens each char by itself, which is right for ASCII letters but would not decode UTF-8.
    const std::vector<char32_t> wide(characters.begin(), characters.end());
    return detail::kerningFromTables(tables, wide, letterGlyph);
}

// Keeps the order it is given, so the expected pairs must be listed by left, then right, as the
// reader sorts them.
std::vector<KerningPair> expect(const std::vector<KernPair> &pairs)
{
    std::vector<KerningPair> out;
    for (const KernPair &p : pairs)
        out.push_back({ char32_t(p.left), char32_t(p.right), p.units });
    return out;
}

// Drops bytes from the end. It must not be asked for more than the string holds, or the unsigned
// size would wrap.
std::string cut(std::string bytes, std::size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Takes its string by value, so a subtable shared by several cases stays as it was. The position
// counts from the start of the string given: a subtable's own start when it is patched before gpos
// wraps it.
std::string patched(std::string bytes, std::size_t at, unsigned value)
{
    bytes[at] = char(value >> 8 & 0xFF);
    bytes[at + 1] = char(value & 0xFF);
    return bytes;
}

// The cases fill these fields by position, so their order matters. Those with defaults stand last,
// which lets a case leave them out.
struct TableCase
{
    const char *what;
    std::string gpos;
    std::string kern;
    std::vector<KernPair> expected;
    std::string gdef = {};
    std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
};

TEST(Kerning, ReadsTheRulesOfHandMadeTables)
{
    const std::string avw
            = pairSets({ { 'A', { { 'V', -50 }, { 'W', -30 } } }, { 'T', { { 'A', -20 } } } });
    // In the class pair case T has first class 2 and so the row 5, 0, -25. A is of second class 2
    // and gets -25, L and T are of class 0 and get 5, and V and W of class 1 get 0 and are left
    // out. Where a pair set stands before a class subtable, A V is already taken at -50, so the
    // class row decides just A W, at -100.
    const std::vector<TableCase> cases = {
        { "glyph pairs",
          gpos({ { 2, { avw } } }),
          "",
          { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "the advance among the other fields",
          gpos({ { 2, { pairSets({ { 'A', { { 'V', -50 } } } }, PlacementsAndAdvance) } } }),
          "",
          { { 'A', 'V', -50 } } },
        { "the second glyph's placement",
          gpos({ { 2,
                   { pairSets({ { 'A', { { 'V', -7 } } } }, PlacementsAndAdvance,
                              SecondPlacement) } } }),
          "",
          { { 'A', 'V', -7 } } },
        { "class pairs, class 0 for the letters left out",
          gpos({ { 2,
                   { classPairs(
                           "ALT", { { 'A', 1 }, { 'L', 1 }, { 'T', 2 } },
                           { 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1 },
                           { { 0, 0, 0 }, { 0, -40, 0 }, { 5, 0, -25 } }) } } }),
          "",
          { { 'A', 'V', -40 },
            { 'A', 'W', -40 },
            { 'L', 'V', -40 },
            { 'L', 'W', -40 },
            { 'T', 'A', -25 },
            { 'T', 'L', 5 },
            { 'T', 'T', 5 } },
          "",
          "ALTVW" },
        { "the first subtable to hold a pair decides it",
          gpos({ { 2,
                   { pairSets({ { 'A', { { 'V', -50 } } } }),
                     classPairs("A", { { 'A', 1 } }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1 },
                                { { 0, 0 }, { 0, -100 } }) } } }),
          "",
          { { 'A', 'V', -50 }, { 'A', 'W', -100 } } },
        { "a class subtable decides its first glyph's pairs, of no adjustment too",
          gpos({ { 2,
                   { classPairs("A", { { 'A', 1 } }, {}, { { 0 }, { 0 } }),
                     pairSets({ { 'A', { { 'V', -50 } } }, { 'T', { { 'A', -20 } } } }) } } }),
          "",
          { { 'T', 'A', -20 } } },
        { "a first class past the subtable's classes leaves it to the next",
          gpos({ { 2, { classPairs("A", { { 'A', 5 } }, {}, { { -9 }, { -9 } }), avw } } }),
          "",
          { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "lookups add up",
          gpos({ { 2, { avw } }, { 2, { pairSets({ { 'A', { { 'V', -20 } } } }) } } },
               { { "kern", { 0, 1 } } }),
          "",
          { { 'A', 'V', -70 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "through an extension",
          gpos({ { 9, { extension(avw) } } }),
          "",
          { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "only the lookups of the kern feature",
          gpos({ { 2, { avw } }, { 2, { pairSets({ { 'A', { { 'V', -20 } } } }) } } },
               { { "kern", { 0 } }, { "dist", { 1 } } }, { { "latn", { 0, 1 } } }),
          "",
          { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "Latin before the default script",
          gpos({ { 2, { avw } }, { 2, { pairSets({ { 'A', { { 'V', -20 } } } }) } } },
               { { "kern", { 1 } }, { "kern", { 0 } } }, { { "DFLT", { 0 } }, { "latn", { 1 } } }),
          "",
          { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "the default script where Latin has no kern feature",
          gpos({ { 2, { avw } }, { 2, { pairSets({ { 'A', { { 'V', -20 } } } }) } } },
               { { "kern", { 1 } }, { "mark", { 0 } } }, { { "DFLT", { 0 } }, { "latn", { 1 } } }),
          "",
          { { 'A', 'V', -20 } } },
        { "a lookup that skips marks passes over them",
          gpos({ { 2, { avw }, 0x0008 } }),
          "",
          { { 'A', 'W', -30 }, { 'T', 'A', -20 } },
          gdefMarks("V") },
        { "the kern table where GPOS has no kern feature",
          gpos({ { 2, { avw } } }, { { "mark", { 0 } } }),
          kernTable({ { { { 'A', 'V', -40 }, { 'L', 'T', -60 } } } }),
          { { 'A', 'V', -40 }, { 'L', 'T', -60 } } },
        { "not the kern table where GPOS kerns",
          gpos({ { 2, { avw } } }),
          kernTable({ { { { 'A', 'V', -40 }, { 'L', 'T', -60 } } } }),
          { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "kern subtables add up, or override",
          "",
          kernTable({ { { { 'A', 'V', -40 }, { 'L', 'T', -60 } } },
                      { { { 'A', 'V', -5 } } },
                      { { { 'L', 'T', -7 } }, 0x0009 } }),
          { { 'A', 'V', -45 }, { 'L', 'T', -7 } } },
        { "no vertical, cross-stream, minimum or format 2 kern subtables",
          "",
          kernTable({ { { { 'A', 'V', -40 } } },
                      { { { 'A', 'V', -1 } }, 0x0000 },
                      { { { 'A', 'V', -2 } }, 0x0003 },
                      { { { 'A', 'V', -3 } }, 0x0005 },
                      { { { 'A', 'V', -4 } }, 0x0201 } }),
          { { 'A', 'V', -40 } } },
    };
    for (const TableCase &c : cases) {
        // Adds the case's description to a failure, which would otherwise point at the shared
        // comparison below and not say which table was read.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kerned({ .gpos = c.gpos, .kern = c.kern, .gdef = c.gdef }, c.characters),
                  expect(c.expected));
    }
}

TEST(Kerning, ReadsDamagedTablesAsFarAsTheyAreSound)
{
    const std::string avw
            = pairSets({ { 'A', { { 'V', -50 }, { 'W', -30 } } }, { 'T', { { 'A', -20 } } } });
    // A's set comes last in the bytes, so cutting the end shortens it and nothing else. A record
    // is 4 bytes: dropping 4 loses A Y, while dropping 5 leaves 7 bytes of records, of which 7 / 4
    // = 1 is whole, and A W goes too.
    const std::string lastSetOfThree = pairSets(
            { { 'T', { { 'A', -20 } } }, { 'A', { { 'V', -50 }, { 'W', -30 }, { 'Y', -10 } } } });
    // V, the 22nd letter, is the one with second class 1, so A V gives -100 and A's other pairs
    // give 0.
    const std::string classes = classPairs("A", { { 'A', 1 } }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 },
                                           { { 0, 0 }, { 0, -100 } });
    const std::vector<KernPair> avwPairs
            = { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } };
    Bytes zeroLengthKern;
    // Claims 65,535 subtables but gives the first a length of 0. Its one pair is read by its pair
    // count, then the reader stops because a length under 6 would not carry it past the header.
    zeroLengthKern.u16(0).u16(0xFFFF).u16(0).u16(0).u16(0x0001).u16(1).u16(0).u16(0).u16(0);
    zeroLengthKern.u16(g('A')).u16(g('V')).u16(unsigned(-40) & 0xFFFF);
    Bytes farExtension;
    // An offset near the top of 32 bits. TableBytes::target compares it with the bytes that are
    // left before it adds anything, so the sum cannot wrap round into the table.
    farExtension.u16(1).u16(2).u32(0xFFFFFFF0);
    // The two patched class counts end differently. 65,535 second classes make a row of 131,070
    // bytes, so no row fits and the next subtable decides A's pairs. 65,535 first classes still
    // leave A's row whole: A V gives -100, and the row closes A, so the later A W of -30 is not
    // added.
    const std::vector<TableCase> cases = {
        { "a pair set cut after its second record",
          cut(gpos({ { 2, { lastSetOfThree } } }), 4),
          "",
          { { 'A', 'V', -50 }, { 'A', 'W', -30 }, { 'T', 'A', -20 } } },
        { "a pair set cut within its second record",
          cut(gpos({ { 2, { lastSetOfThree } } }), 5),
          "",
          { { 'A', 'V', -50 }, { 'T', 'A', -20 } } },
        { "a coverage past the end",
          gpos({ { 2, { patched(avw, 2, 0xFFF0), pairSets({ { 'A', { { 'V', -1 } } } }) } } }),
          "",
          { { 'A', 'V', -1 } } },
        { "a pair set past the end",
          gpos({ { 2, { patched(avw, 10, 0xFFF0) } } }),
          "",
          { { 'T', 'A', -20 } } },
        { "class rows past the end leave the pairs to the next subtable",
          gpos({ { 2, { patched(classes, 14, 0xFFFF), avw } } }), "", avwPairs },
        { "more first classes than the table holds",
          gpos({ { 2, { patched(classes, 12, 0xFFFF), avw } } }),
          "",
          { { 'A', 'V', -100 }, { 'T', 'A', -20 } } },
        { "a lookup list past the end: the kern table instead",
          patched(gpos({ { 2, { avw } } }), 8, 0xFFF0),
          kernTable({ { { { 'L', 'T', -60 } } } }),
          { { 'L', 'T', -60 } } },
        { "a lookup index past the lookup list",
          gpos({ { 2, { avw } } }, { { "kern", { 7, 0, 0xFFFF } } }), "", avwPairs },
        { "a lookup named again and again, applied once",
          gpos({ { 2, { avw } } }, { { "kern", std::vector<unsigned>(1000, 0) } }), "", avwPairs },
        { "a subtable reached again and again within its lookup", gpos({ { 2, { avw }, 0, 5000 } }),
          "", avwPairs },
        { "an extension within an extension is not followed",
          gpos({ { 9,
                   { extension(extension(avw), 9),
                     extension(pairSets({ { 'A', { { 'V', -1 } } } })) } } }),
          "",
          { { 'A', 'V', -1 } } },
        { "an extension past the end, or to nothing",
          gpos({ { 9, { farExtension.data, patched(extension(avw), 6, 0), extension(avw) } } }), "",
          avwPairs },
        { "a kern table cut within its pairs",
          "",
          cut(kernTable({ { { { 'A', 'V', -40 }, { 'L', 'T', -60 }, { 'T', 'A', -20 } } } }), 4),
          { { 'A', 'V', -40 }, { 'L', 'T', -60 } } },
        { "a kern subtable of no length among many",
          "",
          zeroLengthKern.data,
          { { 'A', 'V', -40 } } },
        { "a kern subtable past the end",
          "",
          patched(kernTable({ { { { 'A', 'V', -40 } } }, { { { 'A', 'V', -5 } } } }), 6, 0xFFF0),
          { { 'A', 'V', -40 } } },
        { "a glyph class table past the end skips nothing", gpos({ { 2, { avw }, 0x0008 } }), "",
          avwPairs, patched(gdefMarks("V"), 4, 0xFFF0) },
    };
    for (const TableCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kerned({ .gpos = c.gpos, .kern = c.kern, .gdef = c.gdef }, c.characters),
                  expect(c.expected));
    }
}

// Every length a table can be cut to: the reader stays inside and never stops short of the
// end. A table of glyph pairs alone loses pairs as it shrinks, and never changes one.
TEST(Kerning, TablesCutAtEveryLength)
{
    // One lookup of plain pair sets and one through an extension, five pairs in all, so that the
    // cuts pass through both paths.
    const std::string glyphPairs
            = gpos({ { 2,
                       { pairSets({ { 'A', { { 'V', -50 }, { 'W', -30 } } },
                                    { 'T', { { 'A', -20 }, { 'O', -9 } } } }) } },
                     { 9, { extension(pairSets({ { 'L', { { 'T', -60 } } } })) } } },
                   { { "kern", { 0, 1 } } });
    const std::vector<KerningPair> whole = kerned({ .gpos = glyphPairs });
    ASSERT_EQ(whole.size(), 5u);
    // The last length is the whole table, so the loop also covers the uncut case.
    for (std::size_t length = 0; length <= glyphPairs.size(); ++length) {
        SCOPED_TRACE(length);
        // Asks that each pair found be one of the whole table's, units included, and not how many
        // are left. An added or altered pair fails, a lost one does not.
        for (const KerningPair &pair :
             kerned({ .gpos = std::string_view(glyphPairs).substr(0, length) }))
            EXPECT_NE(std::find(whole.begin(), whole.end(), pair), whole.end());
    }

    // Class subtables cannot be held to the rule above. A class table cut short puts glyphs in
    // class 0 and so changes their values, and a class subtable that no longer reads leaves its
    // pairs to the next one.
    const std::string mixed
            = gpos({ { 2,
                       { classPairs("ALT", { { 'A', 1 }, { 'L', 1 }, { 'T', 2 } }, { 2, 0, 0, 1 },
                                    { { 0, 0, 0 }, { 0, -40, 0 }, { 5, 0, -25 } }),
                         pairSets({ { 'A', { { 'V', -50 } } } }, PlacementsAndAdvance,
                                  SecondPlacement) } },
                     { 9, { extension(pairSets({ { 'L', { { 'T', -60 } } } })) }, 0x0008 } },
                   { { "kern", { 0, 1 } } }, { { "DFLT", { 0 } }, { "latn", { 0 } } });
    const std::string kern = kernTable(
            { { { { 'A', 'V', -40 }, { 'L', 'T', -60 } } }, { { { 'A', 'V', -5 } }, 0x0009 } });
    const std::string gdef = gdefMarks("VW");
    for (std::size_t length = 0; length <= mixed.size(); ++length) {
        const std::string_view gposPart = std::string_view(mixed).substr(0, length);
        // The 'kern' and GDEF tables are shorter than the GPOS table, so each grows to its full
        // length and then stays there. While GPOS is cut too short to show its kern feature, the
        // 'kern' part is what gets read.
        const std::string_view kernPart
                = std::string_view(kern).substr(0, std::min(length, kern.size()));
        const std::string_view gdefPart
                = std::string_view(gdef).substr(0, std::min(length, gdef.size()));
        for (const KerningPair &pair :
             kerned({ .gpos = gposPart, .kern = kernPart, .gdef = gdefPart })) {
            // What must hold at any length: both characters were asked about and have glyphs, and
            // no pair of 0 units is listed. The length is added to the message to say which cut
            // failed.
            EXPECT_TRUE(letterGlyph(pair.left) && letterGlyph(pair.right)) << length;
            EXPECT_NE(pair.units, 0) << length;
        }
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
        // A new font's scale is the face's units per em, so positions come out in font units,
        // ready to compare with KerningPair::units.
        m_font = hb_font_create(face);
        // HarfBuzz counts references: the font holds the face and the face holds the blob, so the
        // references made here can be given up at once.
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        m_buffer = hb_buffer_create();
    }
    ~HarfBuzzFont()
    {
        hb_buffer_destroy(m_buffer);
        hb_font_destroy(m_font);
    }
    // The class owns two raw HarfBuzz references, and a copied object would release them a second
    // time.
    HarfBuzzFont(const HarfBuzzFont &) = delete;
    HarfBuzzFont &operator=(const HarfBuzzFont &) = delete;

    // The first glyph's advance beyond its own, plus the second's shift: false when the
    // pair did not come out as its two glyphs.
    bool kerning(char32_t left, char32_t right, unsigned leftGlyph, unsigned rightGlyph, int &units)
    {
        const std::uint32_t text[2] = { left, right };
        // One buffer serves all pairs. Clearing it also drops its direction and script, which is
        // why they are set again for each pair.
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
        // Glyphs that were joined or replaced say nothing about the pair's kerning. In that case
        // units is left as it was, so callers must look at the result first.
        if (count != 2 || info[0].codepoint != leftGlyph || info[1].codepoint != rightGlyph)
            return false;
        // The same sum as the reader's: what was added to the first glyph's advance, plus the
        // second glyph's shift, which answers to its XPlacement.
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
        // The reader is asked once for the whole set, while HarfBuzz shapes one pair at a time, so
        // this also shows that the other characters do not alter a pair.
        const auto pairs = byCharacters(fontKerning(face, c.characters));
        EXPECT_GT(pairs.size(), 50u);
        int differing = 0;
        int unshaped = 0;
        for (char32_t left : c.characters) {
            for (char32_t right : c.characters) {
                const unsigned leftGlyph = face.glyphIndex(left);
                const unsigned rightGlyph = face.glyphIndex(right);
                int expected = 0;
                // HarfBuzz's figure for a glyph the font lacks would mean nothing here, so such
                // pairs are left out of the comparison.
                if (leftGlyph == 0 || rightGlyph == 0)
                    continue;
                if (!harfBuzz.kerning(left, right, leftGlyph, rightGlyph, expected)) {
                    // Pairs that could not be compared are counted, and the count must end at 0.
                    // Otherwise they would drop out of the test unseen.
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

// Holds HarfBuzzFont to the figures that the first test expects of fontKerning, so that an error
// in the helper itself shows here.
TEST(Kerning, HarfBuzzShapesTheClassicPairsOfDejaVuSansAlike)
{
    SKIP_WITHOUT(DejaVuSans);
    const FontFace face(fontFile(DejaVuSans));
    HarfBuzzFont harfBuzz(DejaVuSans);
    int units = 0;
    // Asserted rather than expected, because units has a meaning only when the call returns true.
    ASSERT_TRUE(harfBuzz.kerning(U'A', U'V', face.glyphIndex(U'A'), face.glyphIndex(U'V'), units));
    EXPECT_EQ(units, -131);
    ASSERT_TRUE(harfBuzz.kerning(U'T', U'o', face.glyphIndex(U'T'), face.glyphIndex(U'o'), units));
    EXPECT_EQ(units, -348);
}

#endif

} // namespace
