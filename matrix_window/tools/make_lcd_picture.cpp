// SPDX-License-Identifier: MIT
// Draws the decorative picture of the matrix coder's window: a character LCD module
// showing a glyph on its dot matrix. Writes a 215 x 80, 24-bit BMP to the given file, or
// with --scale 2 the same picture at twice the size for high-DPI screens, every shape
// drawn at the larger size rather than stretched, so that its edges stay sharp.
//   make_lcd_picture lcd.bmp
//   make_lcd_picture --scale 2 lcd@2x.bmp
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The picture's size in design units; every unit is Scale x Scale pixels.
constexpr int Width = 215;
constexpr int Height = 80;

struct Rgb
{
    std::uint8_t r, g, b;
};

int Scale = 1;
std::vector<Rgb> pixels;

// A rectangle in design units.
void fill(int x0, int y0, int w, int h, Rgb c)
{
    const int width = Width * Scale;
    const int height = Height * Scale;
    for (int y = y0 * Scale; y < (y0 + h) * Scale; ++y)
        for (int x = x0 * Scale; x < (x0 + w) * Scale; ++x)
            if (x >= 0 && x < width && y >= 0 && y < height)
                pixels[std::size_t(y * width + x)] = c;
}

// 5 x 7 glyphs, one byte a row, bit 4 on the left.
constexpr std::uint8_t Glyphs[][7] = {
    { 0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E }, // 1
    { 0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E }, // 6
    { 0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11 }, // x
    { 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11 }, // A
};

void drawCharacter(int x0, int y0, const std::uint8_t *rows)
{
    // Every character cell shows all 35 dots, faint where off, as a real module does.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column) {
            const bool on = rows && (rows[row] >> (4 - column)) & 1;
            fill(x0 + column * 4, y0 + row * 4, 3, 3,
                 on ? Rgb { 24, 40, 16 } : Rgb { 150, 180, 60 });
        }
}

void put16(std::FILE *f, std::uint16_t v)
{
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
}

void put32(std::FILE *f, std::uint32_t v)
{
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--scale") == 0
        && (std::strcmp(argv[2], "1") == 0 || std::strcmp(argv[2], "2") == 0)) {
        Scale = argv[2][0] - '0';
        argv += 2;
    } else if (argc != 2) {
        std::fprintf(stderr, "usage: make_lcd_picture [--scale 1|2] OUTPUT.bmp\n");
        return 2;
    }
    pixels.assign(std::size_t(Width * Scale * Height * Scale), Rgb { 212, 208, 200 });
    fill(0, 0, Width, Height, { 0, 96, 48 }); // circuit board
    fill(4, 4, Width - 8, Height - 8, { 30, 30, 30 }); // bezel
    fill(10, 10, Width - 20, Height - 20, { 160, 190, 70 }); // glass
    for (int pin = 0; pin < 16; ++pin) // header pins along the bottom
        fill(24 + pin * 11, Height - 3, 5, 3, { 220, 180, 60 });

    const std::uint8_t *text[] = { Glyphs[0], Glyphs[1], Glyphs[2], Glyphs[0],
                                   Glyphs[1], nullptr,   nullptr,   Glyphs[3] };
    for (int i = 0; i < 8; ++i) {
        drawCharacter(18 + i * 23, 14, text[i]);
        drawCharacter(18 + i * 23, 44, nullptr);
    }
    drawCharacter(18 + 3 * 23, 44, Glyphs[3]);

    std::FILE *f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const int width = Width * Scale;
    const int height = Height * Scale;
    const int stride = (width * 3 + 3) & ~3;
    std::fputc('B', f);
    std::fputc('M', f);
    put32(f, std::uint32_t(54 + stride * height));
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, std::uint32_t(width));
    put32(f, std::uint32_t(height));
    put16(f, 1);
    put16(f, 24);
    put32(f, 0);
    put32(f, std::uint32_t(stride * height));
    put32(f, std::uint32_t(2835 * Scale)); // 72 dpi, or 144 at scale 2
    put32(f, std::uint32_t(2835 * Scale));
    put32(f, 0);
    put32(f, 0);
    for (int y = height - 1; y >= 0; --y) { // bottom row first
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixels[std::size_t(y * width + x)];
            std::fputc(c.b, f);
            std::fputc(c.g, f);
            std::fputc(c.r, f);
        }
        for (int pad = width * 3; pad < stride; ++pad)
            std::fputc(0, f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
