// SPDX-License-Identifier: MIT
#include "SymbolCodec.h"

#include "ArrayReader.h"
#include "InputError.h"
#include "SourceText.h"

#include <SymbolGrid.h>

#include <algorithm>

namespace glyph {

namespace {

// The symbol numbers its rows from 1 at the top and its columns from 0 at the right;
// the picture counts both from 0, columns from the left.
int symbolRow(int pictureRow)
{
    return pictureRow + TSymbolGrid::FirstRow;
}

int symbolColumn(int pictureColumn)
{
    // With five columns, picture column 0 gives 4 and column 4 gives 0. The result is also the
    // number of that pixel's bit in a row value, which is why decodeSymbolElements can use it as a
    // shift.
    return TSymbolGrid::ColumnCount - 1 - pictureColumn;
}

} // namespace

std::array<unsigned, SymbolHeight> symbolRows(const Picture &picture)
{
    // The loops below run over the fixed symbol size, so the size is checked before a pixel is
    // read.
    if (picture.width() != SymbolWidth || picture.height() != SymbolHeight)
        throw InputError("a symbol is " + std::to_string(SymbolWidth) + "x"
                         + std::to_string(SymbolHeight) + " pixels, but the picture is "
                         + std::to_string(picture.width()) + "x"
                         + std::to_string(picture.height()));
    TSymbolGrid grid;
    for (int row = 0; row < SymbolHeight; ++row)
        for (int column = 0; column < SymbolWidth; ++column)
            grid.setLit(symbolRow(row), symbolColumn(column), picture.pixel(column, row));
    std::array<unsigned, SymbolHeight> values {};
    for (int row = 0; row < SymbolHeight; ++row)
        values[std::size_t(row)] = RowValue(grid, symbolRow(row));
    return values;
}

std::string encodeSymbol(const Picture &picture)
{
    const auto rows = symbolRows(picture);
    // The core's array type is filled by copying; rows is already in the order ArrayText needs,
    // top row first.
    TRowValues values {};
    std::copy(rows.begin(), rows.end(), values.begin());
    return ArrayText(values);
}

Picture decodeSymbol(std::string_view text)
{
    return decodeSymbolElements(text, readArray(text));
}

Picture decodeSymbolElements(std::string_view text, const ParsedArray &array)
{
    // This comes before the counts, so that a matrix array is named for what it is and not
    // reported as having a wrong number of elements.
    if (array.header)
        throw InputError::at(
                text, array.header->offset,
                "this is Rasterim's matrix array, not the eight row values of a symbol");
    const std::size_t count = array.elements.size();
    // With more than eight elements, index 8 exists and is the ninth element, the first one too
    // many.
    if (count > std::size_t(SymbolHeight))
        throw InputError::at(
                text, array.elements[SymbolHeight].offset,
                "the array has " + std::to_string(count)
                        + " elements, but a symbol has 8 rows; element 9 here is the first "
                          "one too many");
    if (count < std::size_t(SymbolHeight))
        throw InputError::at(text, array.end,
                             "the array ends after " + std::to_string(count)
                                     + (count == 1 ? " element" : " elements")
                                     + ", but a symbol has 8 rows");

    // Five bits set: (1 << 5) - 1 = 31 = 0x1F.
    constexpr unsigned MaxRow = (1u << SymbolWidth) - 1;
    Picture picture(SymbolWidth, SymbolHeight);
    for (int row = 0; row < SymbolHeight; ++row) {
        const ArrayElement &element = array.elements[std::size_t(row)];
        // A larger value is refused because the loop below reads bits 4 to 0 and would silently
        // drop the rest; 0x20 would look like an empty row.
        if (element.value > MaxRow)
            throw InputError::at(
                    text, element.offset,
                    "element " + std::to_string(row + 1) + " of 8 is "
                            + quoted(text.substr(element.offset, element.length))
                            + ", but a symbol row holds 5 pixels, so it must be at most "
                            + hexByte(MaxRow));
        // The value 0x11 is 10001 in binary, so it lights columns 0 and 4.
        for (int column = 0; column < SymbolWidth; ++column)
            picture.setPixel(column, row, (element.value >> symbolColumn(column)) & 1);
    }
    return picture;
}

} // namespace glyph
