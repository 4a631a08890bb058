// SPDX-License-Identifier: MIT
// Every kind of picture decoded here against ImageMagick's reading of the same file, made
// by ImageMagick in the test (or by hand where it writes no such file): pixel for pixel
// where both decode losslessly, within a stated tolerance for JPEG and for SVG (against
// rsvg-convert). The tests that need a tool are skipped where it is missing.
#include "PictureDecode.h"

#include "ImageInput.h"
#include "InputError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace glyph;

namespace {

namespace fs = std::filesystem;

bool haveTool(const std::string &name)
{
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

bool haveImageMagick()
{
    static const bool have = std::system("convert -version 2>/dev/null | grep -q ImageMagick") == 0;
    return have;
}

std::string readFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

void writeFile(const fs::path &path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string quoted(const fs::path &path)
{
    return "'" + path.string() + "'";
}

// A folder of this test's own, removed when the fixture ends.
class PictureDecodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path()
                / ("rastercode-decode-" + std::string(info->name()) + "-"
                   + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path path(const std::string &name) const { return m_dir / name; }

    // Runs a shell command in the folder; fails the test when it fails.
    void run(const std::string &command) const
    {
        const std::string line = "cd " + quoted(m_dir) + " && " + command + " > "
                + quoted(m_dir / "run.log") + " 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << command << "\n" << readFile(m_dir / "run.log");
    }

    // What ImageMagick reads from a file: each frame as RGBA8, with its delay in 1/100 s.
    struct Reading
    {
        std::vector<ColorImage> frames;
        std::vector<int> delays;
    };
    Reading imageMagick(const std::string &file, const std::string &options = "",
                        const std::string &before = "") const
    {
        run("convert " + before + " " + file + " " + options
            + " -format '%w %h %T\\n' -write info:im.txt -depth 8 rgba:im.rgba");
        Reading reading;
        std::istringstream sizes(readFile(m_dir / "im.txt"));
        const std::string pixels = readFile(m_dir / "im.rgba");
        std::size_t at = 0;
        int width = 0;
        int height = 0;
        int delay = 0;
        while (sizes >> width >> height >> delay) {
            ColorImage image(width, height);
            for (int y = 0; y < height; ++y)
                for (Rgba &p : image.row(y)) {
                    if (at + 4 > pixels.size())
                        return reading;
                    p = { std::uint8_t(pixels[at]), std::uint8_t(pixels[at + 1]),
                          std::uint8_t(pixels[at + 2]), std::uint8_t(pixels[at + 3]) };
                    at += 4;
                }
            reading.frames.push_back(std::move(image));
            reading.delays.push_back(delay);
        }
        return reading;
    }

    DecodedPicture decodeFile(const std::string &file, const DecodeRequest &request = {}) const
    {
        return decodePicture(readFile(m_dir / file), request);
    }

    fs::path m_dir;
};

// How far two pictures are apart, sample by sample; a pixel transparent in both is the same
// whatever its colour.
struct Difference
{
    double mean = 0;
    int most = 0;
    std::string where;
};

Difference difference(const ColorImage &a, const ColorImage &b)
{
    Difference d;
    if (a.width() != b.width() || a.height() != b.height()) {
        d.mean = d.most = 256;
        d.where = "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and "
                + std::to_string(b.width()) + "x" + std::to_string(b.height());
        return d;
    }
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Rgba p = a.at(x, y);
            const Rgba q = b.at(x, y);
            if (p.a == 0 && q.a == 0)
                continue;
            for (const auto &[s, t] : { std::pair(p.r, q.r), std::pair(p.g, q.g),
                                        std::pair(p.b, q.b), std::pair(p.a, q.a) }) {
                const int delta = std::abs(int(s) - int(t));
                total += delta;
                if (delta > d.most) {
                    d.most = delta;
                    d.where = "pixel " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
    d.mean = total / (4.0 * a.width() * a.height());
    return d;
}

// A picture of many colours and every alpha: x and y gradients, a transparent band on the
// left and a half-transparent one beside it, written as a PAM that ImageMagick reads.
std::string sourcePam(int width, int height)
{
    std::string bytes = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height)
            + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bytes += char(x * 255 / std::max(width - 1, 1));
            bytes += char(y * 255 / std::max(height - 1, 1));
            bytes += char((x * 7 + y * 13) % 256);
            bytes += char(x < 4 ? 0 : x < 8 ? 128 : 255);
        }
    return bytes;
}

struct LosslessCase
{
    const char *name;
    std::string convert; // ImageMagick's options and output file, from source.pam
    std::string file;
    std::string_view kind;
    // 16-bit samples are rounded to 8 bits, which ImageMagick does otherwise for a grey PNG
    // with alpha: by one at most.
    int tolerance = 0;
};

TEST_F(PictureDecodeTest, ReadsEveryLosslessKindAsImageMagickDoes)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    writeFile(path("source.pam"), sourcePam(37, 23));
    const LosslessCase cases[] = {
        { "PNG, RGBA", "out.png", "out.png", "PNG" },
        { "PNG, palette with transparency", "PNG8:out.png", "out.png", "PNG" },
        { "PNG, grey 16-bit", "-colorspace Gray -depth 16 out.png", "out.png", "PNG", 1 },
        { "PNG, RGB 16-bit, interlaced", "-alpha off -depth 16 -interlace PNG out.png", "out.png",
          "PNG", 1 },
        { "PNG, grey 1-bit", "-type Bilevel out.png", "out.png", "PNG" },
        { "GIF", "out.gif", "out.gif", "GIF" },
        { "GIF, interlaced", "-interlace GIF out.gif", "out.gif", "GIF" },
        { "BMP, 1 bit", "-type Bilevel BMP3:out.bmp", "out.bmp", "BMP" },
        { "BMP, 4 bits", "-colors 16 -type Palette BMP3:out.bmp", "out.bmp", "BMP" },
        { "BMP, 8 bits", "-colors 200 -type Palette BMP3:out.bmp", "out.bmp", "BMP" },
        { "BMP, RLE8", "-colors 200 -type Palette -compress RLE BMP3:out.bmp", "out.bmp", "BMP" },
        { "BMP, 16 bits 565", "-alpha off -define bmp:subtype=RGB565 BMP:out.bmp", "out.bmp",
          "BMP" },
        { "BMP, 16 bits 555", "-alpha off -define bmp:subtype=RGB555 BMP:out.bmp", "out.bmp",
          "BMP" },
        // ImageMagick takes a 4-bit channel v as 16 v + v / 16 (15 is 240); this reader
        // repeats the bits, as Windows does (15 is 255).
        { "BMP, 16 bits 4444 with alpha", "-define bmp:subtype=ARGB4444 BMP:out.bmp", "out.bmp",
          "BMP", 15 },
        { "BMP, 24 bits", "-type TrueColor BMP3:out.bmp", "out.bmp", "BMP" },
        { "BMP, 24 bits, V5 header", "-alpha off BMP:out.bmp", "out.bmp", "BMP" },
        { "BMP, 32 bits with alpha, V5 header", "BMP:out.bmp", "out.bmp", "BMP" },
        { "BMP, OS/2 header, 24 bits", "BMP2:out.bmp", "out.bmp", "BMP" },
        { "BMP, OS/2 header, palette", "-colors 16 -type Palette BMP2:out.bmp", "out.bmp", "BMP" },
        { "WebP, lossless", "-define webp:lossless=true out.webp", "out.webp", "WebP" },
        { "PPM, raw", "out.ppm", "out.ppm", "PPM" },
        { "PPM, raw 16-bit", "-depth 16 out.ppm", "out.ppm", "PPM" },
        { "PPM, plain", "-compress none out.ppm", "out.ppm", "PPM" },
        { "PGM, raw", "-colorspace Gray out.pgm", "out.pgm", "PGM" },
        { "PGM, plain 16-bit", "-colorspace Gray -depth 16 -compress none out.pgm", "out.pgm",
          "PGM", 1 },
        { "PBM, raw", "out.pbm", "out.pbm", "PBM" },
        { "PBM, plain", "-compress none out.pbm", "out.pbm", "PBM" },
    };
    for (const LosslessCase &c : cases) {
        SCOPED_TRACE(c.name);
        run("convert source.pam " + c.convert);
        const DecodedPicture picture = decodeFile(c.file);
        const Reading expected = imageMagick(c.file);
        EXPECT_EQ(picture.kind, c.kind);
        ASSERT_EQ(picture.frames.size(), 1u);
        ASSERT_EQ(expected.frames.size(), 1u);
        EXPECT_EQ(picture.size, (Size { 37, 23 }));
        const Difference d = difference(picture.frames[0].image, expected.frames[0]);
        EXPECT_LE(d.most, c.tolerance) << d.where;
    }
}

// Lossy kinds: the mean absolute difference of the samples at most 2 and none more than 16
// from ImageMagick's decoding (both decode through the same libraries, so they seldom differ
// at all; the bound leaves room for another IDCT or upsampling).
TEST_F(PictureDecodeTest, ReadsLossyKindsWithinTolerance)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    writeFile(path("source.pam"), sourcePam(61, 45));
    const LosslessCase cases[] = {
        { "JPEG, colour", "-quality 90 out.jpg", "out.jpg", "JPEG" },
        { "JPEG, grey", "-colorspace Gray out.jpg", "out.jpg", "JPEG" },
        { "JPEG, CMYK (Adobe)", "-colorspace CMYK out.jpg", "out.jpg", "JPEG" },
        { "JPEG, progressive", "-interlace Plane out.jpg", "out.jpg", "JPEG" },
        { "JPEG, 4:4:4", "-sampling-factor 1x1 out.jpg", "out.jpg", "JPEG" },
        { "WebP, lossy with alpha", "-quality 80 out.webp", "out.webp", "WebP" },
    };
    for (const LosslessCase &c : cases) {
        SCOPED_TRACE(c.name);
        run("convert source.pam " + c.convert);
        const DecodedPicture picture = decodeFile(c.file);
        const Reading expected = imageMagick(c.file);
        EXPECT_EQ(picture.kind, c.kind);
        ASSERT_EQ(picture.frames.size(), 1u);
        ASSERT_EQ(expected.frames.size(), 1u);
        const Difference d = difference(picture.frames[0].image, expected.frames[0]);
        EXPECT_LE(d.mean, 2.0);
        EXPECT_LE(d.most, 16) << d.where;
    }
}

// The scaled DCT gives the least M/8 of the picture that still covers the fitted size.
TEST_F(PictureDecodeTest, DecodesAJpegAtTheLeastScaleThatCoversTheFit)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    run("convert -size 400x300 gradient:red-blue -quality 95 big.jpg");
    struct ScaleCase
    {
        Size fit;
        bool stretch;
        Size decoded;
    };
    const ScaleCase cases[] = {
        { { 64, 48 }, false, { 100, 75 } }, // 1/8 is 50x38, 2/8 100x75
        { { 16, 12 }, false, { 50, 38 } },     { { 64, 200 }, false, { 100, 75 } }, // fitted 64x48
        { { 60, 60 }, true, { 100, 75 } }, // stretched to 60x60: 75 rows at least 60
        { { 390, 20 }, true, { 400, 300 } }, // 7/8 is 350 wide, too few
        { { 800, 600 }, false, { 400, 300 } }, // never more than the picture
    };
    for (const ScaleCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.fit.width) + "x" + std::to_string(c.fit.height));
        const DecodedPicture picture = decodeFile("big.jpg", { c.fit, c.stretch, false });
        EXPECT_EQ(picture.size, (Size { 400, 300 }));
        const ColorImage &image = picture.frames.at(0).image;
        const Size fitted = fittedSize(picture.size, c.fit, c.stretch);
        EXPECT_GE(image.width(), std::min(fitted.width, 400));
        EXPECT_GE(image.height(), std::min(fitted.height, 300));
        EXPECT_EQ((Size { image.width(), image.height() }), c.decoded);
    }
    // ImageMagick's jpeg:size asks libjpeg for the same scale.
    const DecodedPicture quarter = decodeFile("big.jpg", { { 64, 48 }, false, false });
    const Reading expected = imageMagick("big.jpg", "", "-define jpeg:size=100x75");
    ASSERT_EQ(expected.frames.size(), 1u);
    const Difference d = difference(quarter.frames[0].image, expected.frames[0]);
    EXPECT_LE(d.mean, 2.0);
    EXPECT_LE(d.most, 16) << d.where;
}

// A photo larger than a display is read only to be fitted, and then at a fraction of it.
TEST_F(PictureDecodeTest, ReadsAJpegBeyond4096OnlyToFitIt)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    run("convert -size 5000x3000 xc:white -fill black -draw 'circle 2500,1500 2500,500' "
        "-quality 70 huge.jpg");
    try {
        decodeFile("huge.jpg");
        ADD_FAILURE() << "read without a fit";
    } catch (const InputError &error) {
        EXPECT_EQ(error.fault(), Fault::MissingSetting);
        EXPECT_EQ(error.setting(), Setting::Fit);
        EXPECT_STREQ(error.what(),
                     "the JPEG is 5000x3000 pixels, larger than 4096 a side: a picture this large "
                     "is read only to be fitted to a smaller size");
    }
    const DecodedPicture picture = decodeFile("huge.jpg", { { 320, 240 }, false, false });
    EXPECT_EQ(picture.size, (Size { 5000, 3000 }));
    const ColorImage &image = picture.frames.at(0).image;
    EXPECT_EQ((Size { image.width(), image.height() }), (Size { 625, 375 }));
    EXPECT_LT(image.at(312, 187).r, 8); // the circle's middle
    EXPECT_GT(image.at(2, 2).r, 247);
}

// A frame of four: drawn over what the one before left, as its disposal leaves it.
std::string framePam(int width, int height, Rgba colour, bool ring)
{
    std::string bytes = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height)
            + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x > 0 && y > 0 && x < width - 1 && y < height - 1;
            const bool drawn = !ring || !inside;
            bytes += char(colour.r);
            bytes += char(colour.g);
            bytes += char(colour.b);
            bytes += char(drawn ? 255 : 0);
        }
    return bytes;
}

TEST_F(PictureDecodeTest, ComposesGifFramesAsImageMagickCoalescesThem)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    writeFile(path("f1.pam"), framePam(20, 16, { 200, 0, 0, 255 }, true));
    writeFile(path("f2.pam"), framePam(8, 6, { 0, 0, 200, 255 }, false));
    writeFile(path("f3.pam"), framePam(10, 8, { 0, 160, 0, 255 }, true));
    writeFile(path("f4.pam"), framePam(6, 6, { 250, 250, 0, 255 }, true));
    // Kept (none), cleared to transparent (background), undone (previous), then a last one
    // that shows what each left.
    run("convert -dispose none -delay 10 -page 20x16+0+0 f1.pam "
        "-dispose background -delay 25 -page +3+2 f2.pam "
        "-dispose previous -delay 7 -page +6+5 f3.pam "
        "-dispose none -delay 100 -page +1+8 f4.pam anim.gif");
    const DecodedPicture picture = decodeFile("anim.gif", { {}, false, true });
    const Reading expected = imageMagick("anim.gif", "-coalesce");
    EXPECT_EQ(picture.kind, "GIF");
    EXPECT_EQ(picture.size, (Size { 20, 16 }));
    ASSERT_EQ(picture.frames.size(), 4u);
    ASSERT_EQ(expected.frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Difference d = difference(picture.frames[i].image, expected.frames[i]);
        EXPECT_EQ(d.most, 0) << d.where;
        EXPECT_EQ(picture.frames[i].delayMs, expected.delays[i] * 10);
    }
    // The disposals are really there: frame 2's box is cleared before frame 3, and frame 3
    // is undone before frame 4.
    EXPECT_EQ(picture.frames[1].image.at(4, 3), (Rgba { 0, 0, 200, 255 }));
    EXPECT_EQ(picture.frames[2].image.at(4, 3).a, 0);
    EXPECT_EQ(picture.frames[2].image.at(6, 5), (Rgba { 0, 160, 0, 255 }));
    EXPECT_EQ(picture.frames[3].image.at(6, 5).a, 0);
    EXPECT_EQ(picture.frames[3].image.at(0, 0), (Rgba { 200, 0, 0, 255 }));

    // Without allFrames, the first frame alone.
    const DecodedPicture first = decodeFile("anim.gif");
    ASSERT_EQ(first.frames.size(), 1u);
    EXPECT_EQ(first.frames[0].image, picture.frames[0].image);
    EXPECT_EQ(first.frames[0].delayMs, 100);
}

TEST_F(PictureDecodeTest, ReadsAWebPAnimationFrameByFrame)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    writeFile(path("f1.pam"), framePam(12, 10, { 200, 0, 0, 255 }, false));
    writeFile(path("f2.pam"), framePam(12, 10, { 0, 0, 200, 255 }, true));
    writeFile(path("f3.pam"), framePam(12, 10, { 0, 200, 0, 255 }, true));
    run("convert -delay 10 f1.pam -delay 30 f2.pam -delay 50 f3.pam "
        "-define webp:lossless=true anim.webp");
    const DecodedPicture picture = decodeFile("anim.webp", { {}, false, true });
    const Reading expected = imageMagick("anim.webp", "-coalesce");
    EXPECT_EQ(picture.kind, "WebP");
    ASSERT_EQ(picture.frames.size(), expected.frames.size());
    ASSERT_EQ(picture.frames.size(), 3u);
    for (std::size_t i = 0; i < picture.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Difference d = difference(picture.frames[i].image, expected.frames[i]);
        EXPECT_EQ(d.most, 0) << d.where;
    }
    // The durations as the file's ANMF chunks hold them (24 bits, 12 bytes into each).
    const std::string bytes = readFile(path("anim.webp"));
    std::vector<int> durations;
    for (std::size_t at = bytes.find("ANMF"); at != std::string::npos;
         at = bytes.find("ANMF", at + 4)) {
        const auto byte = [&](std::size_t i) {
            return int(std::uint8_t(bytes[at + 8 + i]));
        };
        durations.push_back(byte(12) | byte(13) << 8 | byte(14) << 16);
    }
    ASSERT_EQ(durations.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(picture.frames[i].delayMs, durations[i]);
    EXPECT_EQ(decodeFile("anim.webp").frames.size(), 1u);
}

// ---- BMP files made here: RLE, which ImageMagick writes only as RLE8, and faults ----

std::string le16(unsigned value)
{
    return { char(value & 0xFF), char((value >> 8) & 0xFF) };
}

std::string le32(std::uint32_t value)
{
    return le16(value & 0xFFFF) + le16(value >> 16);
}

struct BmpParts
{
    int width = 4;
    int height = 2;
    int bits = 8;
    std::uint32_t compression = 0;
    std::string palette; // 4 bytes a colour
    std::string pixels;
    std::uint32_t colorsUsed = 0;
};

// A BITMAPINFOHEADER BMP of those parts.
std::string bmpOf(const BmpParts &parts)
{
    const std::uint32_t offset = 14 + 40 + std::uint32_t(parts.palette.size());
    std::string bytes
            = "BM" + le32(offset + std::uint32_t(parts.pixels.size())) + le32(0) + le32(offset);
    bytes += le32(40) + le32(std::uint32_t(parts.width)) + le32(std::uint32_t(parts.height))
            + le16(1) + le16(unsigned(parts.bits)) + le32(parts.compression)
            + le32(std::uint32_t(parts.pixels.size())) + le32(2835) + le32(2835)
            + le32(parts.colorsUsed) + le32(0);
    return bytes + parts.palette + parts.pixels;
}

// Sixteen colours: index i is (16 i, 255 - 16 i, 8 i).
std::string paletteOf16()
{
    std::string palette;
    for (int i = 0; i < 16; ++i)
        palette += std::string { char(8 * i), char(255 - 16 * i), char(16 * i), 0 };
    return palette;
}

std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes += char(v);
    return bytes;
}

TEST_F(PictureDecodeTest, ReadsRleBmpsAsImageMagickDoes)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // Runs, absolute runs of odd and even length, end of line and end of picture: every
    // pixel written.
    const std::string rle8 = bytesOf(
            { 3, 1, 0, 3, 4, 5, 6, 0, 0, 0, 0, 4, 7, 8, 9, 10, 2, 11, 0, 0, 6, 12, 0, 1 });
    const std::string rle4 = bytesOf({ 3,    0x12, 0, 3, 0x45, 0x60, 0, 0, 0,    5, 0x78,
                                       0x9A, 0xB0, 0, 1, 0xCD, 0,    0, 6, 0xEF, 0, 1 });
    const std::pair<const char *, std::string> cases[] = {
        { "RLE8",
          bmpOf({ .width = 6,
                  .height = 3,
                  .bits = 8,
                  .compression = 1,
                  .palette = paletteOf16(),
                  .pixels = rle8,
                  .colorsUsed = 16 }) },
        { "RLE4",
          bmpOf({ .width = 6,
                  .height = 3,
                  .bits = 4,
                  .compression = 2,
                  .palette = paletteOf16(),
                  .pixels = rle4 }) },
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(path("rle.bmp"), bytes);
        const DecodedPicture picture = decodeFile("rle.bmp");
        const Reading expected = imageMagick("rle.bmp");
        ASSERT_EQ(expected.frames.size(), 1u);
        const Difference d = difference(picture.frames.at(0).image, expected.frames[0]);
        EXPECT_EQ(d.most, 0) << d.where;
    }
}

// A delta and an early end of line pass pixels over: they stay transparent.
TEST(PictureDecode, RleBmpPixelsPassedOverAreTransparent)
{
    // Bottom row: 2 pixels of 1, then end of line; middle row: delta 3 right, 1 up, then 1
    // pixel of 2 on the top row; end.
    const std::string bytes = bmpOf({ .width = 5,
                                      .height = 3,
                                      .bits = 8,
                                      .compression = 1,
                                      .palette = paletteOf16(),
                                      .pixels = bytesOf({ 2, 1, 0, 0, 0, 2, 3, 1, 1, 2, 0, 1 }),
                                      .colorsUsed = 16 });
    const ColorImage image = decodePicture(bytes).frames.at(0).image;
    const Rgba one { 16, 239, 8, 255 };
    const Rgba two { 32, 223, 16, 255 };
    EXPECT_EQ(image.at(0, 2), one);
    EXPECT_EQ(image.at(1, 2), one);
    EXPECT_EQ(image.at(2, 2).a, 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(image.at(x, 1).a, 0) << x;
    EXPECT_EQ(image.at(3, 0), two);
    EXPECT_EQ(image.at(4, 0).a, 0);
}

// A cut or lying BMP is refused, saying what and at which byte; none makes the reader read
// outside the file (the sanitizer build runs this too).
TEST(PictureDecode, RefusesCutAndLyingBmps)
{
    const BmpParts good { .width = 4,
                          .height = 2,
                          .bits = 8,
                          .palette = paletteOf16(),
                          .pixels = bytesOf({ 1, 2, 3, 4, 5, 6, 7, 8 }),
                          .colorsUsed = 16 };
    const std::string bmp = bmpOf(good);
    ASSERT_EQ(decodePicture(bmp).frames.at(0).image.width(), 4);
    const auto with = [&](std::size_t at, const std::string &bytes) {
        std::string changed = bmp;
        changed.replace(at, bytes.size(), bytes);
        return changed;
    };
    const auto rle = [&](int bits, const std::string &pixels, int height = 2) {
        return bmpOf({ .width = 4,
                       .height = height,
                       .bits = bits,
                       .compression = bits == 8 ? 1u : 2u,
                       .palette = paletteOf16(),
                       .pixels = pixels,
                       .colorsUsed = 16 });
    };
    const std::pair<std::string, std::string> cases[] = {
        { bmp.substr(0, 10),
          "the BMP is cut short: its header ends at byte 18, but the file "
          "ends at byte 10" },
        { bmp.substr(0, 40),
          "the BMP is cut short: its header ends at byte 54, but the file "
          "ends at byte 40" },
        { bmp.substr(0, 80),
          "the BMP is cut short: its palette of 16 colours ends at byte 118, "
          "but the file ends at byte 80" },
        { bmp.substr(0, bmp.size() - 3),
          "the BMP is cut short: its pixels, 4x2 at 8 bits from byte 118, ends at byte 126, but "
          "the file ends at byte 123" },
        { with(14, le32(20)),
          "the BMP's header is 20 bytes long; the headers read are of 12 "
          "(OS/2) and 40, 52, 56, 108 or 124 bytes (Windows)" },
        { with(10, le32(30)),
          "the BMP's pixels start at byte 30, inside its header, which ends at byte 54" },
        { with(10, le32(5000)),
          "the BMP is cut short: its pixels start at byte 5000, but the file ends at byte 126" },
        { with(28, le16(7)), "the BMP has 7 bits a pixel; those read have 1, 4, 8, 16, 24 or 32" },
        { with(30, le32(9)), "the BMP's compression 9 is unknown" },
        { with(30, le32(4)), "the BMP holds a JPEG, which is not read; read the JPEG itself" },
        { with(30, le32(1)) + "", "" }, // RLE8 data that are not: any refusal will do
        { with(30, le32(3)),
          "the BMP has bit fields with 8 bits a pixel; bit fields are of 16 "
          "or 32 bits" },
        { with(30, le32(2)), "the BMP is RLE4 with 8 bits a pixel, which cannot be" },
        { with(22, le32(std::uint32_t(-2))).replace(30, 4, le32(1)),
          "the BMP is RLE-compressed and top-down, which cannot be" },
        { with(18, le32(0)), "the BMP is 0x2 pixels; a picture has at least one pixel each way" },
        { with(22, le32(0)), "the BMP is 4x0 pixels; a picture has at least one pixel each way" },
        { with(22, le32(0x80000000u)),
          "the BMP is 4x2147483648 pixels, larger than 4096 a side: a picture this large is "
          "read only to be fitted to a smaller size" },
        { rle(8, bytesOf({ 0, 2, 5, 0, 0, 1 })),
          "the BMP's RLE8 delta at byte 118 moves past the picture's edge" },
        { rle(8, bytesOf({ 4, 1, 0, 0 })),
          "the BMP is cut short: its RLE8 data end at byte 122, at row 1 from the top" },
        { rle(8, bytesOf({ 0, 6, 1, 2 })),
          "the BMP is cut short: its RLE8 run of 6 pixels at byte 118 ends at byte 126, but the "
          "file ends at byte 122" },
        { rle(4, bytesOf({ 4, 0x12, 0, 0, 4, 0x12, 0, 0, 2, 0x11 })),
          "the BMP's RLE4 data at byte 126 go on past the picture's last row" },
        { rle(8, bytesOf({ 0, 2, 1 })),
          "the BMP is cut short: its RLE8 delta at byte 118 ends at byte 122, but the file ends "
          "at byte 121" },
    };
    for (const auto &[bytes, message] : cases) {
        SCOPED_TRACE(message);
        try {
            decodePicture(bytes);
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            if (!message.empty()) {
                EXPECT_EQ(error.what(), message);
            }
        }
    }
}

TEST(PictureDecode, ReadsBmpBitFieldsAndAlpha)
{
    // 32 bits, BI_ALPHABITFIELDS in a BITMAPINFOHEADER: masks after it, alpha in the top byte.
    std::string bytes = "BM" + le32(0) + le32(0) + le32(14 + 40 + 16);
    bytes += le32(40) + le32(2) + le32(std::uint32_t(-1)) + le16(1) + le16(32) + le32(6) + le32(8)
            + le32(0) + le32(0) + le32(0) + le32(0);
    bytes += le32(0x00FF0000) + le32(0x0000FF00) + le32(0x000000FF) + le32(0xFF000000);
    bytes += le32(0x80102030) + le32(0xFFFFFFFF);
    const ColorImage image = decodePicture(bytes).frames.at(0).image;
    EXPECT_EQ(image.at(0, 0), (Rgba { 0x10, 0x20, 0x30, 0x80 }));
    EXPECT_EQ(image.at(1, 0), White);
    // The same with alpha 0 throughout: a BMP written without alpha in mind, opaque.
    bytes.replace(bytes.size() - 8, 8, le32(0x00102030) + le32(0x00FFFFFF));
    EXPECT_EQ(decodePicture(bytes).frames.at(0).image.at(0, 0), (Rgba { 0x10, 0x20, 0x30, 255 }));
}

// ---- SVG, against rsvg-convert ----

constexpr std::string_view Drawing = R"svg(<svg xmlns="http://www.w3.org/2000/svg" %SIZE%>
  <defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/>
    <stop offset="1" stop-color="#00f" stop-opacity="0.5"/></linearGradient></defs>
  <rect x="2" y="3" width="30" height="20" fill="url(#g)"/>
  <circle cx="28" cy="18" r="9" fill="#0a0" fill-opacity="0.6" stroke="#000" stroke-width="1.5"/>
  <path d="M 1 28 L 39 2" stroke="#f80" stroke-width="2.2"/>
</svg>
)svg";

std::string drawing(std::string_view size)
{
    std::string text(Drawing);
    text.replace(text.find("%SIZE%"), 6, size);
    return text;
}

// Antialiased edges may fall a little differently: within a mean of 1 and 24 at most.
TEST_F(PictureDecodeTest, RendersSvgAsRsvgConvertDoes)
{
    if (!haveTool("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    struct SvgCase
    {
        const char *name;
        std::string size; // the svg element's attributes
        DecodeRequest request;
        Size stated;
        Size rendered;
    };
    const SvgCase cases[] = {
        { "its own size", R"(width="40" height="30")", {}, { 40, 30 }, { 40, 30 } },
        { "a viewBox alone", R"(viewBox="0 0 40 30")", {}, { 40, 30 }, { 40, 30 } },
        { "a fractional size, rounded up",
          R"(width="39.5" height="29.2" viewBox="0 0 40 30")",
          {},
          { 40, 30 },
          { 40, 30 } },
        { "fitted",
          R"(width="40" height="30")",
          { { 100, 100 }, false, false },
          { 40, 30 },
          { 100, 75 } },
        { "fitted smaller",
          R"(width="40mm" height="30mm" viewBox="0 0 40 30")",
          { { 32, 32 }, false, false },
          { 152, 114 },
          { 32, 24 } },
        { "stretched",
          R"(width="40" height="30")",
          { { 50, 50 }, true, false },
          { 40, 30 },
          { 50, 50 } },
    };
    for (const SvgCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("in.svg"), drawing(c.size));
        const DecodedPicture picture = decodeFile("in.svg", c.request);
        EXPECT_EQ(picture.kind, "SVG");
        EXPECT_EQ(picture.size, c.stated);
        run("rsvg-convert -w " + std::to_string(c.rendered.width) + " -h "
            + std::to_string(c.rendered.height) + " -o out.png in.svg");
        const DecodedPicture expected = decodeFile("out.png");
        const Difference d = difference(picture.frames.at(0).image, expected.frames.at(0).image);
        EXPECT_LE(d.mean, 1.0);
        EXPECT_LE(d.most, 24) << d.where;
    }
}

TEST_F(PictureDecodeTest, AnSvgReachesNoOtherFile)
{
    // A black PNG beside it, referred to by a relative and an absolute name: neither is
    // drawn, so the picture stays transparent.
    writeGreyPng(path("black.png").string(), 1, 1, 8, { 0 });
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"
        xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="2">
      <image x="0" y="0" width="2" height="2" xlink:href="black.png"/>
      <image x="2" y="0" width="2" height="2" xlink:href="file://)"
            + path("black.png").string() + R"("/></svg>)";
    const DecodedPicture picture = decodePicture(svg);
    for (const Rgba &p : picture.frames.at(0).image.pixels())
        EXPECT_EQ(p.a, 0);
}

TEST(PictureDecode, RefusesAnSvgOfNoSize)
{
    try {
        decodePicture(std::string_view(R"(<svg xmlns="http://www.w3.org/2000/svg"/>)"),
                      { { 10, 10 }, false, false });
        ADD_FAILURE() << "read without complaint";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(),
                     "the SVG states no size: it has neither a width and height in "
                     "absolute units nor a viewBox");
    }
}

// ---- what every kind shares ----

TEST(PictureDecode, TellsWhatAPictureOfAnUnreadKindIs)
{
    const std::pair<std::string, std::string> cases[] = {
        { std::string("II*\0\x08\0\0\0", 8), "a TIFF picture" },
        { std::string("MM\0*\0\0\0\x08", 8), "a TIFF picture" },
        { std::string("\0\0\0\x1C"
                      "ftypavif",
                      12),
          "an AVIF picture" },
        { std::string("\0\0\0\x18"
                      "ftypheic",
                      12),
          "a HEIF picture" },
        { "qoif\0\0\0\x01", "a QOI picture" },
        { std::string("\xFF\x0A\xFA\x7F", 4), "a JPEG XL picture" },
        { "8BPS\0\x01", "a Photoshop picture" },
    };
    for (const auto &[head, what] : cases) {
        SCOPED_TRACE(what);
        try {
            decodePicture(head);
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(),
                      "this is " + what
                              + "; the pictures read are PNG, JPEG, GIF, "
                                "BMP, WebP, SVG, PBM, PGM, PPM and ASCII art");
        }
    }
}

TEST(PictureDecode, ReadsAsciiArtInBlackAndWhite)
{
    const DecodedPicture picture = decodePicture(std::string_view("#.\n.#\n"));
    EXPECT_EQ(picture.kind, "ASCII art");
    EXPECT_EQ(picture.size, (Size { 2, 2 }));
    const ColorImage &image = picture.frames.at(0).image;
    EXPECT_EQ(image.at(0, 0), Black);
    EXPECT_EQ(image.at(1, 0), White);
    EXPECT_EQ(image.at(1, 1), Black);
}

// The stated size decides before any pixel is made: 4096 a side without a fit; with one,
// 16384 a side and ColorImage::MaxPixels, for the kinds that cannot decode smaller.
TEST(PictureDecode, BoundsTheSizeByTheFit)
{
    const auto ppm = [](int width, int height) {
        return "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    };
    const std::pair<std::string, DecodeRequest> refused[] = {
        { ppm(4097, 1), {} },
        { ppm(16385, 1), { { 100, 100 }, false, false } },
        { ppm(16384, 16384), { { 100, 100 }, false, false } },
    };
    for (const auto &[bytes, request] : refused) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(decodePicture(bytes, request), InputError);
    }
    // Within the bound with a fit, the PPM is read (and then found cut short).
    try {
        decodePicture(ppm(5000, 2), { { 100, 100 }, false, false });
        ADD_FAILURE() << "read without complaint";
    } catch (const InputError &error) {
        EXPECT_EQ(std::string(error.what()).find("the PPM raster ends after 0"), 0u)
                << error.what();
    }
    EXPECT_THROW(decodePicture(ppm(2, 2), { { 100, 0 }, false, false }), std::invalid_argument);
}

} // namespace
