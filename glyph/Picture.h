// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rastercode {

// A black-and-white picture of 1 to 16 columns by 1 to 16 rows; column 0 is the leftmost,
// row 0 the top. (A default picture is 0 x 0 and has no pixel.)
class Picture
{
public:
    static constexpr int MaxSize = 16;

    Picture() = default;
    // Every pixel clear. Throws std::out_of_range outside 0..16.
    Picture(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Both throw std::out_of_range outside the picture.
    bool pixel(int column, int row) const;
    void setPixel(int column, int row, bool on);

    friend bool operator==(const Picture &, const Picture &) = default;

private:
    void check(int column, int row) const;

    int m_width = 0;
    int m_height = 0;
    // Bit c of a row is column c; bits past the width stay 0, so == compares pictures.
    std::array<std::uint16_t, MaxSize> m_rows {};
};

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
// are padded with clear pixels; empty lines at the end add no rows. Throws InputError
// naming the line and column of a fault.
Picture readPicture(std::string_view text);

// Reads a picture that must be exactly `width` x `height`; one of another size is refused
// naming the row that makes it so. `what` starts the message ("a symbol").
Picture readPictureOfSize(std::string_view text, int width, int height, const std::string &what);

// One line per row, '#' for a set pixel and '.' for a clear one, each line ending in "\n".
std::string asciiArt(const Picture &picture);

// Plain PBM (P1): a set pixel is 1 (black).
std::string plainPbm(const Picture &picture);

} // namespace rastercode
