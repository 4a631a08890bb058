// SPDX-License-Identifier: MIT
#include "PsfFont.h"

#include "Counted.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "Unicode.h"

#include <algorithm>
#include <cstdio>

namespace glyph {

namespace {

// Reads console fonts in the PSF 1 and PSF 2 formats into a PsfFont, and writes a PsfFont out as
// BDF text. readPsf chooses the reader by magic number; each reader checks its header, lets
// takeGlyphs copy the bitmaps, then walks the Unicode table, if there is one, collecting pairs of
// code point and glyph. settleCharacters leaves those pairs sorted and unique, and psfAsBdf writes
// them in that order. Sequences of several code points are checked and stepped over but not kept.
// Input that breaks a format's rules ends in an InputError.
constexpr unsigned char Psf1Magic[] = { 0x36, 0x04 };
constexpr unsigned char Psf2Magic[] = { 0x72, 0xB5, 0x4A, 0x86 };
// Eight 32-bit fields: the magic number and the seven that readPsf2 reads.
constexpr std::size_t Psf2HeaderSize = 32;

// PSF 1 mode bits: 512 glyphs instead of 256; a Unicode table; one with sequences.
constexpr unsigned Psf1Mode512 = 0x01;
// Either this bit or the one for sequences means that a table follows the glyphs.
constexpr unsigned Psf1ModeHasTable = 0x02;
constexpr unsigned Psf1ModeHasSequences = 0x04;
// PSF 2 flag: a Unicode table follows the glyphs.
constexpr std::uint32_t Psf2HasTable = 0x01;

// Plain char may be signed, and then a byte such as 0xFF would compare as -1 and spoil the shifts
// and marker tests. The position is not checked here; callers do that first.
std::uint8_t byteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]);
}

// Least significant byte first: 20 00 00 00 is 32. Each byte is widened before its shift, since
// shifting a promoted int by 24 could reach the sign bit. Needs four bytes from `at` on.
std::uint32_t little32(std::string_view bytes, std::size_t at)
{
    return std::uint32_t(byteAt(bytes, at)) | std::uint32_t(byteAt(bytes, at + 1)) << 8
            | std::uint32_t(byteAt(bytes, at + 2)) << 16
            | std::uint32_t(byteAt(bytes, at + 3)) << 24;
}

// Checks the glyph box and that the glyphs are all there; copies them with the bits past
// the width cleared.
void takeGlyphs(PsfFont &font, std::string_view bytes, std::size_t start, std::uint64_t glyphBytes,
                const char *version)
{
    // Multiplied in 64 bits, so that a large count times a large glyph cannot wrap and slip past
    // the check below.
    const std::uint64_t needed = std::uint64_t(font.glyphCount) * glyphBytes;
    // Both readers make sure that start lies within the file; otherwise this unsigned subtraction
    // would wrap to a huge number.
    const std::size_t available = bytes.size() - start;
    // Bytes left over are no error, as the Unicode table may follow the glyphs.
    if (needed > available)
        throw InputError(std::string(version) + " header promises "
                         + counted(font.glyphCount, "glyph") + " of " + counted(glyphBytes, "byte")
                         + " (" + counted(needed, "byte") + "), but only "
                         + counted(available, "byte") + (available == 1 ? " follows" : " follow")
                         + " it");
    font.bitmaps.assign(bytes.substr(start, static_cast<std::size_t>(needed)));
    if (font.width % 8 != 0) {
        // For width 12 this is 0xFF00 >> 4 = 0x0FF0, whose low byte 0xF0 keeps the four leftmost
        // pixels of the row's last byte.
        const auto keep = static_cast<char>(0xFF00 >> (font.width % 8));
        // Rows of all glyphs lie end to end and are counted from 1, so that row * rowBytes() - 1
        // is the last byte of each. With 2 bytes a row, that is bytes 1, 3, 5 and so on.
        for (std::size_t row = 1; row * font.rowBytes() <= font.bitmaps.size(); ++row)
            font.bitmaps[row * font.rowBytes() - 1] &= keep;
    }
}

// Keeps the first glyph for each code point, ordered by code point.
void settleCharacters(PsfFont &font)
{
    // Pairs arrive in glyph order and the sort is stable, so among equal code points the lowest
    // glyph stays in front. That is the one std::unique keeps: (41, 5), (20, 3), (41, 9) ends as
    // (20, 3), (41, 5).
    std::stable_sort(font.characters.begin(), font.characters.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    font.characters.erase(
            std::unique(font.characters.begin(), font.characters.end(),
                        [](const auto &a, const auto &b) { return a.first == b.first; }),
            font.characters.end());
}

// Glyphs are numbered from 0, so the last of 256 is reported as glyph 255 of 256.
std::string tableEndsEarly(int glyph, int count)
{
    return "the Unicode table ends within the entry of glyph " + std::to_string(glyph) + " of "
            + std::to_string(count);
}

PsfFont readPsf1(std::string_view bytes)
{
    // The mode and height bytes, at 2 and 3, are read without further checks.
    if (bytes.size() < 4)
        throw InputError("the PSF 1 header is cut short: 4 bytes, and the file has "
                         + std::to_string(bytes.size()));
    const unsigned mode = byteAt(bytes, 2);
    if (mode & ~(Psf1Mode512 | Psf1ModeHasTable | Psf1ModeHasSequences))
        throw InputError("the PSF 1 header has an unknown mode, 0x" + [&] {
            // The mode is a single byte, so two digits and the terminating null fit.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", mode);
            return std::string(hex);
        }());
    PsfFont font;
    font.version = 1;
    // PSF 1 stores no width: glyphs are 8 pixels wide, one byte a row, so the height is also the
    // number of bytes a glyph.
    font.width = 8;
    font.height = byteAt(bytes, 3);
    font.glyphCount = (mode & Psf1Mode512) ? 512 : 256;
    // Zero rows would pass takeGlyphs, needing no bytes, and then make psfAsBdf divide by zero.
    if (font.height == 0)
        throw InputError("the PSF 1 header gives glyphs of 0 rows");
    takeGlyphs(font, bytes, 4, std::uint64_t(font.height), "the PSF 1");

    font.hasUnicodeTable = (mode & (Psf1ModeHasTable | Psf1ModeHasSequences)) != 0;
    if (!font.hasUnicodeTable)
        return font;
    // Per glyph: 16-bit little-endian code points up to FFFF; FFFE starts the sequences.
    std::size_t at = 4 + font.bitmaps.size();
    // Each glyph has an entry, even an empty one, so the entry's position in the table is what
    // names its glyph.
    for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
        bool inSequences = false;
        for (;;) {
            // `at` never passes the end, since it moves by 2 only after this check, so the
            // subtraction cannot wrap.
            if (bytes.size() - at < 2)
                throw InputError(tableEndsEarly(glyph, font.glyphCount));
            const char32_t value = byteAt(bytes, at) | char32_t(byteAt(bytes, at + 1)) << 8;
            at += 2;
            // Both markers are tested before isScalarValue, because FFFF and FFFE are scalar
            // values in Unicode and would otherwise be stored as characters.
            if (value == 0xFFFF)
                break;
            // A further FFFE starts another sequence, so the flag stays set until FFFF ends the
            // entry.
            if (value == 0xFFFE) {
                inSequences = true;
                continue;
            }
            if (!isScalarValue(value))
                throw InputError("the Unicode table gives glyph " + std::to_string(glyph) + " "
                                 + codePointText(value) + ", which is no character");
            // Code points within a sequence are checked like the others, but a sequence stands for
            // a combination, so its members must not be mapped to this glyph singly.
            if (!inSequences)
                font.characters.emplace_back(value, glyph);
        }
    }
    settleCharacters(font);
    return font;
}

// One UTF-8 character of the PSF 2 table at `at`, which moves past it; throws on broken
// UTF-8 (a PSF 2 table never holds bytes FE and FF inside a character).
char32_t readUtf8(std::string_view bytes, std::size_t &at, int glyph, int count)
{
    char32_t c = 0;
    const std::size_t length = decodeUtf8(bytes, at, c);
    if (length == 0) {
        const std::uint8_t lead = byteAt(bytes, at);
        // The lead byte tells how long the character should be, which separates a file cut short
        // from broken UTF-8. E2 wants 3 bytes, so with one byte left the table ends early; 80 or
        // C0 can start no character and gives 0.
        const std::size_t wanted = lead >= 0xC2 && lead <= 0xDF ? 2
                : lead >= 0xE0 && lead <= 0xEF                  ? 3
                : lead >= 0xF0 && lead <= 0xF4                  ? 4
                                                                : 0;
        if (wanted > 0 && bytes.size() - at < wanted)
            throw InputError(tableEndsEarly(glyph, count));
        throw InputError("the Unicode table has broken UTF-8 in the entry of glyph "
                         + std::to_string(glyph) + ", " + counted(at, "byte") + " into the file");
    }
    // Moves on only after success; on an error `at` still marks the character that the message
    // locates.
    at += length;
    return c;
}

PsfFont readPsf2(std::string_view bytes)
{
    if (bytes.size() < Psf2HeaderSize)
        throw InputError("the PSF 2 header is cut short: 32 bytes, and the file has "
                         + std::to_string(bytes.size()));
    const std::uint32_t version = little32(bytes, 4);
    const std::uint32_t headerSize = little32(bytes, 8);
    const std::uint32_t flags = little32(bytes, 12);
    const std::uint32_t length = little32(bytes, 16);
    const std::uint32_t charSize = little32(bytes, 20);
    const std::uint32_t height = little32(bytes, 24);
    const std::uint32_t width = little32(bytes, 28);
    if (version != 0)
        throw InputError("PSF 2 version " + std::to_string(version) + "; only version 0 is known");
    // A header longer than 32 bytes is allowed, and the glyphs start where it ends. The upper
    // bound is what keeps the subtraction in takeGlyphs from wrapping.
    if (headerSize < Psf2HeaderSize || headerSize > bytes.size())
        throw InputError("the PSF 2 header gives its own size as " + counted(headerSize, "byte")
                         + ", outside 32.." + std::to_string(bytes.size())
                         + " (the size of the file)");
    // Comes before the size calculation, so that width + 7 cannot wrap in 32 bits, and before the
    // casts to int.
    if (width < 1 || width > MaxPsfSide || height < 1 || height > MaxPsfSide)
        throw InputError("the PSF 2 header gives glyphs of " + std::to_string(width) + " x "
                         + std::to_string(height) + " pixels, outside 1 x 1.."
                         + std::to_string(MaxPsfSide) + " x " + std::to_string(MaxPsfSide));
    // Rows are padded to whole bytes: 9 x 16 pixels take 2 * 16 = 32 bytes.
    const std::uint64_t glyphBytes = std::uint64_t((width + 7) / 8) * height;
    if (charSize != glyphBytes)
        throw InputError("the PSF 2 header gives " + counted(charSize, "byte")
                         + " a glyph, but glyphs of " + std::to_string(width) + " x "
                         + std::to_string(height) + " pixels take " + std::to_string(glyphBytes));
    // A glyph takes at least one byte, so a count above the file's size cannot be met. takeGlyphs
    // makes the exact check with the real glyph size.
    if (length < 1 || length > bytes.size())
        throw InputError("the PSF 2 header promises " + std::to_string(length)
                         + " glyphs, more than the file can hold");
    PsfFont font;
    font.version = 2;
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    font.glyphCount = static_cast<int>(length);
    takeGlyphs(font, bytes, headerSize, glyphBytes, "the PSF 2");

    // Other flag bits are ignored, unlike unknown mode bits in PSF 1, which are refused.
    font.hasUnicodeTable = (flags & Psf2HasTable) != 0;
    if (!font.hasUnicodeTable)
        return font;
    // Per glyph: UTF-8 characters, then after FE each sequence, and FF to end the entry.
    std::size_t at = headerSize + font.bitmaps.size();
    for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
        bool inSequences = false;
        for (;;) {
            if (at >= bytes.size())
                throw InputError(tableEndsEarly(glyph, font.glyphCount));
            const std::uint8_t lead = byteAt(bytes, at);
            // FF and FE never occur in UTF-8, so they are taken as markers before any decoding.
            if (lead == 0xFF) {
                ++at;
                break;
            }
            if (lead == 0xFE) {
                ++at;
                inSequences = true;
                continue;
            }
            // Sequences are decoded too, although not kept: this moves `at` over whole characters
            // and still finds broken UTF-8 in them.
            const char32_t c = readUtf8(bytes, at, glyph, font.glyphCount);
            if (!inSequences)
                font.characters.emplace_back(c, glyph);
        }
    }
    settleCharacters(font);
    return font;
}

// The family name as it may stand in a BDF file: printable ASCII without quotes and
// hyphens (which separate the fields of the font's name).
std::string bdfName(std::string_view family)
{
    std::string name;
    // A run of unwanted characters becomes one space, and none is put at the start: `"My-Font"`
    // gives `My Font`. Bytes outside ASCII fail the range test whether char is signed or not.
    for (char c : family) {
        if (c > 0x20 && c < 0x7F && c != '"' && c != '-')
            name += c;
        else if (!name.empty() && name.back() != ' ')
            name += ' ';
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // A name with nothing usable in it still needs some text for the BDF fields.
    return name.empty() ? "Console" : name;
}

} // namespace

bool PsfFont::pixel(int glyph, int column, int row) const
{
    // Glyphs, rows and bytes follow one another without gaps. The leftmost pixel is the highest
    // bit: column 10 is in byte 1 of its row, shifted right by 5. The arguments are not checked
    // against the font.
    const std::size_t at = (std::size_t(glyph) * height + row) * rowBytes() + column / 8;
    return (static_cast<std::uint8_t>(bitmaps[at]) >> (7 - column % 8)) & 1;
}

// Looks at the magic number only, so readPsf can still throw for bytes accepted here. Input
// shorter than a magic number, or empty, does not match it.
bool looksLikePsf(std::string_view bytes)
{
    const auto starts = [&](const auto &magic) {
        return bytes.size() >= sizeof magic
                && std::equal(
                        std::begin(magic), std::end(magic), bytes.begin(),
                        [](unsigned char m, char b) { return m == static_cast<unsigned char>(b); });
    };
    return starts(Psf1Magic) || starts(Psf2Magic);
}

PsfFont readPsf(std::string_view bytes)
{
    if (bytes.size() >= 4
        && std::equal(std::begin(Psf2Magic), std::end(Psf2Magic), bytes.begin(),
                      [](unsigned char m, char b) { return m == static_cast<unsigned char>(b); }))
        return readPsf2(bytes);
    if (bytes.size() >= 2 && byteAt(bytes, 0) == Psf1Magic[0] && byteAt(bytes, 1) == Psf1Magic[1])
        return readPsf1(bytes);
    throw InputError("not a PSF font: no PSF 1 or PSF 2 magic number");
}

std::string psfAsBdf(const PsfFont &font, std::string_view family, std::size_t limit)
{
    // PSF gives no baseline, so a quarter of the height, rounded down, goes below it: 16 rows
    // split into 12 and 4, 14 into 11 and 3. Subtracting keeps the sum equal to the height.
    const int descent = font.height / 4;
    const int ascent = font.height - descent;
    // With a table, a glyph is written once for each of its code points, and one without any is
    // left out.
    const std::size_t charCount
            = font.hasUnicodeTable ? font.characters.size() : std::size_t(font.glyphCount);
    // A character takes its head (under 100 bytes) and two hex digits and a newline a byte.
    const std::uint64_t perChar = 100 + std::uint64_t(font.height) * (2 * font.rowBytes() + 1);
    // Checked before any text is built. For 256 characters of 8 x 16, perChar is 100 + 16 * 3 =
    // 148, and the total 37888 + 1000 = 38888 bytes; the 1000 is for the lines around the
    // characters.
    if (perChar * charCount + 1000 > limit)
        throw InputError("the font's " + counted(charCount, "character") + " of "
                         + std::to_string(font.width) + " x " + std::to_string(font.height)
                         + " pixels are more than is read of a font");

    const std::string name = bdfName(family);
    const std::string w = std::to_string(font.width);
    const std::string h = std::to_string(font.height);
    std::string bdf;
    bdf.reserve(static_cast<std::size_t>(perChar * charCount + 1000));
    bdf += "STARTFONT 2.1\n";
    // Hyphens separate the fields here, which is why bdfName removes them from the family. Point
    // size and average width are in tenths: 8 x 16 gives 16-160-75-75-C-80.
    bdf += "FONT -psf-" + name + "-Medium-R-Normal--" + h + "-" + std::to_string(10 * font.height)
            + "-75-75-C-" + std::to_string(10 * font.width)
            + (font.hasUnicodeTable ? "-ISO10646-1\n" : "-FontSpecific-0\n");
    bdf += "SIZE " + h + " 75 75\n";
    bdf += "FONTBOUNDINGBOX " + w + " " + h + " 0 -" + std::to_string(descent) + "\n";
    bdf += "STARTPROPERTIES 11\n";
    bdf += "FAMILY_NAME \"" + name + "\"\n";
    bdf += "WEIGHT_NAME \"Medium\"\n";
    bdf += "SLANT \"R\"\n";
    bdf += "SETWIDTH_NAME \"Normal\"\n";
    bdf += "PIXEL_SIZE " + h + "\n";
    bdf += "RESOLUTION_X 75\n";
    bdf += "RESOLUTION_Y 75\n";
    bdf += "SPACING \"C\"\n";
    bdf += "FONT_ASCENT " + std::to_string(ascent) + "\n";
    bdf += "FONT_DESCENT " + std::to_string(descent) + "\n";
    // Must agree with the end of the FONT line: encodings are Unicode code points with a table and
    // bare glyph numbers without.
    bdf += font.hasUnicodeTable ? "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                                : "CHARSET_REGISTRY \"FontSpecific\"\nCHARSET_ENCODING \"0\"\n";
    bdf += "ENDPROPERTIES\n";
    bdf += "CHARS " + std::to_string(charCount) + "\n";

    static constexpr char Hex[] = "0123456789ABCDEF";
    const std::string box = "BBX " + w + " " + h + " 0 -" + std::to_string(descent) + "\n";
    // SWIDTH is in thousandths of the size, here the height: 8 x 16 gives 500. DWIDTH is the
    // advance in pixels, so each character is as wide as its box.
    const std::string widths = "SWIDTH " + std::to_string(1000 * font.width / font.height)
            + " 0\nDWIDTH " + w + " 0\n";
    const auto addChar = [&](unsigned encoding, int glyph) {
        bdf += "STARTCHAR " + codePointText(encoding) + "\nENCODING " + std::to_string(encoding)
                + "\n";
        bdf += widths;
        bdf += box;
        bdf += "BITMAP\n";
        // Widened before multiplying, so the offset is worked out in std::size_t.
        const std::size_t start = std::size_t(glyph) * font.height * font.rowBytes();
        for (int row = 0; row < font.height; ++row) {
            for (int k = 0; k < font.rowBytes(); ++k) {
                // Unsigned, so that byte >> 4 stays within 0..15 as an index into Hex: C3 is
                // written as "C3". BDF wants rows padded with zero bits, and takeGlyphs has
                // cleared them.
                const auto byte = static_cast<std::uint8_t>(
                        font.bitmaps[start + std::size_t(row) * font.rowBytes() + k]);
                bdf += Hex[byte >> 4];
                bdf += Hex[byte & 15];
            }
            bdf += '\n';
        }
        bdf += "ENDCHAR\n";
    };
    // The pairs are sorted and unique, so each encoding is written once, in rising order, and the
    // number of calls matches the CHARS line.
    if (font.hasUnicodeTable) {
        for (const auto &[codePoint, glyph] : font.characters)
            addChar(static_cast<unsigned>(codePoint), glyph);
    } else {
        for (int glyph = 0; glyph < font.glyphCount; ++glyph)
            addChar(static_cast<unsigned>(glyph), glyph);
    }
    bdf += "ENDFONT\n";
    return bdf;
}

} // namespace glyph
