// SPDX-License-Identifier: MIT
// Pins the pictures of the manual page and README: where one set pixel at each corner of
// the picture lands (element and bit) in every packing mode.
#include "MatrixCodec.h"

#include <gtest/gtest.h>

#include <array>

using namespace glyph;

namespace {

struct Place
{
    int element;
    int bit;
    friend bool operator==(const Place &, const Place &) = default;
};

std::ostream &operator<<(std::ostream &out, const Place &place)
{
    return out << "element " << place.element << " bit " << place.bit;
}

struct CornerCase
{
    int width;
    int height;
    int mode;
    // Top left, top right, bottom left, bottom right.
    std::array<Place, 4> corners;
};

Place placeOf(int width, int height, int mode, int column, int row)
{
    Picture picture(width, height);
    picture.setPixel(column, row, true);
    const std::vector<unsigned> elements = matrixElements(picture, mode);
    for (std::size_t e = 0; e < elements.size(); ++e)
        for (int bit = 0; bit < 8; ++bit)
            if (elements[e] == (1u << bit))
                return { int(e), bit };
    return { -1, -1 };
}

TEST(PackingLayout, CornerPixelsLandWhereTheManualShowsThem)
{
    const CornerCase cases[] = {
        // 1 x 8: one column of eight rows.
        { 1, 8, 0, { { { 0, 0 }, { 0, 0 }, { 7, 0 }, { 7, 0 } } } },
        { 1, 8, 1, { { { 0, 0 }, { 0, 0 }, { 7, 0 }, { 7, 0 } } } },
        { 1, 8, 2, { { { 0, 7 }, { 0, 7 }, { 0, 0 }, { 0, 0 } } } },
        { 1, 8, 3, { { { 0, 0 }, { 0, 0 }, { 0, 7 }, { 0, 7 } } } },
        { 1, 8, 4, { { { 0, 0 }, { 0, 0 }, { 1, 0 }, { 1, 0 } } } },
        // 1 x 12: mode 2 writes the bottom eight rows first, then the top four.
        { 1, 12, 0, { { { 0, 0 }, { 0, 0 }, { 11, 0 }, { 11, 0 } } } },
        { 1, 12, 1, { { { 0, 0 }, { 0, 0 }, { 11, 0 }, { 11, 0 } } } },
        { 1, 12, 2, { { { 1, 3 }, { 1, 3 }, { 0, 0 }, { 0, 0 } } } },
        { 1, 12, 3, { { { 0, 0 }, { 0, 0 }, { 1, 3 }, { 1, 3 } } } },
        { 1, 12, 4, { { { 0, 0 }, { 0, 0 }, { 1, 4 }, { 1, 4 } } } },
        // 1 x 16: two full groups, rows 0 to 7 first.
        { 1, 16, 0, { { { 0, 0 }, { 0, 0 }, { 15, 0 }, { 15, 0 } } } },
        { 1, 16, 1, { { { 0, 0 }, { 0, 0 }, { 15, 0 }, { 15, 0 } } } },
        { 1, 16, 2, { { { 0, 7 }, { 0, 7 }, { 1, 0 }, { 1, 0 } } } },
        { 1, 16, 3, { { { 0, 0 }, { 0, 0 }, { 1, 7 }, { 1, 7 } } } },
        { 1, 16, 4, { { { 0, 0 }, { 0, 0 }, { 2, 1 }, { 2, 1 } } } },
        // 10 x 1: a full byte and a rest of two, in either order; streams from the right.
        { 10, 1, 0, { { { 0, 7 }, { 1, 0 }, { 0, 7 }, { 1, 0 } } } },
        { 10, 1, 1, { { { 0, 1 }, { 1, 0 }, { 0, 1 }, { 1, 0 } } } },
        { 10, 1, 2, { { { 0, 0 }, { 9, 0 }, { 0, 0 }, { 9, 0 } } } },
        { 10, 1, 3, { { { 1, 1 }, { 0, 0 }, { 1, 1 }, { 0, 0 } } } },
        { 10, 1, 4, { { { 1, 2 }, { 0, 0 }, { 1, 2 }, { 0, 0 } } } },
        // 16 x 2.
        { 16, 2, 0, { { { 0, 7 }, { 1, 0 }, { 2, 7 }, { 3, 0 } } } },
        { 16, 2, 1, { { { 0, 7 }, { 1, 0 }, { 2, 7 }, { 3, 0 } } } },
        { 16, 2, 2, { { { 0, 1 }, { 15, 1 }, { 0, 0 }, { 15, 0 } } } },
        { 16, 2, 3, { { { 1, 7 }, { 0, 0 }, { 3, 7 }, { 2, 0 } } } },
        { 16, 2, 4, { { { 2, 1 }, { 0, 0 }, { 4, 3 }, { 2, 2 } } } },
    };
    for (const CornerCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode "
                     + std::to_string(c.mode));
        const int right = c.width - 1;
        const int bottom = c.height - 1;
        EXPECT_EQ(placeOf(c.width, c.height, c.mode, 0, 0), c.corners[0]) << "top left";
        EXPECT_EQ(placeOf(c.width, c.height, c.mode, right, 0), c.corners[1]) << "top right";
        EXPECT_EQ(placeOf(c.width, c.height, c.mode, 0, bottom), c.corners[2]) << "bottom left";
        EXPECT_EQ(placeOf(c.width, c.height, c.mode, right, bottom), c.corners[3])
                << "bottom right";
    }
}

} // namespace
