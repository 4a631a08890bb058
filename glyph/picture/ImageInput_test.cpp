// SPDX-License-Identifier: MIT
#include "ImageInput.h"

#include "InputError.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace glyph;

namespace {

// ---- PNG files made here, in every colour type ----

struct PngImage
{
    // The defaults describe an 8-bit grey picture without interlacing, so a case names only what
    // differs. Designated initialisers must follow the order of these fields.
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    std::vector<std::vector<std::uint8_t>> rows {}; // packed as the PNG stores them
    std::vector<png_color> palette {};
    std::vector<png_byte> paletteAlpha {}; // tRNS of a palette
    std::optional<png_color_16> transparent {}; // tRNS of grey or RGB
    bool interlaced = false;
};

// libpng's write callback: the io pointer is the std::string that pngOf registered, and libpng
// calls this once for each piece of output.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<char *>(data), length);
}

// Encodes through libpng in memory. The rows must already be packed for the colour type and bit
// depth, since they are handed over as they are.
std::string pngOf(const PngImage &image)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bitDepth,
                 image.colorType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
    if (image.transparent)
        png_set_tRNS(png, info, nullptr, 0, &*image.transparent);
    // Writes the chunks before the image data, so the palette and transparency have to be set by
    // now.
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // png_write_image takes pointers to non-const rows, hence the copy. It also runs the Adam7
    // passes itself, so an interlaced picture needs the same full rows as a plain one.
    std::vector<std::vector<std::uint8_t>> copy = image.rows;
    for (auto &row : copy)
        rows.push_back(row.data());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// One row of 8-bit samples, or of 16-bit ones written big-endian.
std::vector<std::uint8_t> row16(std::initializer_list<unsigned> samples)
{
    std::vector<std::uint8_t> bytes;
    for (const unsigned s : samples) {
        bytes.push_back(std::uint8_t(s >> 8));
        bytes.push_back(std::uint8_t(s));
    }
    return bytes;
}

// Text makes a failed comparison print both pictures, '#' for a set pixel and '.' for a clear one.
std::string art(const Picture &picture)
{
    return asciiArt(picture);
}

struct ImageCase
{
    // Shown by SCOPED_TRACE when the case fails.
    const char *name;
    std::string bytes;
    std::string art; // what readImage gives with the default reading
};

// Each case is chosen so that a wrong unpacking, scaling or alpha changes the expected art.
// RefusesBadAndTooLargeInputClearly damages the first case to make its broken files, so that one
// must stay a valid PNG with its IDAT right before IEND.
std::vector<ImageCase> pngCases()
{
    std::vector<ImageCase> cases;
    // Grey at the threshold's edge: 127 is set, 128 is not.
    cases.push_back({ "grey 8-bit",
                      pngOf({ .width = 4, .height = 1, .rows = { { 0, 127, 128, 255 } } }),
                      "##..\n" });
    // 0x7F 0xBF is 01111111 10111111: pixels 0 and 9 are the black ones. The six bits after pixel
    // 9 are padding, and must not become pixels.
    cases.push_back(
            { "grey 1-bit, a row ending mid-byte",
              pngOf({ .width = 10, .height = 1, .bitDepth = 1, .rows = { { 0x7F, 0xBF } } }),
              "#........#\n" });
    // 0x1B is 00 01 10 11, each of the four levels once; 85 is below 128 and 170 is not.
    cases.push_back({ "grey 2-bit: levels 0, 85, 170, 255",
                      pngOf({ .width = 4, .height = 1, .bitDepth = 2, .rows = { { 0x1B } } }),
                      "##..\n" });
    // The levels scale by 17: 7 becomes 119, which is set, and 8 becomes 136, which is clear.
    cases.push_back({ "grey 4-bit",
                      pngOf({ .width = 2, .height = 1, .bitDepth = 4, .rows = { { 0x78 } } }),
                      "#.\n" });
    // 0x7F00 is 126.5 of 255, 0x8100 is 128.5.
    cases.push_back({ "grey 16-bit",
                      pngOf({ .width = 2,
                              .height = 1,
                              .bitDepth = 16,
                              .rows = { row16({ 0x7F00, 0x8100 }) } }),
                      "#.\n" });
    // Luminance of red 76, green 150, blue 29, yellow 226.
    cases.push_back({ "RGB 8-bit",
                      pngOf({ .width = 4,
                              .height = 1,
                              .colorType = PNG_COLOR_TYPE_RGB,
                              .rows = { { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0 } } }),
                      "#.#.\n" });
    // Full red has luminance 76 and full green 150, as at 8 bits, so one falls on each side of the
    // threshold.
    cases.push_back({ "RGB 16-bit",
                      pngOf({ .width = 2,
                              .height = 1,
                              .colorType = PNG_COLOR_TYPE_RGB,
                              .bitDepth = 16,
                              .rows = { row16({ 0xFFFF, 0, 0, 0, 0xFFFF, 0 }) } }),
                      "#.\n" });
    // Black at alpha 0, 100, 200 and 255: over white 255, 155, 55 and 0.
    cases.push_back(
            { "RGBA: alpha blends black into the white background",
              pngOf({ .width = 4,
                      .height = 1,
                      .colorType = PNG_COLOR_TYPE_RGB_ALPHA,
                      .rows = { { 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0, 255 } } }),
              "..##\n" });
    // Both pixels are black; only the alpha, 0 and then full, tells them apart.
    cases.push_back({ "grey and alpha 16-bit",
                      pngOf({ .width = 2,
                              .height = 1,
                              .colorType = PNG_COLOR_TYPE_GRAY_ALPHA,
                              .bitDepth = 16,
                              .rows = { row16({ 0, 0, 0, 0xFFFF }) } }),
                      ".#\n" });
    // Entries 0 and 1 are both black, so only the alpha separates them. The alpha list is shorter
    // than the palette, and the entries it does not cover are opaque.
    cases.push_back({ "palette with a transparent entry",
                      pngOf({ .width = 3,
                              .height = 2,
                              .colorType = PNG_COLOR_TYPE_PALETTE,
                              .rows = { { 0, 1, 2 }, { 1, 2, 0 } },
                              .palette = { { 0, 0, 0 }, { 0, 0, 0 }, { 255, 255, 255 } },
                              .paletteAlpha = { 0 } }),
                      ".#.\n#..\n" });
    // 0x24 is 00 10 01 00: indices 0, 2 and 1, then two padding bits. White is clear, grey 10 is
    // set, and the red's luminance of 0.299 * 200 = 59.8 is set too.
    cases.push_back({ "palette 2-bit",
                      pngOf({ .width = 3,
                              .height = 1,
                              .colorType = PNG_COLOR_TYPE_PALETTE,
                              .bitDepth = 2,
                              .rows = { { 0x24 } },
                              .palette = { { 255, 255, 255 }, { 200, 0, 0 }, { 10, 10, 10 } } }),
                      ".##\n" });
    // Level 0 is named transparent, so the black pixel stays clear while the nearly black 7 is
    // set.
    cases.push_back({ "grey with a transparent level",
                      pngOf({ .width = 3,
                              .height = 1,
                              .rows = { { 0, 7, 255 } },
                              .transparent = png_color_16 { 0, 0, 0, 0, 0 } }),
                      ".#.\n" });
    return cases;
}

TEST(ImageInput, ReadsPngOfEveryColourTypeAndDepth)
{
    for (const ImageCase &c : pngCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(art(readImage(c.bytes)), c.art);
    }
}

// A pattern with every edge: the interlaced picture must come out as the plain one.
TEST(ImageInput, ReadsInterlacedPngAsThePlainOne)
{
    // Neither side is a multiple of 8, so the Adam7 passes end in incomplete blocks at the right
    // and bottom edges.
    PngImage image { .width = 37, .height = 23 };
    for (int y = 0; y < image.height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < image.width; ++x)
            row.push_back((x * 5 + y * 3) % 7 < 3 ? 0 : 255);
        image.rows.push_back(row);
    }
    const Picture plain = readImage(pngOf(image));
    image.interlaced = true;
    EXPECT_EQ(readImage(pngOf(image)), plain);
    EXPECT_EQ(plain.width(), 37);
    // Two pictures that are wrong alike would still compare equal, so some pixels are checked
    // against the formula: at (36, 22) it gives 246 % 7 = 1, black, and at (35, 22) 241 % 7 = 3,
    // white.
    EXPECT_TRUE(plain.pixel(0, 0));
    EXPECT_TRUE(plain.pixel(36, 22));
    EXPECT_FALSE(plain.pixel(35, 22));
}

TEST(ImageInput, ThresholdAndInvertDecideEachPixel)
{
    // Grey 0, 100, 200, 255, then a white pixel that is wholly transparent.
    const std::string png = pngOf({ .width = 5,
                                    .height = 1,
                                    .colorType = PNG_COLOR_TYPE_GRAY_ALPHA,
                                    .rows = { { 0, 255, 100, 255, 200, 255, 255, 255, 255, 0 } } });
    // The comparison is strict: at threshold 100 the grey 100 stays clear, at 201 the grey 200 is
    // set. Inverted, the shades are 255, 155, 55 and 0, so the last two opaque pixels are set. The
    // transparent pixel is clear in every case, even at 256.
    const std::pair<ImageReading, std::string> cases[] = {
        { {}, "##...\n" },
        { { .threshold = 201 }, "###..\n" },
        { { .threshold = 100 }, "#....\n" },
        { { .threshold = 0 }, ".....\n" },
        { { .threshold = 256 }, "####.\n" },
        { { .invert = true }, "..##.\n" },
        { { .threshold = 256, .invert = true }, "####.\n" },
    };
    for (const auto &[reading, expected] : cases) {
        SCOPED_TRACE(std::to_string(reading.threshold) + (reading.invert ? " inverted" : ""));
        EXPECT_EQ(art(readImage(png, reading)), expected);
    }
    // The nearest values outside the range; 0 and 256 themselves are accepted above.
    EXPECT_THROW(readImage(png, { .threshold = 257 }), InputError);
    EXPECT_THROW(readImage(png, { .threshold = -1 }), InputError);
}

TEST(ImageInput, ReadsNetpbmFiles)
{
    // Strings with binary rasters are built with an explicit length, since a zero byte would
    // otherwise end them. In a PBM 1 is black, while in a PGM or PPM 0 is. With a maximum of 15,
    // the samples 7 and 8 scale to 119 and 136, one on each side of the threshold.
    const ImageCase cases[] = {
        { "plain PBM", "P1\n# c\n3 2\n1 0 1\n010\n", "#.#\n.#.\n" },
        { "raw PBM, a row ending mid-byte", std::string("P4 10 2\n\x80\x40\x7F\xC0", 12),
          "#........#\n.#########\n" },
        { "plain PGM, maximum 15", "P2\n3 1\n15\n0 7 8\n", "##.\n" },
        { "raw PGM", std::string("P5 3 1 255\n\x00\x7F\x80", 14), "##.\n" },
        { "raw PGM, 16-bit samples", std::string("P5 2 1 65535\n\x7F\x00\x81\x00", 17), "#.\n" },
        { "plain PPM", "P3 2 1 255 255 0 0 0 255 0\n", "#.\n" },
        { "raw PPM", std::string("P6 2 1 255\n\x00\x00\xFF\xFF\xFF\x00", 17), "#.\n" },
        { "ASCII art", "#.\n.#\n", "#.\n.#\n" },
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(art(readImage(c.bytes)), c.art);
    }
    // Inverting applies to input that is already 1-bit as well: its black pixels become light and
    // are left clear.
    EXPECT_EQ(art(readImage("#.\n.#\n", { .invert = true })), ".#\n#.\n");
    EXPECT_EQ(art(readImage("P1 2 1 10", { .invert = true })), ".#\n");
}

// The CRC-32 that PNG chunks carry, computed a bit at a time from the low end: it starts with all
// bits set and is complemented at the end.
std::uint32_t crc32Of(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the
        // upper bits of the CRC too.
        crc ^= static_cast<unsigned char>(c);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when a 1 bit is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and an IHDR chunk alone: the size is refused before any data is
// looked for.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    // Starts with the chunk's type because the CRC covers type and data, but not the length.
    std::string ihdr = "IHDR";
    // Width and height go in as four bytes each, the highest first: 4097 is 00 00 10 01.
    for (const std::uint32_t v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += char((v >> shift) & 0xFF);
    // Bit depth 8 and colour type 0 (grey), then compression, filter and interlace methods 0. The
    // length is given because the second byte is already zero.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    const std::uint32_t crc = crc32Of(ihdr);
    std::string bytes = "\x89PNG\r\n\x1A\n";
    // The length counts the data alone: 4 + 4 + 5 = 13, without the type.
    bytes += std::string("\x00\x00\x00\x0D", 4) + ihdr;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((crc >> shift) & 0xFF);
    return bytes;
}

TEST(ImageInput, RefusesBadAndTooLargeInputClearly)
{
    const std::string good = pngCases()[0].bytes;
    // IEND takes the last 12 bytes (length, type and CRC, with no data), so the byte 13 from the
    // end is the last one of the chunk before it.
    std::string badCrc = good;
    badCrc[good.size() - 13] ^= 0x55; // the last byte of the IDAT chunk's CRC, before IEND
    // The messages are compared whole, so rewording one means changing it here too. Cutting a PNG
    // to 12 bytes leaves the signature and one length field; cutting off 20 removes IEND, the
    // IDAT's CRC and its last 4 data bytes. Lines and columns count from 1: in "P2 2 1 255 0 256"
    // the 256 starts at column 14.
    const std::pair<std::string, std::string> cases[] = {
        { pngHeaderOnly(4097, 1), "the PNG is 4097x1 pixels; pictures are 1x1 to 4096x4096" },
        { pngHeaderOnly(100000, 100000),
          "the PNG is 100000x100000 pixels; pictures are 1x1 to 4096x4096" },
        { good.substr(0, 12), "the PNG is cut short: its data ends early" },
        { good.substr(0, good.size() - 20), "the PNG is cut short: its data ends early" },
        { std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0XXXX", 33),
          "the PNG cannot be read: IHDR: CRC error" },
        { badCrc, "the PNG cannot be read: IDAT: CRC error" },
        { "P1 4097 1\n", "the PBM width 4097 is outside 1..4096" },
        { "P5 1 99999999999999999 255\n", "the PGM height 1000000000000 is outside 1..4096" },
        { "P2 2 1 255 0 256\n",
          "line 1, column 14: the sample 256 for row 1, column 2 of the PGM raster is above the "
          "maximum value 255" },
        { "P2 2 1 0\n0 0\n", "line 1, column 8: the PGM maximum value 0 is outside 1..65535" },
        { "P2 2 1 255\n0",
          "line 2, column 2: expected a sample for row 1, column 2 of the PGM "
          "raster, found the end of the input" },
        { std::string("P5 2 2 255\n\x01\x02\x03", 14),
          "the PGM raster ends after 3 of the 4 bytes a 2x2 picture needs" },
        { std::string("P6 1 1 255\n\x01\x02\x03\x04", 15),
          "the PPM raster of a 1x1 picture is 3 bytes, but more bytes follow it" },
        { std::string("P5 1 1 7\n\x09", 10),
          "the sample 9 of row 1, column 1 of the PGM raster is above the maximum value 7" },
        { "P7 1 1\n",
          "this is a P7 file, not a PBM, PGM or PPM (P1 to P6); the pictures read are PNG, "
          "JPEG, GIF, BMP, WebP, SVG, PBM, PGM, PPM and ASCII art" },
        { "P2x", "line 1, column 3: expected a blank after the PGM magic number, found 'x'" },
        { "#?\n",
          "line 1, column 2: unexpected '?' in the picture; a set pixel is '#', 'X', 'x' "
          "or '1', a clear one '.', '0' or a blank" },
    };
    for (const auto &[bytes, message] : cases) {
        SCOPED_TRACE(message);
        try {
            readImage(bytes);
            // Reached only when readImage returns; without it, input that is accepted would pass
            // the test.
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// A source that serves a PNG header of a huge picture and then endless data, counting
// what it served: the size must be refused before the data is read.
class HugePngSource : public ByteSource
{
public:
    // Serves at most 4096 bytes a call and has no end: once the header is used up it gives zeros.
    // `served` is both the position in the stream and the total, so it runs on from call to call.
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, std::size_t(4096));
        for (std::size_t i = 0; i < count; ++i, ++served)
            buffer[i] = served < header.size() ? header[served] : '\0';
        return count;
    }
    std::string header = pngHeaderOnly(60000, 60000);
    std::size_t served = 0;
};

TEST(ImageInput, RefusesAHugePictureBeforeReadingItsData)
{
    HugePngSource source;
    EXPECT_THROW(readImage(source), InputError);
    // The exception alone would not prove it, since running into the byte limit could throw as
    // well. 64 KiB allows 16 full reads of this source.
    EXPECT_LE(source.served, std::size_t(64) << 10);
}

// The share of set pixels in a flat grey field, per dithering.
double setShare(int grey, Dither dither)
{
    // 64 x 64 pixels hold the 8 x 8 matrix 64 times without a remainder, so ordered dithering
    // gives an exact share, and the 4096 pixels are the divisor below.
    PngImage image { .width = 64, .height = 64 };
    image.rows.assign(64, std::vector<std::uint8_t>(64, std::uint8_t(grey)));
    const Picture picture = readImage(pngOf(image), { .dither = dither });
    int set = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            set += picture.pixel(x, y);
    return set / 4096.0;
}

TEST(ImageInput, DitheringKeepsTheShareOfInk)
{
    // The ink expected is the darkness of the grey: 32 should set 223/255 = 0.875 of the pixels.
    // Without dithering a flat field is all or nothing, and 128 itself is clear.
    for (const int grey : { 32, 64, 128, 192, 224 }) {
        SCOPED_TRACE(grey);
        const double ink = (255.0 - grey) / 255.0;
        EXPECT_EQ(setShare(grey, Dither::None), grey < 128 ? 1.0 : 0.0);
        EXPECT_NEAR(setShare(grey, Dither::FloydSteinberg), ink, 0.02);
        // Ordered dithering sets a whole number of the matrix's 64 cells, so its share may be off
        // by up to one cell.
        EXPECT_NEAR(setShare(grey, Dither::Ordered), ink, 1.0 / 64 + 1e-9);
        // Atkinson passes on only 6/8 of the error, so light and dark ends clip more.
        EXPECT_NEAR(setShare(grey, Dither::Atkinson), ink, 0.15);
    }
    // The Bayer matrix splits a quarter grey exactly.
    EXPECT_EQ(setShare(192, Dither::Ordered), 0.25);
    // Grey 64 is set where the matrix holds 16 or more: 16 compares it with 128 - 61.8 = 66.2, and
    // 15 with 128 - 65.7 = 62.3. That is 48 cells of 64.
    EXPECT_EQ(setShare(64, Dither::Ordered), 0.75);
}

TEST(ImageInput, ErrorDiffusionGoesRightAndDown)
{
    // Mid grey: 128 is clear, its error -127 makes the next one set, and so on.
    const std::string row = pngOf({ .width = 4, .height = 1, .rows = { { 128, 128, 128, 128 } } });
    // With 7/16 passed to the right the values are 128 (clear), 72.4 (set), 159.7 (clear) and 86.3
    // (set).
    EXPECT_EQ(art(readImage(row, { .dither = Dither::FloydSteinberg })), ".#.#\n");
    // Down: 5/16 of the error -127 goes to the pixel below: 150 - 39.7 = 110.3 is set.
    const std::string column = pngOf({ .width = 1, .height = 2, .rows = { { 128 }, { 150 } } });
    // In a picture one pixel wide the shares for the right and for both lower diagonals fall
    // outside, so only the 5/16 straight down arrives.
    EXPECT_EQ(art(readImage(column, { .dither = Dither::FloydSteinberg })), ".\n#\n");
    const std::string darker = pngOf({ .width = 1, .height = 2, .rows = { { 120 }, { 140 } } });
    // 120 is set (error +120); 140 + 5/16 * 120 = 177.5 is clear.
    EXPECT_EQ(art(readImage(darker, { .dither = Dither::FloydSteinberg })), "#\n.\n");
    // Atkinson: 1/8 of each error to the next two on the row. 128 is clear (-127); 128 -
    // 15.9 = 112.1 is set (+112.1); 128 - 15.9 + 14.0 = 126.1 is set; 128 + 14.0 + 15.8 is
    // clear.
    EXPECT_EQ(art(readImage(row, { .dither = Dither::Atkinson })), ".##.\n");
}

TEST(ImageInput, TransparentPixelsStayClearAndPassNoError)
{
    // A dark pixel, then a transparent one, then mid grey: the transparent one takes no
    // error, so the grey one sees the dark one's error only through the diffusion's reach.
    const std::string png = pngOf({ .width = 3,
                                    .height = 1,
                                    .colorType = PNG_COLOR_TYPE_GRAY_ALPHA,
                                    .rows = { { 0, 255, 0, 0, 128, 255 } } });
    // All four ways decide through Binarizer::set, whose test for opacity comes first, so the
    // result for the middle pixel must not depend on the dithering.
    for (const Dither dither :
         { Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered }) {
        SCOPED_TRACE(int(dither));
        EXPECT_FALSE(readImage(png, { .dither = dither }).pixel(1, 0));
        // At 256 the white background showing through would count as below the threshold too; only
        // the test for opacity keeps the pixel clear.
        EXPECT_FALSE(readImage(png, { .threshold = 256, .dither = dither }).pixel(1, 0));
        EXPECT_FALSE(readImage(png, { .invert = true, .dither = dither }).pixel(1, 0));
    }
}

TEST(ImageInput, NamesTheDitherings)
{
    EXPECT_EQ(ditherNamed("none"), Dither::None);
    EXPECT_EQ(ditherNamed("floyd-steinberg"), Dither::FloydSteinberg);
    EXPECT_EQ(ditherNamed("atkinson"), Dither::Atkinson);
    EXPECT_EQ(ditherNamed("ordered"), Dither::Ordered);
    // Names must match in case as well, and an unknown or empty one gives no value rather than a
    // default.
    EXPECT_EQ(ditherNamed("Floyd-Steinberg"), std::nullopt);
    EXPECT_EQ(ditherNamed(""), std::nullopt);
}

// The last column is set in every row, so that a row's final bit is tested wherever it falls in
// its byte.
Picture patterned(int width, int height)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x * 3 + y * 5) % 7 < 3 || x == width - 1);
    return picture;
}

TEST(ImageInput, WrittenPngAndPbmReadBack)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path()
            / ("rastercode-image-"
               + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png");
    // 37 pixels leave 3 padding bits in the fifth byte, 8 fill one byte exactly, and a width of 1
    // uses a single bit of each row's byte. The sizes share one path, so each write after the
    // first also replaces an existing file.
    for (const auto &[width, height] : { std::pair(37, 23), std::pair(8, 1), std::pair(1, 9) }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Picture picture = patterned(width, height);
        writePicturePng(picture, path.string());
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        // An equal picture shows that the opposite bit meanings of PNG and PBM are each undone on
        // reading, and that the padding adds no pixels.
        EXPECT_EQ(readImage(bytes), picture);
        EXPECT_EQ(readImage(rawPbm(picture)), picture);
        EXPECT_EQ(readPicture(rawPbm(picture)), picture);
    }
    std::filesystem::remove(path);
    // Checks the bytes themselves, which a round trip cannot: 8 of header, then 0x80 for pixel 0
    // and 0x40 for pixel 9, with the padding zero.
    EXPECT_EQ(rawPbm(readPicture("#........#\n")), std::string("P4\n10 1\n\x80\x40", 10));
    EXPECT_THROW(writePicturePng(patterned(2, 2), "/nonexistent-folder/x.png"), InputError);
}

// A picture that cannot be put in place leaves neither a half file nor its scratch file,
// and the message names the file once.
TEST(ImageInput, APngThatCannotBeWrittenLeavesNoFile)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
            / ("rastercode-png-"
               + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Files left by an earlier run under the same name would show up in the listing below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "taken.png"); // a folder where the file would go
    const std::string path = (dir / "taken.png").string();
    try {
        writePicturePng(patterned(9, 9), path);
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        // The path is in the error's place and must not be in the message as well, or a text made
        // of both would name the file twice.
        EXPECT_EQ(error.place().file, path);
        EXPECT_EQ(error.message().find(path), std::string::npos) << error.message();
    }
    // The listing does not go into folders, so "taken.png" is looked into separately below.
    // Anything else found here would be a scratch file left behind.
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "taken.png" });
    EXPECT_TRUE(std::filesystem::is_empty(dir / "taken.png"));
    std::filesystem::remove_all(dir);
}

} // namespace
