// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace glyph {

// One pixel of a decoded picture: 8-bit sRGB samples and straight (not premultiplied) alpha,
// 0 transparent to 255 opaque.
struct Rgba
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Rgba &, const Rgba &) = default;
};

inline constexpr Rgba White { 255, 255, 255, 255 };
inline constexpr Rgba Black { 0, 0, 0, 255 };
inline constexpr Rgba Transparent { 0, 0, 0, 0 };

// A decoded picture in colour, of any size a reader allows (MaxPixels): what every picture
// file is read into before it is fitted to a display and reduced to its pixel format.
// Row 0 is the top, column 0 the leftmost.
class ColorImage
{
public:
    // The most pixels a picture may have once decoded: 256 MiB of samples. A decoder that
    // can reduce while it decodes (a JPEG's scaled DCT, an SVG rendered at the size asked)
    // brings a larger picture under it.
    static constexpr std::size_t MaxPixels = std::size_t(64) << 20;

    ColorImage() = default;
    // Every pixel `fill`. Throws std::length_error for a side below 0 or more than
    // MaxPixels in all.
    ColorImage(int width, int height, Rgba fill = White);
    // A picture whose pixels are not set yet, for a reader that writes every one of them
    // before it is read: a large picture is then written once, not twice.
    static ColorImage unfilled(int width, int height);

    ColorImage(const ColorImage &other);
    ColorImage &operator=(const ColorImage &other);
    ColorImage(ColorImage &&other) noexcept = default;
    ColorImage &operator=(ColorImage &&other) noexcept = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_count == 0; }

    // Unchecked, as the decoders and filters fill them a row at a time.
    Rgba &at(int x, int y) { return m_pixels[index(x, y)]; }
    const Rgba &at(int x, int y) const { return m_pixels[index(x, y)]; }
    std::span<Rgba> row(int y) { return { m_pixels.get() + index(0, y), std::size_t(m_width) }; }
    std::span<const Rgba> row(int y) const
    {
        return { m_pixels.get() + index(0, y), std::size_t(m_width) };
    }
    std::span<const Rgba> pixels() const { return { m_pixels.get(), m_count }; }

    friend bool operator==(const ColorImage &a, const ColorImage &b);

private:
    std::size_t index(int x, int y) const
    {
        return std::size_t(y) * std::size_t(m_width) + std::size_t(x);
    }

    struct Release
    {
        void operator()(Rgba *pixels) const { ::operator delete(pixels); }
    };
    // Raw storage: Rgba is an aggregate of bytes, whose objects the allocation makes.
    static std::unique_ptr<Rgba[], Release> allocate(int width, int height, std::size_t &count);

    int m_width = 0;
    int m_height = 0;
    std::size_t m_count = 0;
    std::unique_ptr<Rgba[], Release> m_pixels;
};

// The size a picture of width x height gets when it is fitted inside fitWidth x fitHeight:
// scaled by the smaller of the two ratios, each side rounded and at least 1; with `stretch`,
// fitWidth x fitHeight itself. The readers that reduce while they decode and the resampler
// keep to this one rule.
struct Size
{
    int width = 0;
    int height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};
Size fittedSize(Size picture, Size fit, bool stretch = false);

// One picture of an animation, the whole canvas as it shows, and how long it shows.
struct ImageFrame
{
    ColorImage image;
    int delayMs = 0;
};

// How the shades or colours of a picture become the levels a display has.
enum class Dither {
    None, // each pixel on its own: the nearest level (against the threshold, for mono)
    FloydSteinberg, // error diffusion to four neighbours (7/16, 3/16, 5/16, 1/16)
    Atkinson, // error diffusion of 6/8 of the error to six neighbours
    Ordered, // the level varied by an 8 x 8 Bayer matrix
};

// "none", "floyd-steinberg", "atkinson" or "ordered"; nullopt for anything else.
std::optional<Dither> ditherNamed(std::string_view name);

// The names above, as messages list them.
inline constexpr std::string_view DitherNames = "none, floyd-steinberg, atkinson or ordered";

// The pixel formats of small displays a picture is reduced to.
enum class ColorMode {
    Mono, // 1 bit: set (ink) or clear, through the bitmap layouts
    Gray2, // packed grey, 2, 4 or 8 bits a pixel, 0 black, the largest value white
    Gray4,
    Gray8,
    Rgb332, // one byte RRRGGGBB
    Rgb565, // a 16-bit value R5 << 11 | G6 << 5 | B5
    Rgb888, // three bytes R, G, B
    Argb8888, // four bytes A, R, G, B
    Bwr, // three-colour e-paper: a black plane and a red plane, 0 = ink in both
};

// "mono", "gray2", ... "bwr"; nullopt for anything else.
std::optional<ColorMode> colorModeNamed(std::string_view name);
std::string_view colorModeName(ColorMode mode);

inline constexpr std::string_view ColorModeNames
        = "mono, gray2, gray4, gray8, rgb332, rgb565, rgb888, argb8888 or bwr";

// Bits a pixel takes in its plane: 1, 2, 4, 8, 8, 16, 24, 32, and 1 for each of bwr's.
int bitsPerPixel(ColorMode mode);

// The bytes of one row of a plane: rows start on a byte.
std::size_t rowBytes(ColorMode mode, int width);

// The order of the bytes of a pixel of more than one byte.
enum class ByteOrder {
    Big, // as the mode's name reads: the 565 value's high byte first (the bus order panels
         // take), A R G B, R G B
    Little, // reversed: what a uint16_t or uint32_t value is in a little-endian memory
};

// A picture reduced to a display's pixel format, in the bytes the display takes.
struct PackedImage
{
    ColorMode mode = ColorMode::Gray8;
    int width = 0;
    int height = 0;
    // Rows from the top, each rowBytes(mode, width) long, a pixel of several bytes in
    // ByteOrder::Big. Grey and bwr planes: the leftmost pixel in the top bits of its byte.
    // bwr: the black plane (bit 0 black, 1 white).
    std::vector<std::uint8_t> bytes;
    // bwr only: the red plane (bit 0 red, 1 no colour).
    std::vector<std::uint8_t> red;

    friend bool operator==(const PackedImage &, const PackedImage &) = default;
};

} // namespace glyph
