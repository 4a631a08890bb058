// SPDX-License-Identifier: MIT
// Writes the formats of the glyph library for a known picture into a folder, for
// format_test.cmake to compile them with the C and C++ compilers, run the Python and
// hand the XBM to an image tool; and compares two pictures in any format readImage reads.
//   format_samples write DIR
//   format_samples same A B      exit 0 when both files hold the same picture
#include "BitmapLayout.h"
#include "GfxFont.h"
#include "ImageInput.h"
#include "InputError.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

using namespace glyph;

namespace {

void save(const std::string &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file)
        throw InputError(path + ": cannot write it");
}

std::string load(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw InputError(path + ": cannot read it");
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// 37 x 23: rows end mid-byte and the last page is cut short; a frame, a diagonal and a
// dot pattern show any mix-up of bits, bytes, rows or pages.
Picture logo()
{
    Picture picture(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            picture.setPixel(x, y,
                             x == 0 || y == 0 || x == 36 || y == 22 || x == y
                                     || ((x * 7 + y * 3) % 11 == 0));
    return picture;
}

// A proportional font with an empty space, a descender, a glyph left of the pen and a gap.
Font gfxFont()
{
    Font font;
    font.lineHeight = 9;
    font.glyphs = {
        { U' ', Picture(), GlyphMetrics { 0, 0, 3 } },
        { U'A', readPicture(".#.\n#.#\n###\n#.#\n#.#\n"), GlyphMetrics { 0, 5, 4 } },
        { U'C', readPicture(".##\n#..\n#..\n.##\n"), GlyphMetrics { -1, 4, 3 } },
        { U'g', readPicture("##\n.#\n##\n"), GlyphMetrics { 0, 1, 3 } },
    };
    return font;
}

void writeSamples(const std::string &dir)
{
    save(dir + "/tiny_gfx.h", writeGfxFont(gfxFont(), "Tiny5pt7b"));
    // A fixed-cell font in pages, with a gap so that its code table is written too.
    GlyphList line;
    for (const char32_t c : { U'0', U'1', U'A' }) {
        Picture cell(8, 8);
        for (int i = 0; i < 8; ++i)
            cell.setPixel(i, (i + int(c)) % 8, true);
        line.push_back({ c, cell });
    }
    for (const auto &[format, suffix] :
         { std::pair(BitmapFormat::C, "c"), std::pair(BitmapFormat::Arduino, "arduino") })
        save(dir + "/font_pages_" + suffix + ".h",
             writeFontBitmaps(line, { format, BitmapLayout::Pages, "line" }));
    const Picture picture = logo();
    save(dir + "/logo.pbm", rawPbm(picture));
    save(dir + "/logo.xbm",
         writeBitmap(picture, { BitmapFormat::Xbm, BitmapLayout::RowsLsb, "logo" }));
    for (const BitmapLayout layout :
         { BitmapLayout::RowsMsb, BitmapLayout::RowsLsb, BitmapLayout::Pages }) {
        std::string file = std::string(bitmapLayoutName(layout));
        for (char &c : file)
            c = c == '-' ? '_' : c;
        save(dir + "/" + file + "_c.h", writeBitmap(picture, { BitmapFormat::C, layout, "logo" }));
        save(dir + "/" + file + "_arduino.h",
             writeBitmap(picture, { BitmapFormat::Arduino, layout, "logo" }));
        save(dir + "/" + file + ".py",
             writeBitmap(picture, { BitmapFormat::Python, layout, "logo" }));
    }
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const std::string verb = argc > 1 ? argv[1] : "";
        if (verb == "write" && argc == 3) {
            writeSamples(argv[2]);
            return 0;
        }
        if (verb == "same" && argc == 4) {
            const bool same = readImage(load(argv[2])) == readImage(load(argv[3]));
            if (!same)
                std::cerr << argv[2] << " and " << argv[3] << " hold different pictures\n";
            return same ? 0 : 1;
        }
        std::cerr << "usage: format_samples write DIR | same A B\n";
        return 2;
    } catch (const std::exception &error) {
        std::cerr << "format_samples: " << error.what() << "\n";
        return 1;
    }
}
