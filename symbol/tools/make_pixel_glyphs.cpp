// SPDX-License-Identifier: MIT
//
// Writes the glyph strip of the pixel buttons: one 80 x 20, 24-bit BMP with
// four 20 x 20 images side by side (up, disabled, pressed, down). White is the
// transparent colour, taken by the button from the strip's bottom-left pixel,
// so every image keeps a one-pixel white border and the bottom-left stays white.
//
// Usage: make_pixel_glyphs <output.bmp>
// The output is byte-for-byte deterministic; the committed copy is checked
// against a fresh run by CTest.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Rgb
{
    std::uint8_t r, g, b;
};

constexpr Rgb White { 255, 255, 255 };
constexpr Rgb Cyan { 0, 234, 255 };
constexpr Rgb Black { 0, 0, 0 };
constexpr Rgb Red { 255, 0, 0 };

constexpr int Cell = 20;
constexpr int Cells = 4;
constexpr int Width = Cell * Cells;
constexpr int Height = Cell;

class Strip
{
public:
    Strip() : m_pixels(Width * Height, White) { }

    void set(int x, int y, Rgb colour)
    {
        m_pixels[static_cast<std::size_t>(y * Width + x)] = colour;
    }
    Rgb at(int x, int y) const { return m_pixels[static_cast<std::size_t>(y * Width + x)]; }

    // The 18 x 18 square inside the white border of image `cell`.
    void fillSquare(int cell, Rgb colour)
    {
        for (int y = 1; y < Cell - 1; ++y)
            for (int x = 1; x < Cell - 1; ++x)
                set(cell * Cell + x, y, colour);
    }

    // A ring crossed by a bar from the upper right to the lower left; hard
    // edges only, since any blended pixel would no longer match the
    // transparent white exactly and would show as a pink fringe.
    void drawProhibition(int cell, Rgb colour)
    {
        const double centre = Cell / 2.0;
        for (int y = 1; y < Cell - 1; ++y) {
            for (int x = 1; x < Cell - 1; ++x) {
                const double dx = x + 0.5 - centre;
                const double dy = y + 0.5 - centre;
                const double radius = std::sqrt(dx * dx + dy * dy);
                const bool ring = radius >= 5.9 && radius <= 8.3;
                const bool bar = radius < 6.5 && std::fabs(dx + dy) <= 1.6;
                if (ring || bar)
                    set(cell * Cell + x, y, colour);
            }
        }
    }

    // BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up BGR rows. 80 * 3 bytes
    // is already a multiple of four, so rows need no padding.
    std::vector<std::uint8_t> bmpBytes() const
    {
        constexpr std::uint32_t HeaderSize = 14 + 40;
        constexpr std::uint32_t RowSize = Width * 3;
        static_assert(RowSize % 4 == 0);
        constexpr std::uint32_t ImageSize = RowSize * Height;

        std::vector<std::uint8_t> out;
        auto put16 = [&out](std::uint32_t v) {
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        };
        auto put32 = [&put16](std::uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };

        out.push_back('B');
        out.push_back('M');
        put32(HeaderSize + ImageSize);
        put32(0); // reserved
        put32(HeaderSize);

        put32(40); // info header size
        put32(Width);
        put32(Height); // positive: bottom-up
        put16(1); // planes
        put16(24); // bits per pixel
        put32(0); // BI_RGB
        put32(ImageSize);
        put32(3780); // 96 dpi in pixels per metre
        put32(3780);
        put32(0); // colours used
        put32(0); // important colours

        for (int y = Height - 1; y >= 0; --y) {
            for (int x = 0; x < Width; ++x) {
                const Rgb c = at(x, y);
                out.push_back(c.b);
                out.push_back(c.g);
                out.push_back(c.r);
            }
        }
        return out;
    }

private:
    std::vector<Rgb> m_pixels;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argc > 0 ? argv[0] : "make_pixel_glyphs");
        return 2;
    }

    Strip strip;
    strip.fillSquare(0, Cyan); // up: pixel off
    strip.drawProhibition(1, Red); // disabled: never shown, the buttons stay enabled
    strip.fillSquare(2, Black); // pressed: held on a button that is up
    strip.fillSquare(3, Black); // down: pixel on

    const std::vector<std::uint8_t> bytes = strip.bmpBytes();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
