// SPDX-License-Identifier: MIT
#include "MassText.h"

#include <array>

namespace {

constexpr std::array<std::string_view, PackingModeCount> HeaderPrefix = {
    "Simb_H_",
    "Simb_H_",
    "Simb_V_",
    // The sixth letter of both stream prefixes is the Cyrillic capital Es (U+0421).
    "Simb_Сompress_H_8_",
    "Simb_Сompress_H_7_",
};

int cellValue(const TPixelMatrix &matrix, std::int64_t column, std::int64_t row)
{
    return Text_To_Int(matrix.cell(column, row));
}

// One group along a line: cell i of the group lies at (column + i * dc, row + i * dr).
int packGroup(const TPixelMatrix &matrix, std::int64_t column, std::int64_t row, int dc, int dr,
              int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        if (cellValue(matrix, column + std::int64_t(i) * dc, row + std::int64_t(i) * dr) == 1)
            value += 1 << (count - 1 - i);
    return value;
}

// Feeds elements to the sink, each with the separator that follows it; the element
// count is known in advance, so the last one goes out without a separator.
class ElementWriter
{
public:
    ElementWriter(MassTextSink &sink, std::int64_t count) : m_sink(sink), m_left(count) { }

    void operator()(int value)
    {
        static constexpr char Hex[] = "0123456789ABCDEF";
        char text[6] = { '0', 'x', Hex[(value >> 4) & 15], Hex[value & 15], ',', ' ' };
        --m_left;
        m_sink.append(std::string_view(text, m_left > 0 ? 6 : 4));
    }

private:
    MassTextSink &m_sink;
    std::int64_t m_left;
};

} // namespace

int Pack_Row_Byte(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first)
{
    return packGroup(matrix, first, row, 1, 0, 8);
}

int Pack_Row_Rest(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first, int count)
{
    return packGroup(matrix, first, row, 1, 0, count);
}

int Pack_Col_Byte(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first)
{
    return packGroup(matrix, column, first, 0, 1, 8);
}

int Pack_Col_Rest(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first, int count)
{
    return packGroup(matrix, column, first, 0, 1, count);
}

void Pack_Stream(int bits, std::int32_t W, std::int32_t H, const TPixelMatrix &matrix,
                 const std::function<void(int)> &emit)
{
    // With either size below 1 the matrix has no cell. (Both negative would make a
    // positive pixel total of nothing but padding.)
    if (W < 1 || H < 1)
        return;
    const std::int64_t total = std::int64_t(W) * H;
    std::int64_t column = std::int64_t(W) - 1;
    std::int64_t row = 0;
    std::int64_t counter = 1;
    do {
        int value = 0;
        for (int n = 0; n < bits; ++n) {
            if (column < 0) {
                column = std::int64_t(W) - 1;
                ++row;
            }
            if (row < H && cellValue(matrix, column, row) == 1)
                value |= 1 << n;
            ++counter;
            --column;
        }
        emit(value);
    } while (counter <= total);
}

std::int64_t Mass_Element_Count(std::int32_t W, std::int32_t H, std::int32_t mode)
{
    if (W < 1 || H < 1 || mode < 0 || mode >= PackingModeCount)
        return 0;
    if (mode >= 3) {
        const int bits = mode == 3 ? 8 : 7;
        return (std::int64_t(W) * H + bits - 1) / bits;
    }
    const std::int64_t line = mode == 2 ? H : W;
    const std::int64_t lines = mode == 2 ? W : H;
    return lines * (line / 8 + (line % 8 > 0 ? 1 : 0));
}

void Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H, std::int32_t mode,
                     MassTextSink &sink)
{
    if (mode < 0 || mode >= PackingModeCount) {
        sink.replace(InvalidModeText);
        return;
    }
    sink.replace(std::string(HeaderPrefix[std::size_t(mode)]) + std::to_string(W) + "x"
                 + std::to_string(H) + "  - {");

    ElementWriter element(sink, Mass_Element_Count(W, H, mode));
    if (W >= 1 && H >= 1) {
        switch (mode) {
        case 0:
        case 1: {
            const std::int32_t groups = W / 8;
            const int rest = W % 8;
            for (std::int32_t row = 0; row < H; ++row) {
                if (mode == 1 && rest > 0)
                    element(Pack_Row_Rest(matrix, row, 0, rest));
                const std::int32_t start = mode == 1 ? rest : 0;
                for (std::int32_t k = 0; k < groups; ++k)
                    element(Pack_Row_Byte(matrix, row, start + 8 * k));
                if (mode == 0 && rest > 0)
                    element(Pack_Row_Rest(matrix, row, 8 * groups, rest));
            }
            break;
        }
        case 2: {
            const std::int32_t groups = H / 8;
            const int rest = H % 8;
            for (std::int32_t column = 0; column < W; ++column) {
                for (std::int32_t k = 0; k < groups; ++k)
                    element(Pack_Col_Byte(matrix, column, rest + 8 * k));
                if (rest > 0)
                    element(Pack_Col_Rest(matrix, column, 0, rest));
            }
            break;
        }
        default:
            Pack_Stream(mode == 3 ? 8 : 7, W, H, matrix, std::ref(element));
            break;
        }
    }
    sink.append("}");
}

std::string Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H,
                            std::int32_t mode)
{
    MassTextString sink;
    Build_Mass_Text(matrix, W, H, mode, sink);
    return sink.text;
}
