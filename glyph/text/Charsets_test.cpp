// SPDX-License-Identifier: MIT
#include "Charsets.h"
#include "UnicodeBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace glyph;

namespace {

// One byte of one set and the character its table must give. The set is looked up by name, so each
// case passes through findByteCharset before the table is read.
struct ByteCase
{
    const char *charset;
    unsigned byte;
    char16_t character; // NoCharacter where the byte stands for none
};

TEST(Charsets, MapBytesAsTheirStandardsDo)
{
    // Bytes where the character sets differ, so a table swapped for another shows.
    const std::vector<ByteCase> cases = {
        { "KOI8-R", 0xF6, 0x0416 }, // Ж
        { "KOI8-R", 0xC1, 0x0430 }, // а
        { "KOI8-R", 0xA4, 0x2553 }, // a box drawing part
        { "KOI8-U", 0xA4, 0x0454 }, // є
        { "ISO8859-5", 0xB6, 0x0416 },      { "CP1251", 0xC6, 0x0416 },
        { "CP866", 0x86, 0x0416 },          { "ISO8859-1", 0xA4, 0x00A4 },
        { "ISO8859-15", 0xA4, 0x20AC }, // €
        { "ISO8859-2", 0xA1, 0x0104 }, // Ą
        { "ISO8859-3", 0xA5, NoCharacter }, { "ISO8859-7", 0xC1, 0x0391 }, // Α
        { "CP1252", 0x80, 0x20AC },         { "CP1252", 0x81, NoCharacter },
        { "CP437", 0xB0, 0x2591 }, // ░
        { "MAC-ROMAN", 0x80, 0x00C4 },      { "ASCII", 0x41, 0x0041 },
        { "ASCII", 0x80, NoCharacter },     { "TIS620", 0xA1, 0x0E01 },
    };
    for (const ByteCase &c : cases) {
        // The trace shows the byte in decimal: a failure at 0xF6 reads "KOI8-R byte 246".
        SCOPED_TRACE(std::string(c.charset) + " byte " + std::to_string(c.byte));
        const ByteCharset *charset = findByteCharset(c.charset);
        // ASSERT leaves the test at once, so a set that is not found is reported and the null
        // pointer is not read on the next line.
        ASSERT_NE(charset, nullptr);
        EXPECT_EQ(charset->toUnicode[c.byte], c.character);
    }
}

// Checks the name returned and not just that something was found, since a loose comparison could
// return a neighbouring set. The names vary in case, in separators and in being aliases; the
// second list holds names that must find nothing.
TEST(Charsets, FindsACharacterSetByTheNamesFontsAndPeopleUse)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        { "KOI8-R", "KOI8-R" },
        { "koi8r", "KOI8-R" },
        { "koi8_u", "KOI8-U" },
        { "ISO8859-5", "ISO8859-5" },
        { "iso-8859-5", "ISO8859-5" },
        { "ISO8859-15", "ISO8859-15" }, // not ISO8859-1 followed by a 5
        { "MICROSOFT-CP1251", "CP1251" },
        { "windows-1251", "CP1251" },
        { "IBM-CP437", "CP437" },
        { "ISO646.1991-IRV", "ASCII" },
        { "Apple-Roman", "MAC-ROMAN" },
    };
    for (const auto &[name, found] : cases) {
        SCOPED_TRACE(name);
        const ByteCharset *charset = findByteCharset(name);
        ASSERT_NE(charset, nullptr);
        EXPECT_STREQ(charset->name, found);
    }
    // The empty name and "-" both normalise to an empty key, "KOI8" is only the beginning of known
    // names, and the JISX0208 and ISO10646-1 names belong to findWideCharset and namesUnicode.
    for (const char *unknown :
         { "", "-", "FontSpecific-0", "JISX0208.1983-0", "ISO8859-12", "ISO10646-1", "KOI8" }) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(findByteCharset(unknown), nullptr);
    }
    for (const char *unicode : { "ISO10646-1", "iso10646", "Unicode", "utf-8" })
        EXPECT_TRUE(namesUnicode(unicode)) << unicode;
    EXPECT_FALSE(namesUnicode("ISO8859-1"));
}

// Looks up single characters first, then walks every table whole for its order and the range of
// its codes, and last checks that neither lookup returns a set of the other kind.
TEST(Charsets, TwoByteSetsGiveEachCharacterItsCodeAsX11FontsStoreIt)
{
    struct WideCase
    {
        const char *charset;
        char16_t character;
        char16_t code; // 0 where the set lacks the character
    };
    const std::vector<WideCase> cases = {
        { "GB2312.1980-0", 0x4E2D, 0x5650 }, // 中, EUC D6D0
        { "JISX0208.1983-0", 0x4E2D, 0x4366 }, // EUC C3E6
        { "KSC5601.1987-0", 0x4E2D, 0x7169 },
        { "KSC5601.1987-0", 0xD55C, 0x4751 }, // 한
        { "JISX0208.1990-0", 0x3042, 0x2422 }, // あ
        { "GB2312", 0x3042, 0x2422 },
        { "GB2312", 0xD55C, 0 },
        { "JISX0208", 0x0041, 0 }, // its Latin letters are the full-width ones
        { "JISX0208", 0xFF21, 0x2341 },
    };
    for (const WideCase &c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + std::to_string(c.character));
        const WideCharset *charset = findWideCharset(c.charset);
        ASSERT_NE(charset, nullptr);
        const WideCharsetEntry *end = charset->entries + charset->count;
        // A linear search, so these cases do not depend on the table being sorted; the order is
        // checked on its own further down.
        const WideCharsetEntry *found
                = std::find_if(charset->entries, end,
                               [&](const WideCharsetEntry &e) { return e.unicode == c.character; });
        // Zero can stand for a missing character because a real code has both its bytes in
        // 0x21..0x7E and so is never 0.
        EXPECT_EQ(found == end ? 0 : found->code, c.code);
    }
    // Sorted by character, each code within the rows and cells of the set.
    for (std::size_t i = 0; i < WideCharsetCount; ++i) {
        const WideCharset &charset = WideCharsets[i];
        SCOPED_TRACE(charset.name);
        EXPECT_GT(charset.count, 6000u);
        for (std::size_t k = 0; k < charset.count; ++k) {
            const unsigned code = charset.entries[k].code;
            // The high byte is the row and the low byte the cell: 0x5650 is row 0x56 and cell
            // 0x50, both within 0x21..0x7E.
            EXPECT_TRUE((code >> 8) >= 0x21 && (code >> 8) <= 0x7E && (code & 0xFF) >= 0x21
                        && (code & 0xFF) <= 0x7E)
                    << code;
            if (k > 0) {
                // Strictly rising, so a character listed twice in one set fails here as well as
                // one out of order.
                EXPECT_LT(charset.entries[k - 1].unicode, charset.entries[k].unicode);
            }
        }
    }
    EXPECT_EQ(findWideCharset("KOI8-R"), nullptr);
    EXPECT_EQ(findByteCharset("GB2312"), nullptr);
}

// Checks the block table and its lookup against each other: both ends of each block must lead back
// to that very entry. Named samples then guard against a table that is consistent but wrong.
TEST(UnicodeBlocks, TheTableIsOrderedAndEachCodePointFindsItsBlock)
{
    ASSERT_GT(UnicodeBlockCount, 300u);
    for (std::size_t i = 0; i < UnicodeBlockCount; ++i) {
        SCOPED_TRACE(UnicodeBlocks[i].name);
        // First and last are both part of the block, so a block of a single code point would be
        // valid.
        EXPECT_LE(UnicodeBlocks[i].first, UnicodeBlocks[i].last);
        if (i > 0) {
            // Strict, so neighbouring blocks cannot share a code point, while gaps between them
            // are allowed; the lookup must return null inside a gap.
            EXPECT_LT(UnicodeBlocks[i - 1].last, UnicodeBlocks[i].first);
        }
        // Compares addresses and not names, so the lookup has to return the entry of the table
        // itself.
        EXPECT_EQ(unicodeBlockOf(UnicodeBlocks[i].first), &UnicodeBlocks[i]);
        EXPECT_EQ(unicodeBlockOf(UnicodeBlocks[i].last), &UnicodeBlocks[i]);
    }
    const std::vector<std::pair<char32_t, const char *>> cases = {
        { 0x0000, "Basic Latin" },        { 0x007F, "Basic Latin" },
        { 0x0080, "Latin-1 Supplement" }, { 0x0416, "Cyrillic" },
        { 0x2591, "Block Elements" },     { 0xFFFD, "Specials" },
        { 0x1F600, "Emoticons" },         { 0x10FFFF, "Supplementary Private Use Area-B" },
    };
    for (const auto &[c, name] : cases) {
        const UnicodeBlock *block = unicodeBlockOf(c);
        ASSERT_NE(block, nullptr) << static_cast<unsigned>(c);
        EXPECT_STREQ(block->name, name);
    }
    // Between blocks and beyond the last code point there is none.
    EXPECT_EQ(unicodeBlockOf(0x2FE0), nullptr);
    // One past 0x10FFFF, which the cases above place in the last block.
    EXPECT_EQ(unicodeBlockOf(0x110000), nullptr);
}

} // namespace
