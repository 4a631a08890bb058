// SPDX-License-Identifier: MIT
#include "SymbolGrid.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// One row per string, row 1 first; '#' is a lit pixel. Characters run from
// column 4 (left) to column 0 (right), as the symbol looks on screen.
using Pattern = std::array<const char *, TSymbolGrid::RowCount>;

// Column 4 is drawn first, so a column's character sits at index 4 - column: in "#...." index 0
// lights column 4, which weighs 16. A row shorter than five characters makes at() throw, and
// characters after the fifth are ignored. All eight strings must be given, since a missing one
// would be a null pointer.
TSymbolGrid gridFromPattern(const Pattern &pattern)
{
    TSymbolGrid grid;
    for (int row = 1; row <= 8; ++row) {
        const std::string line = pattern[static_cast<std::size_t>(row - 1)];
        for (int column = 0; column < 5; ++column)
            grid.setLit(row, column, line.at(static_cast<std::size_t>(4 - column)) == '#');
    }
    return grid;
}

// The values field serves twice: as the expected result of RowValue and as the input of ArrayText.
// A wrong column weight therefore fails only the first test, and wrong formatting only the second.
struct SymbolCase
{
    // Becomes the end of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char *name;
    Pattern pattern;
    TRowValues values;
    const char *arrayText;
};

// LetterA must stay first because LetterARows takes its pattern from index 0. Its top row ".###."
// lights columns 3, 2 and 1, so 8 + 4 + 2 = 14, written 0xE.
const SymbolCase SymbolCases[] = {
    { "LetterA",
      { ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "....." },
      { 14, 17, 17, 31, 17, 17, 17, 0 },
      "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} " },
    { "AllOff",
      { ".....", ".....", ".....", ".....", ".....", ".....", ".....", "....." },
      { 0, 0, 0, 0, 0, 0, 0, 0 },
      "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} " },
    { "AllOn",
      { "#####", "#####", "#####", "#####", "#####", "#####", "#####", "#####" },
      { 31, 31, 31, 31, 31, 31, 31, 31 },
      "Symbol[8]={0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F} " },
    { "TopLeftIsBit4",
      { "#....", ".....", ".....", ".....", ".....", ".....", ".....", "....." },
      { 16, 0, 0, 0, 0, 0, 0, 0 },
      "Symbol[8]={0x10, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} " },
    { "TopRightIsBit0",
      { "....#", ".....", ".....", ".....", ".....", ".....", ".....", "....." },
      { 1, 0, 0, 0, 0, 0, 0, 0 },
      "Symbol[8]={0x1, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} " },
    { "BottomRowIsEighthElement",
      { ".....", ".....", ".....", ".....", ".....", ".....", ".....", "....#" },
      { 0, 0, 0, 0, 0, 0, 0, 1 },
      "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x1} " },
    { "EachColumnWeight",
      { "#....", ".#...", "..#..", "...#.", "....#", ".#.#.", "#.#.#", "##..." },
      { 16, 8, 4, 2, 1, 10, 21, 24 },
      "Symbol[8]={0x10, 0x8, 0x4, 0x2, 0x1, 0xA, 0x15, 0x18} " },
    { "HexLettersUpperCase",
      { ".#.#.", ".#.##", ".##..", ".##.#", ".###.", ".####", "#....", "....." },
      { 10, 11, 12, 13, 14, 15, 16, 0 },
      "Symbol[8]={0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x10, 0x0} " },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SymbolCase. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const SymbolCase &c, std::ostream *os)
{
    *os << c.name;
}

class SymbolTest : public testing::TestWithParam<SymbolCase>
{ };

TEST_P(SymbolTest, RowValuesFollowColumnWeights)
{
    const SymbolCase &c = GetParam();
    const TSymbolGrid grid = gridFromPattern(c.pattern);
    for (int row = 1; row <= 8; ++row) {
        // EXPECT_EQ carries on after a mismatch, so the trace tells which of the eight rows each
        // message belongs to.
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(RowValue(grid, row), c.values[static_cast<std::size_t>(row - 1)]);
    }
}

TEST_P(SymbolTest, ArrayText)
{
    EXPECT_EQ(ArrayText(GetParam().values), GetParam().arrayText);
}

INSTANTIATE_TEST_SUITE_P(Symbols, SymbolTest, testing::ValuesIn(SymbolCases),
                         [](const testing::TestParamInfo<SymbolCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(ArrayTextTest, EndsWithBraceAndExactlyOneBlank)
{
    // Lengths from the hand count: 27 framing characters plus the elements.
    EXPECT_EQ(ArrayText({ 14, 17, 17, 31, 17, 17, 17, 0 }).size(), 57u);
    // Empty braces zero all eight elements, giving eight times "0x0": 24 characters plus the 27 of
    // the frame.
    EXPECT_EQ(ArrayText({}).size(), 51u);
    const std::string text = ArrayText({ 1, 2, 3, 4, 5, 6, 7, 8 });
    // A second blank would shift the tail to "}  ", and a missing one would make it "x8}".
    EXPECT_EQ(text.substr(text.size() - 3), "8} ");
}

struct RowTextCase
{
    int row;
    unsigned value;
    const char *text;
};

void PrintTo(const RowTextCase &c, std::ostream *os)
{
    *os << "row " << c.row << ", value " << c.value;
}

class RowTextTest : public testing::TestWithParam<RowTextCase>
{ };

TEST_P(RowTextTest, Formats)
{
    EXPECT_EQ(RowText(GetParam().row, GetParam().value), GetParam().text);
}

// The values lie around the places where the text changes form: 9 to 10 moves from digits to
// letters, 15 to 16 from one hex digit to two.
INSTANTIATE_TEST_SUITE_P(
        Values, RowTextTest,
        testing::Values(RowTextCase { 1, 0, "Byte_1=  0x0" }, RowTextCase { 1, 5, "Byte_1=  0x5" },
                        RowTextCase { 1, 9, "Byte_1=  0x9" }, RowTextCase { 1, 10, "Byte_1=  0xA" },
                        RowTextCase { 1, 15, "Byte_1=  0xF" },
                        RowTextCase { 1, 16, "Byte_1=  0x10" },
                        RowTextCase { 1, 31, "Byte_1=  0x1F" },
                        RowTextCase { 2, 17, "Byte_2=  0x11" },
                        RowTextCase { 4, 31, "Byte_4=  0x1F" },
                        RowTextCase { 8, 0, "Byte_8=  0x0" }, RowTextCase { 8, 1, "Byte_8=  0x1" }),
        [](const testing::TestParamInfo<RowTextCase> &info) {
            // Row and value together form the name, so no pair may appear twice in the list.
            return "Row" + std::to_string(info.param.row) + "Value"
                    + std::to_string(info.param.value);
        });

// Runs the whole path from pixels through RowValue to RowText, where the table above feeds RowText
// ready-made numbers.
TEST(RowTextTest, LetterARows)
{
    const TSymbolGrid grid = gridFromPattern(SymbolCases[0].pattern);
    const char *const expected[]
            = { "Byte_1=  0xE",  "Byte_2=  0x11", "Byte_3=  0x11", "Byte_4=  0x1F",
                "Byte_5=  0x11", "Byte_6=  0x11", "Byte_7=  0x11", "Byte_8=  0x0" };
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(RowText(row, RowValue(grid, row)), expected[row - 1]);
}

TEST(SymbolGridTest, NewGridIsDarkAndPixelsAreIndependent)
{
    TSymbolGrid grid;
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(RowValue(grid, row), 0u);

    grid.setLit(3, 2, true);
    grid.setLit(3, 4, true);
    // Clearing column 2 must leave column 4 lit, so row 3 keeps 16 out of 4 + 16.
    grid.setLit(3, 2, false);
    EXPECT_EQ(RowValue(grid, 3), 16u);
    EXPECT_EQ(RowValue(grid, 2), 0u);
    EXPECT_EQ(RowValue(grid, 4), 0u);
    EXPECT_TRUE(grid.isLit(3, 4));
    EXPECT_FALSE(grid.isLit(3, 2));
}

TEST(SymbolGridTest, OutOfRangeCellsThrowInsteadOfTouchingMemory)
{
    // Each pair breaks just one limit while its other index is valid, so neither check can hide
    // behind the other. Unchecked, { 1, 5 } would run on into row 2.
    const std::pair<int, int> outside[]
            = { { 0, 0 }, { 9, 0 }, { -1, 2 }, { 1, -1 }, { 1, 5 }, { 8, 5 } };
    TSymbolGrid grid;
    for (const auto &[row, column] : outside) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        EXPECT_THROW(grid.setLit(row, column, true), std::out_of_range);
        EXPECT_THROW((void)grid.isLit(row, column), std::out_of_range);
    }
    // RowValue has no range check of its own; the exception comes from its first isLit call.
    EXPECT_THROW((void)RowValue(grid, 0), std::out_of_range);
    EXPECT_THROW((void)RowValue(grid, 9), std::out_of_range);
}

} // namespace
