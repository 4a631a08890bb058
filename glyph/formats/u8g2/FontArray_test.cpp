// SPDX-License-Identifier: MIT
#include "FontArray.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <random>

using namespace glyph;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The literal's lines of a written array: what lies between the first '"' and the last.
std::string literalOf(const std::string &source)
{
    const std::size_t begin = source.find("= \n  \"") + 6;
    return source.substr(begin, source.rfind("\";") - begin);
}

TEST(FontArray, BytesAreWrittenAsThemselvesOrInShortestOctal)
{
    const std::pair<std::uint8_t, std::string> cases[] = {
        { 0, "\\0" },     { 7, "\\7" },     { 10, "\\12" },    { 31, "\\37" },  { ' ', " " },
        { '!', "!" },     { '"', "\\42" },  { '?', "\\77" },   { '0', "\\60" }, { '9', "\\71" },
        { ':', ":" },     { 'A', "A" },     { '\\', "\\134" }, { '~', "~" },    { 127, "\\177" },
        { 128, "\\200" }, { 255, "\\377" }, { '\'', "'" },
    };
    for (const auto &[byte, written] : cases) {
        // A last byte that is not 0, so that every byte is written.
        const std::string source = writeFontArray({ byte, 1 }, { .name = "f" });
        EXPECT_EQ(literalOf(source), written + "\\1") << int(byte);
    }
}

TEST(FontArray, LengthLinesAndTheLargeFontGuard)
{
    struct Case
    {
        std::size_t size;
        std::uint8_t last;
        std::string length; // as declared
        std::size_t lines; // of the literal
        bool large;
    };
    const Case cases[] = {
        // A last 0 is the literal's own NUL; any other last byte is written and the NUL
        // added to the length.
        { 1, 0, "[1]", 1, false },
        { 1, 'y', "[2]", 1, false },
        { 32, 'y', "[33]", 2, false }, // 32 written: the line ends, an empty literal follows
        { 33, 0, "[33]", 2, false },
        { 65, 0, "[65]", 3, false },
        { 32761, 0, "[32761]", 1024, false }, // 32760 bytes written
        { 32761, 'y', "[32762]", 1024, true },
        { 40000, 0, "[40000]", 1250, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes");
        Bytes bytes(c.size, 'x');
        bytes.back() = c.last;
        const std::string source = writeFontArray(bytes, { .name = "u8g2_font_f_tf" });
        EXPECT_NE(source.find("const uint8_t u8g2_font_f_tf" + c.length
                              + " U8G2_FONT_SECTION(\"u8g2_font_f_tf\") = \n"),
                  std::string::npos);
        const std::string literal = literalOf(source);
        EXPECT_EQ(std::size_t(std::count(literal.begin(), literal.end(), '\n')) + 1, c.lines);
        // Every line but the last holds 32 bytes.
        const std::size_t firstBreak = literal.find("\"\n  \"");
        if (c.lines > 1) {
            EXPECT_EQ(firstBreak, 32u);
        }
        EXPECT_EQ(source.find("#ifdef U8G2_USE_LARGE_FONTS\nconst") != std::string::npos, c.large);
        EXPECT_EQ(source.ends_with("\";\n#endif /* U8G2_USE_LARGE_FONTS */\n"), c.large);
        // C adds the literal's NUL to an array whose length counts it.
        if (c.last != 0)
            bytes.push_back(0);
        EXPECT_EQ(readFontArray(source).bytes, bytes);
    }
}

TEST(FontArray, CommentBlockAndSection)
{
    const std::string source = writeFontArray({ 0 },
                                              { .name = "u8x8_font_f_8",
                                                .fontName = "-Misc-Fixed-*/ x",
                                                .copyright = "Public domain\nfont",
                                                .glyphs = 95,
                                                .totalGlyphs = 4121,
                                                .mode = 3 });
    EXPECT_EQ(source,
              "/*\n"
              "  Fontname: -Misc-Fixed-* / x\n"
              "  Copyright: Public domain font\n"
              "  Glyphs: 95/4121\n"
              "  BBX Build Mode: 3\n"
              "*/\n"
              "const uint8_t u8x8_font_f_8[1] U8X8_FONT_SECTION(\"u8x8_font_f_8\") = \n"
              "  \"\";\n");
    EXPECT_THROW(writeFontArray({ 0 }, { .name = "2f" }), InputError);
    EXPECT_THROW(writeFontArray({}, { .name = "f" }), InputError);
}

// A copyright comes from the font file as it is: it must not end the comment, open
// another, start a trigraph, leave its line or hide what it says.
TEST(FontArray, ACopyrightIsMadeSafeForItsCommentLine)
{
    const std::pair<std::string, std::string> cases[] = {
        { "(c) 2003 Bitstream", "(c) 2003 Bitstream" },
        { "a */ int x; /* b", "a * / int x; / * b" },
        { "a**/b", "a** /b" },
        { "first line\r\nsecond\tline\n", "first line second line" },
        { "\x01"
          "bell\x7F end",
          "bell end" },
        { "why?\?/", "why? ?/" },
        { "\xC2\xA9 2006 \xD0\x96", "\xC2\xA9 2006 \xD0\x96" }, // UTF-8 stays
        { "\xA9 1999 Latin-1", "\xC2\xA9 1999 Latin-1" }, // no UTF-8: Latin-1
        { "\xC2\x85next", "next" }, // a C1 control
        { "evil\xE2\x80\xAE txt", "evil txt" }, // a bidirectional override
        { " \n\t", "(null)" },
        { "", "(null)" },
    };
    for (const auto &[copyright, line] : cases) {
        const std::string source = writeFontArray({ 0 }, { .name = "f", .copyright = copyright });
        EXPECT_EQ(source.substr(0, source.find("\n  Glyphs:")),
                  "/*\n  Fontname: f\n  Copyright: " + line)
                << copyright;
    }
}

TEST(FontArray, WrittenBytesReadBack)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const std::size_t size : { 1u, 2u, 31u, 32u, 33u, 64u, 1000u }) {
        for (const std::uint8_t last : { 0, 200 }) {
            Bytes bytes(size);
            for (auto &b : bytes)
                b = std::uint8_t(byte(random));
            bytes.back() = last;
            const Bytes read = readFontArray(writeFontArray(bytes, { .name = "f" })).bytes;
            if (last != 0)
                bytes.push_back(0);
            EXPECT_EQ(read, bytes);
        }
    }
}

TEST(FontArray, ReadsTheWaysCWritesBytes)
{
    const std::pair<std::string, Bytes> cases[] = {
        // Adjacent literals, comments between them, a directive line, the NUL added.
        { "#include <u8g2.h>\nconst uint8_t f[] = \"A\" /* x */ \"\\1\\02\\003\\0041\"\n"
          "// y\n#if 1\n  \"\\x7f\\xFFz\";\n",
          { 'A', 1, 2, 3, 4, '1', 0x7F, 0xFF, 'z', 0 } },
        // Every simple escape; a literal that fills its LEN exactly has no NUL.
        { "uint8_t f[11] = \"\\a\\b\\f\\n\\r\\t\\v\\\\\\'\\\"\\?\";",
          { 7, 8, 12, 10, 13, 9, 11, '\\', '\'', '"', '?' } },
        // A LEN in hex, counting the NUL.
        { "static const unsigned char f[0x3] = \"ab\";", { 'a', 'b', 0 } },
        // A brace list of numbers, in any base.
        { "const uint8_t f[4] = { 0x41, 66, 0103, };", { 'A', 'B', 'C', 0 } },
        // The first array that has bytes; a two-dimensional table is no font.
        { "int t[2][2] = { {1,2}, {3,4} };\nchar s[2] = \"x\";\nchar u[] = \"y\";", { 'x', 0 } },
        // The section macro's own string is no initialiser; a '=' inside parentheses neither.
        { "const uint8_t f[2] __attribute__((aligned(2))) U8G2_FONT_SECTION(\"f = \") = \"\\5\";",
          { 5, 0 } },
    };
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(readFontArray(text).bytes, bytes) << text;

    EXPECT_EQ(readFontArray("char a[] = \"1\";\nchar b[] = \"2\";\n", "b").name, "b");
    EXPECT_EQ(readFontArray("char a[] = \"1\";\nchar b[] = \"2\";\n", "b").bytes,
              (Bytes { '2', 0 }));
}

TEST(FontArray, FaultsAreNamedWithTheirPlace)
{
    const std::pair<std::string, std::string> cases[] = {
        { "char f[2] = \"abc\";",
          "line 1, column 13: the initialiser of f holds 3 bytes, more "
          "than its length 2" },
        // A LEN beyond the bytes is a font cut short, not one to fill with zeros.
        { "char f[5] = \"ab\";",
          "line 1, column 16: f is declared [5] (4 bytes and the string's closing NUL), but "
          "its string holds 2 bytes: the font is cut short" },
        { "char f[4] = { 1, 2 };",
          "line 1, column 20: f is declared [4], but its brace list holds 2 bytes: the font "
          "is cut short" },
        { "char f[] = \"ab\n\";", "line 1, column 12: a string literal that does not end" },
        { "char f[] = \"\\400\";", "line 1, column 13: the octal escape is more than a byte" },
        { "char f[] = \"\\x100\";", "line 1, column 13: the hex escape is more than a byte" },
        { "char f[] = \"\\xg\";", "line 1, column 13: \\x without hex digits" },
        { "char f[] = \"\\q\";", "line 1, column 13: unknown escape \\q" },
        { "/* never ends", "line 1, column 1: this comment is never closed with '*/'" },
        { "char f[] = { 1, 256 };", "line 1, column 17: a font byte is more than 255" },
        { "char f[] = { 1, 2", "the brace list of f does not end" },
        { "int x = 3;", "no byte array initialised by a string or a brace list" },
        { "char f[9x] = \"\";", "line 1, column 8: the array length is not a number" },
        { "char f[99999999999] = \"\";", "the array length is far larger than any font" },
    };
    for (const auto &[text, message] : cases) {
        try {
            readFontArray(text);
            ADD_FAILURE() << "read: " << text;
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
                    << error.what() << "\n for: " << text;
        }
    }
}

} // namespace
