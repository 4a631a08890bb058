// SPDX-License-Identifier: MIT
#include "MassText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// A matrix created at the size of the picture; rows top first, '1' for a set cell.
TPixelMatrix matrixOf(const std::vector<std::string> &rows)
{
    TPixelMatrix matrix;
    NoMatrixView view;
    // The first row sets the width, so the other rows must have its length; an empty picture
    // throws from at(0).
    matrix.Create_Matrix(std::to_string(rows.at(0).size()), std::to_string(rows.size()), view);
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            if (rows[row][column] == '1')
                matrix.Toggle_Cell(std::int64_t(column), std::int64_t(row));
    return matrix;
}

std::vector<std::string> filled(int width, int height, char c = '0')
{
    return std::vector<std::string>(std::size_t(height), std::string(std::size_t(width), c));
}

std::vector<std::string> withCells(int width, int height,
                                   std::initializer_list<std::pair<int, int>> cells)
{
    auto rows = filled(width, height);
    // Cells are given as column, then row, as in the matrix calls, while the picture is indexed
    // row first: { 1, 2 } sets rows[2][1].
    for (auto [column, row] : cells)
        rows[std::size_t(row)][std::size_t(column)] = '1';
    return rows;
}

struct TextCase
{
    const char *name;
    std::vector<std::string> picture;
    int mode;
    std::string text;
};

std::string repeat(const std::string &element, int count)
{
    std::string text;
    // The separator goes only between copies, so an element may itself be a pair: "0x00, 0x80"
    // repeated 16 times gives 32 elements.
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + element;
    return text;
}

// In a stream of 8-pixel elements the top row 01110, read from the right, gives bits 1 to 3
// (0x0E), and the first pixel of the next row adds bit 5 (0x20): together the 0x2E that the case
// expects first.
const std::vector<std::string> LetterA
        = { "01110", "10001", "10001", "11111", "10001", "10001", "10001" };
// Packed by columns, the left column is seven set cells, 0x7F, and each other column has just its
// lowest cell set, which falls on bit 0: 0x01.
const std::vector<std::string> LetterL
        = { "10000", "10000", "10000", "10000", "10000", "10000", "11111" };

std::vector<TextCase> textCases()
{
    // Sixteen set pixels followed by clear ones show where a stream of sevens is cut: 7 + 7 + 2
    // give 0x7F, 0x7F, 0x03, then 34 zero elements.
    const auto topRow = [] {
        auto r = filled(16, 16);
        r[0] = std::string(16, '1');
        return r;
    }();
    // A stream reads column 0 last in each row, so with 16 pixels a row it lands on bit 7 of every
    // second element: 0x00, 0x80.
    const auto column0 = [] {
        auto r = filled(16, 16);
        for (auto &row : r)
            row[0] = '1';
        return r;
    }();
    // Lines whose length is no multiple of 8 tell the modes apart. With cells 0, 1 and 8 of 9 set,
    // mode 0 packs cells 0 to 7 as 0xC0 and the last as 0x01; mode 1 takes the single cell first,
    // 0x01, then cells 1 to 8 as 0x81. Mode 2 also has the short group at the start of the line,
    // the top, but writes it after the full ones: rows 0, 1 and 8 of 9 give 0x81, then 0x01.
    return {
        { "empty 5x7 rows", filled(5, 7), 0,
          "Simb_H_5x7  - {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}" },
        { "empty 5x7 columns", filled(5, 7), 2, "Simb_V_5x7  - {0x00, 0x00, 0x00, 0x00, 0x00}" },
        { "L rows", LetterL, 0, "Simb_H_5x7  - {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}" },
        { "L rows rest first", LetterL, 1,
          "Simb_H_5x7  - {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}" },
        { "L columns", LetterL, 2, "Simb_V_5x7  - {0x7F, 0x01, 0x01, 0x01, 0x01}" },
        { "one cell rows", withCells(5, 7, { { 1, 2 } }), 0,
          "Simb_H_5x7  - {0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00}" },
        { "one cell columns", withCells(5, 7, { { 1, 2 } }), 2,
          "Simb_V_5x7  - {0x00, 0x10, 0x00, 0x00, 0x00}" },
        // Group placement by line length: 1, 7, 8, 9, 12, 15 and 16 cells.
        { "W1", withCells(1, 1, { { 0, 0 } }), 0, "Simb_H_1x1  - {0x01}" },
        { "W7", withCells(7, 1, { { 0, 0 }, { 6, 0 } }), 0, "Simb_H_7x1  - {0x41}" },
        { "W7 rest first", withCells(7, 1, { { 0, 0 }, { 6, 0 } }), 1, "Simb_H_7x1  - {0x41}" },
        { "W8", withCells(8, 2, { { 0, 0 }, { 7, 1 } }), 0, "Simb_H_8x2  - {0x80, 0x01}" },
        { "W8 rest first", withCells(8, 2, { { 0, 0 }, { 7, 1 } }), 1,
          "Simb_H_8x2  - {0x80, 0x01}" },
        { "W9", withCells(9, 1, { { 0, 0 }, { 1, 0 }, { 8, 0 } }), 0,
          "Simb_H_9x1  - {0xC0, 0x01}" },
        { "W9 rest first", withCells(9, 1, { { 0, 0 }, { 1, 0 }, { 8, 0 } }), 1,
          "Simb_H_9x1  - {0x01, 0x81}" },
        { "W12", withCells(12, 2, { { 0, 0 }, { 11, 0 }, { 4, 1 }, { 8, 1 } }), 0,
          "Simb_H_12x2  - {0x80, 0x01, 0x08, 0x08}" },
        { "W12 rest first", withCells(12, 2, { { 0, 0 }, { 11, 0 }, { 4, 1 }, { 8, 1 } }), 1,
          "Simb_H_12x2  - {0x08, 0x01, 0x00, 0x88}" },
        { "W12 columns", withCells(12, 2, { { 0, 0 }, { 11, 0 }, { 4, 1 }, { 8, 1 } }), 2,
          "Simb_V_12x2  - {0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, "
          "0x02}" },
        { "W15", withCells(15, 1, { { 0, 0 }, { 7, 0 }, { 8, 0 }, { 14, 0 } }), 0,
          "Simb_H_15x1  - {0x81, 0x41}" },
        { "W15 rest first", withCells(15, 1, { { 0, 0 }, { 7, 0 }, { 8, 0 }, { 14, 0 } }), 1,
          "Simb_H_15x1  - {0x40, 0xC1}" },
        { "W16", withCells(16, 1, { { 0, 0 }, { 15, 0 } }), 0, "Simb_H_16x1  - {0x80, 0x01}" },
        { "W16 rest first", withCells(16, 1, { { 0, 0 }, { 15, 0 } }), 1,
          "Simb_H_16x1  - {0x80, 0x01}" },
        { "H1", withCells(1, 1, { { 0, 0 } }), 2, "Simb_V_1x1  - {0x01}" },
        { "H7", withCells(1, 7, { { 0, 0 }, { 0, 6 } }), 2, "Simb_V_1x7  - {0x41}" },
        { "H8", withCells(1, 8, { { 0, 0 }, { 0, 7 } }), 2, "Simb_V_1x8  - {0x81}" },
        { "H9", withCells(1, 9, { { 0, 0 }, { 0, 1 }, { 0, 8 } }), 2,
          "Simb_V_1x9  - {0x81, 0x01}" },
        { "H10", withCells(3, 10, { { 0, 0 }, { 1, 9 }, { 2, 1 } }), 2,
          "Simb_V_3x10  - {0x00, 0x02, 0x01, 0x00, 0x00, 0x01}" },
        { "H12", withCells(1, 12, { { 0, 0 }, { 0, 3 }, { 0, 4 }, { 0, 11 } }), 2,
          "Simb_V_1x12  - {0x81, 0x09}" },
        { "H15", withCells(1, 15, { { 0, 0 }, { 0, 6 }, { 0, 7 }, { 0, 14 } }), 2,
          "Simb_V_1x15  - {0x81, 0x41}" },
        { "H16", withCells(1, 16, { { 0, 0 }, { 0, 15 } }), 2, "Simb_V_1x16  - {0x80, 0x01}" },
        // Stream packing: rows top first, each row right to left, first pixel as bit 0.
        { "stream top right", withCells(5, 7, { { 4, 0 } }), 3,
          "Simb_Сompress_H_8_5x7  - {0x01, 0x00, 0x00, 0x00, 0x00}" },
        { "stream top left", withCells(5, 7, { { 0, 0 } }), 4,
          "Simb_Сompress_H_7_5x7  - {0x10, 0x00, 0x00, 0x00, 0x00}" },
        { "stream into second row", withCells(5, 7, { { 4, 1 } }), 3,
          "Simb_Сompress_H_8_5x7  - {0x20, 0x00, 0x00, 0x00, 0x00}" },
        { "stream last cell 8", withCells(5, 7, { { 0, 6 } }), 3,
          "Simb_Сompress_H_8_5x7  - {0x00, 0x00, 0x00, 0x00, 0x04}" },
        { "stream last cell 7", withCells(5, 7, { { 0, 6 } }), 4,
          "Simb_Сompress_H_7_5x7  - {0x00, 0x00, 0x00, 0x00, 0x40}" },
        { "stream A 8", LetterA, 3, "Simb_Сompress_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}" },
        { "stream A 7", LetterA, 4, "Simb_Сompress_H_7_5x7  - {0x2E, 0x0C, 0x7F, 0x18, 0x46}" },
        { "stream 3x3 full 8", filled(3, 3, '1'), 3, "Simb_Сompress_H_8_3x3  - {0xFF, 0x01}" },
        { "stream 3x3 full 7", filled(3, 3, '1'), 4, "Simb_Сompress_H_7_3x3  - {0x7F, 0x03}" },
        { "stream diagonal", { "100", "010", "001" }, 4, "Simb_Сompress_H_7_3x3  - {0x54, 0x00}" },
        { "stream 1x1", { "1" }, 3, "Simb_Сompress_H_8_1x1  - {0x01}" },
        { "stream 8x1 in 8", filled(8, 1, '1'), 3, "Simb_Сompress_H_8_8x1  - {0xFF}" },
        { "stream 8x1 in 7", filled(8, 1, '1'), 4, "Simb_Сompress_H_7_8x1  - {0x7F, 0x01}" },
        { "stream 7x1 in 7", filled(7, 1, '1'), 4, "Simb_Сompress_H_7_7x1  - {0x7F}" },
        { "stream 16x16 full 8", filled(16, 16, '1'), 3,
          "Simb_Сompress_H_8_16x16  - {" + repeat("0xFF", 32) + "}" },
        { "stream 16x16 full 7", filled(16, 16, '1'), 4,
          "Simb_Сompress_H_7_16x16  - {" + repeat("0x7F", 36) + ", 0x0F}" },
        { "stream top row 8", topRow, 3,
          "Simb_Сompress_H_8_16x16  - {0xFF, 0xFF, " + repeat("0x00", 30) + "}" },
        { "stream top row 7", topRow, 4,
          "Simb_Сompress_H_7_16x16  - {0x7F, 0x7F, 0x03, " + repeat("0x00", 34) + "}" },
        { "stream column 0", column0, 3,
          "Simb_Сompress_H_8_16x16  - {" + repeat("0x00, 0x80", 16) + "}" },
    };
}

TEST(BuildMassText, WritesTheArrayTextOfEachMode)
{
    for (const auto &c : textCases()) {
        SCOPED_TRACE(c.name);
        const TPixelMatrix matrix = matrixOf(c.picture);
        EXPECT_EQ(Build_Mass_Text(matrix, matrix.W, matrix.H, c.mode), c.text);
        // Every element holds one 'x' and so does the size in the header, so the number of 'x'
        // less one must equal the element count.
        EXPECT_EQ(Mass_Element_Count(matrix.W, matrix.H, c.mode),
                  std::int64_t(std::count(c.text.begin(), c.text.end(), 'x')) - 1);
    }
}

TEST(BuildMassText, AFullSixteenBySixteenHasThirtyTwoElements)
{
    const TPixelMatrix matrix = matrixOf(filled(16, 16, '1'));
    // 17 characters of header, 32 elements of 4, 31 separators of 2 and the closing brace: 17 +
    // 128 + 62 + 1 = 208.
    EXPECT_EQ(Build_Mass_Text(matrix, 16, 16, 0).size(), 208u);
    // Sixteen cells split into two full groups with no rest, so modes 0 and 1 have nothing to
    // order differently.
    EXPECT_EQ(Build_Mass_Text(matrix, 16, 16, 0), Build_Mass_Text(matrix, 16, 16, 1));
    EXPECT_EQ(Build_Mass_Text(matrix, 16, 16, 2), "Simb_V_16x16  - {" + repeat("0xFF", 32) + "}");
}

TEST(BuildMassText, AnyOtherModeGivesTheMessageAlone)
{
    const TPixelMatrix matrix = matrixOf(filled(5, 7));
    // Values next to the range 0 to 4 and both ends of the int range: the mode has to be checked
    // before it serves as an index.
    for (int mode : { -1, 5, 6, INT32_MIN, INT32_MAX }) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Build_Mass_Text(matrix, 5, 7, mode), InvalidModeText);
    }
    // Counts characters, not bytes: in UTF-8 a continuation byte has 10 as its top two bits, so
    // only the first byte of each character is counted.
    const auto characters = std::count_if(InvalidModeText.begin(), InvalidModeText.end(),
                                          [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_EQ(characters, 51);
    // An invalid mode reads no cell, so even an unreadable matrix gives the message.
    EXPECT_EQ(Build_Mass_Text(TPixelMatrix(), 9, 9, -1), InvalidModeText);
}

TEST(BuildMassText, SizesBelowOneGiveAHeaderAndNoElement)
{
    // The sizes are passed apart from the matrix, whose cells are all set, so an element produced
    // by mistake would show in the text.
    const TPixelMatrix matrix = matrixOf(filled(16, 16, '1'));
    const struct
    {
        std::int32_t W, H;
        int mode;
        const char *text;
    } cases[] = {
        { 0, 7, 0, "Simb_H_0x7  - {}" },
        { 0, 7, 1, "Simb_H_0x7  - {}" },
        { 0, 7, 2, "Simb_V_0x7  - {}" },
        { -3, 7, 0, "Simb_H_-3x7  - {}" },
        { 5, 0, 0, "Simb_H_5x0  - {}" },
        // Both negative: no cell at all, so no element, however large the product.
        { -2147483648, -2147483648, 3, "Simb_Сompress_H_8_-2147483648x-2147483648  - {}" },
        { -5, -7, 4, "Simb_Сompress_H_7_-5x-7  - {}" },
        { -2147483648, -1, 2, "Simb_V_-2147483648x-1  - {}" },
        { 2147483647, 0, 2, "Simb_V_2147483647x0  - {}" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Build_Mass_Text(matrix, c.W, c.H, c.mode), c.text);
        // -5 x -7 multiplies to 35 and would pass for five elements of 7 pixels, so a test of the
        // product's sign alone cannot meet these cases.
        EXPECT_EQ(Mass_Element_Count(c.W, c.H, c.mode), 0);
    }
}

// Counts the replaces too: the header must replace the text exactly once.
struct PieceSink : MassTextString
{
    int replaces = 0;
    void replace(std::string_view piece) override
    {
        MassTextString::replace(piece);
        ++replaces;
    }
};

TEST(BuildMassText, AnUnwrittenCellStopsTheTextAfterTheLastWholeElement)
{
    NoMatrixView view;
    const struct
    {
        const char *name;
        // Sizes given to Create_Matrix in turn. The last height, "x", fails to convert after the
        // new width has taken effect, so in the first case the matrix reports 9 x 7 while only the
        // 5 x 7 cells were written.
        std::vector<std::pair<const char *, const char *>> creations;
        int mode;
        // What the sink holds at the failure. It ends in a separator once an element has gone out,
        // because the separator travels with the element before it. In the 4 x 8 stream, rows 0 to
        // 3 fill two elements of 8; the third begins at column 3 of row 4, which neither the 4 x 4
        // nor the 2 x 8 creation covered.
        const char *partial;
    } cases[] = {
        { "first group fails", { { "5", "7" }, { "9", "x" } }, 0, "Simb_H_9x7  - {" },
        { "rest group fails", { { "8", "2" }, { "12", "x" } }, 0, "Simb_H_12x2  - {0x00, " },
        { "sixth column fails",
          { { "5", "7" }, { "9", "x" } },
          2,
          "Simb_V_9x7  - {0x00, 0x00, 0x00, 0x00, 0x00, " },
        { "stream starts unwritten",
          { { "5", "7" }, { "9", "x" } },
          3,
          "Simb_Сompress_H_8_9x7  - {" },
        { "stream fails in its third element",
          { { "4", "4" }, { "2", "8" }, { "4", "x" } },
          3,
          "Simb_Сompress_H_8_4x8  - {0x00, 0x00, " },
        { "huge width",
          { { "16", "16" }, { "2147483647", "x" } },
          0,
          "Simb_H_2147483647x16  - {0x00, 0x00, " },
        { "huge width stream",
          { { "16", "16" }, { "2147483647", "x" } },
          4,
          "Simb_Сompress_H_7_2147483647x16  - {" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPixelMatrix matrix;
        for (const auto &[width, height] : c.creations) {
            try {
                // The failure on the last pair is wanted: it is swallowed and the matrix is used
                // in the state it was left in.
                matrix.Create_Matrix(width, height, view);
            } catch (const EConvertError &) {
            }
        }
        PieceSink sink;
        try {
            // The size comes from the matrix and reaches 2147483647 columns, so those cases end
            // quickly only because the first unwritten cell stops the packing.
            Build_Mass_Text(matrix, matrix.W, matrix.H, c.mode, sink);
            ADD_FAILURE() << "no failure: " << sink.text;
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), "'' is not a valid integer value");
        }
        EXPECT_EQ(sink.text, c.partial);
        EXPECT_EQ(sink.replaces, 1);
    }
}

TEST(Packers, PutTheFirstCellInTheHighestBit)
{
    const TPixelMatrix matrix = matrixOf({ "1000000100110000", "0100000000000001" });
    EXPECT_EQ(Pack_Row_Byte(matrix, 0, 0), 0x81);
    EXPECT_EQ(Pack_Row_Byte(matrix, 0, 8), 0x30);
    EXPECT_EQ(Pack_Row_Rest(matrix, 0, 8, 4), 0x3);
    EXPECT_EQ(Pack_Row_Rest(matrix, 1, 0, 2), 0x1);
    // Columns 9 to 15 of row 1 are 0000001: a rest group sits in the low bits with its last cell
    // on bit 0, not shifted to the top of a byte.
    EXPECT_EQ(Pack_Row_Rest(matrix, 1, 9, 7), 0x01);
    EXPECT_EQ(Pack_Col_Rest(matrix, 0, 0, 2), 0x2);
    EXPECT_EQ(Pack_Col_Rest(matrix, 1, 0, 2), 0x1);
    EXPECT_EQ(Pack_Col_Rest(matrix, 15, 0, 2), 0x1);
    const TPixelMatrix column = matrixOf({ "1", "0", "0", "1", "1", "0", "0", "0", "1" });
    EXPECT_EQ(Pack_Col_Byte(column, 0, 0), 0x98);
    // A group may start at any row, not just a multiple of 8: rows 1 to 8 are 00110001, 0x31,
    // where rows 0 to 7 gave 10011000, 0x98.
    EXPECT_EQ(Pack_Col_Byte(column, 0, 1), 0x31);
}

TEST(PackStream, HandsOnEachElementAsItIsComplete)
{
    const TPixelMatrix matrix = matrixOf(LetterA);
    std::vector<int> values;
    Pack_Stream(8, 5, 7, matrix, [&](int v) { values.push_back(v); });
    // 35 pixels make four full elements and one of three pixels, which still goes out: columns 2,
    // 1 and 0 of the bottom row are 0, 0, 1 and give 0x04.
    EXPECT_EQ(values, (std::vector<int> { 0x2E, 0xC6, 0x1F, 0x63, 0x04 }));
    values.clear();
    Pack_Stream(7, -5, -7, matrix, [&](int v) { values.push_back(v); });
    EXPECT_TRUE(values.empty());
}

} // namespace
