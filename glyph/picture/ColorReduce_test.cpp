// SPDX-License-Identifier: MIT
#include "ColorReduce.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace glyph;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Mono is left out because reduceImage and unpackImage throw for it, so a loop over this list can
// call both without an exception. The mean and round-trip tests take their modes from here, and a
// mode missing from the list goes untested by them.
constexpr std::array<ColorMode, 8> Modes { ColorMode::Gray2,    ColorMode::Gray4,
                                           ColorMode::Gray8,    ColorMode::Rgb332,
                                           ColorMode::Rgb565,   ColorMode::Rgb888,
                                           ColorMode::Argb8888, ColorMode::Bwr };
// Includes None, which the round-trip and flat-colour tests need. The mean tests name the other
// three themselves, since rounding alone does not keep a mean: flat grey 128 in 2-bit grey becomes
// 170 throughout.
constexpr std::array<Dither, 4> Dithers { Dither::None, Dither::FloydSteinberg, Dither::Atkinson,
                                          Dither::Ordered };

// The switch has no default, so a compiler that warns of unhandled enumerators can point here when
// a dither is added. The empty string after it is for a value outside the enumerators.
const char *ditherName(Dither dither)
{
    switch (dither) {
    case Dither::None:
        return "none";
    case Dither::FloydSteinberg:
        return "floyd-steinberg";
    case Dither::Atkinson:
        return "atkinson";
    case Dither::Ordered:
        return "ordered";
    }
    return "";
}

std::string traceOf(ColorMode mode, Dither dither)
{
    return std::string(colorModeName(mode)) + " " + ditherName(dither);
}

// The picture is one pixel high, so the bytes a case expects are those of a single row, with its
// padding at the end. Pixels go from left to right in the order listed.
ColorImage rowOf(std::initializer_list<Rgba> pixels)
{
    ColorImage image(int(pixels.size()), 1);
    int x = 0;
    for (const Rgba pixel : pixels)
        image.at(x++, 0) = pixel;
    return image;
}

// Equal samples have that same value as their luminance, as the three weights add up to 1, so
// grey(v) puts exactly v before the grey modes. v must be 0..255, or the cast wraps it.
Rgba grey(int v)
{
    return { std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255 };
}

ColorImage flat(int width, int height, Rgba colour)
{
    return ColorImage(width, height, colour);
}

// Red across, green down, blue the other way round: every sample level in a few rows.
ColorImage colourRamp(int width, int height)
{
    // Both sides must be at least 2, as width - 1 and height - 1 are divisors below. Blue falls
    // from 255 at the top left to 0 at the bottom right, where x + y reaches width + height - 2.
    ColorImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y)
                    = { std::uint8_t(x * 255 / (width - 1)), std::uint8_t(y * 255 / (height - 1)),
                        std::uint8_t(255 - (x + y) * 255 / (width + height - 2)), 255 };
    return image;
}

// The width must be at least 2 because width - 1 is a divisor. At 64 wide, x = 1 gives 4 and x =
// 63 gives 255, so the ramp ends exactly on black and white.
ColorImage greyRamp(int width, int height)
{
    ColorImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = grey(x * 255 / (width - 1));
    return image;
}

// The standard fixes the sequence of mt19937, and a braced list is evaluated left to right, so a
// seed gives the same picture everywhere. An opaque picture draws three numbers a pixel and the
// other kind four, so the two differ from the second pixel on even with the same seed.
ColorImage noise(int width, int height, unsigned seed, bool opaque)
{
    std::mt19937 random(seed);
    ColorImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = { std::uint8_t(random()), std::uint8_t(random()),
                               std::uint8_t(random()), std::uint8_t(opaque ? 255 : random()) };
    return image;
}

// The background stays at its default, White. A test that needs another one calls reduceImage
// itself.
PackedImage reduce(const ColorImage &image, ColorMode mode, Dither dither = Dither::None)
{
    return reduceImage(image, { .mode = mode, .dither = dither });
}

// ---- the packings, byte for byte ----

TEST(ColorReduce, PacksTheWorkedExamplesOfEachFormat)
{
    const Rgba red { 255, 0, 0, 255 };
    struct Case
    {
        const char *name;
        ColorImage image;
        ColorMode mode;
        Bytes bytes;
        // Empty for the modes other than bwr, which also checks that reduceImage leaves the red
        // plane empty there.
        Bytes red;
    };
    // Eight pixels fill one byte a row in each plane, so no padding bits mix with the ink. The
    // second row stays white to show that each row has its own byte.
    ColorImage bwr(8, 2, White);
    for (int x : { 0, 1 })
        bwr.at(x, 0) = Black;
    for (int x : { 4, 5 })
        bwr.at(x, 0) = red;
    // The gray4 and gray2 rows have five pixels so that they end inside a byte. In gray4 the
    // levels 0, 15, 8, 1, 7 make 0x0F, 0x81 and 0x70, the last low half being padding; in gray2
    // the levels 0, 3, 2, 0 make 0x38, and level 1 alone in the next byte makes 0x40.
    const Case cases[] = {
        // 0xF800, 0x1106 (16 >> 3 = 2, 32 >> 2 = 8, 48 >> 3 = 6), high byte first.
        { "rgb565",
          rowOf({ red, { 16, 32, 48, 255 } }),
          ColorMode::Rgb565,
          { 0xF8, 0x00, 0x11, 0x06 },
          {} },
        // R 7, G 4, B 0.
        { "rgb332", rowOf({ { 255, 128, 0, 255 } }), ColorMode::Rgb332, { 0xF0 }, {} },
        { "gray4",
          rowOf({ grey(0), grey(255), grey(136), grey(17), grey(119) }),
          ColorMode::Gray4,
          { 0x0F, 0x81, 0x70 },
          {} },
        { "gray2",
          rowOf({ grey(0), grey(255), grey(170), grey(0), grey(85) }),
          ColorMode::Gray2,
          { 0x38, 0x40 },
          {} },
        { "gray8",
          rowOf({ grey(0), grey(255), grey(77) }),
          ColorMode::Gray8,
          { 0x00, 0xFF, 0x4D },
          {} },
        { "rgb888",
          rowOf({ { 1, 2, 3, 255 }, { 250, 128, 7, 255 } }),
          ColorMode::Rgb888,
          { 1, 2, 3, 250, 128, 7 },
          {} },
        { "argb8888",
          rowOf({ { 1, 2, 3, 4 }, { 250, 128, 7, 255 } }),
          ColorMode::Argb8888,
          { 4, 1, 2, 3, 255, 250, 128, 7 },
          {} },
        // Row 0 K K W W R R W W: 00111111 and 11110011; row 1 white.
        { "bwr", bwr, ColorMode::Bwr, { 0x3F, 0xFF }, { 0xF3, 0xFF } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PackedImage packed = reduce(c.image, c.mode);
        EXPECT_EQ(packed.mode, c.mode);
        EXPECT_EQ(packed.width, c.image.width());
        EXPECT_EQ(packed.height, c.image.height());
        EXPECT_EQ(packed.bytes, c.bytes);
        EXPECT_EQ(packed.red, c.red);
    }
}

TEST(ColorReduce, ShowsEachFormatsCodesAsThePanelDrawsThem)
{
    // The cases start from written-out bytes and not from reduceImage, so a mistake made alike in
    // packing and unpacking cannot cancel itself out.
    struct Case
    {
        const char *name;
        ColorMode mode;
        // Tells how many pixels the bytes hold, which their number alone cannot: the five gray2
        // pixels use 10 of 16 bits, and the four bwr pixels half a byte in each plane.
        int width;
        Bytes bytes;
        Bytes red;
        std::vector<Rgba> shown;
    };
    // The rgb332 byte 0x24 has red 1 and green 1: red widens to 1 << 2 | 0 = 4 and then 4 << 3 | 4
    // >> 2 = 33, green to 1 << 3 | 1 = 9 and then 9 << 2 | 9 >> 4 = 36. In the bwr case the second
    // pixel has 1 in the black plane and 0 in the red plane, and still shows red.
    const Case cases[] = {
        // 565 by replication: r5 2 -> 16 | 0, g6 8 -> 32 | 0, b5 6 -> 48 | 1.
        { "rgb565",
          ColorMode::Rgb565,
          2,
          { 0xF8, 0x00, 0x11, 0x06 },
          {},
          { { 255, 0, 0, 255 }, { 16, 32, 49, 255 } } },
        // 0xF0 is drawn as 0xFC80: G6 100100 = 36 -> 146; blue 1 and 2 through 11 and 21.
        { "rgb332",
          ColorMode::Rgb332,
          3,
          { 0xF0, 0x01, 0x02 },
          {},
          { { 255, 146, 0, 255 }, { 0, 0, 90, 255 }, { 0, 0, 173, 255 } } },
        { "rgb332 red and green steps",
          ColorMode::Rgb332,
          2,
          { 0x24, 0x48 },
          {},
          { { 33, 36, 0, 255 }, { 74, 73, 0, 255 } } },
        { "gray2",
          ColorMode::Gray2,
          5,
          { 0x38, 0x40 },
          {},
          { grey(0), grey(255), grey(170), grey(0), grey(85) } },
        { "gray4", ColorMode::Gray4, 3, { 0x0F, 0x80 }, {}, { grey(0), grey(255), grey(136) } },
        { "argb8888", ColorMode::Argb8888, 1, { 0x40, 1, 2, 3 }, {}, { { 1, 2, 3, 0x40 } } },
        // Red wins over the black plane; padding bits are not pixels.
        { "bwr",
          ColorMode::Bwr,
          4,
          { 0b0101'0000 },
          { 0b0011'1111 },
          { { 255, 0, 0, 255 }, { 255, 0, 0, 255 }, Black, White } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ColorImage image = unpackImage({ c.mode, c.width, 1, c.bytes, c.red });
        // ASSERT rather than EXPECT, since a picture of the wrong size must end the test before
        // at() is called with coordinates outside it.
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), 1);
        for (int x = 0; x < c.width; ++x) {
            SCOPED_TRACE(x);
            const Rgba got = image.at(x, 0);
            const Rgba want = c.shown[std::size_t(x)];
            // As ints the samples print as numbers when the check fails, where bytes would print
            // as characters. The outer parentheses keep the commas inside the braces from
            // splitting the macro's arguments.
            EXPECT_EQ((std::array<int, 4> { got.r, got.g, got.b, got.a }),
                      (std::array<int, 4> { want.r, want.g, want.b, want.a }));
        }
    }
}

// ---- the nearest level ----

TEST(ColorReduce, Rgb565RoundsEachChannelToTheNearestLevelAsShown)
{
    // Red and blue levels 0, 8, 16, ... 247, 255; green 0, 4, 8, ... 251, 255. A sample
    // halfway between two levels takes the brighter.
    struct Case
    {
        int sample;
        // Expected of blue too, as red and blue share the same 32 levels and the sample is a grey.
        unsigned r5;
        unsigned g6;
    };
    // These tell rounding from cutting off low bits: sample 4 is halfway between 0 and 8 and takes
    // r5 = 1, where 4 >> 3 would give 0. Sample 251 is halfway between the red levels 247 and 255
    // and so takes 31, while for green it is itself level 62.
    const Case cases[] = {
        { 0, 0, 0 },     { 1, 0, 0 },     { 2, 0, 1 },     { 3, 0, 1 },     { 4, 1, 1 },
        { 7, 1, 2 },     { 8, 1, 2 },     { 12, 2, 3 },    { 128, 16, 32 }, { 247, 30, 61 },
        { 251, 31, 62 }, { 253, 31, 63 }, { 254, 31, 63 }, { 255, 31, 63 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample);
        const PackedImage packed = reduce(rowOf({ grey(c.sample) }), ColorMode::Rgb565);
        // Puts the two bytes together high byte first, the order in which reduceImage packs them.
        // Below, the shifts bind tighter than &, so value >> 5 & 63 is the green field.
        const unsigned value = unsigned(packed.bytes[0]) << 8 | packed.bytes[1];
        EXPECT_EQ(value >> 11, c.r5);
        EXPECT_EQ(value >> 5 & 63, c.g6);
        EXPECT_EQ(value & 31, c.r5);
    }
}

TEST(ColorReduce, Rgb332RoundsToTheLevelsThePanelDraws)
{
    // Red 0, 33, 74, 107, 148, ...; green 0, 36, 73, 109, 146, ...; blue 0, 90, 173, 255.
    struct Case
    {
        // Each channel is rounded on its own, so one pixel can test three edges at once. In 0xDF
        // red stays at 6 while green and blue, exactly halfway, go up to 7 and 3.
        Rgba colour;
        std::uint8_t code;
    };
    const Case cases[] = {
        { { 16, 17, 44, 255 }, 0x00 }, // below each first midpoint: 16.5, 18, 45
        { { 17, 18, 45, 255 }, 0x25 }, // past it or halfway: the brighter
        { { 54, 55, 132, 255 }, 0x4A }, // past the second: 53.5, 54.5, 131.5
        { { 238, 237, 214, 255 }, 0xDF }, // red 6 (222) below 238.5; green 7, blue 3 halfway
        { { 255, 128, 0, 255 }, 0xF0 },
    };
    for (const Case &c : cases) {
        // The cast makes the trace show a number; a std::uint8_t would be streamed as a character.
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(reduce(rowOf({ c.colour }), ColorMode::Rgb332).bytes, Bytes { c.code });
    }
}

TEST(ColorReduce, GreyTakesTheNearestLevelOfTheLuminance)
{
    struct Case
    {
        ColorMode mode;
        Rgba colour;
        std::uint8_t byte; // the pixel in the top bits
    };
    // One pixel is left-aligned in its byte with zeros after it, so the 2-bit levels 1, 2 and 3
    // read 0x40, 0x80 and 0xC0, and a 4-bit level is the high hex digit.
    const Case cases[] = {
        { ColorMode::Gray2, grey(42), 0x00 }, // midpoints at 42.5, 127.5, 212.5
        { ColorMode::Gray2, grey(43), 0x40 },
        { ColorMode::Gray2, grey(127), 0x40 },
        { ColorMode::Gray2, grey(128), 0x80 },
        { ColorMode::Gray2, grey(212), 0x80 },
        { ColorMode::Gray2, grey(213), 0xC0 },
        { ColorMode::Gray4, grey(8), 0x00 }, // levels 17 apart
        { ColorMode::Gray4, grey(9), 0x10 },
        { ColorMode::Gray4, grey(246), 0xE0 },
        { ColorMode::Gray4, grey(247), 0xF0 },
        // 0.299 R + 0.587 G + 0.114 B
        { ColorMode::Gray8, { 255, 0, 0, 255 }, 76 },
        { ColorMode::Gray8, { 0, 255, 0, 255 }, 150 },
        { ColorMode::Gray8, { 0, 0, 255, 255 }, 29 },
        { ColorMode::Gray4, { 0, 0, 255, 255 }, 0x20 }, // 29.07: level 2 (34) over 1 (17)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(colorModeName(c.mode)) + " " + std::to_string(c.colour.r) + ","
                     + std::to_string(c.colour.g) + "," + std::to_string(c.colour.b));
        EXPECT_EQ(reduce(rowOf({ c.colour }), c.mode).bytes, Bytes { c.byte });
    }
}

TEST(ColorReduce, CompositesOverTheBackgroundExceptInArgb8888)
{
    // The first pixel mixes with the background and the second shows nothing but it, so both the
    // blend and its end point are tested.
    const ColorImage image = rowOf({ { 200, 100, 0, 128 }, { 10, 20, 30, 0 } });
    // 200 * 128/255 + 255 * 127/255 = 227.4, 50.2 + 127 = 177.2, 127.
    EXPECT_EQ(reduce(image, ColorMode::Rgb888).bytes, (Bytes { 227, 177, 127, 255, 255, 255 }));
    // Over black only the pixel's own share is left: 200 * 128/255 = 100.4 and 100 * 128/255 =
    // 50.2, which round to 100 and 50.
    const PackedImage onBlack
            = reduceImage(image, { .mode = ColorMode::Rgb888, .background = Black });
    EXPECT_EQ(onBlack.bytes, (Bytes { 100, 50, 0, 0, 0, 0 }));
    // A clear pixel is the background's luminance in grey, white in bwr.
    EXPECT_EQ(reduce(rowOf({ { 0, 0, 0, 0 } }), ColorMode::Gray8).bytes, Bytes { 255 });
    // The samples are pure red but the alpha is 0. Choosing the ink before compositing would give
    // a red pixel; composited first it is white, so the red plane has no ink.
    EXPECT_EQ(reduce(rowOf({ { 255, 0, 0, 0 } }), ColorMode::Bwr).red, Bytes { 0xFF });
    // argb8888 keeps alpha and the colour under it, even where nothing shows.
    EXPECT_EQ(reduce(image, ColorMode::Argb8888).bytes,
              (Bytes { 128, 200, 100, 0, 0, 10, 20, 30 }));
}

// ---- three-colour e-paper ----

TEST(ColorReduce, BwrFindsRedByHueSaturationAndValue)
{
    // K clears the pixel's bit in the black plane, R clears it in the red plane, and W leaves both
    // set.
    enum Ink { K, W, R };
    struct Case
    {
        const char *name;
        Rgba colour;
        Ink ink;
    };
    // The cases sit in pairs about each limit. For the hue, (255, 128, 0) has |G - B| = 128
    // against half its chroma, 127.5, and is not red. For the saturation, (254, 127, 127) has
    // chroma 127, twice which just reaches 254, while (255, 130, 130) has 125, and 250 falls short
    // of 255.
    const Case cases[] = {
        { "red", { 255, 0, 0, 255 }, R },
        { "a darker red", { 150, 30, 40, 255 }, R },
        { "as dark as red goes", { 96, 0, 0, 255 }, R },
        { "too dark for red", { 95, 0, 0, 255 }, K },
        { "red-orange, hue 23", { 255, 100, 0, 255 }, R },
        { "orange, hue 30.1: luminance 151", { 255, 128, 0, 255 }, W },
        { "crimson, hue -25", { 220, 20, 105, 255 }, R },
        { "magenta: luminance 105", { 255, 0, 255, 255 }, K },
        { "saturation 1/2", { 254, 127, 127, 255 }, R },
        { "pink, saturation below 1/2", { 255, 130, 130, 255 }, W },
        { "grey 127", grey(127), K },
        { "grey 128", grey(128), W },
        { "blue", { 0, 0, 255, 255 }, K },
        { "yellow", { 255, 255, 0, 255 }, W },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PackedImage packed = reduce(rowOf({ c.colour }), ColorMode::Bwr);
        // A single pixel takes the top bit and the seven padding bits are 1, so a byte is 0x7F
        // with ink and 0xFF without. A red pixel must leave the black plane at 0xFF.
        EXPECT_EQ(packed.bytes, Bytes { std::uint8_t(c.ink == K ? 0x7F : 0xFF) });
        EXPECT_EQ(packed.red, Bytes { std::uint8_t(c.ink == R ? 0x7F : 0xFF) });
    }
}

TEST(ColorReduce, BwrDithersAmongBlackWhiteAndRed)
{
    // A flat red is red and a flat white white whatever the dither; a dark red (128, 0, 0)
    // mixes red and black.
    for (const Dither dither : Dithers) {
        SCOPED_TRACE(ditherName(dither));
        // Rows of 16 pixels take 2 bytes a plane, so four rows make the 8 bytes expected below. A
        // pure colour leaves no error to carry, which is why the planes must be uniform under a
        // dither too.
        const PackedImage red = reduce(flat(16, 4, { 255, 0, 0, 255 }), ColorMode::Bwr, dither);
        EXPECT_EQ(red.bytes, Bytes(8, 0xFF));
        EXPECT_EQ(red.red, Bytes(8, 0x00));
        const PackedImage white = reduce(flat(16, 4, White), ColorMode::Bwr, dither);
        EXPECT_EQ(white.bytes, Bytes(8, 0xFF));
        EXPECT_EQ(white.red, Bytes(8, 0xFF));
        // Without a dither (128, 0, 0) passes the red test, its largest sample being at least 96,
        // so every pixel would be red and there is no mixture to count.
        if (dither == Dither::None)
            continue;
        const ColorImage shown
                = unpackImage(reduce(flat(16, 16, { 128, 0, 0, 255 }), ColorMode::Bwr, dither));
        int reds = 0;
        int blacks = 0;
        for (const Rgba pixel : shown.pixels()) {
            reds += pixel == Rgba { 255, 0, 0, 255 };
            blacks += pixel == Black;
        }
        // The two counts must cover all 16 x 16 pixels, so a single white one fails here. The
        // share of red that keeps the mean is 128/255 of 256, about 128.5, and the next check
        // allows roughly a tenth either way.
        EXPECT_EQ(reds + blacks, 256);
        EXPECT_NEAR(reds, 128, 13);
    }
}

// ---- dithering ----

// The mean of each channel (of the luminance, for grey) of what a display shows.
std::array<double, 3> means(const ColorImage &image, bool luminance)
{
    // For luminance all three entries hold the same mean, so the caller compares three channels in
    // either case. The picture must have pixels, as their count is the divisor, and alpha is not
    // weighed in.
    std::array<double, 3> sum {};
    for (const Rgba pixel : image.pixels()) {
        if (luminance) {
            const double y = 0.299 * pixel.r + 0.587 * pixel.g + 0.114 * pixel.b;
            sum = { sum[0] + y, sum[1] + y, sum[2] + y };
        } else {
            sum = { sum[0] + pixel.r, sum[1] + pixel.g, sum[2] + pixel.b };
        }
    }
    const double count = double(image.pixels().size());
    return { sum[0] / count, sum[1] / count, sum[2] / count };
}

TEST(ColorReduce, DitheringKeepsTheMeanOfFlatGreyAndOfARamp)
{
    struct Picture
    {
        const char *name;
        ColorImage image;
        // Marks the picture that bwr has to skip.
        bool colour;
    };
    const Picture pictures[] = {
        { "flat grey 128", flat(64, 64, grey(128)), false },
        { "colour ramp", colourRamp(64, 64), true },
        { "grey ramp", greyRamp(64, 64), false },
    };
    for (const ColorMode mode : Modes) {
        if (mode == ColorMode::Argb8888)
            continue; // samples as they are: nothing to dither
        for (const Dither dither : { Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered }) {
            for (const Picture &picture : pictures) {
                // Black, white and red show no blue or green beside red.
                if (mode == ColorMode::Bwr && picture.colour)
                    continue;
                SCOPED_TRACE(traceOf(mode, dither) + " " + picture.name);
                // The grey modes keep only the luminance, so the ramp's separate red, green and
                // blue means cannot come back; the source is measured by its luminance as well.
                const bool luminance = mode == ColorMode::Gray2 || mode == ColorMode::Gray4
                        || mode == ColorMode::Gray8;
                const auto want = means(picture.image, luminance);
                const auto got = means(unpackImage(reduce(picture.image, mode, dither)), luminance);
                // The tolerance is 2% of the wanted mean and not a fixed amount: for flat 128 that
                // is 2.56 levels.
                for (std::size_t c = 0; c < 3; ++c)
                    EXPECT_NEAR(got[c], want[c], 0.02 * want[c]) << "channel " << c;
            }
        }
    }
}

TEST(ColorReduce, DitheringMixesTheLevelsAboutAFlatGrey)
{
    // Flat 128 in 2-bit grey lies between 85 and 170: each dither shows both, and nothing
    // else.
    for (const Dither dither : { Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered }) {
        SCOPED_TRACE(ditherName(dither));
        const ColorImage shown
                = unpackImage(reduce(flat(32, 32, grey(128)), ColorMode::Gray2, dither));
        // To keep the mean of 128, (128 - 85) / 85, about 51% of the pixels, must show 170. Asking
        // for more than a third of each level leaves room for the edges, where diffused error is
        // lost, yet fails a dither that settles on one level.
        int low = 0;
        int high = 0;
        for (const Rgba pixel : shown.pixels()) {
            low += pixel == grey(85);
            high += pixel == grey(170);
        }
        EXPECT_EQ(low + high, 32 * 32);
        EXPECT_GT(low, 32 * 32 / 3);
        EXPECT_GT(high, 32 * 32 / 3);
    }
}

// ---- round trips ----

// Bytes a display could hold: every code, bits past a row's width as reduceImage leaves
// them (0 in grey rows, 1 in bwr's planes) and a red pixel white in the black plane.
PackedImage randomPacked(ColorMode mode, int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    // The number of bytes in a row, rounded up to whole bytes, so each row starts on a byte of its
    // own. For bwr this is the stride of one plane.
    const std::size_t stride = rowBytes(mode, width);
    PackedImage packed { mode, width, height, Bytes(stride * std::size_t(height)), {} };
    for (auto &byte : packed.bytes)
        byte = std::uint8_t(random());
    // The bits left over at the end of a row, fewer than 8, so the mask fits the row's last byte.
    // In gray4 a row of 5 pixels has 20 of 24 bits in use, which gives padding 4 and the mask
    // 0x0F; without padding the mask is 0 and changes nothing.
    const int padding = int(stride * 8) - width * bitsPerPixel(mode);
    const auto unused = std::uint8_t((1u << padding) - 1);
    // Visits the last byte of each row. This clears the padding in bwr's black plane as well, and
    // the block below sets it to 1 again.
    for (std::size_t end = stride; end <= packed.bytes.size(); end += stride)
        packed.bytes[end - 1] &= std::uint8_t(~unused);
    if (mode == ColorMode::Bwr) {
        packed.red.resize(packed.bytes.size());
        for (std::size_t i = 0; i < packed.red.size(); ++i) {
            packed.red[i] = std::uint8_t(random());
            if ((i + 1) % stride == 0) {
                packed.red[i] |= unused;
                packed.bytes[i] |= unused;
            }
            // Sets the black plane's bit wherever the red plane has 0: red 0xF3 with black 0x33
            // becomes black 0x3F. unpackImage shows such a pixel red whatever its black bit is, so
            // a 0 left here would be lost and the round trip would not give equal planes.
            packed.bytes[i] |= std::uint8_t(~packed.red[i]);
        }
    }
    return packed;
}

TEST(ColorReduce, WhatADisplayShowsReducesToTheSameBytes)
{
    // The odd widths leave padding bits in the modes with less than a byte a pixel, and 1 x 1
    // gives error diffusion no neighbour to carry to.
    for (const ColorMode mode : Modes)
        for (const Dither dither : Dithers)
            for (const Size size : { Size { 37, 23 }, Size { 5, 3 }, Size { 1, 1 } }) {
                SCOPED_TRACE(traceOf(mode, dither) + " " + std::to_string(size.width) + "x"
                             + std::to_string(size.height));
                const PackedImage packed = randomPacked(mode, size.width, size.height, 7);
                // Compares the whole PackedImage, both planes and the padding bits included, which
                // is why randomPacked has to leave the padding as reduceImage does.
                EXPECT_EQ(reduce(unpackImage(packed), mode, dither), packed);
                // A dithered picture holds only levels, so dithering it again changes
                // nothing: no carried sum left 0..255, no level was missed.
                const PackedImage dithered
                        = reduce(noise(size.width, size.height, 3, false), mode, dither);
                EXPECT_EQ(reduce(unpackImage(dithered), mode, dither), dithered);
            }
}

TEST(ColorReduce, ReducedPicturesShowWithinHalfALevelStep)
{
    // The largest half step of each channel: red, green, blue.
    struct Case
    {
        ColorMode mode;
        bool gray;
        std::array<double, 3> halfStep;
    };
    // Each number is half the widest gap between neighbouring levels. Rgb332 red goes 0, 33, 74,
    // so its widest gap is 41 and the half 20.5; blue's is 0 to 90, half 45. Bwr is not here, as
    // it picks an ink for the whole pixel and no nearest level per channel.
    const Case cases[] = {
        { ColorMode::Gray2, true, { 42.5, 42.5, 42.5 } },
        { ColorMode::Gray4, true, { 8.5, 8.5, 8.5 } },
        { ColorMode::Gray8, true, { 0.5, 0.5, 0.5 } },
        { ColorMode::Rgb332, false, { 20.5, 18.5, 45 } },
        { ColorMode::Rgb565, false, { 4.5, 2.5, 4.5 } },
        { ColorMode::Rgb888, false, { 0, 0, 0 } },
        { ColorMode::Argb8888, false, { 0, 0, 0 } },
    };
    for (const Case &c : cases)
        for (const Size size : { Size { 37, 23 }, Size { 5, 3 } }) {
            SCOPED_TRACE(std::string(colorModeName(c.mode)) + " " + std::to_string(size.width));
            const bool gray = c.gray;
            // Only argb8888 gets random alpha, since it keeps it. In the other modes the pixels
            // must be opaque, or compositing would move them away from the samples compared below
            // and the alpha check would fail.
            const ColorImage image
                    = noise(size.width, size.height, 11, c.mode != ColorMode::Argb8888);
            const ColorImage shown = unpackImage(reduce(image, c.mode));
            ASSERT_EQ(shown.width(), size.width);
            ASSERT_EQ(shown.height(), size.height);
            for (std::size_t i = 0; i < image.pixels().size(); ++i) {
                const Rgba in = image.pixels()[i];
                const Rgba out = shown.pixels()[i];
                const double luminance = 0.299 * in.r + 0.587 * in.g + 0.114 * in.b;
                const std::array<double, 3> want = gray
                        ? std::array<double, 3> { luminance, luminance, luminance }
                        : std::array<double, 3> { double(in.r), double(in.g), double(in.b) };
                const std::array<int, 3> got { out.r, out.g, out.b };
                // Rounding to 1/16 moves the luminance by at most 1/32, about 0.031, which the
                // extra 0.04 for grey covers.
                for (std::size_t ch = 0; ch < 3; ++ch)
                    // grey: the luminance is rounded to 1/16 first.
                    ASSERT_LE(std::abs(got[ch] - want[ch]), c.halfStep[ch] + (gray ? 0.04 : 0))
                            << "pixel " << i << " channel " << ch;
                ASSERT_EQ(out.a, in.a);
            }
        }
}

// ---- bytes in and out ----

TEST(ColorReduce, OrdersThePixelsBytes)
{
    struct Case
    {
        ColorMode mode;
        Bytes big;
        Bytes little;
    };
    const Case cases[] = {
        { ColorMode::Rgb565, { 0xF8, 0x00, 0x11, 0x06 }, { 0x00, 0xF8, 0x06, 0x11 } },
        { ColorMode::Rgb888, { 1, 2, 3, 4, 5, 6 }, { 3, 2, 1, 6, 5, 4 } },
        { ColorMode::Argb8888, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 4, 3, 2, 1, 8, 7, 6, 5 } },
        { ColorMode::Rgb332, { 1, 2 }, { 1, 2 } },
        { ColorMode::Gray8, { 1, 2 }, { 1, 2 } },
        { ColorMode::Gray4, { 0x12 }, { 0x12 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(colorModeName(c.mode));
        // Works the width out from the bytes, so they must fill whole pixels: 4 bytes of rgb565
        // are 32 / 16 = 2 pixels, and the one gray4 byte is 2 pixels whose halves must not be
        // swapped.
        const int width = int(c.big.size() * 8) / bitsPerPixel(c.mode);
        const PackedImage packed { c.mode, width, 1, c.big, {} };
        EXPECT_EQ(orderedBytes(packed, ByteOrder::Big), c.big);
        EXPECT_EQ(orderedBytes(packed, ByteOrder::Little), c.little);
        // A PackedImage holds its bytes high byte first whatever order they came in, so both
        // inputs must give the same picture.
        EXPECT_EQ(packedFromBytes(c.mode, { width, 1 }, c.little, ByteOrder::Little), packed);
        EXPECT_EQ(packedFromBytes(c.mode, { width, 1 }, c.big, ByteOrder::Big), packed);
    }
    const Bytes black { 0x3F, 0xFF };
    const Bytes red { 0xF3, 0xFF };
    // Little is asked for on purpose: bwr has no pixel of several bytes, so neither plane may
    // change. orderedBytes then returns only the black plane, and a caller takes the red one from
    // the PackedImage.
    const PackedImage bwr
            = packedFromBytes(ColorMode::Bwr, { 8, 2 }, black, ByteOrder::Little, red);
    EXPECT_EQ(bwr, (PackedImage { ColorMode::Bwr, 8, 2, black, red }));
    EXPECT_EQ(orderedBytes(bwr, ByteOrder::Little), black);
}

TEST(ColorReduce, PackedFromBytesSaysHowManyBytesThePictureTakes)
{
    struct Case
    {
        ColorMode mode;
        Size size;
        std::size_t bytes;
        std::size_t red;
        const char *message;
    };
    // Rows are padded one by one: a gray4 row of 5 pixels takes 3 bytes, so three rows take 9,
    // although 60 bits would fit in 8. In each bwr case only one plane has the wrong size, so the
    // message must name the right one.
    const Case cases[] = {
        { ColorMode::Rgb565,
          { 160, 128 },
          40958,
          0,
          "rgb565 of 160 x 128 takes 40960 bytes; the input has 40958" },
        { ColorMode::Gray4, { 5, 3 }, 10, 0, "gray4 of 5 x 3 takes 9 bytes; the input has 10" },
        { ColorMode::Bwr,
          { 12, 2 },
          3,
          4,
          "bwr of 12 x 2 takes 4 bytes a plane; the black plane has 3" },
        { ColorMode::Bwr,
          { 12, 2 },
          4,
          0,
          "bwr of 12 x 2 takes 4 bytes a plane; the red plane has 0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The round brackets matter: Bytes(n) is n zero bytes, where Bytes { n } would be a
            // single byte. Both temporaries live until the call ends, so the spans over them stay
            // valid.
            packedFromBytes(c.mode, c.size, Bytes(c.bytes), ByteOrder::Big, Bytes(c.red));
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // No bytes are given, which is just what a picture 0 wide would take, so a check of the byte
    // count alone would let this through. The size has to be refused for itself.
    try {
        packedFromBytes(ColorMode::Gray8, { 0, 4 }, {}, ByteOrder::Big);
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        EXPECT_EQ(error.setting(), Setting::PictureSize);
        EXPECT_EQ(error.message("--size"),
                  "--size 0x4 has no pixels: its sides must be at least 1");
    }
}

TEST(ColorReduce, MonoIsLeftToTheOneBitReaders)
{
    // The inputs below have a valid size, and the single byte is what 8 x 1 takes at one bit a
    // pixel, so the mode is the only reason left to throw.
    const ColorImage image(2, 2);
    EXPECT_THROW(reduce(image, ColorMode::Mono), std::invalid_argument);
    EXPECT_THROW(unpackImage({ ColorMode::Mono, 8, 1, { 0 }, {} }), std::invalid_argument);
    EXPECT_THROW(packedFromBytes(ColorMode::Mono, { 8, 1 }, Bytes { 0 }, ByteOrder::Big),
                 std::invalid_argument);
    // Bytes short of the picture are not read past.
    EXPECT_THROW(unpackImage({ ColorMode::Rgb565, 2, 1, { 0, 0, 0 }, {} }), std::invalid_argument);
}

} // namespace

// Grey taken pixel by pixel goes its own quick way; on a picture of exact levels, where
// error diffusion has nothing to carry, the two ways must pack the same bytes.
TEST(ColorReduce, GreyPixelByPixelPacksAsTheDitheringWayDoes)
{
    for (const ColorMode mode : { ColorMode::Gray2, ColorMode::Gray4, ColorMode::Gray8 }) {
        SCOPED_TRACE(std::string(colorModeName(mode)));
        // The highest level and not the number of levels: 3, 15 or 255.
        const int levels = (1 << bitsPerPixel(mode)) - 1;
        ColorImage image(37, 23);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Picks a level from the position and turns it into the sample shown for it. 255
                // divides evenly by 3, 15 and 255, so the sample is exact: in gray2, x = 2 and y =
                // 1 give 17 % 4 = 1 and then 1 * 255 / 3 = 85. A sample between levels would leave
                // an error to carry, and the two ways could differ.
                const auto v = std::uint8_t((x * 7 + y * 3) % (levels + 1) * 255 / levels);
                image.at(x, y) = { v, v, v, 255 };
            }
        EXPECT_EQ(reduceImage(image, { .mode = mode }).bytes,
                  reduceImage(image, { .mode = mode, .dither = Dither::FloydSteinberg }).bytes);
    }
}
