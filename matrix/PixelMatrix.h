// SPDX-License-Identifier: MIT
#pragma once

#include "PackingLayout.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown when a text does not read as a 32-bit integer. The message quotes the
// whole text, blanks included: "'<text>' is not a valid integer value".
// message() keeps the text whole, also past an embedded NUL character.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const std::string &message)
        : std::runtime_error(message), m_message(message)
    {
    }
    const std::string &message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// Reads a decimal ("-12", "+7", "007") or hexadecimal ("$1F", "x1f", "0X1F") text as a
// 32-bit signed integer. Only leading blanks (code 32) are skipped; anything trailing
// fails. Hexadecimal takes up to 32 bits as two's complement, so "$FFFFFFFF" is -1.
std::int32_t Text_To_Int(std::string_view text);

// What the matrix asks of the window: the effects of a creation, in the order it asks
// them, and a notice after every write that changed a cell's text.
class MatrixView
{
public:
    virtual ~MatrixView() = default;
    // The text of the cell (column, row) has just changed; the view shows it anew.
    virtual void cellChanged(std::int32_t column, std::int32_t row) = 0;
    virtual void setColumnCount(std::int32_t count) = 0;
    virtual void setWidthText(const std::string &text) = 0;
    virtual void setRowCount(std::int32_t count) = 0;
    virtual void setHeightText(const std::string &text) = 0;
    // Pixel sizes may be 3 or less (negative) for sizes below 1; 64 bits so that
    // 17 * W + 3 never overflows.
    virtual void setGridHeight(std::int64_t pixels) = 0;
    virtual void setGridWidth(std::int64_t pixels) = 0;
    virtual void showMatrixControls() = 0;
};

// For callers with no window to carry the effects out: every effect is ignored.
class NoMatrixView : public MatrixView
{
public:
    void cellChanged(std::int32_t, std::int32_t) override { }
    void setColumnCount(std::int32_t) override { }
    void setWidthText(const std::string &) override { }
    void setRowCount(std::int32_t) override { }
    void setHeightText(const std::string &) override { }
    void setGridHeight(std::int64_t) override { }
    void setGridWidth(std::int64_t) override { }
    void showMatrixControls() override { }
};

// The pixel matrix of the coder: W columns by H rows of cell texts "0" and "1".
// Cells are addressed column first, both from 0; only columns and rows 0..15 are
// stored. Every other cell, and a cell never written, reads as the empty text.
class TPixelMatrix
{
public:
    static constexpr int MaxSize = PackingMaxSize;

    std::int32_t W = 0;
    std::int32_t H = 0;

    TPixelMatrix() = default;
    // A copy shows nowhere: it starts without a view. Assigning keeps the view and tells
    // it of every cell whose text the assignment changes.
    TPixelMatrix(const TPixelMatrix &other);
    TPixelMatrix &operator=(const TPixelMatrix &other);

    // The view that shows the cells hears of every change of a cell's text, whichever
    // operation made it. It must outlive the matrix or be detached (nullptr) first.
    void setView(MatrixView *view) { m_view = view; }

    const std::string &cell(std::int64_t column, std::int64_t row) const noexcept;
    // The one way a cell's text is written.
    void setCell(std::int64_t column, std::int64_t row, std::string text);

    // Converts both size texts and applies the new size through the view: counts and
    // corrected texts, pixel size, cleared cells, visible controls. The width is stored
    // before the height text is converted, so a failing height leaves it behind as
    // converted (unclamped). Throws EConvertError.
    void Create_Matrix(const std::string &widthText, const std::string &heightText,
                       MatrixView &view);

    // "0" becomes "1"; anything else, the empty text included, becomes "0".
    void Toggle_Cell(std::int64_t column, std::int64_t row);

private:
    static bool inRange(std::int64_t column, std::int64_t row);

    std::array<std::array<std::string, MaxSize>, MaxSize> m_cells; // [column][row]
    MatrixView *m_view = nullptr;
};

// The status line for the grid's current cell: row first, then column, both from 1.
std::string Cell_Status_Text(std::int64_t row, std::int64_t column);
