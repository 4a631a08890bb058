// SPDX-License-Identifier: MIT
#include "Unicode.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace glyph;

namespace {

// Every scalar value goes to UTF-8 and back, and nothing else decodes.
TEST(Unicode, EveryScalarValueGoesToUtf8AndBack)
{
    // The loop variable can step past MaxCodePoint without wrapping, so the loop ends; surrogates
    // are skipped because UTF-8 has no form for them.
    for (char32_t c = 0; c <= MaxCodePoint; ++c) {
        if (!isScalarValue(c))
            continue;
        const std::string bytes = utf8(c);
        char32_t back = 0;
        // ASSERT rather than EXPECT: the first failure ends the test instead of repeating itself
        // for up to a million code points.
        ASSERT_EQ(decodeUtf8(bytes, 0, back), bytes.size()) << std::hex << unsigned(c);
        ASSERT_EQ(back, c);
    }
    // The rows reach different checks of decodeUtf8. ED A0 80 is well formed but gives 0xD800, F4
    // 90 80 80 gives 0x110000, and C0 81 gives 1, below its minimum. F8 matches no lead pattern,
    // and "(" lacks the top bits of a continuation byte.
    const struct
    {
        const char *name;
        std::string bytes;
    } refused[] = {
        { "a surrogate", "\xED\xA0\x80" },
        { "past U+10FFFF", "\xF4\x90\x80\x80" },
        { "overlong", "\xC0\x81" },
        { "cut short", "\xE2\x82" },
        { "a lone continuation", "\x80" },
        { "a lead with no place", "\xF8\x88\x80\x80\x80" },
        { "a continuation missing", "\xE2(\xAC" },
    };
    for (const auto &c : refused) {
        char32_t value = 0;
        EXPECT_EQ(decodeUtf8(c.bytes, 0, value), 0u) << c.name;
    }
}

// One rule reads what codePointText writes: 4 to 6 hex digits naming a scalar value.
TEST(Unicode, ReadsCodePointTextByTheOneRule)
{
    const struct
    {
        const char *text;
        // The length covers "U+" and the digits read, also where the value is refused. "U+0001234"
        // has seven digits, one too many, so its length is 9 and it has no value; "U+1F600 rest"
        // stops at the blank.
        std::size_t length;
        std::optional<char32_t> value;
    } cases[] = {
        { "U+0041", 6, U'A' },
        { "U+10FFFF", 8, 0x10FFFF },
        { "U+1F600 rest", 7, 0x1F600 },
        { "U+0041'", 6, U'A' },
        { "U+D800", 6, std::nullopt },
        { "U+DFFF", 6, std::nullopt },
        { "U+110000", 8, std::nullopt },
        { "U+041", 5, std::nullopt },
        { "U+0001234", 9, std::nullopt },
        { "U+", 0, std::nullopt },
        { "U+x", 0, std::nullopt },
        { "u+0041", 0, std::nullopt },
        { "0x0041", 0, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const CodePointText read = readCodePointText(c.text, 0);
        EXPECT_EQ(read.length, c.length);
        EXPECT_EQ(read.value, c.value);
    }
    // These values sit where the number of written digits changes or the range ends: 0 is padded
    // to four digits, 0xFFFF is the last with four and 0x10000 the first with five.
    for (const char32_t c : { 0u, 0x41u, 0xFFFFu, 0x10000u, 0x10FFFFu }) {
        const std::string text = codePointText(c);
        EXPECT_EQ(readCodePointText(text, 0).value, std::optional<char32_t>(c)) << text;
        // parseHexCodePoint takes bare digits, so the "U+" is cut off first.
        EXPECT_EQ(parseHexCodePoint(text.substr(2)), std::optional<char32_t>(c)) << text;
    }
    EXPECT_EQ(parseHexCodePoint("D800"), std::nullopt);
    EXPECT_EQ(parseHexCodePoint(""), std::nullopt);
    // The value itself would be in range; the eight digits alone make it refused.
    EXPECT_EQ(parseHexCodePoint("0010FFFF"), std::nullopt);
}

// Labels name by the code point alone what would reorder, hide or break the text around it.
TEST(Unicode, LabelsShowOnlyCharactersThatStandAsTheyAre)
{
    // Past the first four, the rows cover each reason for hiding: controls, entries of the Hidden
    // table, private use, noncharacters and a surrogate. U+E0041 lies inside the table's last
    // range, not at its edge.
    const struct
    {
        char32_t c;
        const char *label;
    } cases[] = {
        { U'A', "'A' U+0041" },
        { 0x416, "'Ж' U+0416" },
        { 0x1F600, "'😀' U+1F600" },
        { 0x301, "'\xCC\x81' U+0301" }, // a combining mark still shows, on the quote
        { 0x7, "U+0007" },
        { 0x7F, "U+007F" },
        { 0x85, "U+0085" },
        { 0xAD, "U+00AD" },
        { 0x61C, "U+061C" },
        { 0x200B, "U+200B" },
        { 0x200E, "U+200E" },
        { 0x2028, "U+2028" },
        { 0x202A, "U+202A" },
        { 0x202E, "U+202E" },
        { 0x2066, "U+2066" },
        { 0x2069, "U+2069" },
        { 0xFEFF, "U+FEFF" },
        { 0xE000, "U+E000" },
        { 0xFFFE, "U+FFFE" },
        { 0xFDD0, "U+FDD0" },
        { 0xD800, "U+D800" },
        { 0xE0041, "U+E0041" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(glyphLabel(c.c), c.label);
}

// The error's place and setting come out in the order messages show them.
TEST(InputError, DescribesWhereWhatAndWhichSetting)
{
    // The two texts stand before and after the words for the setting, which what() fills with "the
    // cell size".
    InputError error
            = InputError::about(Setting::Cell, "F_WIDTH is 5, but ", " gives 6", Fault::Input);
    error.atText("a\nbcЖd", 6).ofGlyph(U'A');
    EXPECT_STREQ(error.what(),
                 "line 2, column 4: 'A' U+0041: F_WIDTH is 5, but the cell size gives 6");
    error.inFile("f.h");
    // describe puts the option's name in place of the general words, and the file comes before the
    // place although it was added last.
    EXPECT_EQ(error.describe("--cell"),
              "f.h: line 2, column 4: 'A' U+0041: F_WIDTH is 5, but --cell gives 6");
    // message leaves out the file, the place and the glyph.
    EXPECT_EQ(error.message("--cell"), "F_WIDTH is 5, but --cell gives 6");
    const InputError missing = InputError::missing(Setting::Size, "no header gives the size");
    // This text has no gap for a setting, so the name passed in does not appear.
    EXPECT_EQ(missing.message("--width and --height"), "no header gives the size");
    EXPECT_EQ(missing.fault(), Fault::MissingSetting);
}

} // namespace
