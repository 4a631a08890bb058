// SPDX-License-Identifier: MIT
// Tells a picture's kind by its first bytes and decodes it; the PNG, netpbm and ASCII art
// readers live here, the others in a unit each (DecodeParts.h).
#include "DecodeParts.h"

#include "Counted.h"
#include "InputError.h"
#include "Picture.h"
#include "SourceText.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace glyph {

namespace decode {

namespace {

// The largest side of a black-and-white picture as text, made once here because several of the
// messages below quote it.
const std::string MonoSide = std::to_string(Picture::MaxSide);

} // namespace

std::string sizeText(long long width, long long height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Judges a size as the file's header states it, before room for the pixels is taken. Three sets of
// bounds apply: Picture's own for a mono job, MaxWholeSide for a picture kept at its size, and
// checkDecoded's for one to be fitted. Pass `reducible` as true only where the decoder can shrink
// while it reads; it must then call checkDecoded itself with the reduced size, as decodeJpeg does.
void checkStated(const Job &job, std::string_view kind, long long width, long long height,
                 bool reducible)
{
    const std::string what
            = "the " + std::string(kind) + " is " + sizeText(width, height) + " pixels";
    if (job.mono) {
        if (width < 1 || height < 1 || width > Picture::MaxSide || height > Picture::MaxSide)
            throw InputError(what + "; pictures are 1x1 to " + MonoSide + "x" + MonoSide);
        return;
    }
    if (width < 1 || height < 1)
        throw InputError(what + "; a picture has at least one pixel each way");
    // Too large a side is reported as a missing Fit setting, since the same file may be read once
    // a size to fit it to is given.
    if (!job.fitting()) {
        if (width > MaxWholeSide || height > MaxWholeSide)
            throw InputError::missing(Setting::Fit,
                                      what + ", larger than " + std::to_string(MaxWholeSide)
                                              + " a side: a picture this large is read only to "
                                                "be fitted to a smaller size");
        return;
    }
    // A reducible kind gets no upper bound here: its stated size is not the size that will be held
    // in memory.
    if (!reducible)
        checkDecoded(kind, width, height);
}

// Bounds the size that will really be held. The pixel count is compared by division, so no product
// can overflow: with a bound of 1000 pixels and a width of 300, 1000 / 300 is 3, so height 3 (900
// pixels) passes and height 4 (1200) is refused. `how` goes straight after the kind in the
// message, so it brings its own leading blank.
void checkDecoded(std::string_view kind, long long width, long long height, std::string_view how)
{
    if (width > MaxDecodedSide || height > MaxDecodedSide
        || (width > 0 && std::size_t(height) > ColorImage::MaxPixels / std::size_t(width)))
        throw InputError("the " + std::string(kind) + std::string(how) + " is "
                         + sizeText(width, height)
                         + " pixels, more than a picture read to be fitted may be ("
                         + std::to_string(MaxDecodedSide) + " a side and "
                         + std::to_string(ColorImage::MaxPixels) + " pixels in all)");
}

// Bounds the frame count first, then the pixels of the frames together. `pixels` is the count for
// one frame; dividing by it keeps frames * pixels from overflowing, and 0 is let through so that
// nothing is divided by zero.
void checkFrames(std::string_view kind, std::size_t frames, std::size_t pixels)
{
    if (frames > std::size_t(MaxFrames))
        throw InputError("the " + std::string(kind) + " has more than " + std::to_string(MaxFrames)
                         + " frames; read its first frame alone");
    if (pixels > 0 && frames > MaxFramePixels / pixels)
        throw InputError("the " + std::string(kind) + "'s " + std::to_string(frames)
                         + " frames hold more than " + std::to_string(MaxFramePixels)
                         + " pixels in all; read its first frame alone");
}

// Counts what it hands out and throws once the total passes the limit; a total equal to the limit
// is still accepted. The count is kept across calls, so a reader that takes small pieces is
// stopped as surely as one that asks for everything.
std::size_t PrefixSource::read(char *buffer, std::size_t size)
{
    const std::size_t got = ReplaySource::read(buffer, size);
    m_total += got;
    if (m_total > m_limit)
        throw InputError("the input is larger than " + std::to_string(m_limit)
                         + " bytes, more than any picture of up to " + MonoSide + "x" + MonoSide
                         + " pixels");
    return got;
}

namespace {

// ---- PNG ----

constexpr std::string_view PngSignature = "\x89PNG\r\n\x1A\n";
// The signature, the IHDR chunk's length and type, its width and its height.
constexpr std::size_t PngSizeEnd = 24;

// Reads four bytes, most significant first: 00 00 01 02 gives 258. The result is a long long so
// that FF FF FF FF stays 4294967295 and fails the size check instead of turning negative. The
// caller makes sure that at + 4 bytes are there.
long long bigEndian32(std::string_view bytes, std::size_t at)
{
    long long value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        value = value * 256 + static_cast<unsigned char>(bytes[i]);
    return value;
}

// What the libpng callbacks and the reading stages share. It is reached through plain pointers
// given to libpng, so it has to stay at one address for as long as the PngReader is in use.
struct PngState
{
    // Set anew by setjmp at the start of each stage. It is good only while that stage's function
    // is running, so a libpng call that may fail belongs inside a stage.
    std::jmp_buf jump;
    // A fixed array, so that storing the message allocates nothing and cannot throw inside
    // libpng's C frames; a longer message is cut to 199 characters.
    char message[200] = "";
    ByteSource *source = nullptr;
    // Tells a failure of the source from a fault libpng found, and so which of the two messages
    // pngFailed uses.
    bool sourceFailed = false;
    std::string sourceMessage; // set before the longjmp, read after it
};

// libpng requires that its error function does not return, hence the jump. The text is copied
// first, as it may lie in a frame that the jump abandons.
void onPngError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

// After a warning libpng carries on, so the picture is still read; an empty handler also keeps
// libpng from printing the text to stderr.
void onPngWarning(png_structp, png_const_charp) { }

// Nothing of C++ is alive when png_error leaves this frame: the exception is caught and
// gone, its message kept in the state.
void readPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *state = static_cast<PngState *>(png_get_io_ptr(png));
    bool failed = false;
    try {
        std::size_t done = 0;
        // A source may give fewer bytes than asked for, while libpng takes a plain return to mean
        // that the whole buffer was filled. So the loop goes on until `length` bytes are in or the
        // source gives 0, its end.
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
        // Jumps by way of onPngError, which puts "read error" in the state's message; the real
        // cause is in sourceMessage.
        png_error(png, "read error");
    }
}

// The libpng structures, destroyed however the reading ends.
struct PngReader
{
    // Both pointers stay null until readPng creates the structures, so the destructor also copes
    // with a failure halfway.
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// The few values later steps need from the header. It belongs to readPng and is filled by
// readPngHeader, whose own frame must hold only plain data.
struct PngHeader
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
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
    // The state is given here a second time: onPngError gets it as the error pointer, readPngBytes
    // as the read pointer.
    png_set_read_fn(png, &state, readPngBytes);
    // The bounds are this reader's own (checkStated), not libpng's default million.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC is checked, the image data's included; zlib's own checksum over
    // the same bytes adds nothing to that but time.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    // Reads the chunks up to the first image data, so the size, the colour type and any tRNS chunk
    // are known before the transforms are chosen.
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

// Must run after readPngHeader, which supplies the colour type, and before any row is read.
bool setPngTransforms(PngReader &reader, PngState &state)
{
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(state.jump))
        return false;
    // Every colour type becomes RGBA8: palettes and grey expanded, tRNS made alpha, 16-bit
    // samples rounded to 8 bits.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // The fourth byte of a pixel comes from the file's alpha channel, from a tRNS chunk by way of
    // the expansion, or, where there is neither, from an opaque 255 put after R, G and B. Either
    // way a row is width * 4 bytes, just what an image row holds.
    const png_byte type = png_get_color_type(png, info);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Has libpng put the interlace passes together itself. It must be asked for before
    // png_read_update_info, which fixes the row layout from the transforms requested so far.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// `rows` is built by the caller and only passed in, because a vector made here would lose its
// destructor to a longjmp. It is filled for an interlaced picture only.
bool readPngRows(PngReader &reader, PngState &state, const PngHeader &header,
                 std::vector<png_bytep> &rows, ColorImage &image)
{
    png_structp png = reader.png;
    if (setjmp(state.jump))
        return false;
    // Interlace passes come back to the same rows, so libpng needs the whole image at once;
    // otherwise one row after another is enough.
    if (header.interlaced) {
        png_read_image(png, rows.data());
    } else {
        for (int y = 0; y < image.height(); ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(image.row(y).data()), nullptr);
    }
    // Reads on to the closing IEND chunk, so a file cut short after its last row still fails.
    png_read_end(png, nullptr);
    return true;
}

// When the source failed, libpng's own message says only "read error", so the source's message is
// thrown instead.
[[noreturn]] void pngFailed(const PngState &state)
{
    if (state.sourceFailed)
        throw InputError(state.sourceMessage);
    throw InputError(std::string("the PNG cannot be read: ") + state.message);
}

// libpng writes its bytes straight into the image's rows; padding or a stricter alignment in Rgba
// would break those casts.
static_assert(sizeof(Rgba) == 4 && alignof(Rgba) == 1, "Rgba is the bytes R, G, B, A");

// Runs the stages in a fixed order: header, size check, transforms, allocation, rows. The size is
// checked before the image is allocated, so a header cannot ask for more memory than the bounds
// allow.
DecodedPicture readPng(ByteSource &source, const Job &job)
{
    // Declared before the reader and so destroyed after it: libpng's structures keep pointers to
    // this state.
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
    // Checked here too for a PNG whose IHDR was not where decodeAny looked for it.
    checkStated(job, "PNG", header.width, header.height);
    if (!setPngTransforms(reader, state))
        pngFailed(state);
    // Every row is read into it, interlaced or not.
    ColorImage image = ColorImage::unfilled(int(header.width), int(header.height));
    // These pointers lead into the image's own pixels, so the image must not be moved or resized
    // until the rows are read.
    std::vector<png_bytep> rows;
    if (header.interlaced)
        for (int y = 0; y < image.height(); ++y)
            rows.push_back(reinterpret_cast<png_bytep>(image.row(y).data()));
    if (!readPngRows(reader, state, header, rows, image))
        pngFailed(state);
    // The size is taken from the image here, before the next statement moves it away.
    DecodedPicture picture { "PNG", { image.width(), image.height() }, {} };
    picture.frames.push_back({ std::move(image), 0 });
    return picture;
}

// ---- PBM, PGM, PPM ----

// Reads a netpbm file from the source, a byte at a time through a buffer, keeping the
// line and column for messages.
class PnmReader
{
public:
    PnmReader(ByteSource &source, const Job &job) : m_source(source), m_job(job) { }

    // Reads the header in file order, checks it, then hands the raster to readPlain (P1 to P3) or
    // readRaw (P4 to P6). It uses up the source, so a reader serves for one call.
    DecodedPicture read()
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
                             + " file, not a PBM, PGM or PPM (P1 to P6); the pictures read are "
                             + std::string(PictureKinds));
        }
        if (peek() >= 0 && !isSpace(peek()) && peek() != '#')
            fail("expected a blank after the " + m_format + " magic number, found " + found());
        // Width, height and, except for PBM, the maximum value follow in this order, and the size
        // is checked before the image is allocated.
        const long long width = header("width");
        const long long height = header("height");
        if (m_job.mono)
            checkMonoSize(width, height);
        else
            checkStated(m_job, m_format, width, height);
        const bool bitmap = m_kind == '1' || m_kind == '4';
        long long maximum = 1;
        if (!bitmap) {
            maximum = header("maximum value");
            if (maximum < 1 || maximum > 65535)
                failAt(m_tokenLine, m_tokenColumn,
                       "the " + m_format + " maximum value " + m_token + " is outside 1..65535");
        }
        // Within 1..65535 by now; a PBM, which states no maximum, keeps 1.
        m_maximum = int(maximum);
        ColorImage image { int(width), int(height) };
        if (m_kind <= '3')
            readPlain(image);
        else
            readRaw(image);
        DecodedPicture picture { kindName(), { image.width(), image.height() }, {} };
        picture.frames.push_back({ std::move(image), 0 });
        return picture;
    }

private:
    // Tests a fixed set of blanks, whatever the locale, and takes the -1 that peek gives at the
    // end as no blank.
    static bool isSpace(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    static bool isDigit(int c) { return c >= '0' && c <= '9'; }

    // Gives views of literals, as a view of m_format would dangle once the reader is gone, and
    // decodeAny's reader is a temporary.
    std::string_view kindName() const
    {
        return m_format == "PBM" ? "PBM" : m_format == "PGM" ? "PGM" : "PPM";
    }

    // The next byte without taking it, or -1 at the end; refills the buffer when it is used up.
    // Bytes come back as 0..255, so 0xFF is not mistaken for the end.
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
            // UTF-8 continuation bytes (10xxxxxx) do not count, so the column is in characters:
            // "é" is C3 A9, of which only C3 moves it on.
            ++m_column;
        }
        return c;
    }

    // Describes the next byte for a message without taking it. Blanks, control bytes and bytes
    // above ASCII are given in hex, as they would not show between quotes.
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
    // Reports the place of the next unread byte, so call it before taking the byte at fault.
    [[noreturn]] void fail(const std::string &what) { failAt(m_line, m_column, what); }

    // Blanks, and in the header comments from '#' to the end of the line.
    void skipSpace(bool comments)
    {
        for (;;) {
            const int c = peek();
            if (isSpace(c)) {
                get();
            } else if (comments && c == '#') {
                // Stops in front of the line end, which the next turn of the outer loop takes as a
                // blank.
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
        // Kept after the blanks are skipped, so that a later complaint about the value points at
        // its first digit and not past its end.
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
            // The cap keeps value * 10 far inside a long long however many digits follow, and is
            // itself above any size or maximum value accepted.
            value = std::min(value * 10 + (c - '0'), 1000000000000LL);
        }
        return value;
    }

    long long header(const char *what) { return number("the " + m_format + " " + what, true); }

    // readImage's bounds, in the words it has always used for them.
    void checkMonoSize(long long width, long long height)
    {
        for (const auto &[value, what] : { std::pair(width, "width"), std::pair(height, "height") })
            if (value < 1 || value > Picture::MaxSide)
                throw InputError("the " + m_format + " " + what + " " + std::to_string(value)
                                 + " is outside 1.." + MonoSide);
    }

    // One sample scaled to 0..255, rounded.
    std::uint8_t scaled(unsigned sample) const
    {
        if (m_maximum == 255)
            return std::uint8_t(sample);
        const auto max = std::uint64_t(m_maximum);
        // This is sample * 255 / max rounded to nearest, with both parts doubled so that the half
        // stays whole. For max 15 and sample 7: (3570 + 15) / 30 gives 119; for sample 15, (7650 +
        // 15) / 30 gives 255.
        return std::uint8_t((std::uint64_t(sample) * 510 + max) / (2 * max));
    }

    // Reads samples written as text. Comments are not skipped here, so a '#' within the raster is
    // an error.
    void readPlain(ColorImage &image)
    {
        const int channels = m_kind == '3' ? 3 : 1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                std::uint8_t samples[3] = {};
                for (int c = 0; c < channels; ++c) {
                    const std::string where = "row " + std::to_string(y + 1) + ", column "
                            + std::to_string(x + 1) + " of the " + m_format + " raster";
                    if (m_kind == '1') {
                        // A plain PBM's digits need no blanks between them.
                        skipSpace(false);
                        // One digit is one pixel, so "0110" is four pixels, where number() would
                        // read it as a single value.
                        const int digit = peek();
                        if (digit != '0' && digit != '1')
                            fail("expected 0 or 1 for " + where + ", found " + found());
                        get();
                        // In a PBM 1 is ink: it becomes black (0), and 0 becomes white (255).
                        samples[c] = digit == '1' ? 0 : 255;
                    } else {
                        const long long sample = number("a sample for " + where, false);
                        if (sample > m_maximum)
                            failAt(m_tokenLine, m_tokenColumn,
                                   "the sample " + m_token + " for " + where
                                           + " is above the maximum value "
                                           + std::to_string(m_maximum));
                        samples[c] = scaled(unsigned(sample));
                    }
                }
                image.at(x, y) = pixelOf(samples, channels);
            }
        }
        // Only blanks may follow the last sample; anything else suggests that the stated size is
        // wrong.
        skipSpace(false);
        if (peek() >= 0)
            fail("unexpected " + found() + " after the " + m_format + " raster");
    }

    // Reads the raster as bytes, one row at a time, so only a single row is held besides the
    // image.
    void readRaw(ColorImage &image)
    {
        const int width = image.width();
        const int height = image.height();
        // Exactly one blank separates the header from the raster, whose first byte may
        // itself look like a blank.
        if (!isSpace(peek()))
            fail("expected a blank after the " + m_format + " header, found " + found());
        get();
        const int channels = m_kind == '6' ? 3 : 1;
        // A maximum above 255 makes samples two bytes wide, most significant byte first.
        const std::size_t sampleBytes = m_maximum > 255 ? 2 : 1;
        // PBM rows are packed eight pixels to a byte and padded to a whole byte: a width of 10
        // takes (10 + 7) / 8 = 2 bytes.
        const std::size_t rowBytes = m_kind == '4'
                ? (std::size_t(width) + 7) / 8
                : std::size_t(width) * std::size_t(channels) * sampleBytes;
        const std::size_t needed = rowBytes * std::size_t(height);
        std::vector<unsigned char> row(rowBytes);
        std::size_t done = 0;
        for (int y = 0; y < height; ++y) {
            const std::size_t got = take(row.data(), rowBytes);
            // Counts the bytes of a short row too, so the message gives the true length of the
            // raster found.
            done += got;
            if (got < rowBytes)
                throw InputError("the " + m_format + " raster ends after " + std::to_string(done)
                                 + " of the " + counted(needed, "byte") + " a "
                                 + sizeText(width, height) + " picture needs");
            const std::span<Rgba> out = image.row(y);
            for (int x = 0; x < width; ++x) {
                if (m_kind == '4') {
                    // The leftmost pixel is the highest bit: x = 9 is in byte 1, shifted right by
                    // 7 - 1 = 6. A set bit is ink.
                    const bool on = (row[std::size_t(x / 8)] >> (7 - x % 8)) & 1;
                    out[std::size_t(x)] = on ? Black : White;
                    continue;
                }
                std::uint8_t samples[3] = {};
                for (int c = 0; c < channels; ++c) {
                    const std::size_t i = (std::size_t(x) * std::size_t(channels) + std::size_t(c))
                            * sampleBytes;
                    const unsigned sample
                            = sampleBytes == 2 ? (unsigned(row[i]) << 8) | row[i + 1] : row[i];
                    // Checked before scaling, since scaled() fits a byte only for samples up to
                    // the maximum.
                    if (int(sample) > m_maximum)
                        throw InputError("the sample " + std::to_string(sample) + " of row "
                                         + std::to_string(y + 1) + ", column "
                                         + std::to_string(x + 1) + " of the " + m_format
                                         + " raster is above the maximum value "
                                         + std::to_string(m_maximum));
                    samples[c] = scaled(sample);
                }
                out[std::size_t(x)] = pixelOf(samples, channels);
            }
        }
        // Stricter than the plain form: even a blank after the last row is refused. The message
        // gives sizes and not a line and column, which mean nothing in binary data.
        if (peek() >= 0)
            throw InputError("the " + m_format + " raster of a " + sizeText(width, height)
                             + " picture is " + counted(needed, "byte")
                             + ", but more bytes follow it");
    }

    // Copies up to `count` bytes and returns fewer only at the end of the input. peek() refills
    // the buffer and makes sure at least one byte is waiting, so each turn gets further. The line
    // and column are not kept up here.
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

    // A single channel is grey and is repeated for R, G and B; the pixel is opaque in either case.
    static Rgba pixelOf(const std::uint8_t *samples, int channels)
    {
        if (channels == 1)
            return { samples[0], samples[0], samples[0], 255 };
        return { samples[0], samples[1], samples[2], 255 };
    }

    ByteSource &m_source;
    const Job &m_job;
    std::array<char, 64 * 1024> m_buffer {};
    // The bytes from m_pos up to m_size are read but not yet taken; when the two are equal, peek()
    // asks the source for more.
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
    std::size_t m_line = 1;
    std::size_t m_column = 1;
    int m_kind = 0;
    std::string m_format;
    int m_maximum = 1;
    // The first 12 digits of the last number read, for messages only.
    std::string m_token;
    std::size_t m_tokenLine = 1;
    std::size_t m_tokenColumn = 1;
};

// ---- ASCII art ----

DecodedPicture readArt(ByteSource &source)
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
                         + " bytes, more than a picture of " + MonoSide + "x" + MonoSide
                         + " pixels");
    }
    // readPicture does the parsing; below, just the set pixels are drawn, and the others keep what
    // the ColorImage constructor gave them.
    const Picture art = readPicture(text);
    ColorImage image(art.width(), art.height());
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            if (art.pixel(x, y))
                image.at(x, y) = Black;
    DecodedPicture picture { "ASCII art", { image.width(), image.height() }, {} };
    picture.frames.push_back({ std::move(image), 0 });
    return picture;
}

// ---- telling the kinds apart ----

enum class Kind { Png, Jpeg, Gif, Bmp, Webp, Svg, Pnm, Other };

// The length is tested first because substr throws when the offset is past the end. A head too
// short for the magic is simply no match.
bool startsAt(std::string_view head, std::size_t offset, std::string_view magic)
{
    return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
}

// Where an XML text's markup starts: after a byte order mark and blanks.
std::size_t markupStart(std::string_view head)
{
    std::size_t start = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (start < head.size()
           && (head[start] == ' ' || head[start] == '\t' || head[start] == '\r'
               || head[start] == '\n'))
        ++start;
    return start;
}

// Goes by the first bytes alone, so a match is a guess that the chosen reader still has to
// confirm. What matches nothing is Other, which decodeAny treats as ASCII art unless
// unreadPictureKind knows it.
Kind kindOf(std::string_view head)
{
    if (head.starts_with(PngSignature))
        return Kind::Png;
    if (head.starts_with("\xFF\xD8\xFF"))
        return Kind::Jpeg;
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a"))
        return Kind::Gif;
    if (head.starts_with("BM"))
        return Kind::Bmp;
    // RIFF is a container for other things as well, such as WAV sound, so the form name after the
    // four size bytes has to match too.
    if (head.starts_with("RIFF") && startsAt(head, 8, "WEBP"))
        return Kind::Webp;
    // Takes any digit, so that P0 or P7 gets PnmReader's message about P1 to P6 and is not read as
    // ASCII art.
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '0' && head[1] <= '9')
        return Kind::Pnm;
    const std::size_t start = markupStart(head);
    // An XML declaration or a comment is enough to count as SVG, since the <svg tag itself may lie
    // beyond the head.
    for (const std::string_view markup : { "<svg", "<?xml", "<!DOCTYPE svg", "<!--" })
        if (startsAt(head, start, markup))
            return Kind::Svg;
    return Kind::Other;
}

// Enough for every signature, and for an SVG's after a few blank lines.
constexpr std::size_t HeadBytes = 64;

std::string readAll(ByteSource &source, std::size_t limit)
{
    return readBounded(source, limit);
}

} // namespace

// Control runs from here: read a short head, tell the kind from it, put the head back in front of
// the source, and call that kind's reader. PNG, GIF, netpbm and ASCII art are read as a stream;
// the others need their bytes in memory first.
DecodedPicture decodeAny(ByteSource &source, const Job &job, std::size_t limit)
{
    const Size fit = job.request.fit;
    // Both sides or neither: 0x0 asks for no fitting, while 50x0 is refused. It is the caller's
    // mistake and not the input's, hence invalid_argument and not InputError.
    if (fit.width < 0 || fit.height < 0 || (fit.width == 0) != (fit.height == 0))
        throw std::invalid_argument("a size to fit a picture to has both sides above 0, or is "
                                    "0x0 for none");
    std::string head;
    char buffer[HeadBytes];
    // A source may hand over a few bytes at a time, so the head is gathered until it is full or
    // the input ends.
    while (head.size() < HeadBytes) {
        const std::size_t got = source.read(buffer, HeadBytes - head.size());
        if (got == 0)
            break;
        head.append(buffer, got);
    }
    const Kind kind = kindOf(head);
    // Refuses a PNG of a bad size before libpng is set up. The signature takes bytes 0 to 7 and
    // the chunk length 8 to 11, so the type is at 12, the width at 16 and the height at 20.
    if (kind == Kind::Png && head.size() >= PngSizeEnd && head.substr(12, 4) == "IHDR")
        checkStated(job, "PNG", bigEndian32(head, 16), bigEndian32(head, 20));
    // Asked only when no reader claimed the head, so that a known but unsupported format is named
    // instead of failing as ASCII art.
    if (kind == Kind::Other)
        if (const std::optional<std::string_view> what = unreadPictureKind(head))
            throw InputError("this is " + std::string(*what) + "; the pictures read are "
                             + std::string(PictureKinds));
    // Moves the head away, so anything that looks at it has to come before this line.
    PrefixSource all(std::move(head), source, limit);
    switch (kind) {
    case Kind::Png:
        return readPng(all, job);
    case Kind::Jpeg:
        // The string readAll returns is a temporary that lives until decodeJpeg has returned, so
        // the view of it stays good throughout the decoding.
        return decodeJpeg(readAll(all, limit), job);
    case Kind::Gif:
        return decodeGif(all, job);
    case Kind::Bmp:
        return decodeBmp(readAll(all, limit), job);
    case Kind::Webp:
        return decodeWebp(readAll(all, limit), job);
    case Kind::Svg:
        return decodeSvg(readAll(all, limit), job);
    case Kind::Pnm:
        return PnmReader(all, job).read();
    case Kind::Other:
        break;
    }
    return readArt(all);
}

} // namespace decode

// Decodes in colour: `false` turns mono off, so Picture's smaller bounds are not applied in
// checkStated.
DecodedPicture decodePicture(ByteSource &source, const DecodeRequest &request, std::size_t limit)
{
    return decode::decodeAny(source, { request, false }, limit);
}

DecodedPicture decodePicture(std::string_view bytes, const DecodeRequest &request)
{
    TextSource source(bytes);
    // The limit is the data's own length, which reading it through once cannot exceed.
    return decodePicture(source, request, bytes.size());
}

// Names formats that are recognised but not read, or gives nullopt. A head shorter than a
// signature does not match it, so pass at least 12 bytes where there are that many.
std::optional<std::string_view> unreadPictureKind(std::string_view head)
{
    const auto at = [&](std::size_t offset, std::string_view magic) {
        return decode::startsAt(head, offset, magic);
    };
    // Signatures with a zero byte are given their length, as a view made from the bare literal
    // would end at that zero.
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4)))
        return "a TIFF picture";
    // These files open with a four-byte box size that varies, so the comparison starts at offset
    // 4.
    if (at(4, "ftypavif") || at(4, "ftypavis"))
        return "an AVIF picture";
    if (at(4, "ftypheic") || at(4, "ftypheix") || at(4, "ftypmif1") || at(4, "ftypmsf1"))
        return "a HEIF picture";
    if (at(0, "qoif"))
        return "a QOI picture";
    // JPEG XL comes as a bare codestream or in a container, each with its own signature; the same
    // goes for JPEG 2000 below.
    if (at(0, "\xFF\x0A") || at(0, std::string_view("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12)))
        return "a JPEG XL picture";
    if (at(0, std::string_view("\0\0\0\x0CjP  \x0D\x0A\x87\x0A", 12)) || at(0, "\xFF\x4F\xFF\x51"))
        return "a JPEG 2000 picture";
    if (at(0, "8BPS"))
        return "a Photoshop picture";
    return std::nullopt;
}

} // namespace glyph
