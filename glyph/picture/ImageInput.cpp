// SPDX-License-Identifier: MIT
#include "ImageInput.h"

#include "Counted.h"
#include "InputError.h"
#include "ScratchFile.h"
#include "SourceText.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace glyph {

namespace {

const std::string SideText = std::to_string(Picture::MaxSide);

std::string sizeText(long long width, long long height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The first bytes, already read to tell the format, then the rest of the source; every
// byte counts against the limit.
class PrefixSource : public ReplaySource
{
public:
    PrefixSource(std::string prefix, ByteSource &rest, std::size_t limit)
        : ReplaySource(std::move(prefix), rest), m_limit(limit)
    {
    }

    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t got = ReplaySource::read(buffer, size);
        m_total += got;
        if (m_total > m_limit)
            throw InputError("the input is larger than " + std::to_string(m_limit)
                             + " bytes, more than any picture of up to " + SideText + "x" + SideText
                             + " pixels");
        return got;
    }

private:
    std::size_t m_limit;
    std::size_t m_total = 0;
};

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
        : m_picture(width, height), m_reading(reading), m_level(std::size_t(width)),
          m_opaque(std::size_t(width))
    {
        if (reading.dither == Dither::FloydSteinberg || reading.dither == Dither::Atkinson)
            for (auto &row : m_error)
                row.assign(std::size_t(width) + 4, 0.0f);
    }

    // One pixel of the current row: its luminance inverted if asked, then over white.
    void pixel(int x, float luminance, float alpha)
    {
        const float value = m_reading.invert ? 255.0f - luminance : luminance;
        m_level[std::size_t(x)] = alpha * value + (1.0f - alpha) * 255.0f;
        m_opaque[std::size_t(x)] = alpha > 0.0f;
    }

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
            const float error = value - (m_picture.pixel(x, y) ? 0.0f : 255.0f);
            if (atkinson) {
                const float part = error / 8.0f;
                here[i + 1] += part;
                here[i + 2] += part;
                below[i - 1] += part;
                below[i] += part;
                below[i + 1] += part;
                further[i] += part;
            } else {
                here[i + 1] += error * 7.0f / 16.0f;
                below[i - 1] += error * 3.0f / 16.0f;
                below[i] += error * 5.0f / 16.0f;
                below[i + 1] += error * 1.0f / 16.0f;
            }
        }
        std::rotate(m_error.begin(), m_error.begin() + 1, m_error.end());
        std::fill(m_error[2].begin(), m_error[2].end(), 0.0f);
    }

    Picture m_picture;
    ImageReading m_reading;
    std::vector<float> m_level;
    std::vector<bool> m_opaque;
    std::array<std::vector<float>, 3> m_error; // this row's, the next's, the one after
};

void checkSize(const char *format, long long width, long long height)
{
    if (width < 1 || height < 1 || width > Picture::MaxSide || height > Picture::MaxSide)
        throw InputError(std::string("the ") + format + " is " + sizeText(width, height)
                         + " pixels; pictures are 1x1 to " + SideText + "x" + SideText);
}

// ---- PNG ----

constexpr std::string_view PngSignature = "\x89PNG\r\n\x1A\n";
// The signature, the IHDR chunk's length and type, its width and its height.
constexpr std::size_t PngSizeEnd = 24;

long long bigEndian32(std::string_view bytes, std::size_t at)
{
    long long value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        value = value * 256 + static_cast<unsigned char>(bytes[i]);
    return value;
}

struct PngState
{
    std::jmp_buf jump;
    char message[200] = "";
    ByteSource *source = nullptr;
    bool sourceFailed = false;
    std::string sourceMessage; // set before the longjmp, read after it
};

void onPngError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) { }

// Nothing of C++ is alive when png_error leaves this frame: the exception is caught and
// gone, its message kept in the state.
void readPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *state = static_cast<PngState *>(png_get_io_ptr(png));
    bool failed = false;
    try {
        std::size_t done = 0;
        while (done < length) {
            const std::size_t got
                    = state->source->read(reinterpret_cast<char *>(data) + done, length - done);
            if (got == 0)
                break;
            done += got;
        }
        if (done < length) {
            state->sourceMessage = "the PNG is cut short: its data ends early";
            failed = true;
        }
    } catch (const std::exception &error) {
        state->sourceMessage = error.what();
        failed = true;
    }
    if (failed) {
        state->sourceFailed = true;
        png_error(png, "read error");
    }
}

// The libpng structures, destroyed however the reading ends.
struct PngReader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct PngHeader
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    int bitDepth = 0; // of the rows as read: 8 or 16
    std::size_t rowBytes = 0;
};

// The libpng calls of each stage, each in a frame of plain data so that a libpng error's
// longjmp skips no destructor. They return false with the state's message set when libpng
// gave up.
bool readPngHeader(PngReader &reader, PngState &state, PngHeader &header)
{
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(state.jump))
        return false;
    png_set_read_fn(png, &state, readPngBytes);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

bool setPngTransforms(PngReader &reader, PngState &state, PngHeader &header)
{
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(state.jump))
        return false;
    // Every colour type becomes RGBA: palettes and grey expanded, tRNS made alpha. An
    // interlaced picture is held whole, so its samples are kept to 8 bits.
    png_set_expand(png);
    if (header.interlaced)
        png_set_strip_16(png);
    else
        png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    const png_byte type = png_get_color_type(png, info);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header.bitDepth = png_get_bit_depth(png, info);
    header.rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readPngRows(PngReader &reader, PngState &state, const PngHeader &header,
                 std::vector<png_bytep> &rows, std::vector<png_byte> &pixels, Binarizer &binarizer)
{
    png_structp png = reader.png;
    if (setjmp(state.jump))
        return false;
    const bool wide = header.bitDepth == 16;
    const int width = int(header.width);
    const auto convertRow = [&](int y, const png_byte *row) {
        for (int x = 0; x < width; ++x) {
            float sample[4];
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = std::size_t(x) * 4 + std::size_t(c);
                sample[c]
                        = wide ? float((row[2 * i] << 8) | row[2 * i + 1]) / 257.0f : float(row[i]);
            }
            binarizer.pixel(x, 0.299f * sample[0] + 0.587f * sample[1] + 0.114f * sample[2],
                            sample[3] / 255.0f);
        }
        binarizer.finishRow(y);
    };
    if (header.interlaced) {
        png_read_image(png, rows.data());
        for (int y = 0; y < int(header.height); ++y)
            convertRow(y, rows[std::size_t(y)]);
    } else {
        for (int y = 0; y < int(header.height); ++y) {
            png_read_row(png, pixels.data(), nullptr);
            convertRow(y, pixels.data());
        }
    }
    png_read_end(png, nullptr);
    return true;
}

[[noreturn]] void pngFailed(const PngState &state)
{
    if (state.sourceFailed)
        throw InputError(state.sourceMessage);
    throw InputError(std::string("the PNG cannot be read: ") + state.message);
}

Picture readPng(ByteSource &source, const ImageReading &reading)
{
    PngState state;
    state.source = &source;
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    if (!reader.png)
        throw std::bad_alloc();
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info)
        throw std::bad_alloc();
    PngHeader header;
    if (!readPngHeader(reader, state, header))
        pngFailed(state);
    // Checked here too for a PNG whose IHDR was not where readImage looked for it.
    checkSize("PNG", header.width, header.height);
    if (!setPngTransforms(reader, state, header))
        pngFailed(state);
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    if (header.interlaced) {
        pixels.resize(header.rowBytes * header.height);
        for (std::size_t y = 0; y < header.height; ++y)
            rows.push_back(pixels.data() + y * header.rowBytes);
    } else {
        pixels.resize(header.rowBytes);
    }
    Binarizer binarizer(int(header.width), int(header.height), reading);
    if (!readPngRows(reader, state, header, rows, pixels, binarizer))
        pngFailed(state);
    return binarizer.take();
}

// ---- PBM, PGM, PPM ----

// Reads a netpbm file from the source, a byte at a time through a buffer, keeping the
// line and column for messages.
class PnmReader
{
public:
    PnmReader(ByteSource &source, const ImageReading &reading)
        : m_source(source), m_reading(reading)
    {
    }

    Picture read()
    {
        get(); // 'P'
        m_kind = get();
        switch (m_kind) {
        case '1':
        case '4':
            m_format = "PBM";
            break;
        case '2':
        case '5':
            m_format = "PGM";
            break;
        case '3':
        case '6':
            m_format = "PPM";
            break;
        default:
            throw InputError(std::string("this is a P") + char(m_kind)
                             + " file; pictures are read as PNG, PBM, PGM or PPM (P1 to P6) "
                               "or ASCII art");
        }
        if (peek() >= 0 && !isSpace(peek()) && peek() != '#')
            fail("expected a blank after the " + m_format + " magic number, found " + found());
        const long long width = header("width");
        const long long height = header("height");
        checkSizeHere(width, height);
        const bool bitmap = m_kind == '1' || m_kind == '4';
        long long maximum = 1;
        if (!bitmap) {
            maximum = header("maximum value");
            if (maximum < 1 || maximum > 65535)
                failAt(m_tokenLine, m_tokenColumn,
                       "the " + m_format + " maximum value " + m_token + " is outside 1..65535");
        }
        m_maximum = int(maximum);
        Binarizer binarizer(int(width), int(height), m_reading);
        if (m_kind <= '3')
            readPlain(binarizer, int(width), int(height));
        else
            readRaw(binarizer, int(width), int(height));
        return binarizer.take();
    }

private:
    static bool isSpace(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    static bool isDigit(int c) { return c >= '0' && c <= '9'; }

    int peek()
    {
        if (m_pos == m_size) {
            m_size = m_source.read(m_buffer.data(), m_buffer.size());
            m_pos = 0;
            if (m_size == 0)
                return -1;
        }
        return static_cast<unsigned char>(m_buffer[m_pos]);
    }
    int get()
    {
        const int c = peek();
        if (c < 0)
            return c;
        ++m_pos;
        if (c == '\n') {
            ++m_line;
            m_column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++m_column;
        }
        return c;
    }

    std::string found()
    {
        const int c = peek();
        if (c < 0)
            return "the end of the input";
        if (c >= 0x21 && c < 0x7F)
            return "'" + std::string(1, char(c)) + "'";
        return "byte " + hexByte(unsigned(c));
    }

    [[noreturn]] void failAt(std::size_t line, std::size_t column, const std::string &what)
    {
        throw InputError("line " + std::to_string(line) + ", column " + std::to_string(column)
                         + ": " + what);
    }
    [[noreturn]] void fail(const std::string &what) { failAt(m_line, m_column, what); }

    // Blanks, and in the header comments from '#' to the end of the line.
    void skipSpace(bool comments)
    {
        for (;;) {
            const int c = peek();
            if (isSpace(c)) {
                get();
            } else if (comments && c == '#') {
                while (peek() >= 0 && peek() != '\n' && peek() != '\r')
                    get();
            } else {
                return;
            }
        }
    }

    // A decimal number; past a bound the exact value no longer matters, only that it is
    // too big. Its text is kept for messages.
    long long number(const std::string &what, bool comments)
    {
        skipSpace(comments);
        m_tokenLine = m_line;
        m_tokenColumn = m_column;
        if (!isDigit(peek()))
            fail("expected " + what + ", found " + found());
        m_token.clear();
        long long value = 0;
        while (isDigit(peek())) {
            const int c = get();
            if (m_token.size() < 12)
                m_token += char(c);
            value = std::min(value * 10 + (c - '0'), 1000000000000LL);
        }
        return value;
    }

    long long header(const char *what) { return number("the " + m_format + " " + what, true); }

    void checkSizeHere(long long width, long long height)
    {
        for (const auto &[value, what] : { std::pair(width, "width"), std::pair(height, "height") })
            if (value < 1 || value > Picture::MaxSide)
                throw InputError("the " + m_format + " " + what + " " + std::to_string(value)
                                 + " is outside 1.." + SideText);
    }

    // One sample scaled to 0..255, and the pixel's luminance from its samples.
    float scaled(long long sample) const { return float(sample) * 255.0f / float(m_maximum); }

    void readPlain(Binarizer &binarizer, int width, int height)
    {
        const int channels = m_kind == '3' ? 3 : 1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float samples[3] = {};
                for (int c = 0; c < channels; ++c) {
                    const std::string where = "row " + std::to_string(y + 1) + ", column "
                            + std::to_string(x + 1) + " of the " + m_format + " raster";
                    if (m_kind == '1') {
                        // A plain PBM's digits need no blanks between them.
                        skipSpace(false);
                        const int digit = peek();
                        if (digit != '0' && digit != '1')
                            fail("expected 0 or 1 for " + where + ", found " + found());
                        get();
                        samples[c] = digit == '1' ? 0.0f : 255.0f;
                    } else {
                        const long long sample = number("a sample for " + where, false);
                        if (sample > m_maximum)
                            failAt(m_tokenLine, m_tokenColumn,
                                   "the sample " + m_token + " for " + where
                                           + " is above the maximum value "
                                           + std::to_string(m_maximum));
                        samples[c] = scaled(sample);
                    }
                }
                binarizer.pixel(x, luminance(samples, channels), 1.0f);
            }
            binarizer.finishRow(y);
        }
        skipSpace(false);
        if (peek() >= 0)
            fail("unexpected " + found() + " after the " + m_format + " raster");
    }

    void readRaw(Binarizer &binarizer, int width, int height)
    {
        // Exactly one blank separates the header from the raster, whose first byte may
        // itself look like a blank.
        if (!isSpace(peek()))
            fail("expected a blank after the " + m_format + " header, found " + found());
        get();
        const int channels = m_kind == '6' ? 3 : 1;
        const std::size_t sampleBytes = m_maximum > 255 ? 2 : 1;
        const std::size_t rowBytes = m_kind == '4'
                ? (std::size_t(width) + 7) / 8
                : std::size_t(width) * std::size_t(channels) * sampleBytes;
        const std::size_t needed = rowBytes * std::size_t(height);
        std::vector<unsigned char> row(rowBytes);
        std::size_t done = 0;
        for (int y = 0; y < height; ++y) {
            const std::size_t got = take(row.data(), rowBytes);
            done += got;
            if (got < rowBytes)
                throw InputError("the " + m_format + " raster ends after " + std::to_string(done)
                                 + " of the " + counted(needed, "byte") + " a "
                                 + sizeText(width, height) + " picture needs");
            for (int x = 0; x < width; ++x) {
                if (m_kind == '4') {
                    const bool on = (row[std::size_t(x / 8)] >> (7 - x % 8)) & 1;
                    binarizer.pixel(x, on ? 0.0f : 255.0f, 1.0f);
                    continue;
                }
                float samples[3] = {};
                for (int c = 0; c < channels; ++c) {
                    const std::size_t i = (std::size_t(x) * std::size_t(channels) + std::size_t(c))
                            * sampleBytes;
                    const unsigned sample
                            = sampleBytes == 2 ? (unsigned(row[i]) << 8) | row[i + 1] : row[i];
                    if (int(sample) > m_maximum)
                        throw InputError("the sample " + std::to_string(sample) + " of row "
                                         + std::to_string(y + 1) + ", column "
                                         + std::to_string(x + 1) + " of the " + m_format
                                         + " raster is above the maximum value "
                                         + std::to_string(m_maximum));
                    samples[c] = scaled(sample);
                }
                binarizer.pixel(x, luminance(samples, channels), 1.0f);
            }
            binarizer.finishRow(y);
        }
        if (peek() >= 0)
            throw InputError("the " + m_format + " raster of a " + sizeText(width, height)
                             + " picture is " + counted(needed, "byte")
                             + ", but more bytes follow it");
    }

    std::size_t take(unsigned char *out, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count && peek() >= 0) {
            const std::size_t n = std::min(count - done, m_size - m_pos);
            std::memcpy(out + done, m_buffer.data() + m_pos, n);
            m_pos += n;
            done += n;
        }
        return done;
    }

    static float luminance(const float *samples, int channels)
    {
        if (channels == 1)
            return samples[0];
        return 0.299f * samples[0] + 0.587f * samples[1] + 0.114f * samples[2];
    }

    ByteSource &m_source;
    ImageReading m_reading;
    std::array<char, 64 * 1024> m_buffer {};
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
    std::size_t m_line = 1;
    std::size_t m_column = 1;
    int m_kind = 0;
    std::string m_format;
    int m_maximum = 1;
    std::string m_token;
    std::size_t m_tokenLine = 1;
    std::size_t m_tokenColumn = 1;
};

// ---- ASCII art ----

Picture readArt(ByteSource &source, const ImageReading &reading)
{
    // The largest picture: its rows with CRLF line ends, a byte order mark and room for
    // blank lines at the end. A larger text is refused before it is read whole.
    constexpr std::size_t MaxArtBytes
            = std::size_t(Picture::MaxSide) * (Picture::MaxSide + 2) + (64 << 10);
    std::string text;
    try {
        text = readBounded(source, MaxArtBytes);
    } catch (const InputError &) {
        throw InputError("the ASCII art is larger than " + std::to_string(MaxArtBytes)
                         + " bytes, more than a picture of " + SideText + "x" + SideText
                         + " pixels");
    }
    const Picture art = readPicture(text);
    Binarizer binarizer(art.width(), art.height(), reading);
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x)
            binarizer.pixel(x, art.pixel(x, y) ? 0.0f : 255.0f, 1.0f);
        binarizer.finishRow(y);
    }
    return binarizer.take();
}

// ---- writing ----

struct PngWriteState
{
    std::jmp_buf jump;
    char message[200] = "";
};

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
    if (setjmp(state.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = (std::size_t(width) * std::size_t(bitDepth) + 7) / 8;
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows.data() + std::size_t(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::optional<std::string_view> unreadPictureKind(std::string_view head)
{
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
    };
    if (at(0, "\xFF\xD8\xFF"))
        return "a JPEG picture";
    if (at(0, "GIF87a") || at(0, "GIF89a"))
        return "a GIF picture";
    if (at(0, "BM") && head.size() >= 14)
        return "a BMP picture";
    if (at(0, "RIFF") && at(8, "WEBP"))
        return "a WebP picture";
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4)))
        return "a TIFF picture";
    if (at(4, "ftypavif") || at(4, "ftypheic") || at(4, "ftypmif1"))
        return "an AVIF or HEIF picture";
    if (at(0, "qoif"))
        return "a QOI picture";
    // Text: an SVG file, after a byte order mark and blanks.
    std::size_t start = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (start < head.size()
           && (head[start] == ' ' || head[start] == '\t' || head[start] == '\r'
               || head[start] == '\n'))
        ++start;
    if (at(start, "<svg") || at(start, "<?xml") || at(start, "<!DOCTYPE svg"))
        return "an SVG picture";
    return std::nullopt;
}

Picture readImage(ByteSource &source, const ImageReading &reading, std::size_t limit)
{
    if (reading.threshold < MinThreshold || reading.threshold > MaxThreshold)
        throw InputError::about(Setting::Threshold, "",
                                " " + std::to_string(reading.threshold) + " is outside "
                                        + std::to_string(MinThreshold) + ".."
                                        + std::to_string(MaxThreshold));
    // The first bytes tell the format; a PNG's first 24 bytes its size, which its IHDR
    // chunk, always the first, holds.
    std::string head;
    char buffer[PngSizeEnd];
    while (head.size() < PngSizeEnd) {
        const std::size_t got = source.read(buffer, PngSizeEnd - head.size());
        if (got == 0)
            break;
        head.append(buffer, got);
    }
    const bool png = head.starts_with(PngSignature);
    const bool pnm = head.size() >= 2 && head[0] == 'P' && head[1] >= '0' && head[1] <= '9';
    if (png && head.size() == PngSizeEnd && head.substr(12, 4) == "IHDR")
        checkSize("PNG", bigEndian32(head, 16), bigEndian32(head, 20));
    if (!png && !pnm) {
        if (const std::optional<std::string_view> kind = unreadPictureKind(head))
            throw InputError("this is " + std::string(*kind)
                             + "; the pictures read are PNG, PBM, PGM, PPM and ASCII art");
    }
    PrefixSource all(std::move(head), source, limit);
    if (png)
        return readPng(all, reading);
    if (pnm)
        return PnmReader(all, reading).read();
    return readArt(all, reading);
}

Picture readImage(std::string_view bytes, const ImageReading &reading)
{
    TextSource source(bytes);
    return readImage(source, reading, bytes.size());
}

void writeGreyPng(const std::string &path, int width, int height, int bitDepth,
                  const std::vector<std::uint8_t> &rows)
{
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
