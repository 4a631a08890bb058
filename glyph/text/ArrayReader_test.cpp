// SPDX-License-Identifier: MIT
#include "ArrayReader.h"

#include "InputError.h"

#include <gtest/gtest.h>

using namespace glyph;

namespace {

// Runs readArray over tables of short texts and compares what comes back with what each row
// expects: the element values, the header's fields, or the whole text of the InputError. The rows
// for good input go through valuesOf, which drops each element's offset and length, so places in
// the text are checked through the line and column in the error messages. SCOPED_TRACE puts the
// row's label or text into a failure report, since every row fails on the same source line. The
// limit on elements has a test of its own with a generated text.
std::vector<std::uint64_t> valuesOf(const ParsedArray &array)
{
    std::vector<std::uint64_t> values;
    for (const ArrayElement &element : array.elements)
        values.push_back(element.value);
    return values;
}

// The row owns its text as a std::string because readArray takes a view, and the text has to stay
// alive while the result is in use.
struct DialectCase
{
    const char *name;
    std::string text;
    std::vector<std::uint64_t> values;
};

// Every row also expects no header. That matters for the last one, where 'Simb_H_5x7' stands
// before '[]' and so has to be taken as a variable's name.
TEST(ArrayReader, ReadsTheCommonDialects)
{
    // Worked values: 0377 is 3*64 + 7*8 + 7 = 255 and 012Ul is 8 + 2 = 10. 0x1FFFFFFFF is 2^33 - 1
    // and the twenty nines do not fit even 64 bits; both have to come out as 2^32 instead of
    // wrapping to a small number that looks valid.
    const DialectCase cases[] = {
        { "bare list", "1, 2, 3", { 1, 2, 3 } },
        { "bare list, trailing comma and semicolon", "1,2,3,;\n", { 1, 2, 3 } },
        { "braces only", "{0x0E,0x11}", { 0x0E, 0x11 } },
        { "empty braces", "{ }", {} },
        { "declaration", "static const unsigned char glyph[2] = {0x0e, 0X1f};", { 0x0E, 0x1F } },
        { "declaration with attribute", "const uint8_t g[] PROGMEM = { 1, 2 };", { 1, 2 } },
        { "C++ brace initialiser", "std::uint8_t glyph[] {7, 8}", { 7, 8 } },
        { "Pixlet's own text",
          "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} ",
          { 0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0 } },
        { "octal with leading zero, and a lone zero", "{017, 0, 00, 0377}", { 15, 0, 0, 255 } },
        { "binary", "{0b101, 0B11111111}", { 5, 255 } },
        { "decimal", "{9, 10, 255, 256}", { 9, 10, 255, 256 } },
        { "suffixes",
          "{1u, 2U, 3l, 4L, 5ul, 6LU, 7ull, 8LLU, 0x9uLL, 012Ul}",
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "comments everywhere",
          "// glyph\nconst char /* row bytes */ a[] = { /* top */ 0x01, // one\n 0x02 /* two */ }; "
          "// end",
          { 1, 2 } },
        { "several lines, CRLF", "{\r\n  0x01,\r\n  0x02,\r\n}\r\n", { 1, 2 } },
        { "byte order mark", "\xEF\xBB\xBF{4}", { 4 } },
        { "a literal past 32 bits saturates",
          "{0x1FFFFFFFF, 99999999999999999999}",
          { std::uint64_t(1) << 32, std::uint64_t(1) << 32 } },
        { "Rasterim's name as a variable name", "const uint8_t Simb_H_5x7[] = {1};", { 1 } },
    };
    for (const DialectCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArray array = readArray(c.text);
        EXPECT_EQ(valuesOf(array), c.values);
        EXPECT_FALSE(array.header.has_value());
    }
}

// There is no label here: the text is short enough to be the trace itself.
struct HeaderCase
{
    const char *text;
    HeaderKind kind;
    std::int64_t width;
    std::int64_t height;
};

// A width of -3 and a height of 0 are expected back as written, and a 5x7 header over a single
// element is accepted. Judging the size, or comparing it with the number of elements, is therefore
// left to whoever uses the result.
TEST(ArrayReader, ReadsRasterimHeaders)
{
    // The first two stream rows spell the prefix with a Cyrillic letter that takes two bytes in
    // UTF-8, so saving this file in another encoding would change what they test.
    const HeaderCase cases[] = {
        { "Simb_H_5x7  - {0x00}", HeaderKind::Rows, 5, 7 },
        { "Simb_V_16x1  - {0x00}", HeaderKind::Columns, 16, 1 },
        { "Simb_Сompress_H_8_3x3  - {0xFF, 0x01}", HeaderKind::Stream8, 3, 3 },
        { "Simb_Сompress_H_7_3x3  - {0x7F, 0x03}", HeaderKind::Stream7, 3, 3 },
        // A retyped header with a Latin C is read as the same prefix.
        { "Simb_Compress_H_8_3x3  - {0xFF, 0x01}", HeaderKind::Stream8, 3, 3 },
        { "Simb_H_-3x7  - {}", HeaderKind::Rows, -3, 7 },
        { "  Simb_H_5x0 -{}\n", HeaderKind::Rows, 5, 0 },
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedArray array = readArray(c.text);
        // ASSERT and not EXPECT, because the lines below dereference the optional. A row without a
        // header ends the test here, and the rows after it are not run.
        ASSERT_TRUE(array.header.has_value());
        EXPECT_EQ(array.header->kind, c.kind);
        EXPECT_EQ(array.header->width, c.width);
        EXPECT_EQ(array.header->height, c.height);
    }
}

TEST(ArrayReader, ColumnsCountCharactersSoTheCyrillicLetterCountsOnce)
{
    // "Simb_Сompress_H_8_1x1  - {" is 26 characters but 27 bytes.
    try {
        // The brace is column 26, so '0x01' fills columns 27 to 30, the blank is 31 and the second
        // '0' is 32. Counting bytes instead of characters would give 33.
        readArray("Simb_Сompress_H_8_1x1  - {0x01 0x02}");
        FAIL() << "read without error";
    } catch (const InputError &error) {
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(error.what(),
                     "line 1, column 32: expected ',' or '}' after element 1, found '0'");
    }
}

struct BadArrayCase
{
    const char *name;
    std::string text;
    std::string message;
};

// The messages are compared whole, so any change of wording in the reader has to be made here too.
TEST(ArrayReader, RefusesBadArraysNamingWhere)
{
    // A faulty literal is placed at its first character, not at the character that spoils it: in
    // '{0, 08}' column 5 is the '0' of '08', and the message names the '8'. An array that is never
    // closed is placed at the end of the input, which after a final line feed is column 1 of the
    // next line.
    const BadArrayCase cases[] = {
        { "empty", " \n// nothing\n",
          "the input is empty; expected an array of integer constants" },
        { "octal digit 8", "{0, 08}",
          "line 1, column 5: '08' is not a valid integer constant: '8' is not an octal digit" },
        { "binary digit 2", "{0b102}",
          "line 1, column 2: '0b102' is not a valid integer constant: '2' is not a binary digit" },
        { "hex prefix without digits", "{0x}",
          "line 1, column 2: '0x' is not a valid integer constant: no digits after '0x'" },
        { "letters after hex digits", "{0x1G}",
          "line 1, column 2: '0x1G' is not a valid integer constant: unknown suffix 'G'" },
        { "mixed-case ll", "{1lL}",
          "line 1, column 2: '1lL' is not a valid integer constant: unknown suffix 'lL'" },
        { "two u", "{1uu}",
          "line 1, column 2: '1uu' is not a valid integer constant: unknown suffix 'uu'" },
        { "a fraction", "{1, 2.5}",
          "line 1, column 5: '2.5' is not a valid integer constant: elements are whole numbers" },
        { "a negative value", "{1, -1}",
          "line 1, column 5: expected an integer constant or '}', found '-'; element values are "
          "never negative" },
        { "a character constant", "{'a'}",
          "line 1, column 2: expected an integer constant or '}', found \"'\"" },
        { "nested braces", "{{1, 2}, {3, 4}}",
          "line 1, column 2: nested braces are not read; give the elements as one flat list" },
        { "missing comma", "{1 2}",
          "line 1, column 4: expected ',' or '}' after element 1, found '2'" },
        { "missing comma, unbraced", "1\n2",
          "line 2, column 1: expected ',' after element 1, found '2'" },
        { "two commas", "{1,,2}", "line 1, column 4: expected an element before ','" },
        { "no closing brace", "{1, 2,\n",
          "line 2, column 1: the array is not closed: expected an element or '}', found the end of "
          "the input" },
        { "unclosed comment", "{1 /* two\n 2}",
          "line 1, column 4: this comment is never closed with '*/'" },
        { "text after the array", "{1};\nint x;",
          "line 2, column 1: unexpected 'i' after the array's closing '}'" },
        { "text after a bare list", "1, 2; 3",
          "line 1, column 7: unexpected '3' after the last element" },
        { "declaration without braces", "uint8_t g[] = 1, 2;",
          "line 1, column 19: unexpected ';' before the array's '{'" },
        { "declaration and nothing else", "uint8_t g[] =",
          "line 1, column 14: expected '{' after the declaration, found the end of the input" },
        { "declaration ending oddly", "a[] + {1}",
          "line 1, column 5: expected '=' before the array's '{', found '+'" },
        { "something before the array", "(1, 2)",
          "line 1, column 1: expected an array of integer constants, found '('" },
        { "unknown Rasterim header", "Simb_X_5x7  - {1}",
          "line 1, column 1: unknown header; Rasterim writes 'Simb_H_', 'Simb_V_', "
          "'Simb_Сompress_H_8_' or 'Simb_Сompress_H_7_', then the width, 'x', the height and '  "
          "- {'" },
        { "header without brace", "Simb_H_5x7  - 0x00",
          "line 1, column 15: expected '{' after the header, found '0'" },
        { "a long literal is cut in the message", "{0x" + std::string(100, '1') + "z}",
          "line 1, column 2: '0x1111111111111111111111...' is not a valid integer constant: "
          "unknown "
          "suffix 'z'" },
    };
    for (const BadArrayCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readArray(c.text);
            // ADD_FAILURE records the failure and goes on with the next row, where FAIL would
            // leave the whole test.
            ADD_FAILURE() << "read without error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(ArrayReader, StopsAtTheElementLimit)
{
    std::string many = "{";
    // The bound is inclusive on purpose: it writes 4097 elements, one more than the limit. The
    // brace is column 1 and every element takes two columns, so element n stands at column 2n, and
    // the first one too many at 2 * 4097 = 8194.
    for (std::size_t i = 0; i <= MaxArrayElements; ++i)
        many += "0,";
    many += "}";
    try {
        readArray(many);
        FAIL() << "read without error";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(),
                     "line 1, column 8194: more than 4096 elements; no picture takes that many");
    }
}

} // namespace
