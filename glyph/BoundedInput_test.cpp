// SPDX-License-Identifier: MIT
#include "BoundedInput.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rastercode;

namespace {

// Gives `total` bytes of 'a', at most `piece` per read, and counts what it handed out.
class CountingSource : public ByteSource
{
public:
    CountingSource(std::size_t total, std::size_t piece) : m_left(total), m_piece(piece) { }

    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min({ size, m_left, m_piece });
        std::memset(buffer, 'a', count);
        m_left -= count;
        given += count;
        return count;
    }

    std::size_t given = 0;

private:
    std::size_t m_left;
    std::size_t m_piece;
};

TEST(BoundedInput, ReadsEverythingUpToTheLimit)
{
    for (const std::size_t piece : { std::size_t(1), std::size_t(7), std::size_t(1) << 20 }) {
        SCOPED_TRACE(piece);
        CountingSource source(1000, piece);
        EXPECT_EQ(readBounded(source, 1000), std::string(1000, 'a'));
    }
}

TEST(BoundedInput, RefusesAHugeSourceAfterOneByteTooMany)
{
    // A gigabyte: the reader must stop at the limit, never load it.
    CountingSource source(std::size_t(1) << 30, std::size_t(1) << 16);
    EXPECT_THROW(readBounded(source), InputError);
    EXPECT_EQ(source.given, MaxInputBytes + 1);
}

TEST(BoundedInput, EmptySourceGivesEmptyText)
{
    CountingSource source(0, 10);
    EXPECT_EQ(readBounded(source), "");
}

} // namespace
