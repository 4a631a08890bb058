// SPDX-License-Identifier: MIT
// Draws the decorative picture of the matrix coder's window: a character LCD module
// showing a glyph on its dot matrix. Writes a 215 x 80, 24-bit BMP to the given file.
//   make_lcd_picture lcd.bmp
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int Width = 215;
constexpr int Height = 80;

struct Rgb
{
    std::uint8_t r, g, b;
};

std::vector<Rgb> pixels(Width * Height, Rgb { 212, 208, 200 });

void fill(int x0, int y0, int w, int h, Rgb c)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (x >= 0 && x < Width && y >= 0 && y < Height)
                pixels[std::size_t(y * Width + x)] = c;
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
            fill(x0 + column * 4, y0 + row * 4, 3, 3, on ? Rgb { 24, 40, 16 } : Rgb { 150, 180, 60 });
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_lcd_picture OUTPUT.bmp\n");
        return 2;
    }
    fill(0, 0, Width, Height, { 0, 96, 48 });           // circuit board
    fill(4, 4, Width - 8, Height - 8, { 30, 30, 30 });  // bezel
    fill(10, 10, Width - 20, Height - 20, { 160, 190, 70 }); // glass
    for (int pin = 0; pin < 16; ++pin)                       // header pins along the bottom
        fill(24 + pin * 11, Height - 3, 5, 3, { 220, 180, 60 });

    const std::uint8_t *text[] = { Glyphs[0], Glyphs[1], Glyphs[2], Glyphs[0], Glyphs[1],
                                   nullptr, nullptr, Glyphs[3] };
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
    const int stride = (Width * 3 + 3) & ~3;
    std::fputc('B', f);
    std::fputc('M', f);
    put32(f, std::uint32_t(54 + stride * Height));
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, Width);
    put32(f, Height);
    put16(f, 1);
    put16(f, 24);
    put32(f, 0);
    put32(f, std::uint32_t(stride * Height));
    put32(f, 2835);
    put32(f, 2835);
    put32(f, 0);
    put32(f, 0);
    for (int y = Height - 1; y >= 0; --y) { // bottom row first
        for (int x = 0; x < Width; ++x) {
            const Rgb c = pixels[std::size_t(y * Width + x)];
            std::fputc(c.b, f);
            std::fputc(c.g, f);
            std::fputc(c.r, f);
        }
        for (int pad = Width * 3; pad < stride; ++pad)
            std::fputc(0, f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
