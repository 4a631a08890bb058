// SPDX-License-Identifier: MIT
// Writes LVGL images in every colour, for LVGL 9 and for LVGL 8, with a main.c each that
// prints every descriptor's format, size, data_size and the sum of its bytes, and what
// that must be: LvglImage_compile.cmake compiles them with the declarations of
// testlvgl/lvgl.h (LVGL 8 at LV_COLOR_DEPTH 16).
#include "LvglImage.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace glyph;

namespace {

// 37 x 23 of every hue and alpha.
ColorImage picture()
{
    // The odd width leaves unused bits at the end of the rows of the narrow formats: 37 pixels of
    // I1 take 5 bytes with 3 bits over. Red and green reach 252 and 242 without wrapping, while
    // blue, up to 36 * 22 = 792, wraps modulo 256.
    ColorImage image(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            image.at(x, y) = { std::uint8_t(x * 7), std::uint8_t(y * 11), std::uint8_t(x * y),
                               std::uint8_t(x < 5 ? 0 : 255 - y * 4) };
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: LvglImage_compile DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const ColorImage image = picture();
    for (const int version : { 9, 8 }) {
        // An ofstream creates files but no directories, so v9 and v8 must already exist under DIR.
        const std::string folder = dir + "/v" + std::to_string(version);
        // These three grow by one entry per colour in the same order, so the lines main.c prints
        // line up with those of expected.txt.
        std::string declarations;
        std::string prints;
        std::string expected;
        for (const LvglColor color : lvglColors(version)) {
            const std::string name = "img_" + std::string(lvglColorName(color));
            LvglImageSettings settings;
            settings.color = color;
            settings.name = name;
            settings.version = version;
            settings.dither = Dither::FloydSteinberg;
            const std::string text = writeLvglImage(image, settings);
            std::ofstream(folder + "/" + name + ".c") << text;
            // The expectation comes from reading the written source back, while the compiled
            // program sums the array itself, so the reader and the C compiler must agree on the
            // bytes. An i1 picture, for example, has 8 palette bytes and 23 rows of 5, 123 in all.
            LvglImageData data = readLvglImage(text).data;
            // LVGL 8's TRUE_COLOR_ALPHA at depth 16: each RGB565 pixel followed by its alpha.
            if (version == 8 && color == LvglColor::Argb8888) {
                // The reader took the 32-bit block, but the C file is compiled at depth 16, where
                // a pixel takes 3 bytes: 37 * 23 * 3 = 2553 instead of 3404. The bytes are
                // therefore rebuilt from the source picture, by plain truncation and without the
                // dither set above.
                std::vector<std::uint8_t> bytes;
                for (const Rgba &p : image.pixels()) {
                    const unsigned v = unsigned(p.r >> 3) << 11 | unsigned(p.g >> 2) << 5
                            | unsigned(p.b >> 3);
                    // Low byte first, as in the little-endian 16-bit block, then the alpha
                    // untouched.
                    bytes.insert(bytes.end(), { std::uint8_t(v), std::uint8_t(v >> 8), p.a });
                }
                data.bytes = bytes;
            }
            unsigned long sum = 0;
            for (const std::uint8_t b : data.bytes)
                sum += b;
            // Each pair below holds the LVGL 9 number, then the LVGL 8 one; a second number of 0
            // stands beside a colour that LVGL 8 lacks, so it is not picked in the version 8 pass.
            int cf = 0;
            {
                // The format's number as the header holds it, read from the written name.
                static const std::pair<LvglColor, std::pair<int, int>> Ids[] = {
                    { LvglColor::I1, { 7, 7 } },          { LvglColor::I2, { 8, 8 } },
                    { LvglColor::I4, { 9, 9 } },          { LvglColor::I8, { 10, 10 } },
                    { LvglColor::A1, { 11, 11 } },        { LvglColor::A2, { 12, 12 } },
                    { LvglColor::A4, { 13, 13 } },        { LvglColor::A8, { 14, 14 } },
                    { LvglColor::L8, { 6, 0 } },          { LvglColor::Rgb565, { 0x12, 4 } },
                    { LvglColor::Rgb565A8, { 0x14, 0 } }, { LvglColor::Rgb888, { 0x0F, 0 } },
                    { LvglColor::Argb8888, { 0x10, 5 } }, { LvglColor::Xrgb8888, { 0x11, 0 } },
                };
                for (const auto &[c, ids] : Ids)
                    if (c == color)
                        cf = version == 9 ? ids.first : ids.second;
            }
            declarations
                    += (version == 9 ? "LV_IMAGE_DECLARE(" : "LV_IMG_DECLARE(") + name + ");\n";
            prints += "    show(\"" + name + "\", &" + name + ");\n";
            // The fields and single spaces must match the printf format in the generated show():
            // name, format, width, height, size, sum.
            expected += name + " " + std::to_string(cf) + " 37 23 "
                    + std::to_string(data.bytes.size()) + " " + std::to_string(sum) + "\n";
        }
        const std::string type = version == 9 ? "lv_image_dsc_t" : "lv_img_dsc_t";
        // The header fields are cast to unsigned in the generated printf because %u needs that
        // type whatever type the header gives them.
        std::ofstream(folder + "/main.c")
                << "#include \"lvgl.h\"\n#include <stdio.h>\n\n"
                << declarations << "\nstatic void show(const char *name, const " << type
                << " *image)\n{\n    unsigned long sum = 0;\n"
                   "    for (uint32_t i = 0; i < image->data_size; ++i)\n"
                   "        sum += image->data[i];\n"
                   "    printf(\"%s %u %u %u %u %lu\\n\", name, (unsigned)image->header.cf, "
                   "(unsigned)image->header.w, (unsigned)image->header.h, "
                   "(unsigned)image->data_size, sum);\n}\n\nint main(void)\n{\n"
                << prints << "    return 0;\n}\n";
        std::ofstream(folder + "/expected.txt") << expected;
    }
    return 0;
}
