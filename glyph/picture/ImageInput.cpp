// SPDX-License-Identifier: MIT
#include "ImageInput.h"

#include "DecodeParts.h"
#include "InputError.h"
#include "ScratchFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace glyph {

namespace {

// Turns decoded colour pictures into 1-bit ones, and writes 1-bit or grey pictures as PNG or raw
// PBM. Reading goes from a byte source through decodeAny to a colour image, whose rows binarize
// hands to one Binarizer from the top down: pixel() stores a row's levels, then finishRow()
// decides them. Error diffusion carries remainders into later rows, so the order of rows matters.
// Writing packs the rows and ends in writePng, where a libpng error jumps back and becomes an
// InputError in the caller; with a path, the file is committed only after that succeeded.
const std::string SideText = std::to_string(Picture::MaxSide);

// ---- shades to pixels ----

// The 8 x 8 Bayer matrix: each value 0..63 once, neighbours as far apart as can be.
constexpr std::array<std::array<std::uint8_t, 8>, 8> Bayer { {
        { 0, 32, 8, 40, 2, 34, 10, 42 },
        { 48, 16, 56, 24, 50, 18, 58, 26 },
        { 12, 44, 4, 36, 14, 46, 6, 38 },
        { 60, 28, 52, 20, 62, 30, 54, 22 },
        { 3, 35, 11, 43, 1, 33, 9, 41 },
        { 51, 19, 59, 27, 49, 17, 57, 25 },
        { 15, 47, 7, 39, 13, 45, 5, 37 },
        { 63, 31, 55, 23, 61, 29, 53, 21 },
} };

// Takes the picture's rows from the top, each as the luminance (0..255) and alpha (0..1)
// of its pixels, and sets the pixels the reading asks for.
class Binarizer
{
public:
    Binarizer(int width, int height, const ImageReading &reading)
        : m_picture(width, height), m_reading(reading), m_background(luminance(reading.background)),
          m_level(std::size_t(width)), m_opaque(std::size_t(width))
    {
        // Two spare cells on either side let diffuse() write from x - 1 to x + 2 without testing
        // for the edges: at the last x the furthest write is index width + 3. The other ditherings
        // leave these rows empty.
        if (reading.dither == Dither::FloydSteinberg || reading.dither == Dither::Atkinson)
            for (auto &row : m_error)
                row.assign(std::size_t(width) + 4, 0.0f);
    }

    // A grey pixel's luminance is its grey, exactly; a colour's weighs its samples.
    static float luminance(Rgba pixel)
    {
        // The float weights could land a hair beside the grey, and a 128 that came out just under
        // 128 would be set at the default threshold.
        if (pixel.r == pixel.g && pixel.g == pixel.b)
            return float(pixel.r);
        return 0.299f * float(pixel.r) + 0.587f * float(pixel.g) + 0.114f * float(pixel.b);
    }

    // One pixel of the current row: its luminance inverted if asked, then over the
    // background.
    void pixel(int x, Rgba pixel)
    {
        const float alpha = float(pixel.a) / 255.0f;
        const float shade = luminance(pixel);
        const float value = m_reading.invert ? 255.0f - shade : shade;
        // Black at alpha 100 over white gives 0 + 155/255 * 255 = 155, clear at threshold 128; at
        // alpha 200 it gives 55, which is set.
        m_level[std::size_t(x)] = alpha * value + (1.0f - alpha) * m_background;
        m_opaque[std::size_t(x)] = pixel.a > 0;
    }

    // Needs pixel() called for every x of row y first: the row buffers are reused without
    // clearing, so a skipped pixel would keep the row above's level.
    void finishRow(int y)
    {
        const int width = m_picture.width();
        const float threshold = float(m_reading.threshold);
        switch (m_reading.dither) {
        case Dither::None:
            for (int x = 0; x < width; ++x)
                set(x, y, m_level[std::size_t(x)] < threshold);
            break;
        case Dither::Ordered:
            for (int x = 0; x < width; ++x) {
                // The half step centres the 64 shifts on zero: matrix value 0 gives -0.492 and 63
                // gives +0.492. At threshold 128 the pixels are thus compared with 2.5 to 253.5,
                // so pure black is set and pure white stays clear in every cell.
                const float shift
                        = (float(Bayer[std::size_t(y % 8)][std::size_t(x % 8)]) + 0.5f) / 64.0f
                        - 0.5f;
                set(x, y, m_level[std::size_t(x)] < threshold + shift * 255.0f);
            }
            break;
        case Dither::FloydSteinberg:
        case Dither::Atkinson:
            diffuse(y, m_reading.dither == Dither::Atkinson);
            break;
        }
    }

    Picture take() { return std::move(m_picture); }

private:
    // Thresholds 0 and 256 set no pixel and every pixel whatever the error; a wholly
    // transparent pixel is never set.
    void set(int x, int y, bool below)
    {
        // Tested before `below`, which a dithering can make true even at threshold 0: a shift of
        // +125 puts black below it. The upper end likewise overrides a `below` that a shift or an
        // error made false.
        if (!m_opaque[std::size_t(x)] || m_reading.threshold <= MinThreshold)
            return;
        if (below || m_reading.threshold >= MaxThreshold)
            m_picture.setPixel(x, y, true);
    }

    void diffuse(int y, bool atkinson)
    {
        const int width = m_picture.width();
        std::vector<float> &here = m_error[0];
        std::vector<float> &below = m_error[1];
        std::vector<float> &further = m_error[2];
        for (int x = 0; x < width; ++x) {
            if (!m_opaque[std::size_t(x)])
                continue; // background: neither drawn nor passing on an error
            const std::size_t i = std::size_t(x) + 2;
            const float value = m_level[std::size_t(x)] + here[i];
            set(x, y, value < float(m_reading.threshold));
            // Read back from the picture, not from the comparison, since set() may overrule that
            // at thresholds 0 and 256. A set pixel counts as 0 and a clear one as 255: a value of
            // 128 left clear passes on -127.
            const float error = value - (m_picture.pixel(x, y) ? 0.0f : 255.0f);
            if (atkinson) {
                // Six parts of an eighth are passed on; the other quarter of the error is dropped.
                const float part = error / 8.0f;
                here[i + 1] += part;
                here[i + 2] += part;
                below[i - 1] += part;
                below[i] += part;
                below[i + 1] += part;
                further[i] += part;
            } else {
                // The four shares add up to 16/16, so error is lost only where it falls into the
                // spare cells at the sides or below the last row.
                here[i + 1] += error * 7.0f / 16.0f;
                below[i - 1] += error * 3.0f / 16.0f;
                below[i] += error * 5.0f / 16.0f;
                below[i + 1] += error * 1.0f / 16.0f;
            }
        }
        // The next row's errors move to the front and the used row goes to the back, where it must
        // be zeroed, or its old errors would count again two rows later.
        std::rotate(m_error.begin(), m_error.begin() + 1, m_error.end());
        std::fill(m_error[2].begin(), m_error[2].end(), 0.0f);
    }

    Picture m_picture;
    ImageReading m_reading;
    float m_background; // the background's luminance, not inverted
    std::vector<float> m_level;
    std::vector<bool> m_opaque;
    std::array<std::vector<float>, 3> m_error; // this row's, the next's, the one after
};

// ---- writing ----

struct PngWriteState
{
    // Where onPngWriteError jumps to, and a copy of libpng's message, cut to 199 characters.
    std::jmp_buf jump;
    char message[200] = "";
};

void onPngWarning(png_structp, png_const_charp) { }

// libpng requires that an error handler does not return, hence the jump to the setjmp in writePng.
void onPngWriteError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngWriteState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

bool writePng(std::FILE *file, int width, int height, int bitDepth,
              const std::vector<std::uint8_t> &rows, PngWriteState &state)
{
    png_structp png
            = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngWriteError, onPngWarning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    // A libpng error in any call below arrives here a second time, with a nonzero value. `png` and
    // `info` were assigned before and are not changed until the end, so they are still valid to
    // destroy. The jump runs no destructors: keep objects that own something out of the code
    // below.
    if (setjmp(state.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit and 10 bytes at 8 bits. `rows`
    // must hold `height` rows of this length.
    const std::size_t stride = (std::size_t(width) * std::size_t(bitDepth) + 7) / 8;
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows.data() + std::size_t(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

namespace {

void checkThreshold(const ImageReading &reading)
{
    if (reading.threshold < MinThreshold || reading.threshold > MaxThreshold)
        throw InputError::about(Setting::Threshold, "",
                                " " + std::to_string(reading.threshold) + " is outside "
                                        + std::to_string(MinThreshold) + ".."
                                        + std::to_string(MaxThreshold));
}

} // namespace

Picture binarize(const ColorImage &image, const ImageReading &reading)
{
    checkThreshold(reading);
    const int width = image.width();
    const int height = image.height();
    if (width < 1 || height < 1 || width > Picture::MaxSide || height > Picture::MaxSide)
        throw InputError("the picture is " + decode::sizeText(width, height)
                         + " pixels; pictures are 1x1 to " + SideText + "x" + SideText);
    Binarizer binarizer(width, height, reading);
    for (int y = 0; y < height; ++y) {
        const std::span<const Rgba> row = image.row(y);
        for (int x = 0; x < width; ++x)
            binarizer.pixel(x, row[std::size_t(x)]);
        binarizer.finishRow(y);
    }
    return binarizer.take();
}

Picture readImage(ByteSource &source, const ImageReading &reading, std::size_t limit)
{
    // Checked before anything is read, so a bad setting does not consume the source; binarize
    // checks again for its direct callers.
    checkThreshold(reading);
    const DecodedPicture picture = decode::decodeAny(source, { {}, true }, limit);
    return binarize(picture.frames.front().image, reading);
}

Picture readImage(std::string_view bytes, const ImageReading &reading)
{
    TextSource source(bytes);
    return readImage(source, reading, bytes.size());
}

void writeGreyPng(const std::string &path, int width, int height, int bitDepth,
                  const std::vector<std::uint8_t> &rows)
{
    // The inner overload's messages do not name the file, so the path is attached here, once, as
    // the error's place.
    const auto fail = [&](const std::string &message) {
        return InputError(message, InputPlace { path, 0, 0, std::nullopt });
    };
    if (width < 1 || height < 1)
        throw fail("a picture without pixels cannot be a PNG");
    try {
        // Written aside and put in place whole: a write that fails leaves no half picture.
        ScratchFile file(path);
        writeGreyPng(file, width, height, bitDepth, rows);
        file.commit();
    } catch (const InputError &error) {
        throw fail(error.message());
    }
}

void writeGreyPng(ScratchFile &file, int width, int height, int bitDepth,
                  const std::vector<std::uint8_t> &rows)
{
    if (width < 1 || height < 1)
        throw InputError("a picture without pixels cannot be a PNG");
    PngWriteState state;
    if (!writePng(file.stream(), width, height, bitDepth, rows, state))
        throw InputError(std::string("cannot write the picture: ") + state.message);
}

void writePicturePng(const Picture &picture, const std::string &path)
{
    // Grey 1 is white: a set pixel is a 0 bit.
    const std::size_t stride = (std::size_t(picture.width()) + 7) / 8;
    // Starts all white, padding bits included, and clears a bit for each set pixel: x = 9 is byte
    // 1, mask 0x40, so that byte is ANDed with 0xBF.
    std::vector<std::uint8_t> rows(stride * std::size_t(picture.height()), 0xFF);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y))
                rows[std::size_t(y) * stride + std::size_t(x / 8)]
                        &= std::uint8_t(~(0x80 >> (x % 8)));
    writeGreyPng(path, picture.width(), picture.height(), 1, rows);
}

std::string rawPbm(const Picture &picture)
{
    std::string bytes = "P4\n" + std::to_string(picture.width()) + " "
            + std::to_string(picture.height()) + "\n";
    // In a PBM a 1 bit is black, the reverse of the PNG above, so the rows start at zero and set
    // pixels are ORed in. A row "#........#" becomes 0x80 0x40.
    const std::size_t stride = (std::size_t(picture.width()) + 7) / 8;
    const std::size_t start = bytes.size();
    bytes.resize(start + stride * std::size_t(picture.height()), '\0');
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y))
                bytes[start + std::size_t(y) * stride + std::size_t(x / 8)]
                        |= char(0x80 >> (x % 8));
    return bytes;
}

} // namespace glyph
