// SPDX-License-Identifier: MIT
#include "PsfFont.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace glyph;

namespace {

// Appends the value lowest byte first, the order PSF stores its numbers in on whatever machine the
// test runs: 32 becomes 20 00 00 00.
void put32(std::string &bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// Appends the low 16 bits, lowest byte first, as PSF 1 table entries are stored: 0x0391 becomes 91
// 03. Higher bits are dropped.
void put16(std::string &bytes, std::uint32_t value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

// Glyph g's row r is byte (g * 16 + r) in every byte of the row: each glyph differs.
std::string glyphBytes(int count, int height, int rowBytes)
{
    // The cast keeps the low eight bits of g * 16 + r, so in a font of 512 glyphs the values come
    // round again every 16 glyphs. A count or height of 0 gives an empty string.
    std::string bytes;
    for (int g = 0; g < count; ++g)
        for (int r = 0; r < height; ++r)
            bytes += std::string(rowBytes, static_cast<char>(g * 16 + r));
    return bytes;
}

// Builds a PSF 2 file from fields that a test may set to contradict each other; build() writes
// them as they stand. The defaults make a valid font of 67 bytes: a header of 32, three glyphs of
// 8 (two bytes a row, four rows) and a table of 11. The messages expected below count on these
// sizes.
struct Psf2
{
    // Bit 0 of the flags announces the Unicode table. A charSize of 0 is never written for a
    // normal box: build() then works the size out from the width and height.
    std::uint32_t version = 0, headerSize = 32, flags = 1, length = 3, charSize = 0;
    std::uint32_t height = 4, width = 10;
    // FF ends a glyph's entry and FE starts a sequence within it. The literal is cut after each FF
    // because a hex escape takes every hex digit that follows: "\xFFB" would be one escape, not FF
    // and then the letter B.
    std::string table = "A\xFF"
                        "B\xD0\x96\xFE"
                        "E\xCC\x81\xFF"
                        "\xFF"; // A; B, Ж and the sequence É; nothing
    std::string glyphs; // default: glyphBytes for the size above
    std::string build() const
    {
        // The magic number holds no zero byte, so building the string from a plain literal keeps
        // all four bytes.
        std::string bytes = "\x72\xB5\x4A\x86";
        // The seven numbers follow the magic in the order the format fixes, which makes 4 + 7 * 4
        // = 32 bytes, the smallest header size.
        put32(bytes, version);
        put32(bytes, headerSize);
        put32(bytes, flags);
        put32(bytes, length);
        const std::uint32_t rowBytes = (width + 7) / 8;
        // A charSize set by the test goes out unchanged, so that it can disagree with the box.
        // Otherwise 10 x 4 pixels give 2 * 4 = 8.
        put32(bytes, charSize ? charSize : rowBytes * height);
        put32(bytes, height);
        put32(bytes, width);
        // A longer header is padded up to the size it states. The bounds keep out the lying sizes:
        // below 32 the unsigned subtraction would wrap, and 2147483648 would allocate two
        // gigabytes.
        if (headerSize > 32 && headerSize < 1000)
            bytes += std::string(headerSize - 32, '\0');
        // Glyph bytes set by the test are written whatever the length field says, which lets a
        // header promise more than follows it.
        bytes += glyphs.empty() ? glyphBytes(static_cast<int>(length), static_cast<int>(height),
                                             static_cast<int>(rowBytes))
                                : glyphs;
        return bytes + table;
    }
};

// Builds a PSF 1 file: two magic bytes, the mode, the height, the glyphs and the table. Glyphs are
// 8 pixels wide, so a row is one byte. The table is appended whether or not the mode announces
// one, so the caller has to keep the two in step.
std::string psf1(unsigned mode, int height, const std::vector<std::vector<std::uint32_t>> &table)
{
    std::string bytes = "\x36\x04";
    bytes += static_cast<char>(mode);
    bytes += static_cast<char>(height);
    // Bit 0 of the mode chooses 512 glyphs instead of 256; the file states no other count.
    bytes += glyphBytes(mode & 1 ? 512 : 256, height, 1);
    // Values go out exactly as given. Each entry must bring its own closing 0xFFFF, or it runs on
    // into the next glyph's entry.
    for (const auto &entry : table) {
        for (std::uint32_t value : entry)
            put16(bytes, value);
    }
    return bytes;
}

TEST(PsfFont, ReadsPsf2WithItsUnicodeTable)
{
    const PsfFont font = readPsf(Psf2().build());
    EXPECT_EQ(font.version, 2);
    EXPECT_EQ(font.width, 10);
    EXPECT_EQ(font.height, 4);
    EXPECT_EQ(font.glyphCount, 3);
    EXPECT_TRUE(font.hasUnicodeTable);
    // By code point; the sequence E + combining acute is no character of its own.
    const std::vector<std::pair<char32_t, int>> characters
            = { { U'A', 0 }, { U'B', 1 }, { 0x416, 1 } };
    // The row starts at (1 * 4 + 2) * 2 = 12, as each row takes two bytes. The expected string
    // needs its explicit length, since it holds a zero byte.
    EXPECT_EQ(font.characters, characters);
    // Glyph 1, row 2 is byte 0x12 twice: 00010010 00|010010, the bits past 10 columns cleared.
    EXPECT_EQ(font.bitmaps.substr((1 * 4 + 2) * 2, 2), std::string("\x12\x00", 2));
    // 0x12 has bits 4 and 1 set. Bit 7 is column 0, so these are columns 3 and 6. Column 9, the
    // last one, is bit 6 of the second byte and clear.
    EXPECT_TRUE(font.pixel(1, 3, 2));
    EXPECT_TRUE(font.pixel(1, 6, 2));
    EXPECT_FALSE(font.pixel(1, 9, 2));
}

TEST(PsfFont, ReadsPsf1WithAndWithoutATable)
{
    // 512 glyphs with a table: sequences after FFFE are left out; a character given twice
    // keeps its first glyph.
    std::vector<std::vector<std::uint32_t>> table(512, { 0xFFFF });
    // One glyph may stand for several characters: glyph 0 serves both U+0041 and U+0391.
    table[0] = { 0x41, 0x391, 0xFFFF };
    // 0xFFFE opens a sequence that runs to the end of the entry, so only U+0042 remains of this
    // one.
    table[1] = { 0x42, 0xFFFE, 0x45, 0x301, 0xFFFF };
    // U+0041 already belongs to glyph 0 and stays there, while U+2591 is new and goes to glyph
    // 511.
    table[511] = { 0x41, 0x2591, 0xFFFF };
    // Mode 0x03 sets bit 0, for 512 glyphs, and bit 1, for the table.
    const PsfFont withTable = readPsf(psf1(0x03, 16, table));
    EXPECT_EQ(withTable.version, 1);
    EXPECT_EQ(withTable.width, 8);
    EXPECT_EQ(withTable.height, 16);
    EXPECT_EQ(withTable.glyphCount, 512);
    // The order is by code point, not by glyph, so U+0391 of glyph 0 comes after U+0042 of glyph
    // 1.
    const std::vector<std::pair<char32_t, int>> characters
            = { { U'A', 0 }, { U'B', 1 }, { 0x391, 0 }, { 0x2591, 511 } };
    EXPECT_EQ(withTable.characters, characters);

    // Mode 0 means 256 glyphs and no table, and the file ends with the last glyph.
    const PsfFont plain = readPsf(psf1(0x00, 8, {}));
    EXPECT_EQ(plain.glyphCount, 256);
    EXPECT_FALSE(plain.hasUnicodeTable);
    EXPECT_TRUE(plain.characters.empty());
    EXPECT_EQ(plain.bitmaps.size(), 256u * 8);
}

// A damaged file and the exact text of the error it must cause. The name only marks the case in a
// failure report.
struct LieCase
{
    const char *name;
    std::string bytes;
    std::string message;
};

// Applies one change to a fresh default font, so no case sees the change of another. It takes a
// plain function pointer, which a lambda converts to only while it captures nothing.
Psf2 with(void (*change)(Psf2 &))
{
    Psf2 font;
    change(font);
    return font;
}

TEST(PsfFont, RefusesHeadersAndTablesThatLie)
{
    const std::string good2 = Psf2().build();
    // 255 entries for 256 glyphs: glyphs count from 0, so the data ends where the entry of glyph
    // 255 should begin.
    std::vector<std::vector<std::uint32_t>> shortTable(255, { 0x41, 0xFFFF });
    // Apart from its one lie each file is well formed, so that no earlier check answers first.
    // Sizes in the messages follow from the builders: cutting the PSF 1 glyphs at 4 + 512 * 8 - 1
    // leaves 4095 of 4096 bytes after the header. The Unicode table of the default PSF 2 font
    // starts at 32 + 3 * 8 = 56, and a fault after "A" and FF lies at 58.
    const std::vector<LieCase> cases = {
        { "no magic", "STARTFONT 2.1", "not a PSF font: no PSF 1 or PSF 2 magic number" },
        { "PSF 1 header cut", std::string("\x36\x04\x00", 3),
          "the PSF 1 header is cut short: 4 bytes, and the file has 3" },
        { "PSF 1 of no rows", psf1(0x00, 0, {}), "the PSF 1 header gives glyphs of 0 rows" },
        { "PSF 1 with an unknown mode", psf1(0x08, 8, {}),
          "the PSF 1 header has an unknown mode, 0x08" },
        { "PSF 1 glyphs cut", psf1(0x01, 8, {}).substr(0, 4 + 512 * 8 - 1),
          "the PSF 1 header promises 512 glyphs of 8 bytes (4096 bytes), but only 4095 bytes "
          "follow it" },
        { "PSF 1 table of 255 entries for 256 glyphs", psf1(0x02, 8, shortTable),
          "the Unicode table ends within the entry of glyph 255 of 256" },
        { "PSF 1 table giving a surrogate", psf1(0x02, 8, { { 0xD800, 0xFFFF } }),
          "the Unicode table gives glyph 0 U+D800, which is no character" },
        { "PSF 2 header cut", good2.substr(0, 31),
          "the PSF 2 header is cut short: 32 bytes, and the file has 31" },
        { "PSF 2 version 1", with([](Psf2 &f) { f.version = 1; }).build(),
          "PSF 2 version 1; only version 0 is known" },
        { "PSF 2 header size past the file", with([](Psf2 &f) { f.headerSize = 1u << 31; }).build(),
          "the PSF 2 header gives its own size as 2147483648 bytes, outside 32..67 (the size of "
          "the file)" },
        { "PSF 2 header size below its own", with([](Psf2 &f) { f.headerSize = 16; }).build(),
          "the PSF 2 header gives its own size as 16 bytes, outside 32..67 (the size of the "
          "file)" },
        { "PSF 2 glyphs of no columns", with([](Psf2 &f) { f.width = 0; }).build(),
          "the PSF 2 header gives glyphs of 0 x 4 pixels, outside 1 x 1..255 x 255" },
        { "PSF 2 glyphs too tall", with([](Psf2 &f) { f.height = 256; }).build(),
          "the PSF 2 header gives glyphs of 10 x 256 pixels, outside 1 x 1..255 x 255" },
        { "PSF 2 glyph size that does not fit the box",
          with([](Psf2 &f) { f.charSize = 7; }).build(),
          "the PSF 2 header gives 7 bytes a glyph, but glyphs of 10 x 4 pixels take 8" },
        { "PSF 2 of no glyphs", with([](Psf2 &f) { f.length = 0; }).build(),
          "the PSF 2 header promises 0 glyphs, more than the file can hold" },
        { "PSF 2 of four billion glyphs", with([](Psf2 &f) {
                                              // The count alone must be refused. With one glyph
                                              // byte the file is 32 + 1 + 11 = 44 bytes long.
                                              f.length = 0xFFFFFFFF;
                                              f.glyphs = "x";
                                          }).build(),
          "the PSF 2 header promises 4294967295 glyphs, more than the file can hold" },
        { "PSF 2 glyphs cut", with([](Psf2 &f) {
                                  f.length = 5;
                                  f.glyphs = std::string(39, '\0');
                                  // The table has to go as well: its 11 bytes would otherwise
                                  // follow the 39 and make up the 40 the header promises.
                                  f.table.clear();
                              }).build(),
          "the PSF 2 header promises 5 glyphs of 8 bytes (40 bytes), but only 39 bytes follow it" },
        { "PSF 2 table of two entries for three glyphs", with([](Psf2 &f) {
                                                             // Two closing FF bytes serve glyphs 0 and 1, so
                                                             // nothing is left for glyph 2.
                                                             f.table = "A\xFF"
                                                                       "B\xFF";
                                                         }).build(),
          "the Unicode table ends within the entry of glyph 2 of 3" },
        { "PSF 2 table cut inside a character", with([](Psf2 &f) {
                                                    // D0 begins a character of two bytes and the file
                                                    // ends after it. This counts as a table that ends
                                                    // too early, not as broken UTF-8.
                                                    f.table = "A\xFF"
                                                              "B\xFF"
                                                              "\xD0";
                                                }).build(),
          "the Unicode table ends within the entry of glyph 2 of 3" },
        { "PSF 2 table with a stray continuation byte",
          with([](Psf2 &f) { f.table = "\x96\xFF\xFF\xFF"; }).build(),
          "the Unicode table has broken UTF-8 in the entry of glyph 0, 56 bytes into the file" },
        { "PSF 2 table with an overlong form",
          with([](Psf2 &f) { f.table = "\xC1\x81\xFF\xFF\xFF"; }).build(),
          "the Unicode table has broken UTF-8 in the entry of glyph 0, 56 bytes into the file" },
        { "PSF 2 table with a surrogate",
          with([](Psf2 &f) { f.table = "A\xFF\xED\xA0\x80\xFF\xFF"; }).build(),
          "the Unicode table has broken UTF-8 in the entry of glyph 1, 58 bytes into the file" },
    };
    for (const LieCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The result is dropped, as only the exception matters. ADD_FAILURE does not end the
            // test, so the remaining cases still run when one file is accepted.
            readPsf(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(PsfFont, BecomesABdfFontOfOneCharacterPerCodePoint)
{
    Psf2 source;
    source.width = 6;
    source.height = 8;
    source.length = 2;
    source.table = "A\xFF\xD0\x96\xFF";
    // Six columns fit in one byte a row, in its upper six bits. The lengths are given because both
    // glyphs end in a zero byte, which a plain literal would lose.
    source.glyphs = std::string("\x70\x88\x88\xF8\x88\x88\x88\x00", 8)
            + std::string("\xA8\xA8\x70\x20\x70\xA8\xA8\x00", 8);
    // The hyphen and the quote in the name must come out as spaces: a hyphen separates the fields
    // of the FONT line, and a quote would end the property's string.
    const std::string bdf = psfAsBdf(readPsf(source.build()), "Tiny-Console\"8", 1 << 20);
    // A quarter of the 8 rows lies below the baseline, hence descent 2, ascent 6 and the offset -2
    // in each box. SWIDTH is the advance in thousandths of the size: 6 / 8 * 1000 = 750.
    EXPECT_EQ(bdf,
              "STARTFONT 2.1\n"
              "FONT -psf-Tiny Console 8-Medium-R-Normal--8-80-75-75-C-60-ISO10646-1\n"
              "SIZE 8 75 75\n"
              "FONTBOUNDINGBOX 6 8 0 -2\n"
              "STARTPROPERTIES 11\n"
              "FAMILY_NAME \"Tiny Console 8\"\n"
              "WEIGHT_NAME \"Medium\"\n"
              "SLANT \"R\"\n"
              "SETWIDTH_NAME \"Normal\"\n"
              "PIXEL_SIZE 8\n"
              "RESOLUTION_X 75\n"
              "RESOLUTION_Y 75\n"
              "SPACING \"C\"\n"
              "FONT_ASCENT 6\n"
              "FONT_DESCENT 2\n"
              "CHARSET_REGISTRY \"ISO10646\"\n"
              "CHARSET_ENCODING \"1\"\n"
              "ENDPROPERTIES\n"
              "CHARS 2\n"
              "STARTCHAR U+0041\nENCODING 65\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -2\nBITMAP\n"
              "70\n88\n88\nF8\n88\n88\n88\n00\nENDCHAR\n"
              "STARTCHAR U+0416\nENCODING 1046\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -2\nBITMAP\n"
              "A8\nA8\n70\n20\n70\nA8\nA8\n00\nENDCHAR\n"
              "ENDFONT\n");
}

TEST(PsfFont, RefusesABdfBeyondItsLimit)
{
    // One large glyph given to 200 characters: small as PSF, large as BDF.
    Psf2 source;
    // A row of 255 pixels takes 32 bytes, so the one glyph takes 255 * 32 = 8160 bytes in the PSF
    // file.
    source.width = 255;
    source.height = 255;
    source.length = 1;
    std::string table;
    // Writes each code point as three bytes of UTF-8, the form for U+0800 to U+FFFF: U+4E00
    // becomes E4 B8 80.
    for (char32_t c = 0x4E00; c < 0x4E00 + 200; ++c) {
        table += static_cast<char>(0xE0 | (c >> 12));
        table += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        table += static_cast<char>(0x80 | (c & 0x3F));
    }
    // A single FF closes the table, so all 200 characters belong to glyph 0.
    source.table = table + "\xFF";
    const PsfFont font = readPsf(source.build());
    // Stops the test here on a wrong count, since both the message and the size below depend on
    // 200 characters.
    ASSERT_EQ(font.characters.size(), 200u);
    try {
        // In BDF a row is 64 hex digits and a newline, so 200 * 255 * 65 = 3315000 bytes of rows
        // alone pass the limit of 1048576.
        psfAsBdf(font, "Big", 1 << 20);
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "the font's 200 characters of 255 x 255 pixels are more than is read of a font");
    }
    // The same font fits under 64 MiB. The rows are a lower bound, and the lines around them make
    // the text longer.
    EXPECT_GT(psfAsBdf(font, "Big", 64 << 20).size(), 200u * 255 * 65);
}

} // namespace
