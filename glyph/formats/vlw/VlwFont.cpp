// SPDX-License-Identifier: MIT
#include "VlwFont.h"

#include "Counted.h"
#include "FontArray.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace glyph {

namespace {

// One 32-bit field of the layout and the values it may hold: what the library keeps of
// it when it loads the font, and what a sheet holds.
struct Field
{
    // Goes into the messages of recordFault and headerFault as it stands, after "its" or "the
    // font's".
    std::string_view name;
    // Both bounds are allowed values themselves. The sign of this one also tells valueOf how to
    // read the field: below zero means two's complement, otherwise the 32 bits are taken as
    // unsigned.
    std::int64_t low;
    std::int64_t high;
};

// The header, in file order.
enum HeaderField { Count, Version, Size, Unused, Ascent, Descent, HeaderFields };
// 24 bytes: HeaderFields stands last in the enum, so its value is the number of fields before it.
// RecordBytes below gets its 28 the same way.
constexpr std::size_t HeaderBytes = 4 * HeaderFields;
constexpr std::int32_t FileVersion = 11;
constexpr std::int64_t MaxMetric = 32767; // as much as a sheet holds
constexpr std::int64_t Int32Min = -2147483647 - 1;
constexpr std::int64_t Int32Max = 2147483647;

// Indexed by HeaderField, so the rows must stay in the order of that enum; a field added to one
// needs its row in the other.
constexpr Field HeaderFieldTable[HeaderFields] = {
    { "glyph count", 1, 0xFFFF }, // 16 bits kept
    { "version", Int32Min, Int32Max }, // skipped
    { "size", 0, MaxMetric }, // skipped; the line height
    { "unused field", Int32Min, Int32Max },
    { "ascent", 0, MaxMetric }, // 16 bits kept
    { "descent", 0, MaxMetric },
};

// A glyph record, in file order.
enum RecordField { Code, Height, Width, Advance, Top, Left, Padding, RecordFields };
constexpr std::size_t RecordBytes = 4 * RecordFields;
constexpr char32_t LastCode = 0xFFFF;

// Indexed by RecordField, so the rows must stay in the order of that enum. The code's row supplies
// valueOf with its sign; its range is checked apart in recordFault, which has messages of its own
// for it.
constexpr Field RecordFieldTable[RecordFields] = {
    { "code", 0, LastCode }, // 16 bits kept
    { "height", 0, 255 }, // 8 bits kept, and the bitmaps after it counted from them
    { "width", 0, 255 },
    { "advance", 0, 255 },
    { "dY", -MaxMetric, MaxMetric }, // 16 bits kept
    { "dX", -128, 127 }, // 8 bits kept
    { "padding", Int32Min, Int32Max }, // skipped
};

using Record = std::array<std::int64_t, RecordFields>;

// What is wrong with a record's values; nothing when the library keeps them whole.
std::optional<std::string> recordFault(const Record &record)
{
    // A code read from a file is below 2^32, so this conversion loses nothing and the messages can
    // show the value that was found.
    const auto code = char32_t(record[Code]);
    if (record[Code] > std::int64_t(LastCode))
        return "its code " + codePointText(code) + " is above " + codePointText(LastCode)
                + ": TFT_eSPI keeps 16 bits of a code and would take it for "
                + codePointText(code & LastCode);
    // The range D800 to DFFF lies below LastCode, so the check above lets it through and it needs
    // one of its own.
    if (isSurrogate(code))
        return "its code " + codePointText(code) + " is a surrogate, no character";
    // Starts after Code, which is dealt with above, and so relies on Code being the first field of
    // the enum. The first field out of range is the one reported.
    for (int f = Height; f < RecordFields; ++f) {
        const Field &field = RecordFieldTable[f];
        if (record[f] < field.low || record[f] > field.high)
            return "its " + std::string(field.name) + " " + std::to_string(record[f])
                    + " is outside " + std::to_string(field.low) + ".." + std::to_string(field.high)
                    + ", all TFT_eSPI keeps of it";
    }
    return std::nullopt;
}

std::optional<std::string> headerFault(HeaderField f, std::int64_t value)
{
    // Version and the unused field span the full 32-bit range in the table, so no value that
    // valueOf reads for them can fail here.
    const Field &field = HeaderFieldTable[f];
    if (value >= field.low && value <= field.high)
        return std::nullopt;
    return "the font's " + std::string(field.name) + " " + std::to_string(value) + " is outside "
            + std::to_string(field.low) + ".." + std::to_string(field.high);
}

void putField(std::string &out, std::int64_t value)
{
    // The conversion wraps modulo 2^32, which gives a negative value its two's complement: a dX of
    // -2 becomes FF FF FF FE, and valueOf turns it back into -2.
    const auto bits = std::uint32_t(value);
    // Highest byte first, each cast keeping the low 8 bits of what was shifted down: 300 is
    // written as 00 00 01 2C.
    const char bytes[4] = { char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits) };
    out.append(bytes, 4);
}

// ---- names: Java's modified UTF-8 ----

// NUL as two bytes, and a character above U+FFFF as its two surrogates of three bytes each.
std::string modifiedUtf8(std::string_view name)
{
    std::string bytes;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        // The name is checked before (checkVlwName); a byte that is no UTF-8 is passed over.
        at += std::max<std::size_t>(decodeUtf8(name, at, c), 1);
        if (c == 0) {
            // C0 80 carries the value 0 in a two-byte sequence, so the encoded name holds no zero
            // byte. fromModifiedUtf8 accepts this one overlong form.
            bytes += "\xC0\x80";
        } else if (c <= 0xFFFF) {
            appendUtf8(bytes, c);
        } else {
            // U+1F600 gives v = F600, then the units D800 + 3D = D83D and DC00 + 200 = DE00. They
            // are written as ED A0 BD and ED B8 80, six bytes where UTF-8 takes four.
            const char32_t v = c - 0x10000;
            for (const char32_t unit :
                 { char32_t(0xD800 + (v >> 10)), char32_t(0xDC00 + (v & 0x3FF)) }) {
                // The three bytes are put together by hand because the unit is a surrogate, which
                // is not a character that plain UTF-8 can encode.
                bytes += char(0xE0 | (unit >> 12));
                bytes += char(0x80 | ((unit >> 6) & 0x3F));
                bytes += char(0x80 | (unit & 0x3F));
            }
        }
    }
    return bytes;
}

// The UTF-8 of a name in modified UTF-8; nothing for bytes that are none.
std::optional<std::string> fromModifiedUtf8(std::string_view bytes)
{
    // Decoding takes two passes: the bytes become 16-bit units first, and then surrogate pairs
    // become characters. The halves of a pair are separate sequences in the bytes, so they can be
    // joined only once both are decoded.
    std::u32string units; // UTF-16 code units
    for (std::size_t at = 0; at < bytes.size();) {
        // Reads without a bounds check. An index above 0 may be used only after continues() has
        // accepted it, which the order of the && conditions below ensures.
        const auto b = [&](std::size_t i) {
            return static_cast<unsigned char>(bytes[at + i]);
        };
        const auto continues = [&](std::size_t i) {
            return at + i < bytes.size() && (b(i) & 0xC0) == 0x80;
        };
        // A plain zero byte is kept out of this branch and matches none of the others, so it ends
        // in the refusal: NUL has to come as C0 80.
        if (b(0) < 0x80 && b(0) != 0) {
            units += char32_t(b(0));
            at += 1;
        } else if ((b(0) & 0xE0) == 0xC0 && continues(1)) {
            const char32_t unit = char32_t((b(0) & 0x1F) << 6 | (b(1) & 0x3F));
            // Refuses a character that had a shorter form: C1 81 would decode to 41, which belongs
            // in one byte. Zero is let through because C0 80 is its proper form here.
            if (unit != 0 && unit < 0x80)
                return std::nullopt;
            units += unit;
            at += 2;
        } else if ((b(0) & 0xF0) == 0xE0 && continues(1) && continues(2)) {
            const char32_t unit
                    = char32_t((b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F));
            // The same rule for three bytes: a unit below 800 fits in two. Surrogates pass at this
            // point and are judged in the second pass.
            if (unit < 0x800)
                return std::nullopt;
            units += unit;
            at += 3;
        } else {
            // Reached by a stray continuation byte, a sequence cut short, and also the four-byte
            // lead bytes F0 and up of ordinary UTF-8, since modified UTF-8 has no four-byte form.
            return std::nullopt;
        }
    }
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            // Joins the pair and steps over its second half with ++i: D83D DE00 gives 10000 + F400
            // + 200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (isSurrogate(c)) {
            // A surrogate left without its partner, in either half, has no UTF-8 form, so the
            // whole name is refused.
            return std::nullopt;
        }
        appendUtf8(text, c);
    }
    return text;
}

} // namespace

void checkVlwName(std::string_view name)
{
    // Builds the error and returns it; the callers throw it. That keeps the throw visible where
    // the loop is left.
    const auto refuse = [&](const std::string &why) {
        return InputError::about(Setting::Name, "",
                                 " " + quoted(name) + " is no font name: " + why);
    };
    if (name.empty())
        throw InputError::about(Setting::Name, "", " is empty, but a smooth font has a name");
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(name, at, c);
        // A length of 0 means that nothing could be decoded. It has to be caught before `at` is
        // advanced, or the loop would stay on the same byte for good.
        if (length == 0)
            throw refuse("it is no UTF-8");
        if (!showsAsItIs(c))
            throw refuse("it holds " + codePointText(c) + ", which does not show as it is");
        at += length;
    }
    // The trailer gives the length in 16 bits and counts the encoded bytes, so the encoded form is
    // measured and not the UTF-8. The loop above has already made sure that the name decodes.
    if (modifiedUtf8(name).size() > 0xFFFF)
        throw refuse("it takes more than 65535 bytes");
}

namespace {

// ---- writing ----

// The header and the glyphs' records as the file holds them, the glyphs in code order.
struct Layout
{
    std::array<std::int64_t, HeaderFields> header {};
    // Points into the Font given to layoutOf, which must outlive the layout and keep its glyphs
    // unchanged meanwhile.
    std::vector<const Glyph *> glyphs;
    // Runs parallel to `glyphs`: entry i of both is the same glyph. The bitmaps are written from
    // one and the records from the other, so the two orders must agree.
    std::vector<Record> records;
};

// The values stand in the order of RecordField. The glyph must have its metrics, as they are
// dereferenced without a check; layoutOf tests for them first.
Record recordOf(const Glyph &glyph)
{
    const GlyphMetrics &m = *glyph.metrics;
    return {
        glyph.codePoint, glyph.picture.height(), glyph.picture.width(), m.advance, m.top, m.left, 0
    };
}

// Checks each glyph, sorts them, builds the records and then the header. Both checkVlw and
// writeVlw go through here, so they refuse the same fonts.
Layout layoutOf(const Font &font)
{
    if (font.glyphs.empty())
        throw InputError("the font has no glyph");
    Layout layout;
    // Both reaches start at the baseline and only grow. A glyph with top 12 and height 15 reaches
    // 12 above and 3 below; one that floats wholly above the baseline gives a negative reach
    // below, which leaves 0 in place.
    int reachAbove = 0;
    int reachBelow = 0;
    for (const Glyph &glyph : font.glyphs) {
        if (!glyph.metrics)
            throw InputError(glyphLabel(glyph.codePoint)
                             + " has no place and advance (left, top, advance); a smooth font "
                               "needs them for every glyph");
        const GlyphMetrics &m = *glyph.metrics;
        // Comes before the reaches are computed, so top and height are already within their ranges
        // and the subtraction below stays small.
        if (const std::optional<std::string> fault = recordFault(recordOf(glyph)))
            throw InputError(glyphLabel(glyph.codePoint) + ": " + *fault);
        reachAbove = std::max(reachAbove, m.top);
        reachBelow = std::max(reachBelow, glyph.picture.height() - m.top);
        layout.glyphs.push_back(&glyph);
    }
    // Sorts pointers, which leaves the caller's const font as it is and copies no pictures.
    std::stable_sort(layout.glyphs.begin(), layout.glyphs.end(),
                     [](const Glyph *a, const Glyph *b) { return a->codePoint < b->codePoint; });
    // After the sort equal codes are neighbours, so comparing each glyph with the one before finds
    // every repetition.
    for (std::size_t i = 1; i < layout.glyphs.size(); ++i)
        if (layout.glyphs[i]->codePoint == layout.glyphs[i - 1]->codePoint)
            throw InputError(glyphLabel(layout.glyphs[i]->codePoint) + " comes twice in the font");
    for (const Glyph *glyph : layout.glyphs)
        layout.records.push_back(recordOf(*glyph));

    // What the font states wins over what its glyphs reach, even where a glyph reaches further.
    const std::int64_t ascent = font.ascent.value_or(reachAbove);
    const std::int64_t descent = font.descent.value_or(reachBelow);
    // The values stand in the order of HeaderField. Reading the size back as lineHeight is what
    // keeps a stated line height that differs from ascent plus descent.
    layout.header = { std::int64_t(font.glyphs.size()),
                      FileVersion,
                      font.lineHeight ? std::int64_t(*font.lineHeight) : ascent + descent,
                      0,
                      ascent,
                      descent };
    // Version and the unused field are constants here and need no check. The size does, even when
    // it is derived: an ascent and a descent of 20000 each pass, but their sum of 40000 is above
    // 32767.
    for (const HeaderField f : { Count, Size, Ascent, Descent })
        if (const std::optional<std::string> fault = headerFault(f, layout.header[f]))
            throw InputError(*fault + (f == Count ? ": TFT_eSPI counts glyphs in 16 bits" : ""));
    return layout;
}

// ---- reading ----

// "1 byte is", "2 bytes are": a count as the subject of a message.
std::string countedSubject(std::size_t count, std::string_view noun)
{
    return counted(count, noun) + (count == 1 ? " is" : " are");
}

// The verb after a counted subject: "holds" for one, "hold" for more.
std::string verbFor(std::size_t count, std::string_view verb)
{
    return std::string(verb) + (count == 1 ? "s" : "");
}

// Offsets in the messages count from 0. Being noreturn, it can end a branch without a return or
// throw after it.
[[noreturn]] void failAt(std::size_t offset, const std::string &what)
{
    throw InputError("byte " + std::to_string(offset) + " of the font: " + what);
}

// Walks the bytes from front to back. field() and take() move on without checking, so a need() or
// a comparison with left() must come before them; that also keeps m_offset within the bytes. One
// check may cover many reads, as for the whole header.
class ByteReader
{
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) { }

    std::size_t offset() const { return m_offset; }
    // Cannot wrap below zero as long as m_offset never passes the end, which the checks before
    // each read ensure.
    std::size_t left() const { return m_bytes.size() - m_offset; }

    // `what` names the part that the end of the bytes cuts short.
    void need(std::size_t count, const std::string &what) const
    {
        // Compares with what is left and does not add to the offset, so a large count cannot
        // overflow the sum.
        if (count > left())
            failAt(m_offset,
                   "the file ends within " + what + ": it takes " + counted(count, "byte")
                           + ", but " + countedSubject(left(), "byte") + " left");
    }
    std::uint32_t field()
    {
        // The cast to unsigned char comes first because char may be signed: a byte FF would
        // otherwise widen to FFFFFFFF and spoil the bytes above it.
        const auto b = [&](std::size_t i) {
            return std::uint32_t(static_cast<unsigned char>(m_bytes[m_offset + i]));
        };
        const std::uint32_t value = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
        m_offset += 4;
        return value;
    }
    // The result is a view into the reader's bytes, not a copy, and holds only as long as they do.
    std::string_view take(std::size_t count)
    {
        const std::string_view part = m_bytes.substr(m_offset, count);
        m_offset += count;
        return part;
    }

private:
    std::string_view m_bytes;
    std::size_t m_offset = 0;
};

// A field read as the library reads it, and sign-extended where the field may be negative.
std::int64_t valueOf(std::uint32_t bits, const Field &field)
{
    // FFFFFFFE is -2 for dY, whose low bound is negative, but 4294967294 for a height, which then
    // fails its range of 0..255 and is reported as the number the file holds.
    return field.low < 0 ? std::int64_t(std::int32_t(bits)) : std::int64_t(bits);
}

// Records are counted from 1 for the reader of the message, bytes from 0: index 0 gives "glyph
// record 1 at byte 24".
std::string recordName(std::size_t index, std::size_t offset)
{
    return "glyph record " + std::to_string(index + 1) + " at byte " + std::to_string(offset);
}

} // namespace

void checkVlw(const Font &font, std::string_view name)
{
    checkVlwName(name);
    (void)layoutOf(font);
}

std::string writeVlw(const Font &font, std::string_view name)
{
    checkVlwName(name);
    // Name and font are both checked in full before the first byte is put out, so a refused font
    // leaves no partial result.
    const Layout layout = layoutOf(font);
    std::string out;
    for (const std::int64_t value : layout.header)
        putField(out, value);
    for (const Record &record : layout.records)
        for (const std::int64_t value : record)
            putField(out, value);
    // A second walk over the glyphs, since the format has all records before the first bitmap. A
    // glyph without width or height, such as a space, adds nothing here.
    for (const Glyph *glyph : layout.glyphs) {
        const Picture &picture = glyph->picture;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                out += char(levelTo8Bits(picture.level(x, y), picture.depth()));
    }
    const std::string trailerName = modifiedUtf8(name);
    // Both names of the trailer are the same text, so a PostScript name that differed in a font
    // read before is not kept.
    for (int copy = 0; copy < 2; ++copy) {
        // The length goes high byte first, as the other integers do: 300 is 01 2C. checkVlwName
        // has limited it to 65535, so two bytes hold it.
        out += char(trailerName.size() >> 8);
        out += char(trailerName.size() & 0xFF);
        out += trailerName;
    }
    out += '\x01';
    return out;
}

std::string writeVlwArray(std::string_view bytes, std::string_view name, std::string_view copyright)
{
    std::string text;
    if (const std::string safe = commentSafe(copyright); !safe.empty())
        text = "/* Copyright: " + safe + " */\n\n";
    text += "#include <pgmspace.h>\n\nconst uint8_t " + std::string(name) + "[] PROGMEM = {\n";
    // Each byte takes six characters, "0x", two digits, a comma and a space or line break. The 8
    // more cover the last line break and the closing "};".
    text.reserve(text.size() + bytes.size() * 6 + 8);
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const char hex[4] = { '0', 'x', Digits[byte >> 4], Digits[byte & 15] };
        text.append(hex, 4);
        text += i % 16 == 15 ? ",\n" : ", ";
    }
    // A full line has already broken itself: 16 bytes need nothing here, while 17 leave a line of
    // one that does.
    if (bytes.size() % 16 != 0)
        text += '\n';
    text += "};\n";
    return text;
}

void checkVlwArrayName(std::string_view name)
{
    checkCName(name, { pgmspaceNames(), "<pgmspace.h>", {} });
}

VlwFontData readVlw(std::string_view bytes)
{
    // From here the reader only moves forward: header, records, bitmaps, names, flag. Each part is
    // checked to be there before it is read.
    ByteReader in(bytes);
    in.need(HeaderBytes, "the header");
    std::array<std::int64_t, HeaderFields> header {};
    for (int f = 0; f < HeaderFields; ++f) {
        header[f] = valueOf(in.field(), HeaderFieldTable[f]);
        if (const std::optional<std::string> fault = headerFault(HeaderField(f), header[f]))
            failAt(std::size_t(f) * 4, *fault);
    }
    // headerFault has accepted the count as 1..65535, so neither this conversion nor the product
    // with RecordBytes, at most 1834980, can overflow.
    const auto count = std::size_t(header[Count]);
    // Comes before the records are allocated, so a header that counts more glyphs than the file
    // holds is refused without reserving room for them.
    in.need(count * RecordBytes,
            "the " + counted(count, "glyph record") + " that the header counts");

    VlwFontData result;
    Font &font = result.font;
    font.lineHeight = int(header[Size]);
    font.ascent = int(header[Ascent]);
    font.descent = int(header[Descent]);
    if (header[Version] != FileVersion)
        result.notes.push_back("the font says it is of version " + std::to_string(header[Version])
                               + "; written back, it is of version 11, whose layout it has");
    if (header[Unused] != 0)
        result.notes.push_back("the header's fourth field holds " + std::to_string(header[Unused])
                               + "; written back, it holds 0");

    std::vector<Record> records(count);
    std::size_t padded = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Taken before the fields are read, as the reader has passed the record by the time a
        // fault is found.
        const std::size_t at = in.offset();
        for (int f = 0; f < RecordFields; ++f)
            records[i][f] = valueOf(in.field(), RecordFieldTable[f]);
        if (const std::optional<std::string> fault = recordFault(records[i])) {
            InputError error(recordName(i, at) + ": " + *fault);
            // The glyph is attached to the error only when its code is a usable one; if the code
            // itself is the fault, the message alone names the record.
            if (const auto code = char32_t(records[i][Code]);
                code <= LastCode && !isSurrogate(code))
                error.ofGlyph(code);
            throw error;
        }
        padded += records[i][Padding] != 0;
    }
    if (padded > 0)
        result.notes.push_back(counted(padded, "glyph record") + " " + verbFor(padded, "hold")
                               + " something in the last field; written back, it is 0");

    bool ordered = true;
    std::size_t repeated = 0;
    // One flag for each code from 0 to FFFF. recordFault has refused higher codes, so a record's
    // code can index it directly.
    std::vector<bool> seen(std::size_t(LastCode) + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const Record &record = records[i];
        // Worked out anew because the reader is among the bitmaps by now: the third record, i = 2,
        // lies at 24 + 2 * 28 = 80.
        const std::size_t at = HeaderBytes + i * RecordBytes;
        const auto width = std::size_t(record[Width]);
        const auto height = std::size_t(record[Height]);
        // Done here and not with need(), so that the message can name the record, its character
        // and its size.
        if (width * height > in.left())
            failAt(in.offset(),
                   "the bitmap of " + recordName(i, at) + " ("
                           + codePointText(char32_t(record[Code])) + ", " + std::to_string(width)
                           + " x " + std::to_string(height) + ") runs past the end of the file: "
                           + countedSubject(in.left(), "byte") + " left");
        // Taken before the test for a repeated code: a skipped glyph's bitmap still lies in the
        // file, and leaving it unread would shift every bitmap after it.
        const std::string_view ink = in.take(width * height);
        const auto code = char32_t(record[Code]);
        // Compares with the record just before, kept or not. An equal code counts as out of order
        // too, so a repetition brings both notes.
        if (i > 0 && code <= char32_t(records[i - 1][Code]))
            ordered = false;
        if (seen[code]) {
            ++repeated;
            continue;
        }
        seen[code] = true;
        Picture picture(int(width), int(height), 8);
        // n counts row by row: with width 5, n = 7 is x 2, y 1. A width of 0 leaves no ink, so the
        // loop does not run and nothing is divided by zero.
        for (std::size_t n = 0; n < ink.size(); ++n)
            picture.setLevel(int(n % width), int(n / width), static_cast<unsigned char>(ink[n]));
        // GlyphMetrics takes left, top, advance, while the record holds them as advance, dY, dX,
        // so the order is turned round here.
        font.glyphs.push_back(
                { code, std::move(picture),
                  GlyphMetrics { int(record[Left]), int(record[Top]), int(record[Advance]) } });
    }
    if (!ordered)
        result.notes.push_back("the glyph records are not in code order; written back, they are");
    if (repeated > 0)
        result.notes.push_back(counted(repeated, "glyph record") + " " + verbFor(repeated, "repeat")
                               + " a code of a record before; TFT_eSPI draws the first, "
                                 "and the sheet keeps only that");

    // The two names have the same form in the file, so one loop reads both, in file order, and
    // fills the result through these pointers.
    std::string *const names[2] = { &result.name, &result.postScriptName };
    for (std::string *name : names) {
        const std::string what = name == &result.name ? "the font's name" : "its PostScript name";
        in.need(2, what + "'s length");
        const std::size_t at = in.offset();
        const std::string_view length = in.take(2);
        const std::size_t size = std::size_t(static_cast<unsigned char>(length[0])) << 8
                | static_cast<unsigned char>(length[1]);
        in.need(size, what);
        const std::optional<std::string> text = fromModifiedUtf8(in.take(size));
        // `at` is where the length lies, so the text that is at fault begins two bytes later.
        if (!text)
            failAt(at + 2, what + " is no modified UTF-8");
        *name = *text;
    }
    in.need(1, "the smooth flag after the names");
    const std::size_t flagAt = in.offset();
    const char smooth = in.take(1).front();
    if (smooth != 0 && smooth != 1)
        failAt(flagAt,
               "the smooth flag is " + hexByte(static_cast<unsigned char>(smooth))
                       + ", where 0 or 1 was expected");
    // The flag must be the last byte. Anything after it is refused and not noted, since nothing in
    // the result could hold it.
    if (in.left() > 0)
        failAt(in.offset(),
               counted(in.left(), "byte") + " " + verbFor(in.left(), "follow")
                       + " the smooth flag, which ends the font");
    if (smooth == 0)
        result.notes.push_back("the font says it is not smoothed; written back, it says it is");
    // Added for every font that is read, so the notes are never empty on success.
    result.notes.push_back(
            result.name == result.postScriptName
                    ? "the sheet does not keep the font's name " + quoted(result.name)
                            + "; written back, it is the name the font is written with"
                    : "the sheet keeps neither the font's name " + quoted(result.name)
                            + " nor its PostScript name " + quoted(result.postScriptName)
                            + "; written back, both are the name the font is written with");
    return result;
}

VlwFontData readVlwOrArray(std::string_view input)
{
    if (input.empty())
        throw InputError("the input is empty: expected a smooth font, as a .vlw file or its "
                         "bytes as a C array");
    // The file opens with the glyph count, high byte first. A count of at most 65535 leaves the
    // first two bytes zero, so a file that readVlw could accept takes this branch.
    if (input.substr(0, 8).find('\0') != std::string_view::npos)
        return readVlw(input);
    const FontArray array = readFontArray(input);
    const std::string bytes(array.bytes.begin(), array.bytes.end());
    // Byte offsets in errors from here count the array's decoded bytes, not places in the source
    // text.
    VlwFontData result = readVlw(bytes);
    // The copyright line a source written here starts with.
    constexpr std::string_view CopyrightStart = "/* Copyright: ";
    if (const std::size_t at = input.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
        at != std::string_view::npos && input.substr(at).starts_with(CopyrightStart)) {
        const std::size_t start = at + CopyrightStart.size();
        const std::size_t end = input.find(" */", start);
        if (end != std::string_view::npos
            && input.substr(start, end - start).find('\n') == std::string_view::npos)
            result.font.copyright = std::string(input.substr(start, end - start));
    }
    return result;
}

} // namespace glyph
