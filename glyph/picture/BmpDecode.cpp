// SPDX-License-Identifier: MIT
// BMP, read here: the OS/2 core header and the Windows ones from BITMAPINFOHEADER to V5;
// 1, 4 and 8 bits through a palette, 16 and 32 through bit fields (alpha where the masks give
// one), 24; RLE4 and RLE8; rows bottom-up or top-down. Every offset and length is checked
// against the file, and a fault says what it is and at which byte.
#include "DecodeParts.h"

#include "Counted.h"
#include "InputError.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glyph::decode {

namespace {

enum Compression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    Jpeg = 4,
    Png = 5,
    AlphaBitFields = 6,
};

constexpr std::size_t FileHeaderBytes = 14;

// One channel of a pixel of 16 or 32 bits: where its bits are, and how many.
struct Channel
{
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Channel of(std::uint32_t mask)
    {
        Channel channel { mask, 0, 0 };
        if (mask == 0)
            return channel;
        while (!((mask >> channel.shift) & 1))
            ++channel.shift;
        for (std::uint32_t rest = mask >> channel.shift; rest; rest >>= 1)
            ++channel.bits;
        return channel;
    }

    // The channel's value as 8 bits: fewer bits repeated to fill them (5-bit 31 is 255, as
    // Windows and ImageMagick read it), more cut to their top 8.
    std::uint8_t value(std::uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return std::uint8_t(v >> (bits - 8));
        std::uint32_t out = 0;
        for (int at = 8 - bits; at > -bits; at -= bits)
            out |= at >= 0 ? v << at : v >> -at;
        return std::uint8_t(out);
    }
};

class BmpReader
{
public:
    BmpReader(std::string_view bytes, const Job &job) : m_bytes(bytes), m_job(job) { }

    DecodedPicture read()
    {
        need(0, FileHeaderBytes + 4, "its header");
        const std::uint32_t dataOffset = u32(10);
        const std::uint32_t headerBytes = u32(14);
        long long width = 0;
        long long height = 0;
        std::uint32_t compression = Rgb;
        std::uint32_t colorsUsed = 0;
        std::size_t paletteEntry = 4;
        std::size_t masksEnd = FileHeaderBytes + headerBytes;
        if (headerBytes == 12) {
            // OS/2 and Windows 2: 16-bit sizes, always bottom-up, 3-byte palette entries.
            need(0, FileHeaderBytes + 12, "its header");
            width = u16(18);
            height = u16(20);
            m_bits = u16(24);
            paletteEntry = 3;
        } else if (headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 108
                   || headerBytes == 124) {
            need(0, FileHeaderBytes + headerBytes, "its header");
            width = s32(18);
            height = s32(22);
            m_bits = u16(28);
            compression = u32(30);
            colorsUsed = u32(46);
            // The masks: in the header from V2 on, else after it.
            std::size_t masks = 0;
            if (headerBytes == 40)
                masks = compression == BitFields ? 3 : compression == AlphaBitFields ? 4 : 0;
            else
                masks = headerBytes >= 56 ? 4 : 3;
            if (headerBytes == 40)
                masksEnd += masks * 4;
            need(0, FileHeaderBytes + 40 + masks * 4, "its colour masks");
            if (compression == BitFields || compression == AlphaBitFields) {
                m_red = Channel::of(u32(54));
                m_green = Channel::of(u32(58));
                m_blue = Channel::of(u32(62));
                if (masks == 4)
                    m_alpha = Channel::of(u32(66));
            }
        } else {
            throw InputError("the BMP's header is " + counted(headerBytes, "byte")
                             + " long; the headers read are of 12 (OS/2) and 40, 52, 56, 108 or "
                               "124 bytes (Windows)");
        }
        checkCompression(compression);
        const bool topDown = height < 0;
        height = topDown ? -height : height;
        if (topDown && (compression == Rle4 || compression == Rle8))
            throw InputError("the BMP is RLE-compressed and top-down, which cannot be");
        checkStated(m_job, "BMP", width, height);
        m_width = int(width);
        m_height = int(height);

        if (m_bits <= 8)
            readPalette(masksEnd, colorsUsed, paletteEntry);
        if (compression == Rgb && m_bits == 16) {
            m_red = Channel::of(0x7C00);
            m_green = Channel::of(0x03E0);
            m_blue = Channel::of(0x001F);
        }
        if (dataOffset < masksEnd)
            throw InputError("the BMP's pixels start at byte " + std::to_string(dataOffset)
                             + ", inside its header, which ends at byte "
                             + std::to_string(masksEnd));
        if (dataOffset >= m_bytes.size())
            throw InputError("the BMP is cut short: its pixels start at byte "
                             + std::to_string(dataOffset) + ", but the file ends at byte "
                             + std::to_string(m_bytes.size()));

        ColorImage image(m_width, m_height,
                         compression == Rle4 || compression == Rle8 ? Transparent : Black);
        if (compression == Rle4 || compression == Rle8)
            readRle(image, dataOffset, compression == Rle4);
        else
            readRows(image, dataOffset, topDown);
        if (m_alpha.bits > 0)
            opaqueWhenNoAlpha(image);
        DecodedPicture picture { "BMP", { m_width, m_height }, {} };
        picture.frames.push_back({ std::move(image), 0 });
        return picture;
    }

private:
    // Throws unless `count` bytes from `at` are in the file.
    void need(std::size_t at, std::size_t count, const std::string &what) const
    {
        if (at + count > m_bytes.size())
            throw InputError("the BMP is cut short: " + what + " ends at byte "
                             + std::to_string(at + count) + ", but the file ends at byte "
                             + std::to_string(m_bytes.size()));
    }
    std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }
    std::uint32_t u16(std::size_t at) const { return byte(at) | byte(at + 1) << 8; }
    std::uint32_t u32(std::size_t at) const
    {
        return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    }
    long long s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }

    void checkCompression(std::uint32_t compression) const
    {
        const std::string bits = counted(m_bits, "bit");
        switch (compression) {
        case Rgb:
            if (m_bits == 1 || m_bits == 4 || m_bits == 8 || m_bits == 16 || m_bits == 24
                || m_bits == 32)
                return;
            throw InputError("the BMP has " + bits
                             + " a pixel; those read have 1, 4, 8, 16, 24 or 32");
        case Rle8:
        case Rle4:
            if (m_bits == (compression == Rle8 ? 8u : 4u))
                return;
            throw InputError(std::string("the BMP is ") + (compression == Rle8 ? "RLE8" : "RLE4")
                             + " with " + bits + " a pixel, which cannot be");
        case BitFields:
        case AlphaBitFields:
            if (m_bits == 16 || m_bits == 32)
                return;
            throw InputError("the BMP has bit fields with " + bits
                             + " a pixel; bit fields are of 16 or 32 bits");
        case Jpeg:
            throw InputError("the BMP holds a JPEG, which is not read; read the JPEG itself");
        case Png:
            throw InputError("the BMP holds a PNG, which is not read; read the PNG itself");
        default:
            throw InputError("the BMP's compression " + std::to_string(compression)
                             + " is unknown");
        }
    }

    void readPalette(std::size_t at, std::uint32_t colorsUsed, std::size_t entryBytes)
    {
        const std::uint32_t most = 1u << m_bits;
        const std::uint32_t count = colorsUsed == 0 ? most : std::min(colorsUsed, most);
        need(at, count * entryBytes, "its palette of " + counted(count, "colour"));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = at + i * entryBytes;
            m_palette[i] = { std::uint8_t(byte(entry + 2)), std::uint8_t(byte(entry + 1)),
                             std::uint8_t(byte(entry)), 255 };
        }
    }

    void readRows(ColorImage &image, std::size_t start, bool topDown)
    {
        const std::size_t used = (std::size_t(m_width) * m_bits + 7) / 8;
        const std::size_t stride = (std::size_t(m_width) * m_bits + 31) / 32 * 4;
        // The last row's padding may be left out.
        need(start, stride * std::size_t(m_height - 1) + used,
             "its pixels, " + std::to_string(m_width) + "x" + std::to_string(m_height) + " at "
                     + std::to_string(m_bits) + " bits from byte " + std::to_string(start) + ",");
        for (int r = 0; r < m_height; ++r) {
            const std::size_t row = start + std::size_t(r) * stride;
            Rgba *out = image.row(topDown ? r : m_height - 1 - r).data();
            for (int x = 0; x < m_width; ++x)
                out[x] = pixel(row, x);
        }
    }

    Rgba pixel(std::size_t row, int x) const
    {
        switch (m_bits) {
        case 1:
        case 4:
        case 8: {
            const std::size_t bit = std::size_t(x) * m_bits;
            const std::uint32_t index
                    = (byte(row + bit / 8) >> (8 - m_bits - bit % 8)) & ((1u << m_bits) - 1);
            return m_palette[index];
        }
        case 16:
            return fields(u16(row + std::size_t(x) * 2));
        case 24: {
            const std::size_t at = row + std::size_t(x) * 3;
            return { std::uint8_t(byte(at + 2)), std::uint8_t(byte(at + 1)), std::uint8_t(byte(at)),
                     255 };
        }
        default: {
            const std::size_t at = row + std::size_t(x) * 4;
            if (m_red.bits == 0 && m_green.bits == 0 && m_blue.bits == 0)
                return { std::uint8_t(byte(at + 2)), std::uint8_t(byte(at + 1)),
                         std::uint8_t(byte(at)), 255 }; // the fourth byte unused
            return fields(u32(at));
        }
        }
    }

    Rgba fields(std::uint32_t value) const
    {
        return { m_red.value(value), m_green.value(value), m_blue.value(value),
                 m_alpha.bits > 0 ? m_alpha.value(value) : std::uint8_t(255) };
    }

    // An alpha mask over a channel that is 0 throughout is a BMP written without alpha in
    // mind: shown opaque, as browsers show it.
    static void opaqueWhenNoAlpha(ColorImage &image)
    {
        for (const Rgba &p : image.pixels())
            if (p.a != 0)
                return;
        for (int y = 0; y < image.height(); ++y)
            for (Rgba &p : image.row(y))
                p.a = 255;
    }

    // RLE data from `start` to the end of the file. Pixels that a delta or an early end of
    // line passes over stay transparent, as browsers show them. `x` may run past the row's
    // end; those pixels are dropped.
    void readRle(ColorImage &image, std::size_t start, bool four)
    {
        const std::string name = four ? "RLE4" : "RLE8";
        int x = 0;
        int y = 0; // from the bottom
        std::size_t at = start;
        const auto put = [&](std::uint32_t index, std::size_t where) {
            if (y >= m_height)
                throw InputError("the BMP's " + name + " data at byte " + std::to_string(where)
                                 + " go on past the picture's last row");
            // A run past the row's end is cut there: ImageMagick writes the rows' padding too.
            if (x < m_width)
                image.at(x, m_height - 1 - y) = m_palette[index];
            ++x;
        };
        for (;;) {
            if (at + 2 > m_bytes.size()) {
                if (y >= m_height)
                    return; // every row is there; only the end mark is missing
                throw InputError("the BMP is cut short: its " + name + " data end at byte "
                                 + std::to_string(m_bytes.size()) + ", at row "
                                 + std::to_string(m_height - y) + " from the top");
            }
            const std::uint32_t count = byte(at);
            const std::uint32_t value = byte(at + 1);
            if (count > 0) {
                // A run: one index repeated, or for RLE4 two indices in turn.
                for (std::uint32_t i = 0; i < count; ++i)
                    put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value, at);
                at += 2;
                continue;
            }
            if (value == 0) { // end of line
                x = 0;
                ++y;
                at += 2;
            } else if (value == 1) { // end of picture
                return;
            } else if (value == 2) { // delta: right and up
                need(at + 2, 2, "its " + name + " delta at byte " + std::to_string(at));
                x = std::min(x, m_width) + int(byte(at + 2));
                y += int(byte(at + 3));
                if (x > m_width || y > m_height)
                    throw InputError("the BMP's " + name + " delta at byte " + std::to_string(at)
                                     + " moves past the picture's edge");
                at += 4;
            } else { // absolute: `value` indices as they are, padded to 2 bytes
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                need(at + 2, bytes,
                     "its " + name + " run of " + counted(value, "pixel") + " at byte "
                             + std::to_string(at));
                for (std::uint32_t i = 0; i < value; ++i) {
                    const std::uint32_t b = byte(at + 2 + (four ? i / 2 : i));
                    put(four ? (i % 2 == 0 ? b >> 4 : b & 0x0F) : b, at);
                }
                at += 2 + (bytes + 1) / 2 * 2;
            }
        }
    }

    std::string_view m_bytes;
    const Job &m_job;
    std::uint32_t m_bits = 0;
    int m_width = 0;
    int m_height = 0;
    // An index past the palette is opaque black, as browsers show it.
    std::array<Rgba, 256> m_palette { [] {
        std::array<Rgba, 256> black;
        black.fill(Black);
        return black;
    }() };
    Channel m_red;
    Channel m_green;
    Channel m_blue;
    Channel m_alpha;
};

} // namespace

DecodedPicture decodeBmp(std::string_view bytes, const Job &job)
{
    return BmpReader(bytes, job).read();
}

} // namespace glyph::decode
