// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>

// One HD44780 custom character: 8 pixel rows by 5 pixel columns.
//
// Rows are numbered 1 (top) to 8 (bottom). Columns are numbered 0 to 4 from
// the right: column 4 is the leftmost pixel on screen and column j carries
// the weight 2^j in the row value, which is exactly the controller's
// CGRAM row byte (bit 4 on the left, bits 5..7 zero).
class TSymbolGrid
{
public:
    static constexpr int FirstRow = 1;
    static constexpr int LastRow = 8;
    static constexpr int RowCount = 8;
    static constexpr int ColumnCount = 5;

    // Out-of-range rows or columns throw std::out_of_range.
    bool isLit(int row, int column) const;
    void setLit(int row, int column, bool lit);

private:
    std::array<std::array<bool, ColumnCount>, RowCount> m_lit {};
};

// Row values in row order, row 1 first.
using TRowValues = std::array<unsigned, TSymbolGrid::RowCount>;

// Sum of the column weights of the lit pixels in `row`: 0..31.
unsigned RowValue(const TSymbolGrid &grid, int row);

// "Byte_<row>=  0x<value>", the value in upper-case hex without leading zeros.
std::string RowText(int row, unsigned value);

// "Symbol[8]={0xE, 0x11, ...} ", elements as in RowText, one blank after the
// brace.
std::string ArrayText(const TRowValues &values);
