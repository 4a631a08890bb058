// SPDX-License-Identifier: MIT
#include "Kerning.h"

#include "KerningTables.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace glyph {

namespace {

constexpr std::uint32_t tableTag(const char (&name)[5])
{
    return std::uint32_t(static_cast<unsigned char>(name[0])) << 24
            | std::uint32_t(static_cast<unsigned char>(name[1])) << 16
            | std::uint32_t(static_cast<unsigned char>(name[2])) << 8
            | std::uint32_t(static_cast<unsigned char>(name[3]));
}

// The most pairs and records one call looks at: far above what any real font needs for
// thousands of characters, it ends the work of a table made to repeat itself (thousands of
// lookups over one large subtable, say).
constexpr std::uint64_t WorkBudget = std::uint64_t(1) << 26;

// Big-endian reads within one table. A read past its end gives 0; the counts of arrays are
// cut to what lies inside (soundCount), so that nothing is read or walked outside.
class TableBytes
{
public:
    explicit TableBytes(std::string_view bytes) : m_bytes(bytes) { }

    bool fits(std::size_t at, std::size_t length) const
    {
        return at <= m_bytes.size() && length <= m_bytes.size() - at;
    }
    std::uint16_t u16(std::size_t at) const
    {
        if (!fits(at, 2))
            return 0;
        return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
    }
    std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const
    {
        if (!fits(at, 4))
            return 0;
        return std::uint32_t(u16(at)) << 16 | u16(at + 2);
    }
    // How many of `count` records of `size` bytes from `at` lie within the table.
    std::size_t soundCount(std::size_t at, std::size_t count, std::size_t size) const
    {
        if (at > m_bytes.size())
            return 0;
        if (size == 0)
            return count;
        return std::min(count, (m_bytes.size() - at) / size);
    }
    // The place `offset` bytes past `base`, when it lies inside the table and is not null.
    bool target(std::size_t base, std::size_t offset, std::size_t &at) const
    {
        if (offset == 0 || !fits(base, offset) || base + offset >= m_bytes.size())
            return false;
        at = base + offset;
        return true;
    }

private:
    unsigned byte(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }
    std::string_view m_bytes;
};

// The characters asked about that the font has, numbered, and the way from a glyph back to
// them (several characters may share one glyph).
class ChosenGlyphs
{
public:
    ChosenGlyphs(std::span<const char32_t> characters,
                 const std::function<unsigned(char32_t)> &glyphOf)
    {
        std::vector<char32_t> sorted(characters.begin(), characters.end());
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        unsigned highest = 0;
        for (char32_t c : sorted) {
            const unsigned glyph = glyphOf(c);
            // The tables number glyphs in 16 bits.
            if (glyph == 0 || glyph > 0xFFFF)
                continue;
            m_characters.push_back(c);
            m_glyphOf.push_back(static_cast<std::uint16_t>(glyph));
            highest = std::max(highest, glyph);
        }
        if (m_characters.empty())
            return;
        m_first.assign(std::size_t(highest) + 1, None);
        m_next.assign(m_characters.size(), None);
        for (std::uint32_t i = static_cast<std::uint32_t>(m_characters.size()); i-- > 0;) {
            m_next[i] = m_first[m_glyphOf[i]];
            m_first[m_glyphOf[i]] = i;
        }
        m_glyphs = m_glyphOf;
        std::sort(m_glyphs.begin(), m_glyphs.end());
        m_glyphs.erase(std::unique(m_glyphs.begin(), m_glyphs.end()), m_glyphs.end());
    }

    std::uint32_t count() const { return static_cast<std::uint32_t>(m_characters.size()); }
    char32_t character(std::uint32_t index) const { return m_characters[index]; }
    std::uint16_t glyph(std::uint32_t index) const { return m_glyphOf[index]; }
    bool chosen(unsigned glyph) const { return glyph < m_first.size() && m_first[glyph] != None; }
    // The distinct glyphs of the characters, ascending.
    const std::vector<std::uint16_t> &glyphs() const { return m_glyphs; }

    template<class Visit>
    void forEachCharacter(unsigned glyph, Visit visit) const
    {
        if (glyph >= m_first.size())
            return;
        for (std::uint32_t i = m_first[glyph]; i != None; i = m_next[i])
            visit(i);
    }

private:
    static constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
    std::vector<char32_t> m_characters;
    std::vector<std::uint16_t> m_glyphOf;
    std::vector<std::uint16_t> m_glyphs;
    std::vector<std::uint32_t> m_first; // by glyph: its first character, or None
    std::vector<std::uint32_t> m_next; // by character: the next one of the same glyph
};

std::uint64_t pairKey(std::uint32_t left, std::uint32_t right)
{
    return std::uint64_t(left) << 32 | right;
}

// The class a class definition table gives a glyph; 0 for glyphs it leaves out.
unsigned glyphClass(const TableBytes &table, std::size_t at, unsigned glyph)
{
    switch (table.u16(at)) {
    case 1: {
        const unsigned start = table.u16(at + 2);
        const std::size_t count = table.soundCount(at + 6, table.u16(at + 4), 2);
        if (glyph < start || glyph - start >= count)
            return 0;
        return table.u16(at + 6 + 2 * std::size_t(glyph - start));
    }
    case 2: {
        // Ranges in ascending order, found by halving; unordered ones find something, or
        // nothing, and no more.
        std::size_t low = 0;
        std::size_t high = table.soundCount(at + 4, table.u16(at + 2), 6);
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            const std::size_t record = at + 4 + 6 * middle;
            if (glyph < table.u16(record))
                high = middle;
            else if (glyph > table.u16(record + 2))
                low = middle + 1;
            else
                return table.u16(record + 4);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// GDEF's glyph classes, and which of them a lookup's flag passes over.
constexpr unsigned BaseClass = 1;
constexpr unsigned LigatureClass = 2;
constexpr unsigned MarkClass = 3;
constexpr unsigned IgnoreBaseGlyphs = 0x0002;
constexpr unsigned IgnoreLigatures = 0x0004;
constexpr unsigned IgnoreMarks = 0x0008;

bool passesOver(unsigned lookupFlag, unsigned glyphClass)
{
    return (glyphClass == BaseClass && (lookupFlag & IgnoreBaseGlyphs))
            || (glyphClass == LigatureClass && (lookupFlag & IgnoreLigatures))
            || (glyphClass == MarkClass && (lookupFlag & IgnoreMarks));
}

// A value record's bits: XPlacement, YPlacement, XAdvance come first, in that order.
constexpr unsigned XPlacement = 0x0001;
constexpr unsigned XAdvance = 0x0004;

std::size_t valueSize(unsigned format)
{
    return 2 * std::size_t(std::popcount(format & 0xFFFF));
}

int xAdvance(const TableBytes &table, std::size_t at, unsigned format)
{
    if (!(format & XAdvance))
        return 0;
    return table.s16(at + valueSize(format & (XAdvance - 1)));
}

int xPlacement(const TableBytes &table, std::size_t at, unsigned format)
{
    return (format & XPlacement) ? table.s16(at) : 0;
}

class GposReader
{
public:
    GposReader(std::string_view gpos, std::string_view gdef, const ChosenGlyphs &glyphs,
               std::unordered_map<std::uint64_t, int> &totals)
        : m_table(gpos), m_glyphs(glyphs), m_totals(totals), m_closed(glyphs.count(), 0),
          m_hasTaken(glyphs.count(), 0)
    {
        readGlyphClasses(gdef);
    }

    // Adds the adjustments of the kern feature's pair lookups to the totals. False when
    // the table has no kern feature for the Latin or the default script, or no lookup list.
    bool read()
    {
        if (m_table.u16(0) != 1)
            return false;
        std::vector<unsigned> lookups;
        if (!kernLookups(lookups))
            return false;
        // Without its lookups the feature kerns nothing: the 'kern' table may.
        std::size_t lookupList = 0;
        if (!m_table.target(0, m_table.u16(8), lookupList))
            return false;
        const std::size_t lookupCount
                = m_table.soundCount(lookupList + 2, m_table.u16(lookupList), 2);
        for (unsigned index : lookups) {
            std::size_t lookup = 0;
            if (index >= lookupCount
                || !m_table.target(lookupList, m_table.u16(lookupList + 2 + 2 * std::size_t(index)),
                                   lookup))
                continue;
            applyLookup(lookup);
            if (m_work > WorkBudget)
                break;
        }
        return true;
    }

private:
    void readGlyphClasses(std::string_view gdef)
    {
        const TableBytes table(gdef);
        std::size_t classes = 0;
        m_classOf.assign(m_glyphs.count(), 0);
        if (table.u16(0) != 1 || !table.target(0, table.u16(4), classes))
            return;
        for (std::uint32_t i = 0; i < m_glyphs.count(); ++i)
            m_classOf[i] = glyphClass(table, classes, m_glyphs.glyph(i));
    }

    // The default language system of a script in the script list, if it has one.
    bool defaultLanguage(std::uint32_t scriptTag, std::size_t &languageSystem) const
    {
        std::size_t scripts = 0;
        if (!m_table.target(0, m_table.u16(4), scripts))
            return false;
        const std::size_t count = m_table.soundCount(scripts + 2, m_table.u16(scripts), 6);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = scripts + 2 + 6 * i;
            std::size_t script = 0;
            if (m_table.u32(record) == scriptTag
                && m_table.target(scripts, m_table.u16(record + 4), script))
                return m_table.target(script, m_table.u16(script), languageSystem);
        }
        return false;
    }

    // The lookups of the kern features of one language system, in lookup list order, each
    // once. False when it names no kern feature.
    bool kernLookupsOf(std::size_t languageSystem, std::vector<unsigned> &lookups) const
    {
        std::size_t features = 0;
        if (!m_table.target(0, m_table.u16(6), features))
            return false;
        const std::size_t featureCount = m_table.soundCount(features + 2, m_table.u16(features), 6);
        std::vector<unsigned> featureIndices;
        if (const unsigned required = m_table.u16(languageSystem + 2); required != 0xFFFF)
            featureIndices.push_back(required);
        const std::size_t indexCount
                = m_table.soundCount(languageSystem + 6, m_table.u16(languageSystem + 4), 2);
        for (std::size_t i = 0; i < indexCount; ++i)
            featureIndices.push_back(m_table.u16(languageSystem + 6 + 2 * i));
        std::sort(featureIndices.begin(), featureIndices.end());
        featureIndices.erase(std::unique(featureIndices.begin(), featureIndices.end()),
                             featureIndices.end());

        bool found = false;
        for (unsigned index : featureIndices) {
            const std::size_t record = features + 2 + 6 * std::size_t(index);
            std::size_t feature = 0;
            if (index >= featureCount || m_table.u32(record) != tableTag("kern"))
                continue;
            found = true;
            if (!m_table.target(features, m_table.u16(record + 4), feature))
                continue;
            const std::size_t count = m_table.soundCount(feature + 4, m_table.u16(feature + 2), 2);
            for (std::size_t i = 0; i < count; ++i)
                lookups.push_back(m_table.u16(feature + 4 + 2 * i));
        }
        std::sort(lookups.begin(), lookups.end());
        lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
        return found;
    }

    // The kern feature of the Latin script's default language system, since the characters
    // kerned are for the most part Latin (and the digits and punctuation set among them);
    // where 'latn' has none, that of the default script (DFLT). Fonts give DFLT less: DejaVu
    // keeps its Latin pairs out of it, Liberation gives it no features at all.
    bool kernLookups(std::vector<unsigned> &lookups) const
    {
        for (std::uint32_t script : { tableTag("latn"), tableTag("DFLT") }) {
            std::size_t languageSystem = 0;
            lookups.clear();
            if (defaultLanguage(script, languageSystem) && kernLookupsOf(languageSystem, lookups))
                return true;
        }
        lookups.clear();
        return false;
    }

    void applyLookup(std::size_t lookup)
    {
        constexpr unsigned PairAdjustment = 2;
        constexpr unsigned Extension = 9;
        const unsigned type = m_table.u16(lookup);
        if (type != PairAdjustment && type != Extension)
            return;
        m_flag = m_table.u16(lookup + 2);
        // A new lookup: no pair decided yet.
        ++m_stamp;
        m_taken.clear();
        const std::size_t count = m_table.soundCount(lookup + 6, m_table.u16(lookup + 4), 2);
        std::unordered_set<std::size_t> seen;
        for (std::size_t i = 0; i < count && m_work <= WorkBudget; ++i) {
            std::size_t subtable = 0;
            if (!m_table.target(lookup, m_table.u16(lookup + 6 + 2 * i), subtable))
                continue;
            if (type == Extension) {
                // Format 1 holding a 32-bit offset to a pair adjustment subtable; one that
                // holds another extension is not followed.
                const std::size_t inner = subtable;
                if (m_table.u16(inner) != 1 || m_table.u16(inner + 2) != PairAdjustment
                    || !m_table.target(inner, m_table.u32(inner + 4), subtable))
                    continue;
            }
            // A subtable met again within the lookup decides nothing the first time did not.
            if (!seen.insert(subtable).second)
                continue;
            ++m_work;
            switch (m_table.u16(subtable)) {
            case 1:
                applyPairSets(subtable);
                break;
            case 2:
                applyClassPairs(subtable);
                break;
            default:
                break;
            }
        }
    }

    bool skipped(std::uint32_t character) const { return passesOver(m_flag, m_classOf[character]); }
    bool closed(std::uint32_t left) const { return m_closed[left] == m_stamp; }
    bool taken(std::uint32_t left, std::uint32_t right) const
    {
        return m_hasTaken[left] == m_stamp && m_taken.contains(pairKey(left, right));
    }
    void take(std::uint32_t left, std::uint32_t right)
    {
        m_taken.insert(pairKey(left, right));
        m_hasTaken[left] = m_stamp;
    }
    void add(std::uint32_t left, std::uint32_t right, int units)
    {
        ++m_work;
        if (units != 0)
            m_totals[pairKey(left, right)] += units;
    }

    // Calls visit(glyph, coverage index) for each of the chosen glyphs the coverage table
    // at `at` lists.
    template<class Visit>
    void forEachCovered(std::size_t at, Visit visit)
    {
        const std::vector<std::uint16_t> &glyphs = m_glyphs.glyphs();
        switch (m_table.u16(at)) {
        case 1: {
            const std::size_t count = m_table.soundCount(at + 4, m_table.u16(at + 2), 2);
            m_work += count;
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned glyph = m_table.u16(at + 4 + 2 * i);
                if (m_glyphs.chosen(glyph))
                    visit(glyph, i);
            }
            break;
        }
        case 2: {
            const std::size_t count = m_table.soundCount(at + 4, m_table.u16(at + 2), 6);
            for (std::size_t i = 0; i < count && m_work <= WorkBudget; ++i) {
                const std::size_t record = at + 4 + 6 * i;
                const unsigned start = m_table.u16(record);
                const unsigned end = m_table.u16(record + 2);
                const std::size_t startIndex = m_table.u16(record + 4);
                ++m_work;
                // The chosen glyphs in the range, rather than every glyph of it.
                for (auto g = std::lower_bound(glyphs.begin(), glyphs.end(), start);
                     g != glyphs.end() && *g <= end; ++g) {
                    ++m_work;
                    visit(*g, startIndex + (*g - start));
                }
            }
            break;
        }
        default:
            break;
        }
    }

    // Format 1: for each first glyph, the second glyphs it kerns with and their values.
    void applyPairSets(std::size_t subtable)
    {
        const unsigned format1 = m_table.u16(subtable + 4);
        const unsigned format2 = m_table.u16(subtable + 6);
        const std::size_t recordSize = 2 + valueSize(format1) + valueSize(format2);
        const std::size_t setCount
                = m_table.soundCount(subtable + 10, m_table.u16(subtable + 8), 2);
        std::size_t coverage = 0;
        if (!m_table.target(subtable, m_table.u16(subtable + 2), coverage))
            return;
        forEachCovered(coverage, [&](unsigned glyph, std::size_t index) {
            std::size_t pairSet = 0;
            if (index >= setCount
                || !m_table.target(subtable, m_table.u16(subtable + 10 + 2 * index), pairSet))
                return;
            const std::size_t count
                    = m_table.soundCount(pairSet + 2, m_table.u16(pairSet), recordSize);
            m_work += count;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t record = pairSet + 2 + recordSize * i;
                const unsigned second = m_table.u16(record);
                if (!m_glyphs.chosen(second))
                    continue;
                const int units = xAdvance(m_table, record + 2, format1)
                        + xPlacement(m_table, record + 2 + valueSize(format1), format2);
                m_glyphs.forEachCharacter(glyph, [&](std::uint32_t left) {
                    if (skipped(left) || closed(left))
                        return;
                    m_glyphs.forEachCharacter(second, [&](std::uint32_t right) {
                        if (skipped(right) || taken(left, right))
                            return;
                        take(left, right);
                        add(left, right, units);
                    });
                });
            }
        });
    }

    // Format 2: the first glyph's class and the second's pick the values; a covered first
    // glyph is decided here with every second glyph.
    void applyClassPairs(std::size_t subtable)
    {
        const unsigned format1 = m_table.u16(subtable + 4);
        const unsigned format2 = m_table.u16(subtable + 6);
        const std::size_t recordSize = valueSize(format1) + valueSize(format2);
        const std::size_t class1Count = m_table.u16(subtable + 12);
        const std::size_t class2Count = m_table.u16(subtable + 14);
        const std::size_t records = subtable + 16;
        // Only the rows of first classes that lie wholly inside the table are read.
        const std::size_t soundRows
                = m_table.soundCount(records, class1Count, class2Count * recordSize);
        std::size_t coverage = 0;
        std::size_t classDef1 = 0;
        std::size_t classDef2 = 0;
        if (soundRows == 0 || !m_table.target(subtable, m_table.u16(subtable + 2), coverage))
            return;
        const bool hasClassDef1 = m_table.target(subtable, m_table.u16(subtable + 8), classDef1);
        const bool hasClassDef2 = m_table.target(subtable, m_table.u16(subtable + 10), classDef2);

        // The second characters by class, made once the subtable covers a first one.
        std::vector<std::vector<std::uint32_t>> rightsOfClass;
        // Characters whose class is past class2Count: the subtable decides no pair of them.
        bool someOutside = false;
        auto sortRights = [&] {
            rightsOfClass.resize(class2Count);
            for (std::uint32_t right = 0; right < m_glyphs.count(); ++right) {
                if (skipped(right))
                    continue;
                const unsigned c
                        = hasClassDef2 ? glyphClass(m_table, classDef2, m_glyphs.glyph(right)) : 0;
                if (c < class2Count)
                    rightsOfClass[c].push_back(right);
                else
                    someOutside = true;
            }
            m_work += m_glyphs.count();
        };

        forEachCovered(coverage, [&](unsigned glyph, std::size_t) {
            const unsigned class1 = hasClassDef1 ? glyphClass(m_table, classDef1, glyph) : 0;
            if (class1 >= soundRows)
                return;
            if (rightsOfClass.empty())
                sortRights();
            const std::size_t row = records + class1 * class2Count * recordSize;
            m_glyphs.forEachCharacter(glyph, [&](std::uint32_t left) {
                if (skipped(left) || closed(left) || m_work > WorkBudget)
                    return;
                for (std::size_t c = 0; c < class2Count; ++c) {
                    const std::size_t value = row + c * recordSize;
                    const int units = xAdvance(m_table, value, format1)
                            + xPlacement(m_table, value + valueSize(format1), format2);
                    // Nothing to add, and nothing to mark when the whole row closes.
                    if (units == 0 && !someOutside)
                        continue;
                    for (std::uint32_t right : rightsOfClass[c]) {
                        if (taken(left, right))
                            continue;
                        if (someOutside)
                            take(left, right);
                        add(left, right, units);
                    }
                }
                if (!someOutside)
                    m_closed[left] = m_stamp;
            });
        });
    }

    TableBytes m_table;
    const ChosenGlyphs &m_glyphs;
    std::unordered_map<std::uint64_t, int> &m_totals;
    std::vector<unsigned> m_classOf; // by character: its GDEF glyph class
    std::uint64_t m_work = 0;

    // The lookup being applied: its flag, and the pairs it has decided. A left character
    // whose m_closed is the lookup's stamp has every pair decided, one whose m_hasTaken is,
    // those in m_taken.
    unsigned m_flag = 0;
    std::uint32_t m_stamp = 0;
    std::vector<std::uint32_t> m_closed;
    std::vector<std::uint32_t> m_hasTaken;
    std::unordered_set<std::uint64_t> m_taken;
};

// The TrueType 'kern' table of version 0: its horizontal format 0 subtables that are
// neither cross-stream nor minimum values.
void readKernTable(std::string_view kern, const ChosenGlyphs &glyphs,
                   std::unordered_map<std::uint64_t, int> &totals)
{
    constexpr unsigned Horizontal = 0x01;
    constexpr unsigned Minimum = 0x02;
    constexpr unsigned CrossStream = 0x04;
    constexpr unsigned Override = 0x08;
    const TableBytes table(kern);
    if (table.u16(0) != 0)
        return;
    const std::size_t subtableCount = table.u16(2);
    std::size_t at = 4;
    std::uint64_t work = 0;
    for (std::size_t t = 0; t < subtableCount && table.fits(at, 6) && work <= WorkBudget; ++t) {
        const std::size_t length = table.u16(at + 2);
        const unsigned coverage = table.u16(at + 4);
        if ((coverage >> 8) == 0 && (coverage & Horizontal)
            && !(coverage & (Minimum | CrossStream))) {
            // A long subtable's length does not fit its 16 bits; its pair count says how
            // far it goes.
            const std::size_t count = table.soundCount(at + 14, table.u16(at + 6), 6);
            std::unordered_set<std::uint64_t> seen;
            work += count;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t record = at + 14 + 6 * i;
                const unsigned first = table.u16(record);
                const unsigned second = table.u16(record + 2);
                if (!glyphs.chosen(first) || !glyphs.chosen(second))
                    continue;
                const int units = table.s16(record + 4);
                glyphs.forEachCharacter(first, [&](std::uint32_t left) {
                    glyphs.forEachCharacter(second, [&](std::uint32_t right) {
                        const std::uint64_t key = pairKey(left, right);
                        if (!seen.insert(key).second)
                            return;
                        if (coverage & Override)
                            totals[key] = units;
                        else
                            totals[key] += units;
                    });
                });
            }
        }
        if (length < 6)
            break;
        at += length;
    }
}

std::string sfntTable(FT_Face face, std::uint32_t tag)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0
        || length > MaxFontBytes)
        return {};
    std::string bytes(length, '\0');
    if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte *>(bytes.data()), &length) != 0)
        return {};
    return bytes;
}

} // namespace

namespace detail {

std::vector<KerningPair> kerningFromTables(const KerningTables &tables,
                                           std::span<const char32_t> characters,
                                           const std::function<unsigned(char32_t)> &glyphOf)
{
    const ChosenGlyphs glyphs(characters, glyphOf);
    std::unordered_map<std::uint64_t, int> totals;
    if (glyphs.count() == 0)
        return {};
    if (!GposReader(tables.gpos, tables.gdef, glyphs, totals).read())
        readKernTable(tables.kern, glyphs, totals);

    std::vector<KerningPair> pairs;
    pairs.reserve(totals.size());
    for (const auto &[key, units] : totals) {
        if (units != 0)
            pairs.push_back({ glyphs.character(static_cast<std::uint32_t>(key >> 32)),
                              glyphs.character(static_cast<std::uint32_t>(key)), units });
    }
    std::sort(pairs.begin(), pairs.end(), [](const KerningPair &a, const KerningPair &b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    return pairs;
}

} // namespace detail

std::vector<KerningPair> fontKerning(const FontFace &face, std::span<const char32_t> characters)
{
    const FT_Face ftFace = face.face().get();
    if (!ftFace || !FT_IS_SFNT(ftFace))
        return {};
    const std::string gpos = sfntTable(ftFace, tableTag("GPOS"));
    const std::string kern = sfntTable(ftFace, tableTag("kern"));
    const std::string gdef = sfntTable(ftFace, tableTag("GDEF"));
    return detail::kerningFromTables({ .gpos = gpos, .kern = kern, .gdef = gdef }, characters,
                                     [&face](char32_t c) { return face.glyphIndex(c); });
}

} // namespace glyph
