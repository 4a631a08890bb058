// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>

// The five packing modes of the matrix coder, described once: which pixel of a W x H
// picture goes to which bit of which element. The window's array text, the glyph
// library's encoder and its decoder all walk this one description.
//
//  0  rows top to bottom; each row in groups of 8 from its first column, the W mod 8 last
//     columns in a last, narrower group.
//  1  rows top to bottom; each row's W mod 8 first columns in a first, narrower group,
//     then groups of 8.
//  2  columns left to right; each column's rows below its H mod 8 top rows in groups of 8
//     from the top down, then those top rows in a last, narrower group.
//  3  one stream of pixels along the rows from the top, each row from its last column to
//     its first, cut into elements of 8 pixels.
//  4  the same stream in elements of 7 pixels.
//
// In modes 0 to 2 a group's first pixel is its element's highest used bit (bit count - 1):
// a group narrower than 8 is right-aligned. In the stream modes an element's first pixel
// is its bit 0, and the unused top bits of the last element stay 0.

inline constexpr int PackingModeCount = 5;

// The largest width and height the packing modes take; the matrix stores no more.
inline constexpr int PackingMaxSize = 16;

enum class PackingOrder { Rows, Columns, Stream };

// One element: the pixels it holds.
struct PackedGroup
{
    PackingOrder order = PackingOrder::Rows;
    // Its first pixel. Rows: pixel i is (column + i, row); columns: (column, row + i);
    // stream: pixel i is pixel `first + i` of the stream.
    std::int64_t column = 0;
    std::int64_t row = 0;
    std::int64_t first = 0; // the stream index of its first pixel (stream modes only)
    int count = 0; // the pixels it holds, 1 to 8

    // The bit that pixel i of the group goes to.
    int bitOf(int i) const { return order == PackingOrder::Stream ? i : count - 1 - i; }
    // The bits the group may set.
    unsigned mask() const { return (1u << count) - 1; }
};

class PackingLayout
{
public:
    // `mode` 0..4; sizes below 1 give no element. Sizes are not bounded here: the window
    // asks for the text of whatever size it was given and fails at the first cell it
    // cannot read.
    constexpr PackingLayout(int mode, std::int64_t width, std::int64_t height)
        : m_mode(mode), m_width(width), m_height(height)
    {
    }

    static constexpr bool isMode(std::int64_t mode) { return mode >= 0 && mode < PackingModeCount; }

    int mode() const { return m_mode; }
    std::int64_t width() const { return m_width; }
    std::int64_t height() const { return m_height; }

    // The pixels an element holds at the most: 7 in mode 4, else 8.
    constexpr int elementBits() const { return m_mode == 4 ? 7 : 8; }

    constexpr std::int64_t elementCount() const
    {
        if (m_width < 1 || m_height < 1 || !isMode(m_mode))
            return 0;
        if (m_mode >= 3)
            return (m_width * m_height + elementBits() - 1) / elementBits();
        return lines() * groupsPerLine();
    }

    // Element e (0 <= e < elementCount()).
    PackedGroup group(std::int64_t e) const
    {
        PackedGroup g;
        if (m_mode >= 3) {
            g.order = PackingOrder::Stream;
            g.first = e * elementBits();
            g.count = int(std::min<std::int64_t>(elementBits(), m_width * m_height - g.first));
            g.column = streamColumn(g.first);
            g.row = streamRow(g.first);
            return g;
        }
        const std::int64_t perLine = groupsPerLine();
        const std::int64_t line = e / perLine;
        const std::int64_t k = e % perLine;
        const std::int64_t length = m_mode == 2 ? m_height : m_width;
        const int rest = int(length % 8);
        std::int64_t start = 0;
        int count = 8;
        if (m_mode == 1) {
            // The narrower group first.
            if (rest > 0 && k == 0)
                count = rest;
            else
                start = rest + 8 * (rest > 0 ? k - 1 : k);
        } else if (k < length / 8) {
            start = (m_mode == 2 ? rest : 0) + 8 * k;
        } else {
            // The narrower group last: the row's last columns, or the column's top rows.
            start = m_mode == 2 ? 0 : 8 * k;
            count = rest;
        }
        g.count = count;
        if (m_mode == 2) {
            g.order = PackingOrder::Columns;
            g.column = line;
            g.row = start;
        } else {
            g.order = PackingOrder::Rows;
            g.column = start;
            g.row = line;
        }
        return g;
    }

    // Calls pixel(column, row, bit) for each pixel of the group, its first pixel first.
    template<typename Pixel>
    void forEachPixel(const PackedGroup &g, Pixel pixel) const
    {
        for (int i = 0; i < g.count; ++i) {
            switch (g.order) {
            case PackingOrder::Rows:
                pixel(g.column + i, g.row, g.bitOf(i));
                break;
            case PackingOrder::Columns:
                pixel(g.column, g.row + i, g.bitOf(i));
                break;
            case PackingOrder::Stream:
                pixel(streamColumn(g.first + i), streamRow(g.first + i), i);
                break;
            }
        }
    }

    // The value of the group for a picture: isSet(column, row) tells a set pixel. Pixels
    // are asked for in the group's order, so a reader that throws stops at the first one
    // it cannot read.
    template<typename IsSet>
    unsigned pack(const PackedGroup &g, IsSet isSet) const
    {
        unsigned value = 0;
        forEachPixel(g, [&](std::int64_t column, std::int64_t row, int bit) {
            if (isSet(column, row))
                value |= 1u << bit;
        });
        return value;
    }

    // Every element in order: emit(value) with the value pack() gives.
    template<typename IsSet, typename Emit>
    void packAll(IsSet isSet, Emit emit) const
    {
        const std::int64_t count = elementCount();
        for (std::int64_t e = 0; e < count; ++e)
            emit(pack(group(e), isSet));
    }

private:
    // The lines the groups run along (rows, or columns in mode 2) and the groups of one.
    constexpr std::int64_t lines() const { return m_mode == 2 ? m_width : m_height; }
    constexpr std::int64_t groupsPerLine() const
    {
        const std::int64_t length = m_mode == 2 ? m_height : m_width;
        return (length + 7) / 8;
    }

    std::int64_t streamColumn(std::int64_t k) const { return m_width - 1 - k % m_width; }
    std::int64_t streamRow(std::int64_t k) const { return k / m_width; }

    int m_mode;
    std::int64_t m_width;
    std::int64_t m_height;
};

// The most elements a picture of the largest size packs into (mode 4).
inline constexpr std::int64_t PackingMaxElements
        = PackingLayout(4, PackingMaxSize, PackingMaxSize).elementCount();
