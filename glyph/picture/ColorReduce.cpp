// SPDX-License-Identifier: MIT
#include "ColorReduce.h"

#include "InputError.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>

namespace glyph {

namespace {

// Values are carried in sixteenths of a sample, so that a grey's luminance and a diffused
// error keep their fractions while the arithmetic stays in integers.
constexpr int Unit = 16;
// The largest carried value, 4080. Ladder's tables are indexed by value, so whatever reaches them
// must lie in 0..Top.
constexpr int Top = 255 * Unit;

// The 8 x 8 Bayer matrix, as the 1-bit readers use it: each value 0..63 once.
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

// 2 * Bayer + 1: the threshold at x, y in 128ths.
int bayerThreshold(int x, int y)
{
    // The mask repeats the matrix every 8 pixels: x = 9, y = 0 reads the entry for x = 1, 32, and
    // gives 65. Results are odd, from 1 to 127, so a threshold is never 0 or a full step.
    return 2 * Bayer[std::size_t(y & 7)][std::size_t(x & 7)] + 1;
}

// Spreads 0..31 over 0..255 by repeating the top bits at the bottom, so that 31 gives 248 | 7 =
// 255 and not 248.
int widen5(int v)
{
    return v << 3 | v >> 2;
}

// The same for 0..63: 63 gives 252 | 3 = 255.
int widen6(int v)
{
    return v << 2 | v >> 4;
}

// The levels one channel of a display shows (8-bit samples, lowest first, each code's
// level at the code's index), and which of them a value takes.
class Ladder
{
public:
    // Builds both tables for each value 0..Top, so that choosing a level later is a lookup.
    // `level` must give ascending samples starting at 0, or `below` would not be the level under
    // the value.
    template<typename Level>
    Ladder(int count, Level level) : m_below(Top + 1), m_nearest(Top + 1)
    {
        for (int code = 0; code < count; ++code)
            m_levels.push_back(std::uint8_t(level(code)));
        int below = 0;
        for (int value = 0; value <= Top; ++value) {
            // Values only rise, so `below` only moves up and one pass over them serves all levels.
            // The last level has none above it and holds to the end.
            while (below + 1 < count && m_levels[std::size_t(below) + 1] * Unit <= value)
                ++below;
            m_below[std::size_t(value)] = std::uint8_t(below);
            // Doubling the distance avoids a fraction, and >= gives a tie to the upper level. For
            // Gray2, levels 0 and 85 are 1360 units apart: 679 stays at code 0, 680 takes code 1.
            const bool upper = below + 1 < count
                    && 2 * (value - m_levels[std::size_t(below)] * Unit)
                            >= (m_levels[std::size_t(below) + 1] - m_levels[std::size_t(below)])
                                    * Unit;
            m_nearest[std::size_t(value)] = std::uint8_t(below + (upper ? 1 : 0));
        }
    }

    int level(int code) const { return m_levels[std::size_t(code)]; }

    // The code of the level nearest `value` (0..Top), the brighter of two as near.
    int nearest(int value) const { return m_nearest[std::size_t(value)]; }

    // The code of the level below `value` or the one above it, the upper where the value's
    // place between them, in 128ths, exceeds `threshold`.
    int ordered(int value, int threshold) const
    {
        const int below = m_below[std::size_t(value)];
        // At the top level there is no step to divide, and level(below + 1) would read past the
        // end.
        if (std::size_t(below) + 1 == m_levels.size())
            return below;
        const int low = level(below) * Unit;
        const int step = (level(below + 1) - level(below)) * Unit;
        // Compares the two fractions by multiplying across, without division. For Gray2 a value of
        // 340 lies a quarter of the way up the 1360-unit step, so thresholds 1 to 31 take the
        // upper level: 16 of the matrix's 64 cells. A value exactly on a level stays there, as the
        // threshold is at least 1.
        return (value - low) * 128 > threshold * step ? below + 1 : below;
    }

private:
    std::vector<std::uint8_t> m_levels;
    std::vector<std::uint8_t> m_below; // the code of the highest level at or below a value
    std::vector<std::uint8_t> m_nearest;
};

// The channels of a mode: one for grey, red, green and blue for colour; none for bwr and
// argb8888, which have no ladder of levels to walk.
struct Channels
{
    int count = 0;
    // Points to the static ladders in channelsOf; entries from `count` on are null.
    std::array<const Ladder *, 3> ladders {};
};

// The ladders are static: built on the first call, then shared, so the pointers handed out stay
// valid. unpackImage reads its levels from the same ladders that the reducing side chooses from.
Channels channelsOf(ColorMode mode)
{
    static const Ladder gray2(4, [](int v) { return v * 255 / 3; });
    static const Ladder gray4(16, [](int v) { return v * 255 / 15; });
    static const Ladder every(256, [](int v) { return v; });
    static const Ladder five(32, widen5);
    static const Ladder six(64, widen6);
    // rgb332 as a panel draws it: through rgb565's 5 and 6 bits, blue through a table.
    static const Ladder red3(8, [](int v) { return widen5(v << 2 | v >> 1); });
    static const Ladder green3(8, [](int v) { return widen6(v << 3 | v); });
    static const Ladder blue2(4, [](int v) {
        constexpr std::array<int, 4> Blue { 0, 11, 21, 31 };
        return widen5(Blue[std::size_t(v)]);
    });
    switch (mode) {
    case ColorMode::Gray2:
        return { 1, { &gray2 } };
    case ColorMode::Gray4:
        return { 1, { &gray4 } };
    case ColorMode::Gray8:
        return { 1, { &every } };
    case ColorMode::Rgb332:
        return { 3, { &red3, &green3, &blue2 } };
    case ColorMode::Rgb565:
        return { 3, { &five, &six, &five } };
    case ColorMode::Rgb888:
        return { 3, { &every, &every, &every } };
    case ColorMode::Mono:
    case ColorMode::Argb8888:
    case ColorMode::Bwr:
        break;
    }
    return {};
}

bool isGray(ColorMode mode)
{
    return mode == ColorMode::Gray2 || mode == ColorMode::Gray4 || mode == ColorMode::Gray8;
}

// The bytes a pixel takes in modes of whole bytes; 0 for the packed ones.
int pixelBytes(ColorMode mode)
{
    // Bwr is named apart because its pixels are single bits in two planes, so no pixel has bytes
    // of its own to reverse.
    const int bits = bitsPerPixel(mode);
    return mode == ColorMode::Bwr || bits < 8 ? 0 : bits / 8;
}

// Called on entry by reduceImage, unpackImage and packedFromBytes, so the Mono cases in the
// switches further on have nothing to do.
void checkMode(ColorMode mode)
{
    if (mode == ColorMode::Mono)
        throw std::invalid_argument("mono pictures are made by the 1-bit readers");
}

// ---- error diffusion ----

// The errors carried to this row, the next and the one after, each with two pixels of
// margin either side where the errors past an edge fall.
class Carry
{
public:
    Carry(int width, int channels) : m_channels(channels)
    {
        // Two pixels of margin on each side make x from -2 to width + 1 valid, which is as far as
        // Atkinson's weights reach. It spares diffuseRow any test for the edges.
        for (auto &row : m_rows)
            row.assign((std::size_t(width) + 4) * std::size_t(channels), 0);
    }

    // `row` counts from the current one: 0, 1 or 2. The pointer is to the pixel's first channel.
    int *at(int row, int x)
    {
        return m_rows[std::size_t(row)].data() + std::size_t(x + 2) * std::size_t(m_channels);
    }

    // The next row's errors become the current ones. The finished row's buffer moves to the end
    // and is cleared, or its old errors would be added again two rows later. Pointers from at() no
    // longer match their rows after this.
    void nextRow()
    {
        std::rotate(m_rows.begin(), m_rows.begin() + 1, m_rows.end());
        std::fill(m_rows[2].begin(), m_rows[2].end(), 0);
    }

private:
    int m_channels;
    std::array<std::vector<int>, 3> m_rows;
};

// One row of `channels` values a pixel (0..Top) through error diffusion: `choose(x, value,
// shown)` picks the pixel's colour for the carried values and says what it shows.
template<typename Choose>
void diffuseRow(int width, int channels, bool atkinson, const int *values, Carry &carry,
                Choose choose)
{
    std::array<int, 3> value {};
    std::array<int, 3> shown {};
    // Each row's errors from pixel x's, one pixel `channels` apart.
    int *here = carry.at(0, 0);
    int *below = carry.at(1, 0);
    int *further = carry.at(2, 0);
    for (int x = 0; x < width; ++x, here += channels, below += channels, further += channels) {
        // Clamping keeps the value within Ladder's tables and stops errors from piling up where no
        // level can absorb them. All channels are ready before the choice, because bwr picks one
        // colour from the three together.
        for (int c = 0; c < channels; ++c)
            value[std::size_t(c)] = std::clamp(values[x * channels + c] + here[c], 0, Top);
        choose(x, value, shown);
        for (int c = 0; c < channels; ++c) {
            const int error = value[std::size_t(c)] - shown[std::size_t(c)];
            if (error == 0)
                continue;
            // Offsets from pixel x's first channel to the same channel of its neighbours. With
            // three channels and c = 1, the right one is 4 and the left one -2.
            const int right = channels + c;
            const int left = c - channels;
            if (atkinson) {
                // An error of 100 gives parts of 12, so 72 is carried on and 28 dropped.
                const int part = error / 8; // 6/8 of the error carried, as Atkinson's
                here[right] += part;
                here[right + channels] += part;
                below[left] += part;
                below[c] += part;
                below[right] += part;
                further[c] += part;
            } else {
                // An error of 100 splits into 43, 18 and 31 by truncation, and the pixel below to
                // the right gets the remaining 8.
                const int ahead = error * 7 / 16;
                const int belowLeft = error * 3 / 16;
                const int under = error * 5 / 16;
                here[right] += ahead;
                below[left] += belowLeft;
                below[c] += under;
                below[right] += error - ahead - belowLeft - under; // the rest: none is lost
            }
        }
    }
    // Only after the whole row, since here, below and further point into the buffers that this
    // moves.
    carry.nextRow();
}

// ---- reducing ----

Rgba composited(Rgba pixel, Rgba background)
{
    if (pixel.a == 255)
        return pixel;
    const int a = pixel.a;
    const auto mix = [a](int top, int under) {
        // Adding 127 rounds to the nearest: black at alpha 128 over white gives (0 + 255 * 127 +
        // 127) / 255 = 127.
        return std::uint8_t((top * a + under * (255 - a) + 127) / 255);
    };
    return { mix(pixel.r, background.r), mix(pixel.g, background.g), mix(pixel.b, background.b),
             255 };
}

// The luminance in Units, rounded.
int luminance(Rgba pixel)
{
    // The weights add up to 1000, so white gives exactly Top and the result needs no clamp. The
    // multiplication by Unit comes before the division, which keeps the fraction in sixteenths.
    return ((299 * pixel.r + 587 * pixel.g + 114 * pixel.b) * Unit + 500) / 1000;
}

// bwr's colours, by code: the order the nearest is looked for in.
enum BwrColour : std::uint8_t { BwrBlack, BwrWhite, BwrRed };

// Indexed by BwrColour, so the rows must stay in the order of the enum.
constexpr std::array<std::array<int, 3>, 3> BwrShown { {
        { 0, 0, 0 },
        { Top, Top, Top },
        { Top, 0, 0 },
} };

// Squared distance over red, green and blue. An equal distance keeps the colour tried earlier, so
// black goes before white and white before red.
std::uint8_t nearestOfBwr(const std::array<int, 3> &value)
{
    std::uint8_t best = BwrBlack;
    long long bestDistance = -1;
    for (std::uint8_t colour : { BwrBlack, BwrWhite, BwrRed }) {
        long long distance = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const long long d = value[c] - BwrShown[colour][c];
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = colour;
            bestDistance = distance;
        }
    }
    return best;
}

// Used for bwr without dithering. Red must be the largest sample, at least 96, stand out by at
// least half its own value, and have green and blue close together. 200, 60, 40 has a chroma of
// 160 and a gap of 20, so it is red. Orange 255, 165, 0 fails because twice 165 exceeds 255; its
// luminance of about 173 makes it white.
std::uint8_t bwrByHue(Rgba pixel)
{
    const int r = pixel.r;
    const int g = pixel.g;
    const int b = pixel.b;
    const int chroma = r - std::min(g, b);
    if (r >= g && r >= b && r >= 96 && 2 * chroma >= r && 2 * std::abs(g - b) <= chroma)
        return BwrRed;
    return luminance(pixel) < 128 * Unit ? BwrBlack : BwrWhite;
}

// Reduces a picture a row at a time: the row's values, then a code a channel (or a bwr
// colour a pixel), then the packed bytes.
class Reducer
{
public:
    // Bwr has no ladders but still needs three values a pixel, so its channel count is set here.
    // Argb8888 gets a count of 0 and empty row buffers, which copyArgb does not touch.
    Reducer(const ColorImage &image, const ColorReading &reading)
        : m_image(image), m_reading(reading), m_width(image.width()),
          m_channels(reading.mode == ColorMode::Bwr ? Channels { 3, {} }
                                                    : channelsOf(reading.mode)),
          m_values(std::size_t(m_width) * std::size_t(m_channels.count)), m_codes(m_values.size()),
          m_carry(m_width, m_channels.count)
    {
        m_packed.mode = reading.mode;
        m_packed.width = image.width();
        m_packed.height = image.height();
        const std::size_t size = rowBytes(reading.mode, m_width) * std::size_t(image.height());
        // Both bwr planes start with all bits set, meaning white, and pack clears bits. The other
        // modes start at 0, which pack relies on when it ORs Gray2 and Gray4 codes into place.
        // Unused bits at a row's end keep the starting value.
        if (reading.mode == ColorMode::Bwr) {
            m_packed.bytes.assign(size, 0xFF);
            m_packed.red.assign(size, 0xFF);
        } else {
            m_packed.bytes.assign(size, 0);
        }
    }

    // Rows go from top to bottom because diffusion hands errors downwards through m_carry. The
    // result is moved out, so a Reducer serves for one call.
    PackedImage reduce()
    {
        for (int y = 0; y < m_image.height(); ++y) {
            if (m_reading.mode == ColorMode::Argb8888) {
                copyArgb(y);
                continue;
            }
            readRow(y);
            if (m_reading.mode == ColorMode::Bwr)
                chooseBwr(y);
            else
                chooseLevels(y);
            pack(y);
        }
        return std::move(m_packed);
    }

private:
    // Alpha is kept, so neither the background nor the dither setting has any effect in this mode.
    // The bytes go out as A, R, G, B.
    void copyArgb(int y)
    {
        std::uint8_t *to = rowOf(m_packed.bytes, y);
        for (const Rgba pixel : m_image.row(y)) {
            *to++ = pixel.a;
            *to++ = pixel.r;
            *to++ = pixel.g;
            *to++ = pixel.b;
        }
    }

    // Writes one value a pixel for the grey modes and three for the rest, which must match
    // m_channels.count, as m_values is sized by it.
    void readRow(int y)
    {
        int *value = m_values.data();
        const bool gray = isGray(m_reading.mode);
        for (const Rgba each : m_image.row(y)) {
            const Rgba pixel = composited(each, m_reading.background);
            if (gray) {
                *value++ = luminance(pixel);
            } else {
                *value++ = pixel.r * Unit;
                *value++ = pixel.g * Unit;
                *value++ = pixel.b * Unit;
            }
        }
    }

    void chooseLevels(int y)
    {
        const int count = m_channels.count;
        const auto &ladders = m_channels.ladders;
        switch (m_reading.dither) {
        case Dither::None:
            // The values are interleaved by channel, so the remainder of i picks the ladder.
            for (std::size_t i = 0; i < m_values.size(); ++i)
                m_codes[i] = std::uint8_t(ladders[i % std::size_t(count)]->nearest(m_values[i]));
            break;
        case Dither::Ordered:
            for (int x = 0; x < m_width; ++x) {
                // One threshold serves all channels of a pixel, so equal channels with equal
                // ladders get equal codes.
                const int threshold = bayerThreshold(x, y);
                for (int c = 0; c < count; ++c) {
                    const std::size_t i = std::size_t(x * count + c);
                    m_codes[i] = std::uint8_t(
                            ladders[std::size_t(c)]->ordered(m_values[i], threshold));
                }
            }
            break;
        case Dither::FloydSteinberg:
        case Dither::Atkinson:
            diffuseRow(m_width, count, m_reading.dither == Dither::Atkinson, m_values.data(),
                       m_carry,
                       [&](int x, const std::array<int, 3> &value, std::array<int, 3> &shown) {
                           for (std::size_t c = 0; c < std::size_t(count); ++c) {
                               const int code = ladders[c]->nearest(value[c]);
                               m_codes[std::size_t(x * count) + c] = std::uint8_t(code);
                               // What the panel will show, not the wanted value: diffuseRow takes
                               // the difference between the two as the error.
                               shown[c] = ladders[c]->level(code) * Unit;
                           }
                       });
            break;
        }
    }

    void chooseBwr(int y)
    {
        switch (m_reading.dither) {
        case Dither::None:
            // Reads the original pixels instead of m_values, since the rules for hue work on 8-bit
            // samples. Only the first m_width entries of m_codes are used for bwr.
            for (int x = 0; x < m_width; ++x)
                m_codes[std::size_t(x)]
                        = bwrByHue(composited(m_image.at(x, y), m_reading.background));
            break;
        case Dither::Ordered:
            for (int x = 0; x < m_width; ++x) {
                // The threshold as a shift of -1/2..1/2 of the whole range.
                const int shift = (bayerThreshold(x, y) * Top) / 128 - Top / 2;
                std::array<int, 3> value {};
                // The shift runs from -2009 to 2008. Subtracting it makes low thresholds brighten
                // a pixel, the same direction as in Ladder::ordered, and the clamp brings the
                // result back into range.
                for (std::size_t c = 0; c < 3; ++c)
                    value[c] = std::clamp(m_values[std::size_t(x) * 3 + c] - shift, 0, Top);
                m_codes[std::size_t(x)] = nearestOfBwr(value);
            }
            break;
        case Dither::FloydSteinberg:
        case Dither::Atkinson:
            diffuseRow(m_width, 3, m_reading.dither == Dither::Atkinson, m_values.data(), m_carry,
                       [&](int x, const std::array<int, 3> &value, std::array<int, 3> &shown) {
                           const std::uint8_t colour = nearestOfBwr(value);
                           m_codes[std::size_t(x)] = colour;
                           shown = BwrShown[colour];
                       });
            break;
        }
    }

    // Expects the row's codes in m_codes, so it runs after the choosing step.
    void pack(int y)
    {
        const ColorMode mode = m_reading.mode;
        std::uint8_t *to = rowOf(m_packed.bytes, y);
        const std::uint8_t *code = m_codes.data();
        switch (mode) {
        case ColorMode::Gray2:
        case ColorMode::Gray4: {
            const int bits = bitsPerPixel(mode);
            const int perByte = 8 / bits;
            // The leftmost pixel takes the highest bits. For Gray2, x = 1 shifts by 8 - 2 * 2 = 4
            // and lands in bits 5 and 4.
            for (int x = 0; x < m_width; ++x)
                to[x / perByte] |= std::uint8_t(code[x] << (8 - bits * (x % perByte + 1)));
            break;
        }
        case ColorMode::Gray8:
        case ColorMode::Rgb888:
            // Every code of these modes equals its 8-bit sample, so the codes are already the
            // bytes.
            std::copy(code, code + m_values.size(), to);
            break;
        case ColorMode::Rgb332:
            for (int x = 0; x < m_width; ++x, code += 3)
                *to++ = std::uint8_t(code[0] << 5 | code[1] << 2 | code[2]);
            break;
        case ColorMode::Rgb565:
            for (int x = 0; x < m_width; ++x, code += 3) {
                // The high byte goes first: full red, codes 31, 0, 0, gives 0xF800 and the bytes
                // F8 00. orderedBytes swaps them for little-endian output.
                const unsigned value = unsigned(code[0]) << 11 | unsigned(code[1]) << 5 | code[2];
                *to++ = std::uint8_t(value >> 8);
                *to++ = std::uint8_t(value);
            }
            break;
        case ColorMode::Bwr: {
            std::uint8_t *red = rowOf(m_packed.red, y);
            for (int x = 0; x < m_width; ++x) {
                const auto bit = std::uint8_t(0x80 >> (x % 8));
                // A clear bit in the first plane is black and a clear bit in the red plane is red.
                // White leaves both set, and no pixel clears both.
                if (code[x] == BwrBlack)
                    to[x / 8] &= std::uint8_t(~bit);
                else if (code[x] == BwrRed)
                    red[x / 8] &= std::uint8_t(~bit);
            }
            break;
        }
        case ColorMode::Mono:
        case ColorMode::Argb8888:
            break;
        }
    }

    std::uint8_t *rowOf(std::vector<std::uint8_t> &plane, int y) const
    {
        return plane.data() + std::size_t(y) * rowBytes(m_reading.mode, m_width);
    }

    const ColorImage &m_image;
    ColorReading m_reading;
    int m_width;
    // Members are initialised in the order declared here: m_values needs m_width and m_channels,
    // and m_codes needs m_values.
    Channels m_channels;
    std::vector<int> m_values; // the row's values, in Units, `m_channels.count` a pixel
    std::vector<std::uint8_t> m_codes; // a code a channel, or bwr's colour a pixel
    Carry m_carry;
    PackedImage m_packed;
};

std::string sizeText(Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// As a size is given: "160x128".
std::string settingText(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

} // namespace

namespace {

// Grey levels taken pixel by pixel, the everyday job of a grey panel, in one pass a row:
// the luminance from tables of each sample's part, the nearest level, its bits in place.
// The same rules as the Reducer's, which it agrees with pixel for pixel.
PackedImage nearestGrey(const ColorImage &image, const ColorReading &reading)
{
    struct Parts
    {
        std::array<int, 256> r {};
        std::array<int, 256> g {};
        std::array<int, 256> b {};
    };
    // Built once, on the first call. The parts leave out the rounding and the division, so that
    // their sum plus 500, divided by 1000, equals what luminance gives.
    static const Parts parts = [] {
        Parts p;
        for (int v = 0; v < 256; ++v) {
            p.r[std::size_t(v)] = 299 * v * Unit;
            p.g[std::size_t(v)] = 587 * v * Unit;
            p.b[std::size_t(v)] = 114 * v * Unit;
        }
        return p;
    }();
    // Only a mode with a ladder may come here, as the pointer is null otherwise; reduceImage
    // passes grey modes alone.
    const Ladder &ladder = *channelsOf(reading.mode).ladders[0];
    const int bits = bitsPerPixel(reading.mode);
    const std::size_t stride = rowBytes(reading.mode, image.width());
    PackedImage packed;
    packed.mode = reading.mode;
    packed.width = image.width();
    packed.height = image.height();
    packed.bytes.assign(stride * std::size_t(image.height()), 0);
    // Neighbours are often the same colour (flat areas, gradients along a row): the last
    // pixel's code is kept for the next.
    const auto codeOf = [&](Rgba pixel) {
        if (pixel.a != 255)
            pixel = composited(pixel, reading.background);
        return unsigned(ladder.nearest(
                (parts.r[pixel.r] + parts.g[pixel.g] + parts.b[pixel.b] + 500) / 1000));
    };
    const auto rows = [&](auto place) {
        for (int y = 0; y < image.height(); ++y) {
            std::uint8_t *to = packed.bytes.data() + std::size_t(y) * stride;
            const std::span<const Rgba> row = image.row(y);
            // An empty row has no first pixel to read, so the stand-by values are used and the
            // loop below does not run.
            Rgba last = row.empty() ? Rgba {} : row[0];
            unsigned code = row.empty() ? 0 : codeOf(last);
            for (std::size_t x = 0; x < row.size(); ++x) {
                if (!(row[x] == last)) {
                    last = row[x];
                    code = codeOf(last);
                }
                place(to, x, code);
            }
        }
    };
    switch (bits) {
    case 2:
        // x >> 2 is the byte and x & 3 the place in it, giving shifts of 6, 4, 2 and 0, the same
        // layout as pack's.
        rows([](std::uint8_t *to, std::size_t x, unsigned code) {
            to[x >> 2] |= std::uint8_t(code << (6 - 2 * (x & 3)));
        });
        break;
    case 4:
        rows([](std::uint8_t *to, std::size_t x, unsigned code) {
            to[x >> 1] |= std::uint8_t(code << ((x & 1) ? 0 : 4));
        });
        break;
    default:
        rows([](std::uint8_t *to, std::size_t x, unsigned code) { to[x] = std::uint8_t(code); });
        break;
    }
    return packed;
}

} // namespace

// Throws std::invalid_argument for Mono. Grey without dithering takes the one-pass way; the other
// cases go through a Reducer.
PackedImage reduceImage(const ColorImage &image, const ColorReading &reading)
{
    checkMode(reading.mode);
    if (isGray(reading.mode) && reading.dither == Dither::None)
        return nearestGrey(image, reading);
    return Reducer(image, reading).reduce();
}

// Turns packed bytes back into the colours a panel would show, with each pixel opaque except in
// Argb8888. It expects the byte order that reduceImage makes, high byte first; little-endian input
// has to go through packedFromBytes before.
ColorImage unpackImage(const PackedImage &packed)
{
    const ColorMode mode = packed.mode;
    checkMode(mode);
    const std::size_t stride = rowBytes(mode, packed.width);
    // A negative height counts as 0 here, as its conversion to size_t would wrap to a huge number.
    // The test that follows still rejects it.
    const std::size_t size = stride * std::size_t(std::max(packed.height, 0));
    if (packed.width < 0 || packed.height < 0 || packed.bytes.size() != size
        || (mode == ColorMode::Bwr && packed.red.size() != size))
        throw std::invalid_argument("the packed bytes do not fill the picture");
    ColorImage image(packed.width, packed.height);
    const Channels channels = channelsOf(mode);
    // For modes with ladders only; the Bwr and Argb8888 cases below must not call it.
    const auto shown = [&](int channel, unsigned code) {
        return std::uint8_t(channels.ladders[std::size_t(channel)]->level(int(code)));
    };
    for (int y = 0; y < packed.height; ++y) {
        const std::uint8_t *from = packed.bytes.data() + std::size_t(y) * stride;
        const auto to = image.row(y);
        for (int x = 0; x < packed.width; ++x) {
            Rgba &pixel = to[std::size_t(x)];
            switch (mode) {
            case ColorMode::Gray2:
            case ColorMode::Gray4:
            case ColorMode::Gray8: {
                const int bits = bitsPerPixel(mode);
                const int perByte = 8 / bits;
                // Undoes pack's shift, then masks off the pixels to the left. For Gray2, x = 1 is
                // from[0] >> 4 & 3. For Gray8 the shift is 0 and the mask 255.
                const unsigned code = unsigned(from[x / perByte] >> (8 - bits * (x % perByte + 1)))
                        & ((1u << bits) - 1);
                const std::uint8_t grey = shown(0, code);
                pixel = { grey, grey, grey, 255 };
                break;
            }
            case ColorMode::Rgb332: {
                const unsigned code = from[x];
                pixel = { shown(0, code >> 5), shown(1, code >> 2 & 7), shown(2, code & 3), 255 };
                break;
            }
            case ColorMode::Rgb565: {
                const unsigned code = unsigned(from[2 * x]) << 8 | from[2 * x + 1];
                pixel = { shown(0, code >> 11), shown(1, code >> 5 & 63), shown(2, code & 31),
                          255 };
                break;
            }
            case ColorMode::Rgb888:
                pixel = { from[3 * x], from[3 * x + 1], from[3 * x + 2], 255 };
                break;
            case ColorMode::Argb8888:
                pixel = { from[4 * x + 1], from[4 * x + 2], from[4 * x + 3], from[4 * x] };
                break;
            case ColorMode::Bwr: {
                const auto bit = std::uint8_t(0x80 >> (x % 8));
                const std::uint8_t red = packed.red[std::size_t(y) * stride + std::size_t(x / 8)];
                // The red plane is looked at first, so a pixel whose bit is clear in both planes
                // is red.
                if ((red & bit) == 0)
                    pixel = { 255, 0, 0, 255 };
                else
                    pixel = (from[x / 8] & bit) == 0 ? Black : White;
                break;
            }
            case ColorMode::Mono:
                break;
            }
        }
    }
    return image;
}

// Big returns the bytes unchanged. Little reverses them within each pixel, so Argb8888's A, R, G,
// B becomes B, G, R, A and Rgb888 becomes B, G, R. Only `bytes` is handled; the red plane is not
// returned.
std::vector<std::uint8_t> orderedBytes(const PackedImage &packed, ByteOrder order)
{
    std::vector<std::uint8_t> bytes = packed.bytes;
    const int each = pixelBytes(packed.mode);
    // Modes with one byte a pixel have nothing to reverse, and packed ones give 0, which would
    // keep the loop from advancing.
    if (order == ByteOrder::Little && each > 1)
        for (std::size_t at = 0; at + std::size_t(each) <= bytes.size(); at += std::size_t(each))
            std::reverse(bytes.begin() + std::ptrdiff_t(at),
                         bytes.begin() + std::ptrdiff_t(at) + each);
    return bytes;
}

// Wraps raw bytes as a PackedImage in the order the rest of the code uses. A wrong mode or an
// unexpected red plane throws std::invalid_argument; a bad size or a wrong number of bytes throws
// InputError.
PackedImage packedFromBytes(ColorMode mode, Size size, std::span<const std::uint8_t> bytes,
                            ByteOrder order, std::span<const std::uint8_t> red)
{
    checkMode(mode);
    if (mode != ColorMode::Bwr && !red.empty())
        throw std::invalid_argument("only bwr has a red plane");
    if (size.width < 1 || size.height < 1)
        throw InputError::about(Setting::PictureSize, "",
                                " " + settingText(size)
                                        + " has no pixels: its sides must be at least 1");
    // Dividing instead of multiplying the sides keeps the test from overflowing. The check above
    // has ruled out a width of 0.
    if (std::size_t(size.height) > ColorImage::MaxPixels / std::size_t(size.width))
        throw InputError::about(Setting::PictureSize, "",
                                " " + settingText(size) + " is larger than a picture can be ("
                                        + std::to_string(ColorImage::MaxPixels >> 20)
                                        + " Mi pixels)");
    const std::size_t needed = rowBytes(mode, size.width) * std::size_t(size.height);
    const std::string takes = std::string(colorModeName(mode)) + " of " + sizeText(size) + " takes "
            + std::to_string(needed) + " bytes";
    // Each plane must have the full size on its own, and the message names the one that does not.
    if (mode == ColorMode::Bwr) {
        if (bytes.size() != needed)
            throw InputError(takes + " a plane; the black plane has "
                             + std::to_string(bytes.size()));
        if (red.size() != needed)
            throw InputError(takes + " a plane; the red plane has " + std::to_string(red.size()));
    } else if (bytes.size() != needed) {
        throw InputError(takes + "; the input has " + std::to_string(bytes.size()));
    }
    PackedImage packed;
    packed.mode = mode;
    packed.width = size.width;
    packed.height = size.height;
    packed.bytes.assign(bytes.begin(), bytes.end());
    packed.red.assign(red.begin(), red.end());
    // Reversing each pixel's bytes is its own inverse.
    packed.bytes = orderedBytes(packed, order);
    return packed;
}

} // namespace glyph
