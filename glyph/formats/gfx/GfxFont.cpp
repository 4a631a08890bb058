// SPDX-License-Identifier: MIT
#include "GfxFont.h"

#include "CSource.h"
#include "Counted.h"
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"
#include "TextKind.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace glyph {

namespace {

// The fields of one glyph table entry, in the struct's order.
struct GfxGlyph
{
    long bitmapOffset = 0;
    long width = 0;
    long height = 0;
    long xAdvance = 0;
    long xOffset = 0;
    // Rows from the baseline down to the glyph's top row, negative for a glyph that rises above
    // it: a top of 5 gives -4.
    long yOffset = 0;
};

constexpr char32_t LastCode = 0xFF;
constexpr long MaxOffset = 0xFFFF;

// Gives at least two upper-case digits, so 9 becomes 0x09, while a larger code keeps all its
// digits.
std::string codeText(long code)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%02lX", code);
    return text;
}

// "glyph 0x41 'A'", as the converter's comments name it.
std::string gfxGlyphName(long code)
{
    std::string text = "glyph " + codeText(code);
    if (code >= ' ' && code <= '~')
        text += " '" + std::string(1, char(code)) + "'";
    return text;
}

// ---- writing ----

// Accumulates bits MSB first and prints the bytes as the converter does.
class BitmapPrinter
{
public:
    // Sets the bit under the mask when the pixel is on, then moves the mask one place right; an
    // off pixel needs only the move, because m_sum starts each byte at 0. The pixels .#. #.# ## in
    // a row give 01010111, which is 0x57.
    void bit(bool on)
    {
        if (on)
            m_sum = std::uint8_t(m_sum | m_mask);
        m_mask = std::uint8_t(m_mask >> 1);
        if (m_mask == 0)
            flush();
    }
    // Pads the glyph's last byte with 0 bits.
    void finishGlyph()
    {
        // A mask of 0x80 means that no byte is begun, so a glyph that ended on a whole byte, or
        // has no pixels, gets no padding. After the 15 pixels of a 3 x 5 glyph the mask is 0x01
        // and one 0 bit is added.
        while (m_mask != 0x80)
            bit(false);
    }
    const std::string &text() const { return m_text; }

private:
    void flush()
    {
        // The separator goes in front of a byte and not after it, so the text can be closed after
        // any byte without a stray comma. Byte 12, counted from 0, starts the second line.
        if (m_bytes > 0)
            m_text += m_bytes % 12 == 0 ? ",\n  " : ", ";
        static constexpr char Digits[] = "0123456789ABCDEF";
        const char hex[4] = { '0', 'x', Digits[m_sum >> 4], Digits[m_sum & 15] };
        m_text.append(hex, 4);
        ++m_bytes;
        m_sum = 0;
        m_mask = 0x80;
    }

    std::string m_text;
    std::size_t m_bytes = 0;
    std::uint8_t m_sum = 0;
    std::uint8_t m_mask = 0x80;
};

// The number right-aligned in `width` columns, as printf's "%5ld" writes it.
void appendPadded(std::string &text, long value, std::size_t width)
{
    char digits[24];
    std::size_t n = 0;
    // Negated as unsigned, because the most negative long has no positive counterpart and negating
    // it as signed would overflow.
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                        : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        digits[n++] = '-';
    if (n < width)
        text.append(width - n, ' ');
    // The digits were collected from the last to the first, with the sign at the end, so they are
    // taken backwards: -11 in 4 columns is stored as "11-" and comes out as " -11".
    while (n > 0)
        text += digits[--n];
}

// Both limits are allowed values. `from` tells how a derived value came about: a top of 130 is
// reported as yOffset -129 (1 - its top 130).
void checkField(const Glyph &glyph, const char *what, long value, long low, long high,
                const std::string &from)
{
    if (value < low || value > high)
        throw InputError(glyphLabel(glyph.codePoint) + ": its " + what + " " + std::to_string(value)
                         + from + " is outside " + std::to_string(low) + ".." + std::to_string(high)
                         + ", all a GFX font can hold");
}

// ---- reading ----

struct Field
{
    const char *name;
    long low;
    long high;
};

// readGfxFont looks a row up by the number's position in the table entry, so the order here must
// stay that of GfxGlyph.
constexpr Field Fields[6] = {
    { "bitmapOffset", 0, MaxOffset }, { "width", 0, 255 },      { "height", 0, 255 },
    { "xAdvance", 0, 255 },           { "xOffset", -128, 127 }, { "yOffset", -128, 127 },
};

// The last identifier of an item such as "(uint8_t *)NAMEBitmaps" or "&NAMEBitmaps[0]".
std::string_view lastName(std::string_view item)
{
    const auto isName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_';
    };
    std::size_t end = item.size();
    while (end > 0 && !isName(item[end - 1]))
        --end;
    // A trailing "[0]" names no array.
    std::size_t start = end;
    while (start > 0 && isName(item[start - 1]))
        --start;
    // A word that starts with a digit is an index, not a name. In "&NAMEBitmaps[0]" the word found
    // first is "0"; the search then goes back to its "[" and takes the word in front.
    if (start < end && item[start] >= '0' && item[start] <= '9' && start > 0) {
        end = item.rfind('[', start);
        if (end == std::string_view::npos)
            return {};
        while (end > 0 && !isName(item[end - 1]))
            --end;
        start = end;
        while (start > 0 && isName(item[start - 1]))
            --start;
    }
    return item.substr(start, end - start);
}

// The text in front of the declared name, where a type such as GFXfont stands. Empty when the name
// does not come after the start, which also keeps the subtraction from wrapping.
std::string_view typeOf(std::string_view text, const CDeclaration &d)
{
    return text.substr(d.offset, d.nameOffset > d.offset ? d.nameOffset - d.offset : 0);
}

} // namespace

namespace {

// The glyph table of a font from its first code to its last, checked against what the
// header's fields hold; each glyph's bits go to `bitmap` where one is given.
struct GfxTable
{
    // One entry for every code, gaps included, so the entry of a code is at index code - first.
    std::vector<GfxGlyph> entries;
    long first = 0;
    long last = 0;
    long bitmapBytes = 0;
};

// Shared by checkGfxFont and writeGfxFont, so that both refuse the same fonts in the same words;
// only the second passes a printer. The glyphs are first checked and sorted by code, then walked
// code by code while the offset grows.
GfxTable gfxTable(const Font &font, BitmapPrinter *bitmap)
{
    if (font.glyphs.empty())
        throw InputError("the font has no glyph");
    std::map<char32_t, const Glyph *> byCode;
    for (const Glyph &glyph : font.glyphs) {
        if (!glyph.metrics)
            throw InputError(glyphLabel(glyph.codePoint)
                             + " has no place and advance (left, top, advance); a GFX font "
                               "needs them for every glyph");
        if (glyph.codePoint > LastCode)
            throw InputError(glyphLabel(glyph.codePoint) + " is beyond " + codePointText(LastCode)
                             + ": the GFX library draws characters 0 to 255 only");
        if (!byCode.emplace(glyph.codePoint, &glyph).second)
            throw InputError(glyphLabel(glyph.codePoint) + " comes twice in the font");
    }
    if (!font.lineHeight)
        throw InputError("the font gives no line height, which a GFX font holds as yAdvance");
    if (*font.lineHeight < 0 || *font.lineHeight > 255)
        throw InputError("the line height " + std::to_string(*font.lineHeight)
                         + " is outside 0..255, all a GFX font's yAdvance can hold");
    GfxTable table;
    table.first = long(byCode.begin()->first);
    table.last = long(byCode.rbegin()->first);
    table.entries.reserve(std::size_t(table.last - table.first + 1));
    long offset = 0;
    for (long code = table.first; code <= table.last; ++code) {
        const auto found = byCode.find(char32_t(code));
        if (found == byCode.end()) {
            // A gap: an empty glyph that neither draws nor moves the pen.
            table.entries.push_back({ offset, 0, 0, 0, 0, 0 });
            // The offset of a gap needs no check of its own: the last code is always a real glyph,
            // whose offset is checked and is at least as large.
            continue;
        }
        const Glyph &glyph = *found->second;
        const GlyphMetrics &m = *glyph.metrics;
        const Picture &picture = glyph.picture;
        // The same offset serves the gaps just before this glyph, since they take no bytes. The
        // top becomes the distance down from the baseline: 12 gives -11, and -1 gives 2.
        const GfxGlyph entry { offset,    picture.width(), picture.height(),
                               m.advance, m.left,          1L - m.top };
        checkField(glyph, "width", entry.width, 0, 255, "");
        checkField(glyph, "height", entry.height, 0, 255, "");
        checkField(glyph, "advance", entry.xAdvance, 0, 255, "");
        checkField(glyph, "xOffset", entry.xOffset, -128, 127, " (its left)");
        checkField(glyph, "yOffset", entry.yOffset, -128, 127,
                   " (1 - its top " + std::to_string(m.top) + ")");
        // Only the start has to fit sixteen bits. With glyphs of 8129 bytes the ninth starts at
        // 65032 and passes, and the tenth at 73161 is refused.
        if (offset > MaxOffset)
            throw InputError(glyphLabel(glyph.codePoint) + " would start at bitmap byte "
                             + std::to_string(offset) + ", past " + std::to_string(MaxOffset)
                             + ", the last a GFX glyph's 16-bit offset can point to");
        table.entries.push_back(entry);
        if (bitmap) {
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    bitmap->bit(picture.pixel(x, y));
            bitmap->finishGlyph();
        }
        // Rounds the bits up to whole bytes, as finishGlyph pads them: 9 pixels take 2 bytes, 16
        // take 2 and an empty picture takes none. Were the two to differ, later offsets would
        // point to the wrong byte.
        offset += (long(picture.width()) * picture.height() + 7) / 8;
    }
    table.bitmapBytes = offset;
    return table;
}

} // namespace

void checkGfxFont(const Font &font, const std::string &name)
{
    checkCName(name, { {}, "<stdint.h>", {} });
    (void)gfxTable(font, nullptr);
}

std::string writeGfxFont(const Font &font, const std::string &name)
{
    checkCName(name, { {}, "<stdint.h>", {} });
    BitmapPrinter bitmap;
    // Fills `bitmap` while it builds the table, so bitmap.text() is complete only after this call.
    const GfxTable table = gfxTable(font, &bitmap);
    const long first = table.first;
    const long last = table.last;
    const long offset = table.bitmapBytes;

    // The font's copyright goes with it, in a comment above what the converter prints.
    std::string text;
    if (const std::string copyright = commentSafe(font.copyright); !copyright.empty())
        text = "/* Copyright: " + copyright + " */\n\n";
    text += "const uint8_t " + name + "Bitmaps[] PROGMEM = {\n  " + bitmap.text() + " };\n\n";
    text += "const GFXglyph " + name + "Glyphs[] PROGMEM = {\n";
    for (long code = first; code <= last; ++code) {
        const GfxGlyph &g = table.entries[std::size_t(code - first)];
        text += "  { ";
        appendPadded(text, g.bitmapOffset, 5);
        text += ", ";
        appendPadded(text, g.width, 3);
        text += ", ";
        appendPadded(text, g.height, 3);
        text += ", ";
        appendPadded(text, g.xAdvance, 3);
        text += ", ";
        appendPadded(text, g.xOffset, 4);
        text += ", ";
        appendPadded(text, g.yOffset, 4);
        text += " }";
        text += code < last ? ",   // " : " }; // ";
        text += codeText(code);
        // The quote after the character matters for 0x5C: a backslash at the very end of a //
        // comment would join the next line to it.
        if (code >= ' ' && code <= '~')
            text += " '" + std::string(1, char(code)) + "'";
        text += code < last ? "\n" : "\n\n";
    }
    text += "const GFXfont " + name + " PROGMEM = {\n";
    text += "  (uint8_t  *)" + name + "Bitmaps,\n";
    text += "  (GFXglyph *)" + name + "Glyphs,\n";
    text += "  " + codeText(first) + ", " + codeText(last) + ", " + std::to_string(*font.lineHeight)
            + " };\n\n";
    // Counts 7 bytes for each table entry, gaps included, and 7 for the font struct: 4 bitmap
    // bytes and 2 glyphs give 4 + 14 + 7 = 25.
    text += "// Approx. " + std::to_string(offset + (last - first + 1) * 7 + 7) + " bytes\n";
    return text;
}

GfxFontText readGfxFont(std::string_view text)
{
    // Comes before the scan, so a text of another kind is named as such and not reported as a
    // header with a missing struct.
    refuseOtherKind(recogniseText(text), { TextKind::GfxFont }, "a GFX font header");
    // A bitmap of 64 KiB and a table of 256 glyphs, with room to spare.
    const CSource source = scanCSource(text, std::size_t(1) << 20);

    // The font struct: five items, the first two names, then first, last and yAdvance.
    const CDeclaration *fontStruct = nullptr;
    // The first declaration of the right shape is taken, whatever its type is called; a later one
    // replaces it only when its type text has GFXfont in it. With several such structs the last
    // one wins.
    for (const CDeclaration &d : source.declarations) {
        const CList &list = d.lists.front();
        if (d.braced && list.items.size() == 5 && list.items[0].kind == CItemKind::Other
            && list.items[1].kind == CItemKind::Other
            && std::all_of(list.items.begin() + 2, list.items.end(),
                           [](const CItem &i) { return i.kind == CItemKind::Number; })
            && (fontStruct == nullptr || typeOf(text, d).find("GFXfont") != std::string_view::npos))
            fontStruct = &d;
    }
    if (!fontStruct)
        throw InputError("no GFX font struct found: expected a declaration such as "
                         "\"const GFXfont NAME PROGMEM = { (uint8_t *)NAMEBitmaps, (GFXglyph "
                         "*)NAMEGlyphs, 0x20, 0x7E, 22 };\"");
    const CList &fields = fontStruct->lists.front();
    const auto itemText = [&](const CItem &item) {
        return text.substr(item.offset, item.length);
    };
    // Finds the first declaration with the name, or null. The arrays are found by the names the
    // struct gives, so they may stand in any order and need no set endings.
    const auto declared = [&](std::string_view name) -> const CDeclaration * {
        for (const CDeclaration &d : source.declarations)
            if (d.name == name)
                return &d;
        return nullptr;
    };
    const CDeclaration *bitmapArray = declared(lastName(itemText(fields.items[0])));
    const CDeclaration *glyphArray = declared(lastName(itemText(fields.items[1])));
    if (!bitmapArray)
        throw InputError::at(text, fields.items[0].offset,
                             "the font's bitmap " + quoted(itemText(fields.items[0]))
                                     + " is declared nowhere in the text");
    if (!glyphArray)
        throw InputError::at(text, fields.items[1].offset,
                             "the font's glyph table " + quoted(itemText(fields.items[1]))
                                     + " is declared nowhere in the text");

    const CItem &firstItem = fields.items[2];
    const CItem &lastItem = fields.items[3];
    const CItem &advanceItem = fields.items[4];
    for (const auto &[item, what, code] :
         { std::tuple(&firstItem, "first", true), std::tuple(&lastItem, "last", true),
           std::tuple(&advanceItem, "yAdvance", false) })
        if (item->value < 0 || item->value > 0xFF)
            throw InputError::at(
                    text, item->offset,
                    std::string("the font's ") + what + " " + std::string(itemText(*item))
                            + " is outside 0..0xFF"
                            + (code ? ": the GFX library draws characters 0 to 255 only"
                                    : ", all the field holds"));
    const long first = long(firstItem.value);
    const long last = long(lastItem.value);
    // Must precede the subtraction for `expected`, which could turn a negative count into a huge
    // unsigned one.
    if (last < first)
        throw InputError::at(text, lastItem.offset,
                             "the font's last " + std::string(itemText(lastItem))
                                     + " is below its first " + std::string(itemText(firstItem)));

    // The bitmap: bytes.
    std::vector<std::uint8_t> bytes;
    for (const CItem &item : bitmapArray->lists.front().items) {
        if (item.kind != CItemKind::Number || item.value < 0 || item.value > 0xFF)
            throw InputError::at(text, item.offset,
                                 "the bitmap holds " + quoted(itemText(item))
                                         + ", which is no byte (0 to 0xFF)");
        bytes.push_back(std::uint8_t(item.value));
    }

    // The glyph table: one entry of six numbers for every code from first to last.
    const CList &rows = glyphArray->lists.front();
    const std::size_t expected = std::size_t(last - first + 1);
    if (rows.items.size() != expected)
        throw InputError::at(
                text, rows.items.size() > expected ? rows.items[expected].offset : rows.close,
                "the glyph table has " + counted(rows.items.size(), "entry", "entries")
                        + ", but first " + codeText(first) + " to last " + codeText(last) + " take "
                        + std::to_string(expected));
    GfxFontText result;
    result.name = std::string(fontStruct->name);
    result.font.lineHeight = int(advanceItem.value);
    // The copyright line a header written here starts with.
    constexpr std::string_view CopyrightStart = "/* Copyright: ";
    // Skips white space and the three bytes of a UTF-8 byte order mark. The comment counts only as
    // the very first thing in the text.
    if (const std::size_t at = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
        at != std::string_view::npos && text.substr(at).starts_with(CopyrightStart)) {
        const std::size_t start = at + CopyrightStart.size();
        const std::size_t end = text.find(" */", start);
        if (end != std::string_view::npos
            && text.substr(start, end - start).find('\n') == std::string_view::npos)
            result.font.copyright = std::string(text.substr(start, end - start));
    }
    long expectedOffset = 0;
    // The furthest byte any glyph has reached. Kept apart from expectedOffset, which moves back
    // when a glyph points to an earlier place.
    long usedEnd = 0;
    for (std::size_t i = 0; i < rows.items.size(); ++i) {
        const long code = first + long(i);
        const CItem &row = rows.items[i];
        if (row.kind != CItemKind::List)
            throw InputError::at(text, row.offset,
                                 "the table entry of " + gfxGlyphName(code)
                                         + " is no braced list of six numbers");
        const CList &entry = glyphArray->lists[row.list];
        if (entry.items.size() != 6)
            throw InputError::at(text, row.offset,
                                 "the table entry of " + gfxGlyphName(code) + " has "
                                         + counted(entry.items.size(), "field")
                                         + ", but a GFX glyph has six: bitmapOffset, width, "
                                           "height, xAdvance, xOffset, yOffset");
        long values[6];
        for (std::size_t f = 0; f < 6; ++f) {
            const CItem &item = entry.items[f];
            if (item.kind != CItemKind::Number || item.value < Fields[f].low
                || item.value > Fields[f].high)
                throw InputError::at(text, item.offset,
                                     std::string("the ") + Fields[f].name + " of "
                                             + gfxGlyphName(code) + ", " + quoted(itemText(item))
                                             + ", is outside " + std::to_string(Fields[f].low)
                                             + ".." + std::to_string(Fields[f].high));
            values[f] = long(item.value);
        }
        const GfxGlyph g { values[0], values[1], values[2], values[3], values[4], values[5] };
        const long bits = g.width * g.height;
        const long size = (bits + 7) / 8;
        // Checked before any pixel is read, so the loop below stays inside `bytes`. An empty glyph
        // may start right at the end of the array, but not beyond it.
        if (g.bitmapOffset + size > long(bytes.size()))
            throw InputError::at(
                    text, entry.items[0].offset,
                    gfxGlyphName(code) + " takes " + counted(std::uint64_t(size), "byte")
                            + " from offset " + std::to_string(g.bitmapOffset)
                            + ", past the end of the bitmap's " + counted(bytes.size(), "byte"));
        if (g.bitmapOffset != expectedOffset)
            result.notes.push_back(gfxGlyphName(code) + " starts at bitmap byte "
                                   + std::to_string(g.bitmapOffset) + ", not at "
                                   + std::to_string(expectedOffset)
                                   + " where the glyphs before it end; written back, the "
                                     "bitmap is laid out afresh");
        Picture picture(int(g.width), int(g.height));
        // n counts the pixels through the whole glyph, rows joined. With width 3, n = 9 is bit 6
        // of byte 1 and lands at x 0, y 3. For a width of 0 there are no bits, so the divisions by
        // it never run.
        for (long n = 0; n < bits; ++n)
            if ((bytes[std::size_t(g.bitmapOffset + n / 8)] >> (7 - n % 8)) & 1)
                picture.setPixel(int(n % g.width), int(n / g.width), true);
        // The mask covers the bits below the last pixel: 15 pixels use 7 bits of the last byte,
        // and 0xFF >> 7 leaves 0x01. The test for a part-filled byte must come first, because
        // after full bytes the index could lie past the array.
        if (bits % 8 != 0
            && (bytes[std::size_t(g.bitmapOffset + bits / 8)] & (0xFF >> (bits % 8))) != 0)
            result.notes.push_back(gfxGlyphName(code)
                                   + " has set bits after its last pixel; written back, they "
                                     "are clear");
        // Set from this glyph's real place, so one glyph out of line does not bring a note for
        // every later one.
        expectedOffset = g.bitmapOffset + size;
        usedEnd = std::max(usedEnd, g.bitmapOffset + size);
        // The top is the writer's sum turned round: yOffset -4 gives 5. A gap's yOffset 0 becomes
        // top 1 and is written back as 0.
        result.font.glyphs.push_back(
                { char32_t(code), std::move(picture),
                  GlyphMetrics { int(g.xOffset), int(1 - g.yOffset), int(g.xAdvance) } });
    }
    if (usedEnd < long(bytes.size()))
        result.notes.push_back(
                "the bitmap holds " + counted(std::uint64_t(long(bytes.size()) - usedEnd), "byte")
                + " after its last glyph; written back, "
                + (long(bytes.size()) - usedEnd == 1 ? "it is" : "they are") + " gone");
    return result;
}

} // namespace glyph
