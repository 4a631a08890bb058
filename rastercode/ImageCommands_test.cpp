// SPDX-License-Identifier: MIT
// image encode and image decode in every display color: usage errors, the worked examples of
// the pixel formats, fitting, and every color through a PNG and back.
#include "Command.h"

#include "BoundedInput.h"
#include "ColorOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace rastercode;

namespace {

// Runs the image commands inside the test process through runCommand, with the input held in
// memory, and compares exit code, output text and error text. The helpers build pictures as PPM
// strings, so what one command writes can be handed to the next as its input; files that are named
// by path live in a ScratchFolder. The tests go from rejected arguments to exact bytes, then to
// round trips in which encode and decode must agree with each other. Code 0 is expected for
// success and 2 for a usage error.
struct Result
{
    // Starts at a value no test expects, so a result that was never filled in cannot pass for
    // success (0) or a usage error (2).
    int code = -1;
    std::string out;
    std::string err;
};

// The arguments and the input are views, so their strings must live until the call returns.
// Literals and named strings do, and so does a temporary such as fileText(...) written in the call
// itself, which lasts to the end of that full expression.
Result run(std::vector<std::string_view> args, std::string_view input = {})
{
    glyph::TextSource source(input);
    Result result;
    result.code = runCommand(args, source, result.out, result.err);
    return result;
}

// A raw PPM (P6) of the pixels, given as R, G, B triples row by row.
std::string ppm(int width, int height, const std::vector<int> &samples)
{
    // The header is text and the samples follow its last newline as raw bytes. A 2x1 picture is
    // the 11 bytes "P6\n2 1\n255\n" and then 6 samples, so the caller must pass width * height * 3
    // of them.
    std::string text = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // Each sample becomes one byte, so it has to be in 0..255; 255 is stored as 0xFF whether or
    // not char is signed.
    for (const int sample : samples)
        text += char(sample);
    return text;
}

// A 37 x 23 picture of hues, greys and a red band: every channel at many values.
std::string pattern()
{
    // The width of 37 is no multiple of 8, 4 or 2, so in the formats that pack several pixels into
    // a byte a row does not end on a byte boundary.
    std::vector<int> samples;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            // Rows 10 to 13 are one solid red, 4 * 37 = 148 pixels. The continue below keeps the
            // gradient from adding a second triple for the same pixel, which would shift the rest
            // of the picture.
            if (y >= 10 && y < 14) {
                samples.insert(samples.end(), { 230, 20, 30 });
                continue;
            }
            // The remainders keep the samples within a byte: x * 7 reaches 252 at most, but y * 11
            // + x reaches 278, which wraps to 22, and x * y reaches 792, which wraps to 24.
            samples.insert(samples.end(), { (x * 7) % 256, (y * 11 + x) % 256, (x * y) % 256 });
        }
    // This size is repeated in the tests below, as --size 37x23 and in the expected "37 23"
    // header, and has to change together with them.
    return ppm(37, 23, samples);
}

// Writes two capital digits a byte with one blank between bytes, the form of the expected strings:
// the bytes 0xF8 0x00 give "F8 00". Empty input gives an empty string.
std::string hexBytes(const std::string &bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ' ';
        // The cast matters where char is signed: 0xF8 would be negative there and the shift would
        // give a negative index. As unsigned char it gives 15, 'F'. The low digit needs no cast,
        // since the mask alone leaves 0..15.
        text += Digits[static_cast<unsigned char>(c) >> 4];
        text += Digits[c & 0xF];
    }
    return text;
}

// Reads the whole file in binary mode, because a PNG holds line-end bytes that a text mode may
// translate. A file that cannot be opened gives an empty string, with no error of its own.
std::string fileText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Owns one folder for the length of a test: the constructor makes it and the destructor removes it
// with all it holds. Declared first in a test, it outlives the paths and results made after it.
class ScratchFolder
{
public:
    // A folder of its own for each test and each run: the tests run side by side as
    // processes of their own, and one removing a folder another still uses fails it.
    ScratchFolder()
    {
        // GoogleTest knows a current test only while one is running, so the object has to be made
        // inside a test body.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::random_device random;
        for (;;) {
            m_path = std::filesystem::temp_directory_path()
                    / ("rastercode-image-" + test + "-" + std::to_string(random()));
            // create_directories returns true only when it made the folder. An existing one gives
            // false, and the loop draws another number; a real file system error throws and so
            // ends the loop.
            if (std::filesystem::create_directories(m_path))
                break;
        }
    }
    ~ScratchFolder()
    {
        // The overload with an error code reports a failed removal there instead of throwing, and
        // an exception leaving a destructor would end the process. A folder that cannot be removed
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Gives a string rather than a path, because the argument lists hold string views and need
    // characters to point at.
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace

// Each case pairs arguments with a piece of the error they must cause. The input is no picture at
// all, so a command that read it before judging its arguments would complain about the input
// instead.
TEST(ImageCommands, UsageErrorsComeBeforeThePictureIsRead)
{
    struct Case
    {
        std::vector<std::string_view> args;
        const char *message;
    };
    // Some neighbours differ in the stage that refuses them: --crop 1,2,3 lacks a number and fails
    // the X,Y,W,H form, while 1,2,0,4 has the form but a width of 0, below the range. As names,
    // int is a C keyword and lv_image_dsc_t is a type of LVGL itself, so neither can name the
    // table.
    const Case cases[] = {
        { { "image", "encode", "--color", "rgb666" },
          "--color rgb666 is unknown; use mono, gray2" },
        { { "image", "encode", "--color", "rgb565", "--layout", "pages" },
          "--layout is for --color mono" },
        { { "image", "encode", "--color", "gray4", "--threshold", "100" },
          "--threshold is for --color mono" },
        { { "image", "encode", "--color", "rgb565", "--invert" }, "--invert is for --color mono" },
        { { "image", "encode", "--color", "gray4", "--byte-order", "little" },
          "--color gray4 has a byte or less a pixel" },
        { { "image", "encode", "--color", "rgb565", "--byte-order", "middle" },
          "--byte-order middle is unknown; use big or little" },
        { { "image", "encode", "--color", "rgb565", "--format", "xbm" },
          "--format xbm holds one 1-bit picture; use c, arduino, python or bin for --color "
          "rgb565" },
        { { "image", "encode", "--frames", "--format", "xbm" }, "for --frames" },
        { { "image", "encode", "--stretch" }, "--stretch goes with --fit WxH" },
        { { "image", "encode", "--crop", "1,2,3" }, "--crop 1,2,3 is not X,Y,W,H" },
        { { "image", "encode", "--crop", "1,2,0,4" }, "0 is outside 1..65535" },
        { { "image", "encode", "--background", "grey" },
          "--background grey is unknown; use white, black or #RRGGBB" },
        { { "image", "encode", "--color", "rgb565", "--name", "int" }, "--name" },
        { { "image", "decode", "--color", "rgb565", "--pbm" }, "--pbm is for --color mono" },
        { { "image", "decode", "--color", "gray2", "--layout", "pages" },
          "--layout is for --color mono" },
        // LVGL's colors are its format's own, and it holds none of the rest.
        { { "image", "encode", "--color", "i4" },
          "--color i4 is for --format lvgl; --format c takes mono, gray2" },
        { { "image", "encode", "--color", "rgb565a8", "--format", "arduino" },
          "--color rgb565a8 is for --format lvgl; --format arduino takes" },
        { { "image", "encode", "--color", "bwr", "--format", "lvgl" },
          "--format lvgl does not hold --color bwr; it takes i1, i2, i4, i8, a1, a2, a4, a8, "
          "l8, rgb565, rgb565a8, rgb888, argb8888 or xrgb8888, and --format c, arduino, python "
          "or bin take bwr" },
        { { "image", "encode", "--color", "rgb332", "--format", "lvgl" },
          "--format lvgl does not hold --color rgb332" },
        { { "image", "encode", "--color", "yuy2", "--format", "lvgl" },
          "--color yuy2 is unknown for --format lvgl; use i1" },
        { { "image", "encode", "--color", "xrgb8888", "--format", "lvgl", "--lvgl", "8" },
          "--lvgl 8 has no --color xrgb8888; it has i1, i2, i4, i8, a1, a2, a4, a8, rgb565 or "
          "argb8888" },
        { { "image", "encode", "--color", "l8", "--format", "lvgl", "--lvgl", "8" },
          "--lvgl 8 has no --color l8" },
        { { "image", "encode", "--format", "lvgl", "--lvgl", "7" },
          "--lvgl 7 is unknown; use 8 or 9" },
        { { "image", "encode", "--color", "rgb565", "--lvgl", "8" },
          "--lvgl is for --format lvgl" },
        { { "image", "encode", "--format", "lvgl", "--color", "argb8888", "--frames" },
          "--frames is not for --format lvgl" },
        { { "image", "encode", "--format", "lvgl", "--color", "rgb565", "--byte-order", "big" },
          "--byte-order is not for --format lvgl" },
        { { "image", "encode", "--format", "lvgl", "--color", "i1", "--threshold", "9" },
          "--threshold is not for --format lvgl" },
        { { "image", "encode", "--format", "lvgl", "--name", "lv_image_dsc_t" }, "--name" },
        { { "image", "decode", "--format", "c" }, "--format c is not one to name; use lvgl" },
        { { "image", "decode", "--format", "lvgl", "--color", "rgb565" },
          "--color is not for --format lvgl" },
    };
    for (const Case &c : cases) {
        // The cases share one loop, so the trace tells which of them failed. The checks are
        // EXPECT, which lets the remaining cases run after a failure.
        SCOPED_TRACE(c.message);
        const Result result = run(c.args, "not a picture");
        EXPECT_EQ(result.code, 2);
        // A refused command must leave the output empty, so that a redirected file does not hold
        // half a result.
        EXPECT_EQ(result.out, "");
        // The message is searched for, not compared whole, because the error text may say more
        // around it; some cases ask only for the option's name.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// The worked examples of the pixel formats, byte for byte.
TEST(ImageCommands, WritesThePixelFormatsByteForByte)
{
    // The 2x1 picture red, (16, 32, 48): 565 values 0xF800, 0x1106.
    const std::string red = ppm(2, 1, { 255, 0, 0, 16, 32, 48 });
    // For the second pixel 16 becomes 2 of 31, 32 becomes 8 of 63 and 48 becomes 6 of 31, and 2 <<
    // 11 | 8 << 5 | 6 is 0x1106. The C text holds 16-bit values, which is why its array length is
    // the byte count halved.
    const Result values = run({ "image", "encode", "--color", "rgb565" }, red);
    ASSERT_EQ(values.code, 0) << values.err;
    EXPECT_NE(values.out.find("static const uint16_t picture[PICTURE_BYTES / 2] = {\n    0xF800, "
                              "0x1106\n};"),
              std::string::npos)
            << values.out;
    struct Case
    {
        std::vector<std::string_view> args;
        std::string input;
        // The expected output in the form hexBytes writes; it also serves as the trace of the
        // case.
        const char *bytes;
    };
    // 4-bit greys 0, 15, 8, 1, 7 and at 2 bits 0, 3, 2, 0, 1, as grey samples.
    const std::string greys4
            = ppm(5, 1, { 0, 0, 0, 255, 255, 255, 136, 136, 136, 17, 17, 17, 119, 119, 119 });
    // The samples lie exactly on levels, so no rounding enters: at 2 bits the step is 85 (170 is
    // level 2), and at 4 bits above it is 17 (136 is level 8, 119 is level 7).
    const std::string greys2
            = ppm(5, 1, { 0, 0, 0, 255, 255, 255, 170, 170, 170, 0, 0, 0, 85, 85, 85 });
    // An 8x2 e-paper picture: K K W W R R W W, then white.
    std::vector<int> epaper;
    // Sixteen letters make two rows of eight pixels. Any letter but K and R counts as white.
    for (const char c : std::string("KKWWRRWWWWWWWWWW")) {
        if (c == 'K')
            epaper.insert(epaper.end(), { 0, 0, 0 });
        else if (c == 'R')
            epaper.insert(epaper.end(), { 255, 0, 0 });
        else
            epaper.insert(epaper.end(), { 255, 255, 255 });
    }
    // Pixels fill a byte from its high bits and the last byte is padded with zeros: levels 0, 3,
    // 2, 0 are 00 11 10 00, 0x38, and the lone 1 is 0x40. rgb332 packs 7, 4, 0 as 111 100 00,
    // 0xF0. bwr writes a black plane and then a red one, with 0 for ink: K K W W R R W W is 0x3F
    // in the first and 0xF3 in the second. A PPM has no alpha, so argb8888 gets 0xFF.
    const Case cases[] = {
        { { "image", "encode", "--color", "rgb565", "--format", "bin" }, red, "F8 00 11 06" },
        { { "image", "encode", "--color", "rgb565", "--format", "bin", "--byte-order", "little" },
          red,
          "00 F8 06 11" },
        { { "image", "encode", "--color", "rgb332", "--format", "bin" },
          ppm(1, 1, { 255, 128, 0 }),
          "F0" },
        { { "image", "encode", "--color", "gray4", "--format", "bin" }, greys4, "0F 81 70" },
        { { "image", "encode", "--color", "gray2", "--format", "bin" }, greys2, "38 40" },
        { { "image", "encode", "--color", "bwr", "--format", "bin" },
          ppm(8, 2, epaper),
          "3F FF F3 FF" },
        { { "image", "encode", "--color", "argb8888", "--format", "bin", "--byte-order", "little" },
          ppm(1, 1, { 1, 2, 3 }),
          "03 02 01 FF" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const Result result = run(c.args, c.input);
        // An ASSERT leaves the whole test, not just this case, so the bytes of a failed run are
        // never compared.
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(hexBytes(result.out), c.bytes);
    }
}

// Every color: what encode writes, decoded to a PNG and encoded again, gives the same bytes,
// through each language: the PNG shows exactly the levels the bytes hold.
TEST(ImageCommands, EveryColorReadsBackToThePictureItHolds)
{
    const ScratchFolder folder;
    const std::string input = pattern();
    for (const char *color :
         { "mono", "gray2", "gray4", "gray8", "rgb332", "rgb565", "rgb888", "argb8888", "bwr" }) {
        // A text form with a C declaration, one for Python and the bare bytes: 9 colors in 3
        // formats make 27 round trips.
        for (const char *format : { "c", "python", "bin" }) {
            SCOPED_TRACE(std::string(color) + " " + format);
            // Dithering makes the first encode use mixed levels even where a color has few of
            // them, which gives the round trip more to get wrong than flat areas would.
            const Result first = run({ "image", "encode", "--color", color, "--format", format,
                                       "--dither", "floyd-steinberg" },
                                     input);
            ASSERT_EQ(first.code, 0) << first.err;
            // The name is kept in a variable because the decode arguments only view it.
            const std::string png = folder / (std::string(color) + "-" + format + ".png");
            std::vector<std::string_view> decode = { "image", "decode", "--png", png };
            // Bare bytes say nothing of their color or size, so both are given here. The c and
            // python texts are decoded without them and must carry them themselves.
            if (std::string_view(format) == "bin")
                decode.insert(decode.end(), { "--color", color, "--size", "37x23" });
            const Result decoded = run(decode, first.out);
            ASSERT_EQ(decoded.code, 0) << decoded.err;
            const std::string pngBytes = fileText(png);
            // This encode leaves out --dither on purpose of the check: the PNG already holds exact
            // levels, so plain conversion has to find the same ones. A level the PNG shows
            // slightly off would change the bytes.
            const Result again
                    = run({ "image", "encode", "--color", color, "--format", format }, pngBytes);
            ASSERT_EQ(again.code, 0) << again.err;
            EXPECT_EQ(again.out, first.out);
        }
    }
}

TEST(ImageCommands, FitsAndCentresThePicture)
{
    // 180000 zero samples, a wholly black picture, so that any white found later was added by the
    // command.
    std::vector<int> samples(300 * 200 * 3, 0);
    const std::string picture = ppm(300, 200, samples);
    struct Case
    {
        std::vector<std::string_view> args;
        const char *size;
    };
    // Fitting keeps the proportions by taking the smaller scale: 128 / 300 is about 0.43 and 64 /
    // 200 is 0.32, so 300x200 becomes 96x64. --stretch fills the box instead, --size pads the
    // fitted picture out to 128x64, and --crop cuts without scaling.
    const Case cases[] = {
        { { "--fit", "128x64" }, "#define PICTURE_WIDTH 96\n#define PICTURE_HEIGHT 64\n" },
        { { "--fit", "128x64", "--stretch" },
          "#define PICTURE_WIDTH 128\n#define PICTURE_HEIGHT 64\n" },
        { { "--fit", "128x64", "--size", "128x64" },
          "#define PICTURE_WIDTH 128\n#define PICTURE_HEIGHT 64\n" },
        { { "--crop", "0,0,30,20" }, "#define PICTURE_WIDTH 30\n#define PICTURE_HEIGHT 20\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::string_view> args = { "image", "encode", "--color", "gray4" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result result = run(args, picture);
        ASSERT_EQ(result.code, 0) << result.err;
        // The message shows only the first 400 characters, as the defines stand near the top and
        // the array after them is long.
        EXPECT_NE(result.out.find(c.size), std::string::npos) << result.out.substr(0, 400);
    }
    // A 96x64 black picture centred on white 128x64: 16 white columns each side.
    const Result centred = run({ "image", "encode", "--color", "gray8", "--fit", "128x64", "--size",
                                 "128x64", "--format", "bin" },
                               picture);
    ASSERT_EQ(centred.code, 0) << centred.err;
    // gray8 takes one byte a pixel and bin adds no header, so the size is exactly 8192 and a
    // pixel's offset is y * 128 + x.
    ASSERT_EQ(centred.out.size(), 128u * 64u);
    // The columns on both sides of each edge, read in row 30. (128 - 96) / 2 = 16, so the picture
    // covers 16 to 111: offset 3855 is still white and 3856 is black. The cast keeps white at 255
    // where char is signed.
    for (const int x : { 0, 15, 16, 111, 112, 127 })
        EXPECT_EQ(static_cast<unsigned char>(centred.out[std::size_t(30 * 128 + x)]),
                  x >= 16 && x < 112 ? 0 : 255)
                << x;
    // Without --fit the picture stays 300x200 and cannot go on a 128x64 canvas. That is a usage
    // error too, although the picture must be read to find it out.
    const Result larger = run({ "image", "encode", "--size", "128x64" }, picture);
    EXPECT_EQ(larger.code, 2);
    EXPECT_NE(larger.err.find("larger than --size 128x64; fitting it to 128x64 scales it"),
              std::string::npos)
            << larger.err;
}

// An animated GIF made by ImageMagick: its frames and delays, and back to one PNG a frame.
TEST(ImageCommands, AnAnimationBecomesFramesAndComesBack)
{
    // Asks the shell whether the tool can be run at all; without it the test is skipped, not
    // failed.
    if (std::system("convert -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is missing";
    const ScratchFolder folder;
    const std::string gif = folder / "anim.gif";
    // GIF delays count hundredths of a second, so 10, 25 and 40 must come out as 100, 250 and 400
    // milliseconds. A -delay holds for the images named after it, hence one before each frame.
    const std::string command = "convert -delay 10 -size 12x8 xc:black -delay 25 xc:white "
                                "-delay 40 xc:red -loop 0 '"
            + gif + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string bytes = fileText(gif);
    const Result header = run({ "image", "encode", "--frames", "--name", "anim" }, bytes);
    ASSERT_EQ(header.code, 0) << header.err;
    EXPECT_NE(header.out.find("#define ANIM_FRAMES 3\n"), std::string::npos) << header.out;
    EXPECT_NE(header.out.find("static const uint16_t anim_delays[ANIM_FRAMES] = {\n    100, 250, "
                              "400\n};"),
              std::string::npos)
            << header.out;
    // The %d stands for the frame's number, counted from 0, so three files are written: frame0.png
    // to frame2.png.
    const Result decoded = run({ "image", "decode", "--png", folder / "frame%d.png" }, header.out);
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    for (const int frame : { 0, 1, 2 }) {
        SCOPED_TRACE(frame);
        // Each frame is 12 pixels wide, more than one byte, so a picture with every pixel set has
        // an 0xFF among its bytes and a clear one has none. Frame 1 is the white one.
        const Result art = run({ "image", "encode" },
                               fileText(folder / ("frame" + std::to_string(frame) + ".png")));
        ASSERT_EQ(art.code, 0) << art.err;
        // Black and red are dark enough to set every pixel, white none.
        EXPECT_EQ(art.out.find("0xFF") != std::string::npos, frame != 1) << art.out;
    }
    // Three frames cannot share one file name, so a name without %d is refused and the error has
    // to mention it.
    const Result noPattern = run({ "image", "decode", "--png", folder / "frame.png" }, header.out);
    EXPECT_EQ(noPattern.code, 2);
    EXPECT_NE(noPattern.err.find("%d"), std::string::npos);
}

// An LVGL image through the command line both ways: the worked example's RGB565A8 bytes, and
// every color back to the picture LVGL draws.
TEST(ImageCommands, LvglImagesGoBothWays)
{
    ScratchFolder folder;
    // The 3 x 2 picture: red, green, blue; then white at alpha 0x80, blue, red.
    glyph::ColorImage example(3, 2);
    const glyph::Rgba pixels[]
            = { { 255, 0, 0, 255 },      { 0, 255, 0, 255 }, { 0, 0, 255, 255 },
                { 255, 255, 255, 0x80 }, { 0, 0, 255, 255 }, { 255, 0, 0, 255 } };
    // Fills the picture row by row: i = 4 goes to column 1 of row 1, the second blue pixel.
    for (int i = 0; i < 6; ++i)
        example.at(i % 3, i / 3) = pixels[i];
    const std::string png = folder / "example.png";
    glyph::writeColorPng(example, glyph::colorOutputKind(example), png);
    const std::string pam = fileText(png);
    // RGB565A8 stores all colors first and all alphas after them. The colors are 16-bit with the
    // low byte first, so red, 0xF800, is 0x00,0xf8; the third row of bytes is the alpha of the six
    // pixels, with 0x80 fourth. White keeps its full 0xFFFF, as its alpha is not blended in.
    const Result rgb565a8 = run(
            { "image", "encode", "--format", "lvgl", "--color", "rgb565a8", "--name", "pix" }, pam);
    ASSERT_EQ(rgb565a8.code, 0) << rgb565a8.err;
    EXPECT_NE(rgb565a8.out.find("\n    0x00,0xf8,0xe0,0x07,0x1f,0x00,\n    "
                                "0xff,0xff,0x1f,0x00,0x00,0xf8,\n    "
                                "0xff,0xff,0xff,0x80,0xff,0xff,\n\n};"),
              std::string::npos)
            << rgb565a8.out;
    // Without --background the colors without alpha blend on black, as the converter's.
    const Result rgb565 = run({ "image", "encode", "--format", "lvgl", "--color", "rgb565" }, pam);
    // These bytes are 0x7BEF with the low byte first: 15 of 31, 31 of 63 and 15 of 31, the white
    // pixel at alpha 0x80 brought to just under half by the black behind it.
    EXPECT_NE(rgb565.out.find("0xef,0x7b,"), std::string::npos) << rgb565.out;

    // What decodes is what LVGL draws: the PNG of the source is the PNG of the picture for
    // argb8888, and a PNG of the same size for the rest.
    const std::string picture = pattern();
    for (const char *version : { "9", "8" })
        for (const char *color : { "i1", "i4", "i8", "a2", "l8", "rgb565", "rgb565a8", "rgb888",
                                   "argb8888", "xrgb8888" }) {
            SCOPED_TRACE(std::string(color) + " " + version);
            const Result source = run({ "image", "encode", "--format", "lvgl", "--lvgl", version,
                                        "--color", color, "--dither", "floyd-steinberg" },
                                      picture);
            // The blanks around the list and the name make this a match of whole words. Without
            // them rgb888 would be found inside argb8888 and wrongly count as a color of version
            // 8.
            const bool inV8 = std::string(" i1 i4 i8 a2 rgb565 argb8888 ")
                                      .find(" " + std::string(color) + " ")
                    != std::string::npos;
            // The four colors version 8 lacks must be refused with a usage error, and there is
            // then nothing to decode.
            if (std::string(version) == "8" && !inV8) {
                EXPECT_EQ(source.code, 2);
                continue;
            }
            ASSERT_EQ(source.code, 0) << source.err;
            const std::string file = folder / (std::string(color) + version + ".c");
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before decode opens it by name.
            std::ofstream(file) << source.out;
            const Result decoded = run({ "image", "decode", "--format", "lvgl", file });
            ASSERT_EQ(decoded.code, 0) << decoded.err;
            // The opaque picture: a2 draws it all black, l8 in greys, the rest in colour.
            const bool grey = std::string(color) == "a2" || std::string(color) == "l8";
            // Eleven characters cover the magic number, the size and the start of the maximum
            // value: P5 is a grey picture and P6 a colour one.
            EXPECT_EQ(decoded.out.substr(0, 11), grey ? "P5\n37 23\n25" : "P6\n37 23\n25");
            if (std::string(color) == "argb8888") {
                // argb8888 keeps all 8 bits of each channel and the picture is opaque, so the
                // decoded PPM equals the source byte for byte.
                EXPECT_EQ(decoded.out, picture);
            }
        }
}
