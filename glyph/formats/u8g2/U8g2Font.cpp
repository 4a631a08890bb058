// SPDX-License-Identifier: MIT
#include "U8g2Font.h"

#include "Counted.h"
#include "FontArray.h"
#include "GlyphBox.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "TextKind.h"

#include <algorithm>
#include <limits>
#include <set>

namespace glyph {

namespace {

// Turns a font into the compressed byte layout of the u8g2 library and back. Encoding sorts the
// glyphs by code, gives each a box that depends on the build mode, turns its pixels into runs,
// tries 35 pairs of run-field widths and writes the header, the records of codes up to 255, then
// the others behind a Unicode index. Decoding walks the same layout. Both directions share the
// header's byte order and the LSB-first bit order, so changing a field on one side needs the same
// change on the other. Field widths must be final before a record is measured or written.
constexpr std::size_t HeaderBytes = 23;
// A Unicode index entry covers this many glyphs.
constexpr std::size_t GlyphsPerIndexEntry = 101;
// A record's size is one byte, and the library's converter refuses 255 itself.
constexpr std::size_t MaxRecordBytes = 254;

// ---- encoding --------------------------------------------------------------------------

// Least bits for v as an unsigned field, and as a signed one (v + 2^(n-1) stored).
int unsignedBits(int v)
{
    // 5 is shifted through 5, 2 and 1 to 0 and gives 3 bits. 0 gives no bits at all, so a font
    // whose boxes all have width 0 stores no width field.
    int bits = 0;
    for (unsigned u = unsigned(v); u != 0; u >>= 1)
        ++bits;
    return bits;
}

int signedBits(int v)
{
    // n bits hold -2^(n-1)..2^(n-1)-1, so a negative v needs the bits of -v - 1 and one more. 5
    // and -5 both take 4 bits, stored as 13 and 3; 0 and -1 take 1 bit, stored as 1 and 0. The
    // result is at least 1, and the decoder refuses signed fields of 0 bits.
    return v < 0 ? unsignedBits(-v - 1) + 1 : unsignedBits(v) + 1;
}

// A glyph's box in the record and how its pixels are read from the glyph: local column c
// of row r (from the top) is the glyph's pixel at x + c + shift, y + h - 1 - r.
struct LocalBox
{
    int w = 0, h = 0, x = 0, y = 0, advance = 0, shift = 0;
};

// Mode 0 keeps the glyph's own box and advance. The other modes fix the left offset at 0 and use
// the box's width as the advance, so ink left of the origin is reached through shift instead.
LocalBox localBox(const GlyphBox &glyph, const GlyphBox &max, int mode)
{
    LocalBox box;
    switch (mode) {
    case 0:
        box = { glyph.w, glyph.h, glyph.x, glyph.y, glyph.advance, 0 };
        return box;
    case 1:
        // With w = 5, both x = -2 and x = 2 give 7 columns. The first is read from glyph column -2
        // on, the second from column 0, which leaves two clear columns before the ink.
        box.w = glyph.w + (glyph.x < 0 ? -glyph.x : glyph.x);
        box.w = std::max(box.w, glyph.advance);
        box.h = max.h;
        box.y = max.y;
        break;
    case 2:
        // When encodeU8g2 calls this in mode 2, max.w already covers the largest advance, so the
        // glyphs all get the same width.
        box.w = std::max(max.w, glyph.advance);
        box.h = max.h;
        box.y = max.y;
        break;
    default:
        box.w = 8;
        box.h = 8;
        // The 8 rows are max.y..max.y + 7. Ink outside them or outside the 8 columns is not
        // stored; encodeU8g2 reports such glyphs in cut.
        box.y = max.y;
        break;
    }
    box.x = 0;
    box.shift = glyph.x < 0 ? glyph.x : 0;
    box.advance = box.w;
    return box;
}

// The glyph's pixels as alternating runs of clear and set pixels, from a clear one, in the
// order the box is read; a final run of clear pixels gets an empty run of set ones.
struct Runs
{
    std::vector<std::pair<unsigned, unsigned>> pairs;
    bool emptyGroup = false; // a box with columns but no row: one group of (0, 0)
};

// A run goes on from the end of one row into the next. A 3 x 2 box with the rows .## and #.. has
// runs of 1, 3 and 2, which become the pairs (1, 3) and (2, 0).
Runs runsOf(const GlyphBox &glyph, const LocalBox &box)
{
    Runs runs;
    if (box.w > 0 && box.h == 0) {
        // The library reads one group of runs before it looks at the height.
        runs.emptyGroup = true;
        return runs;
    }
    std::vector<unsigned> lengths;
    // Starting from clear gives a box whose first pixel is set a leading run of length 0. That
    // keeps the even entries of lengths clear and the odd ones set, which the pairing below
    // depends on.
    bool set = false;
    unsigned length = 0;
    for (int row = 0; row < box.h; ++row) {
        const int fontY = box.y + box.h - 1 - row;
        for (int column = 0; column < box.w; ++column) {
            const bool on = glyph.inkAt(box.x + column + box.shift, fontY);
            if (on != set) {
                lengths.push_back(length);
                set = on;
                length = 0;
            }
            ++length;
        }
    }
    // The last run is kept even when it is clear, because the decoder stops only after the runs
    // have carried it past the last row. A box without columns ends up as the pair (0, 0), which
    // emitAll drops.
    lengths.push_back(length);
    if (lengths.size() % 2 == 1)
        lengths.push_back(0);
    for (std::size_t i = 0; i < lengths.size(); i += 2)
        runs.pairs.emplace_back(lengths[i], lengths[i + 1]);
    return runs;
}

// Writes fields LSB first: the first field starts at bit 0 of the first byte.
class BitWriter
{
public:
    // The writer keeps a reference, so the vector must outlive it. The first put starts a new byte
    // after whatever the vector already holds.
    explicit BitWriter(std::vector<std::uint8_t> &out) : m_out(out) { }

    void put(int count, unsigned value)
    {
        for (int i = 0; i < count; ++i) {
            // A byte is added only when its first bit is due, so the output never has a spare byte
            // at the end. Putting 5 in 3 bits and then 2 in 2 bits gives one byte, 0x15.
            if (m_bit == 0)
                m_out.push_back(0);
            if ((value >> i) & 1)
                m_out.back() |= std::uint8_t(1u << m_bit);
            m_bit = (m_bit + 1) & 7;
        }
    }

private:
    std::vector<std::uint8_t> &m_out;
    int m_bit = 0;
};

// One set of widths serves the whole font, since the header stores it once. Each width is
// therefore the largest that any glyph needs.
struct FieldWidths
{
    int w = 0, h = 0, x = 0, y = 0, advance = 0;

    int total() const { return w + h + x + y + advance; }
};

// Emits the runs by the converter's rules: a run longer than its field is split, a pair
// equal to the one before is one bit, and a 0 bit ends the glyph. With no writer it only
// counts the bits.
class RunEmitter
{
public:
    // Both widths must be at least 1, or a maximum below would be 0 and the split would divide by
    // it. An emitter serves one glyph only, as its count and its last pair are not reset.
    RunEmitter(int bitsPer0, int bitsPer1, BitWriter *writer)
        : m_bits0(bitsPer0), m_bits1(bitsPer1), m_writer(writer)
    {
    }

    std::size_t emitAll(const Runs &runs)
    {
        if (runs.emptyGroup)
            emit(0, 0);
        const unsigned max0 = (1u << m_bits0) - 1;
        const unsigned max1 = (1u << m_bits1) - 1;
        for (auto [a, b] : runs.pairs) {
            // While a run is longer than its field: (max0, 0) for the zeros, then (a, max1)
            // and (0, max1) for the ones; what is left goes into the last pair.
            if (a > max0) {
                // Rounding with a - 1 leaves a rest of 1..max0, never 0. With max0 = 3, a run of 7
                // becomes two pairs (3, 0) and a rest of 1, while a run of 6 becomes one such pair
                // and a rest of 3.
                const unsigned times = (a - 1) / max0;
                emit(max0, 0, times);
                a -= times * max0;
            }
            if (b > max1) {
                const unsigned times = (b - 1) / max1;
                // The clear run must come before the first part of the set run, so it goes out
                // here and a becomes 0. With max1 = 3, the pair (2, 7) is emitted as (2, 3), (0,
                // 3) and (0, 1).
                emit(a, max1);
                emit(0, max1, times - 1);
                a = 0;
                b -= times * max1;
            }
            // (0, 0) paints nothing and moves nothing, so it would only cost bits. The one case
            // where the reader needs it is emptyGroup, handled above.
            if (a != 0 || b != 0)
                emit(a, b);
        }
        bit(0);
        return m_count;
    }

private:
    // The pair `times` times over: after the first, each is a repeat bit.
    void emit(unsigned a, unsigned b, unsigned times)
    {
        // A set run that needs one full pair asks for 0 further ones.
        if (times == 0)
            return;
        // The first pair is compared with the one before it and may itself shrink to a repeat bit.
        // The others are sure to equal it, so they are written and counted without a comparison.
        emit(a, b);
        if (m_writer) {
            for (unsigned i = 1; i < times; ++i)
                m_writer->put(1, 1);
        }
        m_count += times - 1;
    }

    void emit(unsigned a, unsigned b)
    {
        // The repeat test compares the split pairs, not the original runs, so long runs and
        // regular patterns both shrink to single bits.
        if (!m_first && a == m_lastA && b == m_lastB) {
            bit(1);
            return;
        }
        // The 0 bit closes the group before this pair. No group is open at the first pair, and a
        // bit there would shift every field the decoder reads after it.
        if (!m_first)
            bit(0);
        m_first = false;
        m_lastA = a;
        m_lastB = b;
        if (m_writer) {
            m_writer->put(m_bits0, a);
            m_writer->put(m_bits1, b);
        }
        m_count += std::size_t(m_bits0 + m_bits1);
    }

    void bit(unsigned value)
    {
        if (m_writer)
            m_writer->put(1, value);
        ++m_count;
    }

    int m_bits0, m_bits1;
    BitWriter *m_writer;
    bool m_first = true;
    unsigned m_lastA = 0, m_lastB = 0;
    std::size_t m_count = 0;
};

// Kept per glyph so that the pixels are read once, while the runs are measured again for each pair
// of field widths.
struct Prepared
{
    GlyphBox glyph;
    LocalBox box;
    Runs runs;
    std::size_t headerBytes = 0; // code and size
};

// Measures with the same emitter that record() writes with, so both come to the same size. 21 bits
// behind a 2-byte header fill 3 more bytes, which makes 5.
std::size_t recordBytes(const Prepared &p, const FieldWidths &widths, int bits0, int bits1)
{
    const std::size_t bits
            = std::size_t(widths.total()) + RunEmitter(bits0, bits1, nullptr).emitAll(p.runs);
    return p.headerBytes + (bits + 7) / 8;
}

std::vector<std::uint8_t> record(const Prepared &p, const FieldWidths &widths, int bits0, int bits1)
{
    std::vector<std::uint8_t> out;
    const char32_t code = p.glyph.code;
    // This test must agree with the one that sets headerBytes, because the size byte is later
    // found through headerBytes.
    if (code > 0xFF)
        out.push_back(std::uint8_t(code >> 8));
    out.push_back(std::uint8_t(code & 0xFF));
    // Holds the place of the size byte, which is known only after the runs are written.
    out.push_back(0);
    BitWriter writer(out);
    const auto signedField = [&](int bits, int value) {
        // Adding 2^(bits-1) makes the value non-negative, as the widths cover every glyph's value.
        // BitReader::getSigned takes the same amount off again.
        writer.put(bits, unsigned(value + (1 << (bits - 1))));
    };
    writer.put(widths.w, unsigned(p.box.w));
    writer.put(widths.h, unsigned(p.box.h));
    signedField(widths.x, p.box.x);
    signedField(widths.y, p.box.y);
    signedField(widths.advance, p.box.advance);
    RunEmitter(bits0, bits1, &writer).emitAll(p.runs);
    // The size counts the code and the size byte itself, so a reader adds it to the record's start
    // to reach the next one. It fits in a byte because encodeU8g2 picks only run widths that keep
    // records within MaxRecordBytes.
    out[p.headerBytes - 1] = std::uint8_t(out.size());
    return out;
}

void checkByte(int value, int low, int high, const std::string &what)
{
    if (value < low || value > high)
        throw InputError(what + " is " + std::to_string(value) + ", outside the "
                         + std::to_string(low) + ".." + std::to_string(high)
                         + " a u8g2 font can hold");
}

// The reference heights as the converter takes them from 'A', 'g', '(' and '1'.
U8g2Ascents referenceAscents(const std::vector<GlyphBox> &glyphs)
{
    const auto find = [&](char32_t code) -> const GlyphBox * {
        // The binary search needs the glyphs sorted by code; both callers sort them first.
        const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                                         [](const GlyphBox &g, char32_t c) { return g.code < c; });
        return it != glyphs.end() && it->code == code ? &*it : nullptr;
    };
    const GlyphBox *a = find(U'A');
    const GlyphBox *one = find(U'1');
    const GlyphBox *g = find(U'g');
    const GlyphBox *paren = find(U'(');
    const int ascentA = a ? a->h + a->y : 0;
    const int ascentOne = one ? one->h + one->y : 0;
    U8g2Ascents ascents;
    // 'A' counts here only if its top is above the baseline; otherwise the top of '1' is taken, or
    // 0 if there is no '1'.
    ascents.ascentA = ascentA > 0 ? ascentA : ascentOne;
    ascents.descentG = g ? g->y : 0;
    if (paren) {
        ascents.ascentParen = paren->h + paren->y;
        ascents.descentParen = paren->y;
    } else {
        // Without '(' the top of 'A' is used unless it is exactly 0, so a negative top is kept
        // here although ascentA falls back to '1'.
        ascents.ascentParen = ascentA != 0 ? ascentA : ascentOne;
        ascents.descentParen = ascents.descentG;
    }
    return ascents;
}

void putWord(std::vector<std::uint8_t> &out, std::size_t at, std::size_t value)
{
    // Whole words go high byte first, unlike the bit fields inside a record.
    out[at] = std::uint8_t(value >> 8);
    out[at + 1] = std::uint8_t(value & 0xFF);
}

// ---- decoding --------------------------------------------------------------------------

[[noreturn]] void failAt(std::size_t offset, const std::string &what)
{
    throw InputError("byte " + std::to_string(offset) + " of the font: " + what);
}

// Reads fields LSB first, never past the end of one record.
class BitReader
{
public:
    BitReader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
              std::size_t record, char32_t code)
        : m_bytes(bytes), m_pos(begin * 8), m_end(end * 8), m_record(record), m_code(code)
    {
    }

    unsigned get(int count)
    {
        // The subtraction is unsigned, so the start must not lie past the end. decodeU8g2 ensures
        // this by refusing sizes smaller than the record's own header before it decodes a glyph.
        if (m_end - m_pos < std::size_t(count))
            failAt(m_record,
                   "the record of " + glyphLabel(m_code) + " is "
                           + counted(m_end / 8 - m_record, "byte")
                           + " by its size, too short for its pixels");
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++m_pos)
            value |= unsigned((m_bytes[m_pos / 8] >> (m_pos % 8)) & 1) << i;
        return value;
    }

    // In a field of 4 bits, 13 reads as 5 and 3 as -5. count must be at least 1 for the shift,
    // which decodeU8g2 checks in the header.
    int getSigned(int count) { return int(get(count)) - (1 << (count - 1)); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos, m_end;
    std::size_t m_record;
    char32_t m_code;
};

// Reads the five box fields in the order record() writes them, then replays the runs onto a
// picture. size covers the code and size bytes too, so the bits begin at codeBytes + 1 and end at
// record + size.
Glyph decodeGlyph(std::span<const std::uint8_t> bytes, const U8g2Header &header, std::size_t record,
                  std::size_t codeBytes, char32_t code, std::size_t size)
{
    BitReader reader(bytes, record + codeBytes + 1, record + size, record, code);
    const int w = int(reader.get(header.bitsWidth));
    const int h = int(reader.get(header.bitsHeight));
    const int x = reader.getSigned(header.bitsX);
    const int y = reader.getSigned(header.bitsY);
    const int advance = reader.getSigned(header.bitsAdvance);
    // The record stores the bottom edge; the metrics take the top, which is h + y.
    const GlyphMetrics metrics { x, h + y, advance };
    // Without columns there is nothing to paint, and the divisions by w below would fail. The run
    // bits are left unread, which does no harm because the caller moves on by the record's size.
    if (w == 0)
        return Glyph(code, Picture(), metrics);
    if (w > GlyphMaxSize || h > GlyphMaxSize)
        failAt(record,
               glyphLabel(code) + " is " + std::to_string(w) + " x " + std::to_string(h)
                       + ", larger than the " + std::to_string(GlyphMaxSize) + " x "
                       + std::to_string(GlyphMaxSize) + " a glyph can be");
    Picture picture(w, h);
    int column = 0, row = 0;
    while (true) {
        const unsigned a = reader.get(header.bitsPer0);
        const unsigned b = reader.get(header.bitsPer1);
        // The same pair is applied again for each 1 bit that follows it; a 0 bit ends the group.
        do {
            // Clear pixels are skipped in one step. With w = 5, a run of 9 from column 3 reaches
            // 12, which is two rows further down at column 2.
            column += int(a);
            row += column / w;
            column %= w;
            for (unsigned i = 0; i < b; ++i) {
                // Only set pixels are refused below the box; a clear run may end past the last
                // row. The test comes before setPixel, so nothing is painted outside the picture.
                if (row >= h)
                    failAt(record,
                           glyphLabel(code) + " paints below its box of " + std::to_string(w)
                                   + " x " + std::to_string(h));
                picture.setPixel(column, row, true);
                if (++column == w) {
                    column = 0;
                    ++row;
                }
            }
        } while (reader.get(1) != 0);
        // Tested only between groups, so a box without rows still has one group read, the one that
        // emptyGroup writes. The loop ends on broken data too: each pass reads at least one bit,
        // and get() throws at the record's end.
        if (row >= h)
            break;
    }
    if (h == 0)
        return Glyph(code, Picture(), metrics);
    return Glyph(code, picture, metrics);
}

unsigned word(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return unsigned(bytes[at]) << 8 | bytes[at + 1];
}

} // namespace

char u8g2ModeLetter(int mode)
{
    static constexpr char Letters[] = { 't', 'h', 'm', '8' };
    if (mode < 0 || mode > 3)
        throw InputError::about(Setting::BuildMode, "",
                                " " + std::to_string(mode) + " is outside 0..3");
    return Letters[mode];
}

// Prepares the glyphs as encodeU8g2 does, so with the same cellDescent both find the same heights.
// Duplicate codes are not refused here; the stable sort keeps their order and the search finds the
// first.
U8g2Ascents u8g2Ascents(const Font &font, std::optional<int> cellDescent)
{
    std::vector<GlyphBox> glyphs = glyphBoxes(font.glyphs, cellDescent);
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const GlyphBox &a, const GlyphBox &b) { return a.code < b.code; });
    for (GlyphBox &glyph : glyphs)
        glyph.trim();
    return referenceAscents(glyphs);
}

U8g2Encoding encodeU8g2(const Font &font, const U8g2Options &options)
{
    const int mode = options.mode;
    u8g2ModeLetter(mode); // checks the mode
    if (font.glyphs.empty())
        throw InputError("a u8g2 font needs at least one glyph");

    // The order of the steps matters: sorting makes equal codes neighbours for the duplicate test
    // and puts the codes up to 255 in front, where their section is written. Trimming comes before
    // the box around all glyphs is taken.
    std::vector<GlyphBox> glyphs = glyphBoxes(font.glyphs, options.cellDescent);
    for (const GlyphBox &glyph : glyphs)
        if (glyph.code > 0xFFFF)
            throw InputError(glyphLabel(glyph.code)
                             + " is above U+FFFF, the last code a u8g2 font can hold");
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const GlyphBox &a, const GlyphBox &b) { return a.code < b.code; });
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        if (glyphs[i].code == glyphs[i - 1].code)
            throw InputError(glyphLabel(glyphs[i].code) + " comes twice");
    for (GlyphBox &glyph : glyphs)
        glyph.trim();

    // The box around every glyph: from the first glyph on, grown by each further glyph
    // and with its left edge lowered to any advance left of it, as the converter does.
    GlyphBox max = glyphs.front();
    int x0 = max.x, y0 = max.y, x1 = max.x + max.w, y1 = max.y + max.h;
    int maxAdvance = glyphs.front().advance;
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
        const GlyphBox &g = glyphs[i];
        x0 = std::min({ x0, g.x, g.advance });
        x1 = std::max(x1, g.x + g.w);
        y0 = std::min(y0, g.y);
        y1 = std::max(y1, g.y + g.h);
        maxAdvance = std::max(maxAdvance, g.advance);
    }
    max.x = x0;
    max.y = y0;
    max.w = x1 - x0;
    max.h = y1 - y0;
    // The advance belongs to the width here because in mode 2 every glyph's box must hold its own
    // advance.
    if (mode == 2)
        max.w = std::max(max.w, maxAdvance);
    if (mode == 3) {
        max.w = 8;
        max.h = 7;
    }

    U8g2Encoding result;
    std::vector<Prepared> prepared;
    prepared.reserve(glyphs.size());
    FieldWidths widths;
    for (const GlyphBox &glyph : glyphs) {
        Prepared p;
        p.glyph = glyph;
        p.box = localBox(glyph, max, mode);
        p.runs = runsOf(glyph, p.box);
        p.headerBytes = glyph.code > 0xFF ? 3 : 2;
        // Mode 0 uses the glyph's own box, so nothing can be cut there. In the other modes the
        // code is only recorded and the glyph still encoded, which leaves it to the caller to act
        // on the loss.
        if (mode != 0 && glyph.inkOutside(p.box.x + p.box.shift, p.box.y, p.box.w, p.box.h) > 0)
            result.cut.push_back(glyph.code);
        const std::string what = glyphLabel(glyph.code);
        checkByte(p.box.w, 0, 255, what + ": its box's width");
        checkByte(p.box.h, 0, 255, what + ": its box's height");
        checkByte(p.box.x, -128, 127, what + ": its left offset");
        checkByte(p.box.y, -128, 127, what + ": its bottom offset");
        checkByte(p.box.advance, -128, 127, what + ": its advance");
        // The range checks above keep each width within 8 bits, the most that the decoder accepts.
        widths.w = std::max(widths.w, unsignedBits(p.box.w));
        widths.h = std::max(widths.h, unsignedBits(p.box.h));
        widths.x = std::max(widths.x, signedBits(p.box.x));
        widths.y = std::max(widths.y, signedBits(p.box.y));
        widths.advance = std::max(widths.advance, signedBits(p.box.advance));
        prepared.push_back(std::move(p));
    }
    checkByte(max.w, 0, 255, "the width of the box around all glyphs");
    checkByte(max.h, 0, 255, "the height of the box around all glyphs");
    checkByte(max.x, -128, 127, "the left edge of the box around all glyphs");
    checkByte(max.y, -128, 127, "the bottom of the box around all glyphs");

    // Ascents given in the options replace all four measured values, not just some of them.
    const U8g2Ascents ascents = options.ascents.value_or(referenceAscents(glyphs));
    checkByte(ascents.ascentA, -128, 127, "the ascent of 'A'");
    checkByte(ascents.descentG, -128, 127, "the descent of 'g'");
    checkByte(ascents.ascentParen, -128, 127, "the ascent of '('");
    checkByte(ascents.descentParen, -128, 127, "the descent of '('");

    // The run widths with the smallest total, the first on a tie; among them only pairs
    // under which every record stays below 255 bytes.
    // Glyph by glyph, every pair at once: each glyph's runs are read while they are at hand.
    constexpr int Pairs0 = 7, Pairs1 = 5; // 2..8 and 2..6
    std::size_t totals[Pairs0][Pairs1] = {};
    bool fits[Pairs0][Pairs1];
    std::fill(&fits[0][0], &fits[0][0] + Pairs0 * Pairs1, true);
    for (const Prepared &p : prepared) {
        for (int i = 0; i < Pairs0; ++i) {
            for (int j = 0; j < Pairs1; ++j) {
                const std::size_t size = recordBytes(p, widths, i + 2, j + 2);
                fits[i][j] = fits[i][j] && size <= MaxRecordBytes;
                // Pairs that do not fit are added up as well, since the error below names the
                // glyph and size under the smallest total overall.
                totals[i][j] += size;
            }
        }
    }
    int best0 = 0, best1 = 0;
    std::size_t bestTotal = std::numeric_limits<std::size_t>::max();
    std::size_t overallTotal = std::numeric_limits<std::size_t>::max();
    int overall0 = 2, overall1 = 2;
    for (int i = 0; i < Pairs0; ++i) {
        for (int j = 0; j < Pairs1; ++j) {
            if (totals[i][j] < overallTotal) {
                overallTotal = totals[i][j];
                overall0 = i + 2;
                overall1 = j + 2;
            }
            if (fits[i][j] && totals[i][j] < bestTotal) {
                bestTotal = totals[i][j];
                best0 = i + 2;
                best1 = j + 2;
            }
        }
    }
    // best0 is still 0 only if every pair has a record that is too long. The overall best pair
    // then has one too, so this loop throws and no record is written with widths of 0.
    if (best0 == 0) {
        for (const Prepared &p : prepared) {
            const std::size_t size = recordBytes(p, widths, overall0, overall1);
            if (size > MaxRecordBytes)
                throw InputError(glyphLabel(p.glyph.code) + " needs a record of "
                                 + std::to_string(size)
                                 + " bytes, more than the 254 a u8g2 font allows");
        }
    }

    std::vector<std::uint8_t> &out = result.bytes;
    // The count keeps only its low byte, so 300 glyphs are stored as 44. The six zeros at the end
    // are the words at 17, 19 and 21, filled in once the offsets are known.
    out = {
        std::uint8_t(glyphs.size() & 0xFF),
        std::uint8_t(mode),
        std::uint8_t(best0),
        std::uint8_t(best1),
        std::uint8_t(widths.w),
        std::uint8_t(widths.h),
        std::uint8_t(widths.x),
        std::uint8_t(widths.y),
        std::uint8_t(widths.advance),
        std::uint8_t(max.w),
        std::uint8_t(max.h),
        std::uint8_t(max.x),
        std::uint8_t(max.y),
        std::uint8_t(ascents.ascentA),
        std::uint8_t(ascents.descentG),
        std::uint8_t(ascents.ascentParen),
        std::uint8_t(ascents.descentParen),
        0,
        0,
        0,
        0,
        0,
        0,
    };
    std::size_t i = 0;
    for (; i < prepared.size() && prepared[i].glyph.code <= 0xFF; ++i) {
        // Offsets count from the end of the header. If 'A' is the first record its offset is 0,
        // the same value the word has when there is no 'A'.
        const std::size_t at = out.size() - HeaderBytes;
        if (prepared[i].glyph.code == U'A')
            putWord(out, 17, at);
        if (prepared[i].glyph.code == U'a')
            putWord(out, 19, at);
        const std::vector<std::uint8_t> bytes = record(prepared[i], widths, best0, best1);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Code 0 and size 0 end this section; the decoder goes by the size, so a glyph of code 0 can
    // still be stored.
    out.push_back(0);
    out.push_back(0);

    // The Unicode index: one entry per 101 glyphs (at least one), each holding the bytes
    // to skip to its block and the last code of that block; the last entry's code is 0xFFFF.
    putWord(out, 21, out.size() - HeaderBytes);
    const std::size_t unicodeCount = prepared.size() - i;
    // The division rounds down and the last entry takes the rest: 250 glyphs give 2 entries, one
    // for 101 glyphs and one for 149.
    const std::size_t entries = std::max<std::size_t>(1, unicodeCount / GlyphsPerIndexEntry);
    const std::size_t table = out.size();
    out.resize(out.size() + 4 * entries, 0);
    // The first skip leads over the index itself. Each later one is the length of the block before
    // it, so a reader adds the skips up.
    std::size_t skip = 4 * entries;
    std::size_t blockStart = out.size();
    std::size_t entry = 0;
    for (std::size_t n = 0; i < prepared.size(); ++i, ++n) {
        const std::vector<std::uint8_t> bytes = record(prepared[i], widths, best0, best1);
        out.insert(out.end(), bytes.begin(), bytes.end());
        // The last entry is never closed here, even when its block is exactly full, as it must get
        // the code 0xFFFF after the loop.
        if ((n + 1) % GlyphsPerIndexEntry == 0 && entry + 1 < entries) {
            putWord(out, table + 4 * entry, skip);
            putWord(out, table + 4 * entry + 2, prepared[i].glyph.code);
            skip = out.size() - blockStart;
            blockStart = out.size();
            ++entry;
        }
    }
    putWord(out, table + 4 * entry, skip);
    putWord(out, table + 4 * entry + 2, 0xFFFF);
    // Code 0 ends this section, which works because its glyphs all have codes above 255.
    out.push_back(0);
    out.push_back(0);
    return result;
}

U8g2Decoding decodeU8g2(std::span<const std::uint8_t> bytes)
{
    // Makes it safe to read the whole header below by fixed positions.
    if (bytes.size() < HeaderBytes + 2)
        throw InputError("a u8g2 font has a header of 23 bytes and at least an end marker; this "
                         "one has "
                         + counted(bytes.size(), "byte"));
    U8g2Decoding result;
    U8g2Header &header = result.header;
    const auto signedByte = [&](std::size_t at) {
        return int(std::int8_t(bytes[at]));
    };
    // The walks below go by end markers and not by this count, which cannot exceed 255.
    header.glyphCount = bytes[0];
    header.mode = bytes[1];
    header.bitsPer0 = bytes[2];
    header.bitsPer1 = bytes[3];
    header.bitsWidth = bytes[4];
    header.bitsHeight = bytes[5];
    header.bitsX = bytes[6];
    header.bitsY = bytes[7];
    header.bitsAdvance = bytes[8];
    header.maxWidth = bytes[9];
    header.maxHeight = bytes[10];
    header.maxX = signedByte(11);
    header.maxY = signedByte(12);
    header.ascents = { signedByte(13), signedByte(14), signedByte(15), signedByte(16) };
    header.startUpperA = int(word(bytes, 17));
    header.startLowerA = int(word(bytes, 19));
    header.startUnicode = int(word(bytes, 21));
    // Bytes 2 to 8 are the field widths. Only the last three are signed and need at least one bit;
    // a width or height field of 0 bits simply reads as 0.
    for (std::size_t at = 2; at <= 8; ++at) {
        if (bytes[at] > 8)
            failAt(at,
                   "a field of " + std::to_string(bytes[at]) + " bits; the fields hold 8 at most");
        if (at >= 6 && bytes[at] == 0)
            failAt(at, "a signed field of 0 bits");
    }

    Font &font = result.font;
    // u8g2 keeps no line height; its largest glyph box is the height the library gives a
    // line of text (u8g2_GetMaxCharHeight), which a GFX font needs as yAdvance.
    font.lineHeight = header.maxHeight;
    std::set<char32_t> seen;
    // If a code comes twice, the first record wins and the later one is decoded but dropped.
    const auto add = [&](Glyph glyph) {
        if (seen.insert(glyph.codePoint).second)
            font.glyphs.push_back(std::move(glyph));
    };

    // Codes up to 255: records until one of size 0.
    std::set<std::size_t> starts;
    std::size_t p = HeaderBytes;
    while (true) {
        if (p + 2 > bytes.size())
            failAt(p, "the glyphs of codes up to 255 run past the end of the font");
        const std::size_t size = bytes[p + 1];
        // The end marker's position is recorded too, since it is added before the size is tested.
        // An offset that points at the end marker is therefore accepted.
        starts.insert(p);
        if (size == 0)
            break;
        if (size < 2)
            failAt(p, "a record of " + std::to_string(size) + " byte, shorter than its own header");
        if (p + size > bytes.size())
            failAt(p, "the record of " + glyphLabel(bytes[p]) + " runs past the end of the font");
        add(decodeGlyph(bytes, header, p, 1, bytes[p], size));
        p += size;
    }
    const struct
    {
        std::size_t at;
        int offset;
        const char *what;
    } starters[] = { { 17, header.startUpperA, "'A'" }, { 19, header.startLowerA, "'a'" } };
    for (const auto &start : starters) {
        const std::size_t target = HeaderBytes + std::size_t(start.offset);
        // An offset of 0 is not looked up: it stands either for no such glyph or for the first
        // record.
        if (start.offset != 0 && !starts.count(target))
            failAt(start.at,
                   std::string("the offset of ") + start.what + " points to byte "
                           + std::to_string(target) + ", where no glyph record starts");
    }

    // The Unicode section: an index whose entries end with code 0xFFFF and whose first
    // entry skips the index itself; failing that, an older font's records right there.
    const std::size_t unicode = HeaderBytes + std::size_t(header.startUnicode);
    if (unicode + 2 > bytes.size())
        failAt(21,
               "the Unicode offset points to byte " + std::to_string(unicode)
                       + ", past the end of the font");
    std::size_t entries = 0;
    for (std::size_t k = 0; unicode + 4 * k + 4 <= bytes.size(); ++k) {
        if (word(bytes, unicode + 4 * k + 2) == 0xFFFF) {
            // Two entries put 0xFFFF at bytes 6 and 7 of the section, and the first skip must then
            // be 8. Without this match the 0xFFFF may just be part of a record, so the bytes are
            // read as records from the section's start.
            if (word(bytes, unicode) == 4 * (k + 1))
                entries = k + 1;
            break;
        }
    }
    result.unicodeIndex = entries > 0;
    // Cleared so that index entries can match only records of this section. The end marker is
    // recorded again, because the single entry of a font without such glyphs points straight at
    // it.
    starts.clear();
    std::size_t q = unicode + 4 * entries;
    while (true) {
        if (q + 2 > bytes.size())
            failAt(q, "the Unicode glyphs run past the end of the font");
        const char32_t code = word(bytes, q);
        starts.insert(q);
        if (code == 0)
            break;
        if (q + 3 > bytes.size())
            failAt(q, "the record of " + glyphLabel(code) + " runs past the end of the font");
        const std::size_t size = bytes[q + 2];
        if (size < 3)
            failAt(q, "a record of " + counted(size, "byte") + ", shorter than its own header");
        if (q + size > bytes.size())
            failAt(q, "the record of " + glyphLabel(code) + " runs past the end of the font");
        add(decodeGlyph(bytes, header, q, 2, code, size));
        q += size;
    }
    std::size_t target = unicode;
    for (std::size_t k = 0; k < entries; ++k) {
        // The skips are relative to the block before, so the target is carried from entry to
        // entry.
        target += word(bytes, unicode + 4 * k);
        if (!starts.count(target))
            failAt(unicode + 4 * k,
                   "the Unicode index entry " + std::to_string(k) + " points to byte "
                           + std::to_string(target) + ", where no glyph record starts");
    }
    return result;
}

U8g2Decoding readU8g2(std::string_view input, std::string_view name)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(input.data());
    // The second byte of a binary font is its mode, while the second character of C source is a
    // tab or something higher. The name plays no part for binary input.
    if (input.size() >= 2 && data[1] <= 4)
        return decodeU8g2(std::span(data, input.size()));
    // The two kinds of font array share one form, and a source may hold both: the marks
    // only decide when the bytes do not read.
    const TextKind kind = recogniseText(input);
    refuseOtherKind(kind, { TextKind::U8g2Font, TextKind::U8x8Font }, "a u8g2 font");
    const FontArray array = readFontArray(input, name);
    try {
        U8g2Decoding decoding = decodeU8g2(array.bytes);
        decoding.font.copyright = fontArrayCopyright(input);
        return decoding;
    } catch (const InputError &) {
        // If the text carries the marks of a u8x8 font, saying so helps more than the decoder's
        // complaint about some byte. Otherwise the original error goes on unchanged.
        if (kind == TextKind::U8x8Font)
            throw InputError(otherKindMessage(kind, "a u8g2 font"));
        throw;
    }
}

} // namespace glyph
