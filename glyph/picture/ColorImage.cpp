// SPDX-License-Identifier: MIT
#include "ColorImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace glyph {

// Holds the storage of decoded pictures, the rule for fitting one size into another, and the names
// and sizes of the display formats. Constructors and unfilled() get their pixels from one bounded
// allocation, which also sets the pixel count that filling, copying and comparing rely on. Row
// sizes follow from the bits a mode takes in a plane.
std::unique_ptr<Rgba[], ColorImage::Release> ColorImage::allocate(int width, int height,
                                                                  std::size_t &count)
{
    // Dividing instead of multiplying avoids overflow, and the width test avoids dividing by zero.
    // At width 65536 the limit is 1024 rows; 1025 throws.
    if (width < 0 || height < 0
        || (width > 0 && std::size_t(height) > MaxPixels / std::size_t(width)))
        throw std::length_error("a picture of " + std::to_string(width) + " x "
                                + std::to_string(height) + " pixels is beyond the bound");
    count = std::size_t(width) * std::size_t(height);
    if (count == 0)
        return nullptr;
    // Plain new Rgba[] would run the member initialisers over every pixel, the extra pass
    // unfilled() is there to avoid. Release pairs this with ::operator delete.
    return std::unique_ptr<Rgba[], Release>(
            static_cast<Rgba *>(::operator new(count * sizeof(Rgba))));
}

// m_count must stay declared before m_pixels: its own initialiser would otherwise run after
// allocate() and reset the count to 0.
ColorImage::ColorImage(int width, int height, Rgba fill)
    : m_pixels(allocate(width, height, m_count))
{
    m_width = width;
    m_height = height;
    std::fill_n(m_pixels.get(), m_count, fill);
}

ColorImage ColorImage::unfilled(int width, int height)
{
    ColorImage image;
    image.m_pixels = allocate(width, height, image.m_count);
    image.m_width = width;
    image.m_height = height;
    return image;
}

ColorImage::ColorImage(const ColorImage &other)
    : m_width(other.m_width), m_height(other.m_height),
      m_pixels(allocate(other.m_width, other.m_height, m_count))
{
    std::copy_n(other.m_pixels.get(), m_count, m_pixels.get());
}

ColorImage &ColorImage::operator=(const ColorImage &other)
{
    if (this != &other) {
        // Copying first means a failed allocation leaves this picture as it was.
        ColorImage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool operator==(const ColorImage &a, const ColorImage &b)
{
    const std::span<const Rgba> left = a.pixels();
    const std::span<const Rgba> right = b.pixels();
    // The sides are compared too, since 2 x 3 and 3 x 2 pictures hold equally many pixels.
    return a.width() == b.width() && a.height() == b.height()
            && std::equal(left.begin(), left.end(), right.begin(), right.end());
}

Size fittedSize(Size picture, Size fit, bool stretch)
{
    if (stretch || picture.width <= 0 || picture.height <= 0)
        return fit;
    const double scale
            = std::min(double(fit.width) / picture.width, double(fit.height) / picture.height);
    // 200 x 100 into 64 x 64 scales by 0.32 to 64 x 32; 1000 x 1 would round to height 0 and is
    // raised to 1. std::clamp needs a bound of at least 1.
    const auto side = [&](int length, int bound) {
        return std::clamp(int(std::lround(length * scale)), 1, bound);
    };
    return { side(picture.width, fit.width), side(picture.height, fit.height) };
}

std::optional<Dither> ditherNamed(std::string_view name)
{
    if (name == "none")
        return Dither::None;
    if (name == "floyd-steinberg")
        return Dither::FloydSteinberg;
    if (name == "atkinson")
        return Dither::Atkinson;
    if (name == "ordered")
        return Dither::Ordered;
    return std::nullopt;
}

namespace {

// Both lookups below read this table. The count must match the entries: a spare one would pair
// Mono with an empty name.
constexpr std::array<std::pair<ColorMode, std::string_view>, 9> ModeNames { {
        { ColorMode::Mono, "mono" },
        { ColorMode::Gray2, "gray2" },
        { ColorMode::Gray4, "gray4" },
        { ColorMode::Gray8, "gray8" },
        { ColorMode::Rgb332, "rgb332" },
        { ColorMode::Rgb565, "rgb565" },
        { ColorMode::Rgb888, "rgb888" },
        { ColorMode::Argb8888, "argb8888" },
        { ColorMode::Bwr, "bwr" },
} };

} // namespace

std::optional<ColorMode> colorModeNamed(std::string_view name)
{
    for (const auto &[mode, text] : ModeNames)
        if (text == name)
            return mode;
    return std::nullopt;
}

std::string_view colorModeName(ColorMode mode)
{
    for (const auto &[each, text] : ModeNames)
        if (each == mode)
            return text;
    return {};
}

int bitsPerPixel(ColorMode mode)
{
    // Without a default case, compilers can warn about a mode left out here.
    switch (mode) {
    case ColorMode::Mono:
    case ColorMode::Bwr:
        return 1;
    case ColorMode::Gray2:
        return 2;
    case ColorMode::Gray4:
        return 4;
    case ColorMode::Gray8:
    case ColorMode::Rgb332:
        return 8;
    case ColorMode::Rgb565:
        return 16;
    case ColorMode::Rgb888:
        return 24;
    case ColorMode::Argb8888:
        return 32;
    }
    return 8;
}

std::size_t rowBytes(ColorMode mode, int width)
{
    // Rounds up to whole bytes: 10 mono pixels take (10 + 7) / 8 = 2. The width must not be
    // negative, as it is converted to unsigned.
    return (std::size_t(width) * std::size_t(bitsPerPixel(mode)) + 7) / 8;
}

} // namespace glyph
