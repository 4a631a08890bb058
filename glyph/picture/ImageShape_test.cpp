// SPDX-License-Identifier: MIT
#include "ImageShape.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace glyph;

namespace {

// Tests the shaping and resizing of pictures from the outside, through shapeImage and resizeImage
// alone. Cropping, canvas placement, flat-colour scaling and compositing have exact results, so
// they are compared whole, as text or as pixels, while filtered ramps and noisy pictures are held
// to tolerances worked out from the filter. Small builders make the inputs without reading any
// picture from disk. The last comparison is built only where GLYPH_CONVERT names an ImageMagick
// program, which it runs through temporary files.
constexpr Rgba Red { 255, 0, 0, 255 };
constexpr Rgba Blue { 0, 0, 255, 255 };

// One character a pixel: '.' white, 'r' red, 'b' blue, 'k' black, ' ' clear; '?' else.
std::string art(const ColorImage &image)
{
    // Each row ends in a newline, so a result of the wrong width or height differs as text even if
    // its colours agree. Clearness is tested after the named colours, and by alpha alone, so a
    // clear pixel prints as a space whatever colour it holds.
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        for (const Rgba pixel : image.row(y))
            text += pixel == White   ? '.'
                    : pixel == Red   ? 'r'
                    : pixel == Blue  ? 'b'
                    : pixel == Black ? 'k'
                    : pixel.a == 0   ? ' '
                                     : '?';
        text += '\n';
    }
    return text;
}

// Each pixel its own: x in red, y in green.
ColorImage numbered(int width, int height)
{
    // The casts keep the low eight bits, so a place is unique only while neither side exceeds 256.
    ColorImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = { std::uint8_t(x), std::uint8_t(y), 0, 255 };
    return image;
}

// A picture as a camera might give one: smooth shading, hard-edged shapes, a one-pixel
// line, grain; with `alpha`, a clear band of bright green and a soft fade besides.
ColorImage photo(int width, int height, bool alpha)
{
    // The seed is fixed and the generator's output is reduced by hand rather than through a
    // distribution, whose results differ between standard libraries, so the grain is the same
    // wherever the test runs.
    std::mt19937 random(5);
    ColorImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both fractions run from 0 up to but not including 1, so the shapes below keep their
            // relative place at each size. The disc is round in these fractions and becomes an
            // ellipse in a picture that isn't square.
            const double u = double(x) / width;
            const double v = double(y) / height;
            double r = 128 + 90 * std::sin(u * 9.0) * std::cos(v * 5.0);
            double g = 40 + 180 * v;
            double b = 220 - 160 * u * v;
            if (std::hypot(u - 0.3, v - 0.45) < 0.2)
                r = 235, g = 40, b = 50;
            if (u > 0.6 && u < 0.85 && v > 0.2 && v < 0.7)
                r = g = b = 20;
            // Coming after the shapes, the line wins where it crosses one. A detail one pixel wide
            // is where a wrong filter or a shifted window shows most.
            if (x == width / 2)
                r = g = b = 255;
            // One draw of -8 to 8 is shared by the three colours. It is taken for pixels that end
            // up clear too, so pictures of one size have the same grain with and without alpha.
            const double grain = double(random() % 17) - 8.0;
            // Clamping comes before the cast because converting a double outside the range of the
            // integer type is undefined: the white line with a grain of 8 would give 263.
            const auto sample = [&](double s) {
                return std::uint8_t(std::clamp(s + grain, 0.0, 255.0));
            };
            Rgba pixel { sample(r), sample(g), sample(b), 255 };
            // The band wins where it meets the fade. The fade falls from near 255 at v = 0.8
            // towards 0 at the bottom: at v = 0.9 alpha is about 127, and in the last of 203 rows
            // it is 6.
            if (alpha && u > 0.1 && u < 0.25)
                pixel = { 0, 255, 0, 0 };
            else if (alpha && v > 0.8)
                pixel.a = std::uint8_t(255 * (1.0 - v) / 0.2);
            image.at(x, y) = pixel;
        }
    return image;
}

// ---- cropping, fitting, the canvas ----

TEST(ImageShape, CropsFitsAndCentres)
{
    // The red block has two blue columns to its left and one to its right, so a crop shifted
    // sideways or mirrored changes the text.
    ColorImage picture(6, 4, Blue);
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 5; ++x)
            picture.at(x, y) = Red;
    struct Case
    {
        const char *name;
        Shaping shaping;
        const char *art;
    };
    // The expected results need no filtering, so exact colours can be asked for. An odd remainder
    // goes to the right and bottom: the 2 x 1 crop on the 3 x 3 canvas starts at column floor(1 /
    // 2) = 0 and row 1, hence "rrk".
    const Case cases[] = {
        { "nothing asked", {}, "bbbbbb\nbbrrrb\nbbrrrb\nbbbbbb\n" },
        { "a crop", { .crop = Crop { 1, 1, 3, 2 } }, "brr\nbrr\n" },
        { "the whole picture as the crop",
          { .crop = Crop { 0, 0, 6, 4 } },
          "bbbbbb\nbbrrrb\nbbrrrb\nbbbbbb\n" },
        // Left and top floor((8 - 3) / 2) = 2 and floor((5 - 2) / 2) = 1.
        { "a crop on a canvas",
          { .crop = Crop { 2, 1, 3, 2 }, .canvas = Size { 8, 5 } },
          "........\n..rrr...\n..rrr...\n........\n........\n" },
        { "a canvas as large as the picture",
          { .canvas = Size { 6, 4 } },
          "bbbbbb\nbbrrrb\nbbrrrb\nbbbbbb\n" },
        { "a canvas of another colour",
          { .crop = Crop { 2, 1, 2, 1 }, .canvas = Size { 3, 3 }, .background = Black },
          "kkk\nrrk\nkkk\n" },
        // A fit the picture's size already leaves it as it is.
        { "a fit of the same size", { .fit = Size { 12, 4 } }, "bbbbbb\nbbrrrb\nbbrrrb\nbbbbbb\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(art(shapeImage(picture, c.shaping)), c.art);
    }
}

TEST(ImageShape, FitsBySizeScalingDownAndUp)
{
    struct Case
    {
        Size picture;
        Size fit;
        bool stretch;
        Size want;
    };
    // The smaller ratio decides unless stretching: 500 x 375 into 128 x 64 scales by 64 / 375,
    // giving a width of 85.3, taken as 85. For 3 x 300 the width would be 0.64 and must still come
    // out as 1. That case is also the one that filters down before across, as 300 * 1 is more than
    // 3 * 64.
    const Case cases[] = {
        { { 200, 100 }, { 64, 64 }, false, { 64, 32 } },
        { { 10, 5 }, { 40, 40 }, false, { 40, 20 } },
        { { 1600, 1200 }, { 320, 240 }, false, { 320, 240 } },
        { { 500, 375 }, { 128, 64 }, false, { 85, 64 } },
        { { 3, 300 }, { 64, 64 }, false, { 1, 64 } },
        { { 200, 100 }, { 64, 64 }, true, { 64, 64 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height));
        // An opaque flat picture shrinks through Lanczos, whose weights are partly negative. The
        // colour survives only because the weights of each output pixel are divided by their sum,
        // including where the window is cut at an edge.
        const ColorImage image(c.picture.width, c.picture.height, Red);
        const ColorImage fitted = shapeImage(image, { .fit = c.fit, .stretch = c.stretch });
        EXPECT_EQ((Size { fitted.width(), fitted.height() }), c.want);
        // A flat colour stays the colour, past each edge too.
        EXPECT_EQ(fitted, ColorImage(c.want.width, c.want.height, Red));
    }
}

TEST(ImageShape, PlacesThePictureOverTheBackground)
{
    // Clear, half clear and opaque over white, over black and over clear.
    const ColorImage picture = [] {
        // The middle pixel is the one that exercises mixing; a clear pixel must give back the
        // background, and an opaque one must hide it.
        ColorImage image(3, 1);
        image.at(0, 0) = { 0, 255, 0, 0 };
        image.at(1, 0) = { 255, 0, 0, 128 };
        image.at(2, 0) = { 0, 0, 255, 255 };
        return image;
    }();
    struct Case
    {
        Rgba background;
        std::array<Rgba, 3> want;
    };
    // For the last row's middle pixel the background's share is 128 * 127 = 16256 and the total
    // 128 * 255 + 16256 = 48896. Red is 255 * 32640 / 48896 = 170.2, blue the remaining 84.8, and
    // alpha 48896 / 255 = 191.7, each rounded to nearest.
    const Case cases[] = {
        // 255 * 128/255 + 255 * 127/255; 0 + 255 * 127/255.
        { White, { White, Rgba { 255, 127, 127, 255 }, Blue } },
        { Black, { Black, Rgba { 128, 0, 0, 255 }, Blue } },
        { Transparent, { Transparent, Rgba { 255, 0, 0, 128 }, Blue } },
        // Half clear over half clear: alpha 128 + 128 * 127/255 = 191.7.
        { Rgba { 0, 0, 255, 128 }, { Rgba { 0, 0, 255, 128 }, Rgba { 170, 0, 85, 192 }, Blue } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.background.a));
        const ColorImage placed
                = shapeImage(picture, { .canvas = Size { 5, 1 }, .background = c.background });
        // Three pixels on five leave one column at each side, so columns 0 and 4 must hold the
        // bare background and picture column x lies at x + 1.
        EXPECT_EQ(placed.at(0, 0), c.background);
        EXPECT_EQ(placed.at(4, 0), c.background);
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(x);
            const Rgba got = placed.at(x + 1, 0);
            const Rgba want = c.want[std::size_t(x)];
            // Widened to int, the samples print as numbers in a failure instead of as characters.
            // The extra parentheses keep the macro from splitting its arguments at the commas
            // inside the braces.
            EXPECT_EQ((std::array<int, 4> { got.r, got.g, got.b, got.a }),
                      (std::array<int, 4> { want.r, want.g, want.b, want.a }));
        }
    }
}

TEST(ImageShape, SaysWhatIsWrongWithTheShaping)
{
    const ColorImage picture(200, 100);
    struct Case
    {
        Shaping shaping;
        Setting setting;
        // The error keeps its text apart from the option's name, which is put in when the message
        // is asked for; the canvas setting is thus reported here as --size.
        const char *option;
        const char *message;
    };
    // The crop at 2147483647 checks that adding its width does not overflow an int and slip past
    // the bounds test. The crop 0,99,10,2 is one row too low, as 99 + 2 = 101. The fit of 100000 x
    // 100000 must be refused before memory is asked for.
    const Case cases[] = {
        { { .crop = Crop { 10, 10, 300, 40 } },
          Setting::Crop,
          "--crop",
          "--crop 10,10,300,40 reaches past the picture's 200 x 100 pixels" },
        { { .crop = Crop { -1, 0, 10, 10 } },
          Setting::Crop,
          "--crop",
          "--crop -1,0,10,10 reaches past the picture's 200 x 100 pixels" },
        { { .crop = Crop { 0, 99, 10, 2 } },
          Setting::Crop,
          "--crop",
          "--crop 0,99,10,2 reaches past the picture's 200 x 100 pixels" },
        { { .crop = Crop { 2147483647, 0, 10, 10 } },
          Setting::Crop,
          "--crop",
          "--crop 2147483647,0,10,10 reaches past the picture's 200 x 100 pixels" },
        { { .crop = Crop { 0, 0, 0, 10 } },
          Setting::Crop,
          "--crop",
          "--crop 0,0,0,10 has no pixels: its width and height must be at least 1" },
        { { .fit = Size { 0, 64 } },
          Setting::Fit,
          "--fit",
          "--fit 0x64 has no pixels: its sides must be at least 1" },
        { { .fit = Size { 100000, 100000 } },
          Setting::Fit,
          "--fit",
          "--fit 100000x100000 is larger than a picture can be (64 Mi pixels)" },
        { { .canvas = Size { 128, -1 } },
          Setting::Canvas,
          "--size",
          "--size 128x-1 has no pixels: its sides must be at least 1" },
        { { .canvas = Size { 128, 64 } },
          Setting::Canvas,
          "--size",
          "the picture is 200 x 100 pixels, larger than --size 128x64; fitting it to 128x64 "
          "scales it to fit" },
        // The crop is what comes to the canvas.
        { { .crop = Crop { 0, 0, 150, 50 }, .canvas = Size { 128, 64 } },
          Setting::Canvas,
          "--size",
          "the picture is 150 x 50 pixels, larger than --size 128x64; fitting it to 128x64 "
          "scales it to fit" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            shapeImage(picture, c.shaping);
            // Reached only if shapeImage returns. The failure is recorded without throwing, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(error.setting(), c.setting);
            EXPECT_EQ(error.message(c.option), c.message);
        }
    }
}

// ---- the filter ----

TEST(ImageShape, ScalingKeepsEachPixelsPlace)
{
    // Doubled, each pixel becomes two with its own colour at their middle; halved, each
    // output pixel is the mean of a symmetric window about the two it covers.
    // The ramp is linear, so where the window lies wholly inside, a symmetric filter
    // keeps it.
    const ColorImage ramp = numbered(32, 1);
    // Output pixel 2x has its centre at (2x + 0.5) / 2 = x + 0.25 in the input, where pixel x has
    // its own at x + 0.5, so the ramp reads x - 0.25 there. The tolerance of 0.51 allows for
    // rounding to a whole sample and a little float error.
    const ColorImage doubled = resizeImage(ramp, { 64, 1 });
    const ColorImage halved = resizeImage(ramp, { 16, 1 });
    // Enlarging uses Mitchell, which reaches two input pixels each way. From x = 2 to 29 the
    // windows read pixels 0 to 31 and none is cut.
    for (int x = 2; x < 30; ++x) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(doubled.at(2 * x, 0).r, x - 0.25, 0.51);
        EXPECT_NEAR(doubled.at(2 * x + 1, 0).r, x + 0.25, 0.51);
    }
    // Halving widens Lanczos to six input pixels each way, so output x reads inputs 2x - 5 to 2x +
    // 6. For x = 3 to 12 that stays within 1 to 30; at x = 2 or 13 an edge would cut the window
    // and bend the ramp.
    for (int x = 3; x < 13; ++x) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(halved.at(x, 0).r, 2 * x + 0.5, 0.51);
    }
}

TEST(ImageShape, AClearPixelLendsNoColourToItsNeighbours)
{
    // Opaque red beside clear bright green: without weighting by alpha the edge turns
    // green-brown as it shrinks or grows.
    ColorImage picture(40, 20, Red);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            picture.at(x, y) = { 0, 255, 0, 0 };
    // One size shrinks and the other enlarges, and they also take the two orders of the passes:
    // across first for 13 x 7, as 20 * 13 is at most 40 * 7, and down first for 97 x 45, as 20 *
    // 97 exceeds 40 * 45.
    for (const Size size : { Size { 13, 7 }, Size { 97, 45 } }) {
        SCOPED_TRACE(size.width);
        const ColorImage scaled = resizeImage(picture, size);
        // Guards against a hollow pass: if the edge came out hard, with no partly clear pixel, the
        // colour checks below would have nothing to prove.
        bool seenPartly = false;
        for (const Rgba pixel : scaled.pixels()) {
            if (pixel.a == 0)
                continue;
            seenPartly |= pixel.a < 250;
            // Equality is exact because premultiplied green is 0 on both sides of the edge, and
            // premultiplied red equals alpha, so dividing by alpha gives back 255.
            EXPECT_EQ(pixel.g, 0);
            EXPECT_EQ(pixel.r, 255);
        }
        EXPECT_TRUE(seenPartly);
    }
}

#ifdef GLYPH_CONVERT

// The picture through ImageMagick's -resize to exactly `size`, as raw samples both ways.
ColorImage imageMagickResize(const ColorImage &image, Size size, bool alpha)
{
    const auto base = std::filesystem::temp_directory_path()
            / ("rastercode-resize-" + std::to_string(image.width()) + "x"
               + std::to_string(image.height()) + "-" + std::to_string(size.width) + "x"
               + std::to_string(size.height) + (alpha ? "-rgba" : "-rgb") + "-"
               + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const std::string in = base.string() + ".in";
    const std::string out = base.string() + ".out";
    const int channels = alpha ? 4 : 3;
    {
        // Writes the first three or four bytes of each pixel, which relies on Rgba being laid out
        // as r, g, b, a in single bytes. The enclosing block closes the file, so all of it is
        // written out before the command reads it.
        std::ofstream file(in, std::ios::binary);
        for (const Rgba pixel : image.pixels())
            file.write(reinterpret_cast<const char *>(&pixel), channels);
    }
    const std::string kind = alpha ? "rgba:" : "rgb:";
    // Raw samples carry no header, so size and depth must be given. The "!" makes ImageMagick take
    // the size exactly instead of keeping the picture's proportions.
    const std::string command = std::string("\"") + GLYPH_CONVERT + "\" -size "
            + std::to_string(image.width()) + "x" + std::to_string(image.height()) + " -depth 8 "
            + kind + "\"" + in + "\" -resize " + std::to_string(size.width) + "x"
            + std::to_string(size.height) + "! -depth 8 " + kind + "\"" + out + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    ColorImage result(size.width, size.height);
    // If the command failed or wrote too little, the loop below would read past the end of the
    // bytes. The blank picture returned still has the right size, so the caller can compare it
    // without going out of range.
    if (bytes.size() != std::size_t(size.width * size.height * channels)) {
        ADD_FAILURE() << "ImageMagick wrote " << bytes.size() << " bytes";
        return result;
    }
    for (std::size_t i = 0; i < result.pixels().size(); ++i) {
        const auto *sample = reinterpret_cast<const std::uint8_t *>(bytes.data()) + i * channels;
        result.at(int(i) % size.width, int(i) / size.width)
                = { sample[0], sample[1], sample[2], alpha ? sample[3] : std::uint8_t(255) };
    }
    return result;
}

TEST(ImageShape, ScalesAsImageMagicksResize)
{
    // Compared per sample, colour premultiplied by alpha (what is left of a clear pixel's
    // colour is not seen): the mean difference at most 0.5 and the largest at most 8. The
    // two differ by rounding (ImageMagick keeps 16 bits between its passes) and, at hard
    // edges, by the order of the passes. Lanczos where Mitchell belongs, or the other way
    // round, differs by a mean of 0.8 to 2.7 and up to 20 to 36.
    constexpr double MeanBound = 0.5;
    constexpr int LargestBound = 8;
    struct Case
    {
        const char *name;
        Size picture;
        Size size;
        bool alpha;
    };
    // The opaque and the alpha case of 301 x 203 differ in the filter chosen. Stretching 120 x 40
    // to 64 x 64 reduces the area from 4800 to 4096, so it counts as shrinking and takes Lanczos
    // although its height grows.
    const Case cases[] = {
        { "shrunk, Lanczos", { 301, 203 }, { 64, 43 }, false },
        { "shrunk by a whole factor", { 320, 240 }, { 80, 60 }, false },
        { "as a JPEG reader hands it, fitted", { 500, 375 }, { 85, 64 }, false },
        { "enlarged, Mitchell", { 37, 23 }, { 150, 93 }, false },
        { "stretched, shrunk across and enlarged down", { 120, 40 }, { 64, 64 }, false },
        { "shrunk with alpha, Mitchell", { 301, 203 }, { 64, 43 }, true },
        { "enlarged with alpha", { 37, 23 }, { 150, 93 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ColorImage picture = photo(c.picture.width, c.picture.height, c.alpha);
        const ColorImage ours = resizeImage(picture, c.size);
        const ColorImage theirs = imageMagickResize(picture, c.size, c.alpha);
        double total = 0;
        int largest = 0;
        for (std::size_t i = 0; i < ours.pixels().size(); ++i) {
            const Rgba a = ours.pixels()[i];
            const Rgba b = theirs.pixels()[i];
            const auto premultiplied = [](int sample, int alpha) {
                return sample * alpha / 255.0;
            };
            // Alpha is compared as it is, beside the three premultiplied colours. For an opaque
            // picture it adds nothing to the total but still counts among the four samples in the
            // mean.
            const double differences[] = {
                std::abs(premultiplied(a.r, a.a) - premultiplied(b.r, b.a)),
                std::abs(premultiplied(a.g, a.a) - premultiplied(b.g, b.a)),
                std::abs(premultiplied(a.b, a.a) - premultiplied(b.b, b.a)),
                double(std::abs(a.a - b.a)),
            };
            // The largest difference is rounded first, so 8.4 passes a bound of 8 and 8.5 does
            // not; the mean uses the unrounded values.
            for (const double d : differences) {
                total += d;
                largest = std::max(largest, int(std::lround(d)));
            }
        }
        EXPECT_LE(total / double(ours.pixels().size() * 4), MeanBound);
        EXPECT_LE(largest, LargestBound);
    }
}

#endif

} // namespace
