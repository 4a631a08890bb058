// SPDX-License-Identifier: MIT
#include "MassText.h"

#include <array>

namespace {

// Turns the cells of a pixel matrix into packed array text. The functions here bind a matrix to
// the packing code: cellIsSet tells whether a cell is set, PackingLayout decides which cells form
// an element and on which bits, and Write_Mass_Text strings the elements together in a sink. Cells
// are read only while packing, so one that is no integer throws midway, after earlier elements
// have gone out.
constexpr std::array<std::string_view, PackingModeCount> HeaderPrefix = {
    "Simb_H_",
    "Simb_H_",
    "Simb_V_",
    // The sixth letter of both stream prefixes is the Cyrillic capital Es (U+0421).
    "Simb_Сompress_H_8_",
    "Simb_Сompress_H_7_",
};

bool cellIsSet(const TPixelMatrix &matrix, std::int64_t column, std::int64_t row)
{
    // Any integer other than 1 counts as clear; text that is no integer throws EConvertError,
    // which passes up through the packers.
    return Text_To_Int(matrix.cell(column, row)) == 1;
}

// One group of `count` cells of a line from (column, row), as the layout packs it.
int packGroup(const TPixelMatrix &matrix, PackingOrder order, std::int64_t column, std::int64_t row,
              int count)
{
    PackedGroup group;
    group.order = order;
    group.column = column;
    group.row = row;
    group.count = count;
    // The layout's size only matters to the stream; a group of a line needs none.
    return int(PackingLayout(0, 0, 0).pack(
            group, [&](std::int64_t c, std::int64_t r) { return cellIsSet(matrix, c, r); }));
}

} // namespace

int Pack_Row_Byte(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first)
{
    return packGroup(matrix, PackingOrder::Rows, first, row, 8);
}

int Pack_Row_Rest(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first, int count)
{
    return packGroup(matrix, PackingOrder::Rows, first, row, count);
}

int Pack_Col_Byte(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first)
{
    // The arguments swap places against the row packers: packGroup takes the column before the
    // row, and here `first` is a row.
    return packGroup(matrix, PackingOrder::Columns, column, first, 8);
}

int Pack_Col_Rest(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first, int count)
{
    return packGroup(matrix, PackingOrder::Columns, column, first, count);
}

void Pack_Stream(int bits, std::int32_t W, std::int32_t H, const TPixelMatrix &matrix,
                 const std::function<void(int)> &emit)
{
    // Any `bits` other than 7 selects mode 3, the stream of 8-pixel elements.
    PackingLayout(bits == 7 ? 4 : 3, W, H)
            .packAll([&](std::int64_t c, std::int64_t r) { return cellIsSet(matrix, c, r); },
                     [&](unsigned value) { emit(int(value)); });
}

std::int64_t Mass_Element_Count(std::int32_t W, std::int32_t H, std::int32_t mode)
{
    return PackingLayout(mode, W, H).elementCount();
}

std::string Mass_Text_Header(std::int32_t W, std::int32_t H, std::int32_t mode)
{
    // The mode indexes the table unchecked, so it must be 0 to 4; Write_Mass_Text tests it before
    // asking for a header.
    return std::string(HeaderPrefix[std::size_t(mode)]) + std::to_string(W) + "x"
            + std::to_string(H) + "  - {";
}

void Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H, std::int32_t mode,
                     MassTextSink &sink)
{
    Write_Mass_Text(
            W, H, mode, [&](std::int64_t c, std::int64_t r) { return cellIsSet(matrix, c, r); },
            sink);
}

std::string Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H,
                            std::int32_t mode)
{
    MassTextString sink;
    Build_Mass_Text(matrix, W, H, mode, sink);
    return sink.text;
}
