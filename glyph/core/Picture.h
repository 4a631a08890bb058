// SPDX-License-Identifier: MIT
#pragma once

#include <PackingLayout.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// The five packing modes pack cells of 1 to PackingMaxSize pixels each way (PackingLayout.h),
// and no more: every reader and writer of those modes keeps to this bound, whatever size a
// picture can have.

// The depths a picture holds: bits per pixel.
inline constexpr int Depths[] = { 1, 2, 4, 8 };
constexpr bool isDepth(int bitsPerPixel)
{
    return bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

// A picture of 0 to 4096 columns by 0 to 4096 rows; column 0 is the leftmost, row 0 the
// top. (A default picture is 0 x 0 and has no pixel.) Each pixel holds 1, 2, 4 or 8 bits
// (depth()): a level of ink from 0 (none) to maxLevel() (full). A picture of 1 bit is black
// and white; at any depth pixel() says whether a pixel has ink at all.
class Picture
{
public:
    static constexpr int MaxSide = 4096;

    Picture() = default;
    // Every pixel clear. Throws std::out_of_range outside 0..MaxSide, std::invalid_argument
    // for a depth that is not 1, 2, 4 or 8.
    Picture(int width, int height, int depth = 1);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int depth() const { return m_depth; }
    int maxLevel() const { return (1 << m_depth) - 1; }

    // All four throw std::out_of_range outside the picture.
    bool pixel(int column, int row) const
    {
        check(column, row);
        if (m_depth > 1)
            return m_levels[index(column, row)] != 0;
        const std::size_t bit = index(column, row);
        return (words()[bit / 64] >> (bit % 64)) & 1;
    }
    // Full ink or none.
    void setPixel(int column, int row, bool on)
    {
        check(column, row);
        if (m_depth > 1) {
            m_levels[index(column, row)] = on ? std::uint8_t(maxLevel()) : 0;
            return;
        }
        const std::size_t bit = index(column, row);
        std::uint64_t &word = words()[bit / 64];
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        word = on ? word | mask : word & ~mask;
    }
    // The level of ink, 0..maxLevel().
    int level(int column, int row) const
    {
        if (m_depth > 1) {
            check(column, row);
            return m_levels[index(column, row)];
        }
        return pixel(column, row) ? 1 : 0;
    }
    // Throws std::out_of_range for a level outside 0..maxLevel() too.
    void setLevel(int column, int row, int level)
    {
        if (level < 0 || level > maxLevel())
            badLevel(level);
        if (m_depth > 1) {
            check(column, row);
            m_levels[index(column, row)] = std::uint8_t(level);
            return;
        }
        setPixel(column, row, level != 0);
    }

    friend bool operator==(const Picture &, const Picture &) = default;

private:
    // Up to this many pixels (16 x 16 and any other picture as small) live in the picture
    // itself, so that the glyphs of a font cost no allocation each.
    static constexpr std::size_t InlineWords = 4;

    void check(int column, int row) const
    {
        if (column < 0 || column >= m_width || row < 0 || row >= m_height)
            outside(column, row);
    }
    [[noreturn]] static void outside(int column, int row);
    [[noreturn]] void badLevel(int level) const;
    std::size_t index(int column, int row) const
    {
        return std::size_t(row) * std::size_t(m_width) + std::size_t(column);
    }
    std::uint64_t *words() { return m_heap.empty() ? m_inline.data() : m_heap.data(); }
    const std::uint64_t *words() const { return m_heap.empty() ? m_inline.data() : m_heap.data(); }

    int m_width = 0;
    int m_height = 0;
    int m_depth = 1;
    // At a depth above 1 the level of pixel (c, r) is byte r * width + c; the words below
    // stay 0. At depth 1: pixel (c, r) is bit n % 64 of word n / 64, n = r * width + c, in the
    // inline words or, for a larger picture, in the heap words. Bits past the last pixel and the
    // storage not in use stay 0, so == compares pictures.
    std::array<std::uint64_t, InlineWords> m_inline {};
    std::vector<std::uint64_t> m_heap;
    std::vector<std::uint8_t> m_levels;
};

// The picture at another depth, each level scaled to the nearest of the new depth's
// (full ink stays full ink, none stays none). To depth 1 every pixel with at least half ink
// is set; reduceToBlackAndWhite chooses where the line lies.
Picture withDepth(const Picture &picture, int depth);

// The picture in black and white: a pixel is set where its ink, on a scale of 0 to 255,
// is at least `threshold` (1..255).
Picture reduceToBlackAndWhite(const Picture &picture, int threshold);

// A level of `depth` bits on the scale 0..255, and the other way, rounded to the nearest.
constexpr int levelTo8Bits(int level, int depth)
{
    return (level * 255 + ((1 << depth) - 1) / 2) / ((1 << depth) - 1);
}
constexpr int levelFrom8Bits(int value, int depth)
{
    return (value * ((1 << depth) - 1) + 127) / 255;
}

// What a character of ASCII art stands for: true for a set pixel ('#', 'X', 'x', '1'),
// false for a clear one ('.', '0', a blank), nothing for any other character.
constexpr std::optional<bool> pixelOf(char c)
{
    switch (c) {
    case '#':
    case 'X':
    case 'x':
    case '1':
        return true;
    case '.':
    case '0':
    case ' ':
        return false;
    default:
        return std::nullopt;
    }
}

// The rule above as messages quote it.
inline constexpr std::string_view PixelCharacters
        = "a set pixel is '#', 'X', 'x' or '1', a clear one '.', '0' or a blank";

// Reads a picture from ASCII art or from a PBM file (P1 or P4), told apart by the PBM
// magic number. ASCII art has one line per row, '#', 'X', 'x' or '1' for a set pixel and
// '.', '0' or a blank for a clear one; the longest line gives the width and shorter lines
// are padded with clear pixels; empty lines at the end add no rows. A picture larger than
// MaxSide either way is refused at the row or PBM header that makes it so. Throws
// InputError naming the line and column of a fault.
Picture readPicture(std::string_view text);

// Reads a picture that must be exactly `width` x `height`; one of another size is refused
// naming the row that makes it so. `what` starts the message ("a symbol").
Picture readPictureOfSize(std::string_view text, int width, int height, const std::string &what);

// One line per row, '#' for a set pixel and '.' for a clear one, each line ending in "\n".
std::string asciiArt(const Picture &picture);

// Plain PBM (P1): a set pixel is 1 (black).
std::string plainPbm(const Picture &picture);

} // namespace glyph
