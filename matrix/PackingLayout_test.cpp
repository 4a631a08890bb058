// SPDX-License-Identifier: MIT
#include "PackingLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace {

// Every pixel of every size the modes take lands on exactly one bit of one element, no
// two pixels share a bit, and each element's bits are the low `count` bits.
TEST(PackingLayout, EveryPixelHasExactlyOneBit)
{
    for (int mode = 0; mode < PackingModeCount; ++mode) {
        for (int width = 1; width <= PackingMaxSize; ++width) {
            for (int height = 1; height <= PackingMaxSize; ++height) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(width) + "x"
                             + std::to_string(height));
                const PackingLayout layout(mode, width, height);
                // Counts the visits to each (column, row) over all elements of the layout, so a
                // pixel handed to two elements shows up as 2.
                std::map<std::pair<std::int64_t, std::int64_t>, int> seen;
                for (std::int64_t e = 0; e < layout.elementCount(); ++e) {
                    const PackedGroup group = layout.group(e);
                    ASSERT_GE(group.count, 1);
                    ASSERT_LE(group.count, layout.elementBits());
                    // A new set for each element: the same bit number may recur in another
                    // element, but within one a second insert of it fails.
                    std::set<int> bits;
                    layout.forEachPixel(group, [&](std::int64_t c, std::int64_t r, int bit) {
                        EXPECT_TRUE(c >= 0 && c < width && r >= 0 && r < height);
                        EXPECT_TRUE(bits.insert(bit).second);
                        ++seen[{ c, r }];
                    });
                    EXPECT_EQ(bits.size(), std::size_t(group.count));
                    // The count of at least 1 asserted above keeps this dereference valid.
                    // Distinct bits from 0 up, as many as `count` and topped by count - 1, leave
                    // no gap.
                    EXPECT_EQ(*bits.rbegin(), group.count - 1);
                }
                EXPECT_EQ(seen.size(), std::size_t(width * height));
                for (const auto &[pixel, times] : seen)
                    EXPECT_EQ(times, 1);
            }
        }
    }
}

TEST(PackingLayout, CountsElementsOfEachMode)
{
    // Mode 1 at 12x2 splits each row into 4 + 8 pixels, so 2 rows give 4 elements. Mode 4 at 16x16
    // rounds 256 / 7 up to 37. The size -5x-7 has the positive product 35, so its 0 depends on the
    // sign checks coming before the division.
    const struct
    {
        int mode;
        int width;
        int height;
        std::int64_t count;
    } cases[] = {
        { 0, 5, 7, 7 }, { 1, 12, 2, 4 },  { 2, 5, 7, 5 },    { 2, 3, 10, 6 },
        { 3, 5, 7, 5 }, { 4, 5, 7, 5 },   { 3, 16, 16, 32 }, { 4, 16, 16, 37 },
        { 0, 0, 7, 0 }, { 3, -5, -7, 0 }, { 5, 5, 7, 0 },    { -1, 5, 7, 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PackingLayout(c.mode, c.width, c.height).elementCount(), c.count)
                << "mode " << c.mode << ", " << c.width << "x" << c.height;
}

} // namespace
