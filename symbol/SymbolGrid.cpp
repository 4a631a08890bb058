// SPDX-License-Identifier: MIT
#include "SymbolGrid.h"

#include <stdexcept>

namespace {

constexpr std::array<unsigned, TSymbolGrid::ColumnCount> ColumnWeights { 1, 2, 4, 8, 16 };

std::size_t rowIndex(int row)
{
    if (row < TSymbolGrid::FirstRow || row > TSymbolGrid::LastRow)
        throw std::out_of_range("symbol row " + std::to_string(row));
    return static_cast<std::size_t>(row - TSymbolGrid::FirstRow);
}

std::size_t columnIndex(int column)
{
    if (column < 0 || column >= TSymbolGrid::ColumnCount)
        throw std::out_of_range("symbol column " + std::to_string(column));
    return static_cast<std::size_t>(column);
}

// "0x" and the value in upper-case hex, no leading zeros, "0x0" for zero.
std::string hexNumber(unsigned value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), Digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + digits;
}

} // namespace

bool TSymbolGrid::isLit(int row, int column) const
{
    return m_lit[rowIndex(row)][columnIndex(column)];
}

void TSymbolGrid::setLit(int row, int column, bool lit)
{
    m_lit[rowIndex(row)][columnIndex(column)] = lit;
}

unsigned RowValue(const TSymbolGrid &grid, int row)
{
    unsigned value = 0;
    for (int column = 0; column < TSymbolGrid::ColumnCount; ++column) {
        if (grid.isLit(row, column))
            value += ColumnWeights[static_cast<std::size_t>(column)];
    }
    return value;
}

std::string RowText(int row, unsigned value)
{
    return "Byte_" + std::to_string(row) + "=  " + hexNumber(value);
}

std::string ArrayText(const TRowValues &values)
{
    std::string text = "Symbol[8]={";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            text += ", ";
        text += hexNumber(values[i]);
    }
    // The closing brace is followed by one blank: firmware authors paste the
    // line as it is and the blank is part of the established output.
    text += "} ";
    return text;
}
