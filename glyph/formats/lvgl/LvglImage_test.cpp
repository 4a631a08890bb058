// SPDX-License-Identifier: MIT
// LVGL image descriptors: the worked 3 x 2 example in every colour byte for byte, every
// colour through its source and back at an odd size, LVGL 8's descriptor, and the reader's
// refusals.
#include "LvglImage.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace glyph;

namespace {

// Row 0 red, green, blue; row 1 white at alpha 0x80, blue, red.
ColorImage workedExample()
{
    // Four distinct colours, since white at half alpha counts as its own, so the picture fills an
    // I2 palette exactly. Three pixels a row leave padding bits in I2 and A4.
    ColorImage image(3, 2);
    image.at(0, 0) = { 255, 0, 0, 255 };
    image.at(1, 0) = { 0, 255, 0, 255 };
    image.at(2, 0) = { 0, 0, 255, 255 };
    image.at(0, 1) = { 255, 255, 255, 0x80 };
    image.at(1, 1) = { 0, 0, 255, 255 };
    image.at(2, 1) = { 255, 0, 0, 255 };
    return image;
}

std::string hex(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    // Two digits and the terminating null fit with one char to spare.
    char digits[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(digits);
    }
    return text;
}

LvglImageSettings settings(LvglColor color, int version = 9, std::string name = "pix")
{
    // Dither and background keep their defaults, none and black, which the expected bytes in the
    // tests rely on.
    LvglImageSettings s;
    s.color = color;
    s.version = version;
    s.name = std::move(name);
    return s;
}

// A 37 x 23 picture in at most `colours` colours (0: as many as come), alpha included.
ColorImage odd(int colours)
{
    ColorImage image(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            // With a limit, k ends in 0..colours - 1 and alone decides the colour, so there cannot
            // be more colours than asked for. Without one, k runs up to 252 + 286 + 792 = 1330,
            // and x and y enter the channels as well to spread the colours further. The casts wrap
            // modulo 256.
            int k = x * 7 + y * 13 + x * y;
            if (colours > 0)
                k %= colours;
            image.at(x, y) = colours > 0
                    ? Rgba { std::uint8_t(k * 37), std::uint8_t(k * 11), std::uint8_t(k * 5),
                             std::uint8_t(255 - k * 3) }
                    : Rgba { std::uint8_t(k * 37), std::uint8_t(k * 11 + y),
                             std::uint8_t(k * 5 + x), std::uint8_t((x * 29 + y * 7) % 256) };
        }
    return image;
}

} // namespace

TEST(LvglImage, TheWorkedExampleComesOutByteForByte)
{
    struct Case
    {
        LvglColor color;
        int stride;
        const char *bytes;
    };
    // I2 starts with 16 palette bytes in order of first appearance: red, green, blue, half-clear
    // white. Row 0 has indexes 0, 1, 2, so the bits 00 01 10 and two of padding make 0x18; row 1
    // has 3, 2, 0, which make 0xE0. In RGB565 the white pixel is blended on black first: 255 * 128
    // >> 8 = 127, truncated to 15, 31, 15, packed as 0x7BEF and stored EF 7B. RGB565A8 leaves it
    // at FF FF and puts 80 in the alpha plane.
    const Case cases[] = {
        { LvglColor::I2, 1, "00 00 FF FF 00 FF 00 FF FF 00 00 FF FF FF FF 80 18 E0" },
        { LvglColor::A4, 2, "FF F0 8F F0" },
        { LvglColor::Rgb565, 6, "00 F8 E0 07 1F 00 EF 7B 1F 00 00 F8" },
        { LvglColor::Rgb565A8, 6, "00 F8 E0 07 1F 00 FF FF 1F 00 00 F8 FF FF FF 80 FF FF" },
        { LvglColor::Rgb888, 9, "00 00 FF 00 FF 00 FF 00 00 7F 7F 7F FF 00 00 00 00 FF" },
        { LvglColor::Argb8888, 12,
          "00 00 FF FF 00 FF 00 FF FF 00 00 FF FF FF FF 80 FF 00 00 FF 00 00 FF FF" },
        { LvglColor::Xrgb8888, 12,
          "00 00 FF FF 00 FF 00 FF FF 00 00 FF 7F 7F 7F FF FF 00 00 FF 00 00 FF FF" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(lvglColorName(c.color)));
        const LvglImageData data = reduceLvglImage(workedExample(), settings(c.color));
        EXPECT_EQ(data.stride, c.stride);
        EXPECT_EQ(hex(data.bytes), c.bytes);
        // The source holds the same bytes, and reads back to them.
        const LvglImageText read
                = readLvglImage(writeLvglImage(workedExample(), settings(c.color)));
        EXPECT_EQ(read.data, data);
        EXPECT_EQ(read.name, "pix");
    }
    // As LVGL draws them: A4's 8 as 136, RGB565's half white on black as 123, 125, 123.
    EXPECT_EQ(lvglShownImage(reduceLvglImage(workedExample(), settings(LvglColor::A4))).at(0, 1),
              (Rgba { 0, 0, 0, 136 }));
    // The blended 127 is stored as 15 in five bits and 31 in six; widening gives 15 * 2106 >> 8 =
    // 123 and 31 * 1037 >> 8 = 125. The alpha is 255 because RGB565 stores none.
    EXPECT_EQ(
            lvglShownImage(reduceLvglImage(workedExample(), settings(LvglColor::Rgb565))).at(0, 1),
            (Rgba { 123, 125, 123, 255 }));
}

TEST(LvglImage, WritesTheI2SourceAsTheConverterDoes)
{
    // The whole text is compared, so blank lines and spacing count too. The palette fills the
    // 16-byte line, and each row of pixels then gets its own line of one byte, the stride.
    const std::string expected = R"(#if defined(LV_LVGL_H_INCLUDE_SIMPLE)
#include "lvgl.h"
#elif defined(LV_LVGL_H_INCLUDE_SYSTEM)
#include <lvgl.h>
#elif defined(LV_BUILD_TEST)
#include "../lvgl.h"
#else
#include "lvgl/lvgl.h"
#endif


#ifndef LV_ATTRIBUTE_MEM_ALIGN
#define LV_ATTRIBUTE_MEM_ALIGN
#endif

#ifndef LV_ATTRIBUTE_PIX
#define LV_ATTRIBUTE_PIX
#endif

static const
LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST LV_ATTRIBUTE_PIX
uint8_t pix_map[] = {

    0x00,0x00,0xff,0xff,0x00,0xff,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0xff,0xff,0x80,

    0x18,
    0xe0,

};

const lv_image_dsc_t pix = {
  .header = {
    .magic = LV_IMAGE_HEADER_MAGIC,
    .cf = LV_COLOR_FORMAT_I2,
    .flags = 0,
    .w = 3,
    .h = 2,
    .stride = 1,
    .reserved_2 = 0,
  },
  .data_size = sizeof(pix_map),
  .data = pix_map,
  .reserved = NULL,
};
)";
    EXPECT_EQ(writeLvglImage(workedExample(), settings(LvglColor::I2)), expected);
}

TEST(LvglImage, WritesLvgl8sDescriptor)
{
    // Only the part from the array on is looked for, so the preamble is left open. The data_size
    // is a plain number here, 2 rows of 2 bytes, because an alpha-only picture takes the same
    // bytes at every colour depth.
    const std::string text = writeLvglImage(workedExample(), settings(LvglColor::A4, 8));
    EXPECT_NE(text.find("const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST "
                        "LV_ATTRIBUTE_IMG_PIX uint8_t pix_map[] = {\n    0xff,0xf0,\n    "
                        "0x8f,0xf0,\n};\n\nconst lv_img_dsc_t pix = {\n  .header.cf = "
                        "LV_IMG_CF_ALPHA_4BIT,\n  .header.always_zero = 0,\n  .header.reserved = "
                        "0,\n  .header.w = 3,\n  .header.h = 2,\n  .data_size = 4,\n  .data = "
                        "pix_map,\n};\n"),
              std::string::npos)
            << text;
    // TRUE_COLOR in every LV_COLOR_DEPTH: RGB332, RGB565 both ways, B G R A.
    const std::string trueColor = writeLvglImage(workedExample(), settings(LvglColor::Rgb565, 8));
    // In RGB332 red is 0xe0, green 0x1c and blue 0x03; the blended white, 127, becomes 3, 3, 1,
    // which pack to 0x6d. The next two blocks hold the same 16-bit values with their bytes in
    // opposite order. The size is an expression because the bytes per pixel depend on the depth
    // the user compiles with.
    for (const char *block :
         { "#if LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8\n  /*Pixel format: Red: 3 bit, Green: "
           "3 bit, Blue: 2 bit*/\n    0xe0,0x1c,0x03,\n    0x6d,0x03,0xe0,\n#endif",
           "\n    0x00,0xf8,0xe0,0x07,0x1f,0x00,\n    0xef,0x7b,0x1f,0x00,0x00,0xf8,\n#endif",
           "\n    0xf8,0x00,0x07,0xe0,0x00,0x1f,\n    0x7b,0xef,0x00,0x1f,0xf8,0x00,\n#endif",
           ".header.cf = LV_IMG_CF_TRUE_COLOR,", ".data_size = 6 * LV_COLOR_SIZE / 8," })
        EXPECT_NE(trueColor.find(block), std::string::npos) << block << "\n" << trueColor;
    // Unlike rgb565, this colour keeps alpha, so the white pixel is stored unblended as ff ff ff
    // 80.
    const std::string alpha = writeLvglImage(workedExample(), settings(LvglColor::Argb8888, 8));
    EXPECT_NE(alpha.find("#if LV_COLOR_DEPTH == 32\n  /*Pixel format: Blue: 8 bit, Green: 8 bit, "
                         "Red: 8 bit, Alpha: 8 bit*/\n    "
                         "0x00,0x00,0xff,0xff,0x00,0xff,0x00,0xff,0xff,0x00,0x00,0xff,\n    "
                         "0xff,0xff,0xff,0x80,0xff,0x00,0x00,0xff,0x00,0x00,0xff,0xff,\n#endif"),
              std::string::npos)
            << alpha;
    EXPECT_NE(alpha.find(".data_size = 6 * LV_IMG_PX_SIZE_ALPHA_BYTE,"), std::string::npos);
}

// Every colour at 37 x 23, through its source and back, in LVGL 9 and, where it has the
// colour, LVGL 8: exactly what LVGL shows of the picture.
TEST(LvglImage, EveryColourComesBackAsLvglShowsIt)
{
    const ColorImage many = odd(0);
    for (const int version : { 9, 8 }) {
        for (const LvglColor color : lvglColors(version)) {
            const std::string name(lvglColorName(color));
            SCOPED_TRACE(name + " in LVGL " + std::to_string(version));
            const int bits = lvglBitsPerPixel(color);
            // The names i1, i2, i4 and i8 are the only ones that begin with i, so the first letter
            // picks out the indexed colours.
            const bool palette = name[0] == 'i';
            // A palette holds a picture of as many colours exactly.
            const ColorImage image = palette ? odd(1 << bits) : many;
            // No dither is set, so each expected pixel can be worked out from its own source pixel
            // alone.
            const LvglImageText read
                    = readLvglImage(writeLvglImage(image, settings(color, version, "odd")));
            EXPECT_EQ(read.version, version);
            const ColorImage shown = lvglShownImage(read.data);
            // The size must be settled first, since the loops below index up to column 36 and row
            // 22.
            ASSERT_EQ(shown.width(), 37);
            ASSERT_EQ(shown.height(), 23);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x) {
                    const Rgba p = image.at(x, y);
                    // Colours without alpha are blended on black first, an opaque pixel kept.
                    const auto onBlack = [&](int v) {
                        // The opaque case is needed because the formula alone would darken it: 255
                        // * 255 >> 8 is 254. The multiplication is done before the shift, and
                        // black adds nothing to the sum.
                        return p.a == 255 ? v : v * p.a >> 8;
                    };
                    const Rgba flat { std::uint8_t(onBlack(p.r)), std::uint8_t(onBlack(p.g)),
                                      std::uint8_t(onBlack(p.b)), 255 };
                    const auto w5 = [](int v) {
                        // The full value stays full: 31 * 2106 >> 8 = 255. A level of 100 is cut
                        // to 12 and comes back as 98.
                        return std::uint8_t((v >> 3) * 2106 >> 8);
                    };
                    const auto w6 = [](int v) {
                        // The six-bit counterpart: 63 * 1037 >> 8 = 255.
                        return std::uint8_t((v >> 2) * 1037 >> 8);
                    };
                    // This stands for the indexed colours and argb8888, which must come back
                    // unchanged; the branches below replace it for the colours that lose
                    // something.
                    Rgba want = p;
                    if (name == "rgb565" && version == 9)
                        want = { w5(flat.r), w6(flat.g), w5(flat.b), 255 };
                    else if (name == "rgb565") // LVGL 8 reads the 16-bit block
                        want = { w5(flat.r), w6(flat.g), w5(flat.b), 255 };
                    else if (name == "rgb565a8")
                        want = { w5(p.r), w6(p.g), w5(p.b), p.a };
                    else if (name == "rgb888" || name == "xrgb8888")
                        want = flat;
                    else if (name == "l8")
                        continue; // below, with a grey picture
                    else if (name[0] == 'a' && name != "argb8888") {
                        // The largest code of the format, so full alpha widens to 255. For A4 it
                        // is 15, and alpha 0x80 gives 8 * 255 / 15 = 136; for A8 the shift is 0
                        // and the alpha passes unchanged.
                        const int max = (1 << bits) - 1;
                        want = { 0, 0, 0, std::uint8_t((p.a >> (8 - bits)) * 255 / max) };
                    }
                    // ASSERT leaves the whole test at the first wrong pixel, so colours later in
                    // the list are not tried after a failure.
                    ASSERT_EQ(shown.at(x, y), want) << x << ", " << y;
                }
        }
    }
    // L8 keeps a grey picture's levels exactly.
    ColorImage grey(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            // Since y stays below 23, x * 23 + y numbers the pixels 0 to 850 without repeats, so
            // each of the 256 grey levels occurs at least three times. Full alpha keeps the
            // background out of it.
            const auto l = std::uint8_t((x * 23 + y) % 256);
            grey.at(x, y) = { l, l, l, 255 };
        }
    EXPECT_EQ(lvglShownImage(readLvglImage(writeLvglImage(grey, settings(LvglColor::L8))).data),
              grey);
}

// More colours than the palette holds: median cut keeps them near.
TEST(LvglImage, MedianCutKeepsAPaletteNearThePicture)
{
    // A smooth picture, as a logo or photo is, not noise.
    ColorImage image(37, 23);
    // No channel wraps, as the largest values are 252, 242 and 232, so neighbouring pixels stay
    // close in colour. Red and green together differ for every pixel, which gives 851 colours,
    // more than even I8's 256 entries, and so forces the median cut.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            image.at(x, y) = { std::uint8_t(x * 7), std::uint8_t(y * 11), std::uint8_t((x + y) * 4),
                               std::uint8_t(x < 4 ? 0 : 255) };
    struct Case
    {
        LvglColor color;
        double meanError; // per channel, 0..255
    };
    // The bounds widen as the palette shrinks from 256 to 16 to 4 entries.
    for (const Case &c : { Case { LvglColor::I8, 6.0 }, Case { LvglColor::I4, 24.0 },
                           Case { LvglColor::I2, 60.0 } }) {
        SCOPED_TRACE(std::string(lvglColorName(c.color)));
        const ColorImage shown = lvglShownImage(reduceLvglImage(image, settings(c.color)));
        double error = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                const Rgba a = image.at(x, y);
                const Rgba b = shown.at(x, y);
                // The bytes are promoted to int before the subtraction, so a negative difference
                // is kept for abs instead of wrapping.
                error += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)
                        + std::abs(a.a - b.a);
            }
        // The divisor counts channel values, 37 * 23 pixels of 4 channels, so alpha errors weigh
        // as much as colour ones.
        EXPECT_LT(error / (37 * 23 * 4), c.meanError);
    }
    // Black and white take a palette of black and white.
    ColorImage mono(9, 3, White);
    mono.at(4, 1) = Black;
    // White is met first and becomes index 0, black index 1. Nine pixels take two bytes a row, and
    // the black one at x = 4 is bit 3 of the first byte, MSB first, hence 08 00 for the middle
    // row.
    EXPECT_EQ(hex(reduceLvglImage(mono, settings(LvglColor::I1)).bytes),
              "FF FF FF FF 00 00 00 FF 00 00 08 00 00 00");
}

// A dither spreads a level between two of RGB565's over the area, against what LVGL shows.
TEST(LvglImage, DitheringKeepsTheMeanLevel)
{
    // 100 lies between two levels that five bits can show, 98 from code 12 and 106 from code 13. A
    // dither reaches the mean by giving about a quarter of the pixels the higher one: 98 + 8 / 4 =
    // 100.
    ColorImage flat(32, 32, { 100, 100, 100, 255 });
    for (const Dither dither :
         { Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered }) {
        SCOPED_TRACE(int(dither));
        LvglImageSettings s = settings(LvglColor::Rgb565);
        s.dither = dither;
        const ColorImage shown = lvglShownImage(reduceLvglImage(flat, s));
        // Red alone is measured. The mean is taken over the shown values, not the stored codes,
        // because that is the scale on which the error is carried.
        double red = 0;
        for (const Rgba &p : shown.pixels())
            red += p.r;
        red /= 32 * 32;
        // Atkinson carries 6/8 of the error on, and the ordered threshold goes by the
        // 565 codes, whose levels LVGL shows a little apart: both come near, not exact.
        if (dither == Dither::None)
            EXPECT_EQ(red, 98); // 100 >> 3 = 12, shown as 98
        else if (dither == Dither::FloydSteinberg)
            EXPECT_NEAR(red, 100, 0.5);
        else
            EXPECT_NEAR(red, 100, 2.5);
    }
}

TEST(LvglImage, ReadsTheHeaderFieldByField)
{
    // Older 9.x scripts' descriptor, and numbers where names were.
    const std::string text = "uint8_t img_map[] = { 0x1f, 0x00, 0x00, 0xf8 };\n"
                             "const lv_image_dsc_t img = {\n"
                             "  .header.magic = 0x19,\n  .header.cf = 0x12,\n  .header.flags = 0,\n"
                             "  .header.w = 2,\n  .header.h = 1,\n  .header.stride = 4,\n"
                             "  .data_size = 4,\n  .data = img_map,\n};\n";
    // The numeric format 0x12 must be recognised as RGB565. The stride of 4 is two pixels of 2
    // bytes, which agrees with both data_size and the array.
    const LvglImageText read = readLvglImage(text);
    EXPECT_EQ(read.data.color, LvglColor::Rgb565);
    const ColorImage shown = lvglShownImage(read.data);
    // The bytes 1f 00 read low byte first as 0x001F, full blue; 00 f8 as 0xF800, full red.
    EXPECT_EQ(shown.at(0, 0), (Rgba { 0, 0, 255, 255 }));
    EXPECT_EQ(shown.at(1, 0), (Rgba { 255, 0, 0, 255 }));
}

TEST(LvglImage, RefusesASourceThatDoesNotAgreeWithItself)
{
    // All table cases share this array of six bytes, just right for L8 of 3 x 2, and a header list
    // left open after the magic number.
    const std::string head = "uint8_t m[] = { 1, 2, 3, 4, 5, 6 };\nconst lv_image_dsc_t d = {\n"
                             "  .header = { .magic = LV_IMAGE_HEADER_MAGIC, ";
    struct Case
    {
        // Continues the open header list and must close it with its own brace.
        std::string header;
        std::string rest;
        // A part of the expected error text, so a case fails if the source is refused for some
        // other reason.
        const char *message;
    };
    // The last case shows the alpha plane counted in: three RGB565 rows of 2 bytes make 6, and
    // three alpha rows of half that stride add 3, so 9 bytes are needed.
    const Case cases[] = {
        { ".cf = LV_COLOR_FORMAT_L8, .w = 3, .h = 2, .stride = 2 }", ".data = m",
          "stride 2 is shorter than a row of 3 L8 pixels, 3 bytes" },
        { ".cf = LV_COLOR_FORMAT_L8, .w = 3, .h = 3, .stride = 3 }", ".data = m",
          "m holds 6 bytes, but L8 of 3 x 3 at stride 3 takes 9" },
        { ".cf = LV_COLOR_FORMAT_L8, .w = 3, .h = 2, .stride = 3 }", ".data_size = 7, .data = m",
          ".data_size 7 is not the length of m, 6" },
        { ".cf = LV_COLOR_FORMAT_YUY2, .w = 3, .h = 2 }", ".data = m",
          "color format 'LV_COLOR_FORMAT_YUY2' is none read here" },
        { ".cf = LV_COLOR_FORMAT_L8, .w = 0, .h = 2 }", ".data = m",
          ".header.w '0' is outside 1..65535" },
        { ".cf = LV_COLOR_FORMAT_L8, .h = 2 }", ".data = m", "gives no .header.w" },
        { ".cf = LV_COLOR_FORMAT_L8, .w = 3, .h = 2, .flags = LV_IMAGE_FLAGS_COMPRESSED }",
          ".data = m", "are not read here" },
        { ".cf = LV_COLOR_FORMAT_L8, .w = 3, .h = 2 }", ".data = other",
          ".data 'other' names no array" },
        { ".cf = LV_COLOR_FORMAT_RGB565A8, .w = 1, .h = 3, .stride = 2 }", ".data = m",
          "m holds 6 bytes, but RGB565A8 of 1 x 3 at stride 2 takes 9" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const std::string text = head + c.header + ",\n  " + c.rest + " };\n";
        try {
            const LvglImageText read = readLvglImage(text);
            // What reads must hold its picture.
            (void)lvglShownImage(read.data);
            // Reached only when neither the reader nor the rendering threw, which means a
            // contradictory source was accepted.
            ADD_FAILURE() << "read";
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // Valid C, but with no image descriptor in it.
    EXPECT_THROW(readLvglImage("int x = 1;"), InputError);
    // The header fits a one-byte picture, so the value 256, which no byte can hold, is all there
    // is to refuse.
    EXPECT_THROW(readLvglImage("uint8_t m[] = { 256 };\nconst lv_image_dsc_t d = { .header = { "
                               ".cf = LV_COLOR_FORMAT_L8, .w = 1, .h = 1 }, .data = m };"),
                 InputError);
}

TEST(LvglImage, RefusesWhatLvglCannotHold)
{
    // The picture itself would fit; rgb888 is simply not among LVGL 8's colours.
    EXPECT_THROW(checkLvglImage(workedExample(), settings(LvglColor::Rgb888, 8)), InputError);
    // One pixel past LVGL 8's limit of 2047. The next line takes the same width with version 9,
    // whose limit is 65535, so it is the version that decides.
    EXPECT_THROW(checkLvglImage(ColorImage(2048, 1), settings(LvglColor::A8, 8)), InputError);
    EXPECT_NO_THROW(checkLvglImage(ColorImage(2048, 1), settings(LvglColor::A8, 9)));
    // In turn a C keyword, a type the source uses, a name starting with a digit, and a macro the
    // descriptor's header needs.
    for (const char *name : { "int", "lv_image_dsc_t", "2x", "LV_IMAGE_HEADER_MAGIC" })
        EXPECT_THROW(checkLvglImageName(name), InputError) << name;
}
