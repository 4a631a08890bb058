// SPDX-License-Identifier: MIT
// A font file to the C source of a u8g2 font through the glyph library, as the command
// line will do it: render every character asked for (missing ones skipped), encode, write.
// Prints the source to standard output and, on standard error, the glyphs, the font's
// bytes and the time of each step.
//
//   u8g2_convert FONT SIZE CHARS [MODE]
#include "FontArray.h"
#include "FontRender.h"
#include "InputError.h"
#include "U8g2Font.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace rastercode;

int main(int argc, char *argv[])
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s FONT SIZE CHARS [MODE]\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    try {
        const auto start = Clock::now();
        RenderOptions options;
        options.fontPath = argv[1];
        options.sizePx = std::atoi(argv[2]);
        options.chars = parseCharSet(argv[3]);
        options.skipMissing = true;
        const Font font { renderFont(options).glyphs, {} };
        const auto rendered = Clock::now();
        const int mode = argc == 5 ? std::atoi(argv[4]) : 0;
        const U8g2Encoding encoded = encodeU8g2(font, { .mode = mode });
        const auto encodedAt = Clock::now();
        const std::string source = writeFontArray(
                encoded.bytes,
                { .name = "u8g2_font_bench", .glyphs = font.glyphs.size(), .mode = mode });
        std::fwrite(source.data(), 1, source.size(), stdout);
        const auto written = Clock::now();
        std::fprintf(stderr,
                     "%zu glyphs, %zu bytes; render %.1f ms, encode %.1f ms, write %.1f ms\n",
                     font.glyphs.size(), encoded.bytes.size(), ms(rendered - start),
                     ms(encodedAt - rendered), ms(written - encodedAt));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "u8g2_convert: %s\n", error.what());
        return 1;
    }
    return 0;
}
