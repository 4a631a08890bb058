// SPDX-License-Identifier: MIT
#include "PixelMatrix.h"

#include "HexDigits.h"

#include <utility>

namespace {

// Callers pass the whole text, not the part after the blanks, so the message can quote it as
// given. Since this never returns, the code after a failed check may rely on the check having
// held.
[[noreturn]] void conversionFailed(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// cell() returns a reference, so a position outside the store needs a string that outlives the
// call.
const std::string &emptyText() noexcept
{
    static const std::string empty;
    return empty;
}

} // namespace

std::int32_t Text_To_Int(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::string_view body = text.substr(i);
    // Empty and all-blank texts end here, which makes the body[0] reads below valid.
    if (body.empty())
        conversionFailed(text);

    // A lone "0" is too short for the two-character prefix and goes on as decimal; "0x" alone
    // takes the prefix and then fails for want of digits.
    std::size_t prefix = 0;
    if (body[0] == '$' || body[0] == 'x' || body[0] == 'X')
        prefix = 1;
    else if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
        prefix = 2;

    if (prefix > 0) {
        const std::string_view digits = body.substr(prefix);
        if (digits.empty())
            conversionFailed(text);
        std::uint64_t value = 0;
        for (char c : digits) {
            const int d = Hex_Digit_Value(c);
            if (d < 0)
                conversionFailed(text);
            value = value * 16 + static_cast<std::uint64_t>(d);
            // Checked after each digit, so the value before the next step is at most 0xFFFFFFFF
            // and 16 times that plus 15 fits in 64 bits. Leading zeros may be of any number.
            if (value > 0xFFFFFFFFu)
                conversionFailed(text);
        }
        // The 32 bits are a two's-complement number.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    std::size_t pos = 0;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        pos = 1;
    }
    if (pos == body.size())
        conversionFailed(text);
    // The negative side reaches one further. Keeping the magnitude in 64 bits lets 2147483648 be
    // held and then negated to the smallest 32-bit value.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; pos < body.size(); ++pos) {
        const char c = body[pos];
        if (c < '0' || c > '9')
            conversionFailed(text);
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            conversionFailed(text);
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// m_view is left out of the list, so it takes its default, nullptr.
TPixelMatrix::TPixelMatrix(const TPixelMatrix &other)
    : W(other.W), H(other.H), m_cells(other.m_cells)
{
}

// Goes through setCell instead of copying the array, so this matrix's own view gets the notices. W
// and H are already the new ones when the first notice arrives. Self-assignment finds every text
// equal and tells nothing.
TPixelMatrix &TPixelMatrix::operator=(const TPixelMatrix &other)
{
    W = other.W;
    H = other.H;
    for (int column = 0; column < MaxSize; ++column)
        for (int row = 0; row < MaxSize; ++row)
            setCell(column, row, other.cell(column, row));
    return *this;
}

bool TPixelMatrix::inRange(std::int64_t column, std::int64_t row)
{
    return column >= 0 && column < MaxSize && row >= 0 && row < MaxSize;
}

const std::string &TPixelMatrix::cell(std::int64_t column, std::int64_t row) const noexcept
{
    if (!inRange(column, row))
        return emptyText();
    return m_cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

void TPixelMatrix::setCell(std::int64_t column, std::int64_t row, std::string text)
{
    if (!inRange(column, row))
        return;
    std::string &stored = m_cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
    if (stored == text)
        return;
    // Stored before the notice, so a view that reads the cell from cellChanged gets the new text.
    stored = std::move(text);
    // Only changes are told: rewriting a text leaves what the view shows as it is.
    if (m_view)
        m_view->cellChanged(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row));
}

void TPixelMatrix::Create_Matrix(const std::string &widthText, const std::string &heightText,
                                 MatrixView &view)
{
    W = Text_To_Int(widthText);
    H = Text_To_Int(heightText);

    // A grid never has fewer than one column or row; sizes below 1 stay in W and H.
    if (W > MaxSize) {
        W = MaxSize;
        view.setColumnCount(MaxSize);
        view.setWidthText(std::to_string(MaxSize));
    } else {
        view.setColumnCount(W < 1 ? 1 : W);
    }
    if (H > MaxSize) {
        H = MaxSize;
        view.setRowCount(MaxSize);
        view.setHeightText(std::to_string(MaxSize));
    } else {
        view.setRowCount(H < 1 ? 1 : H);
    }

    // Widened before the multiplication: a W of -2147483648 gives -36507222013, which 32 bits
    // cannot hold. A width of 5 gives 88.
    view.setGridHeight(17 * static_cast<std::int64_t>(H) + 3);
    view.setGridWidth(17 * static_cast<std::int64_t>(W) + 3);

    // The grid's count changes above may have toggled a cell; clearing comes after them
    // so that every cell of the new size reads "0".
    for (std::int32_t row = 0; row < H; ++row)
        for (std::int32_t column = 0; column < W; ++column)
            setCell(column, row, "0");

    view.showMatrixControls();
}

void TPixelMatrix::Toggle_Cell(std::int64_t column, std::int64_t row)
{
    // Outside the store cell() reads empty, so "0" is handed to setCell, which drops it.
    setCell(column, row, cell(column, row) == "0" ? "1" : "0");
}

// The row is the first argument here, the reverse of cell() and setCell(); both are plain
// integers, so a swapped call still compiles.
std::string Cell_Status_Text(std::int64_t row, std::int64_t column)
{
    return "Клик! Выделенная ячейка: \n Строка: " + std::to_string(row + 1)
            + " Столбец: " + std::to_string(column + 1);
}
