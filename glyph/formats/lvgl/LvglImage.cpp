// SPDX-License-Identifier: MIT
#include "LvglImage.h"

#include "CScanner.h"
#include "CSource.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace glyph {

namespace {

// One colour: its names in the two versions and how its pixels lie. `cf8` is empty where
// LVGL 8 lacks the colour.
struct ColorInfo
{
    // Equals the row's own position in Colors, which infoOf depends on.
    LvglColor color;
    std::string_view name;
    std::string_view cf9; // LV_COLOR_FORMAT_...
    // Compared with the header's .cf when the source gives it as a number instead of a name.
    int id9;
    // Bits of one pixel in the row plane. RGB565A8 counts 16 here; its alpha bytes lie in a second
    // plane that is sized separately.
    int bits;
    std::string_view cf8; // LV_IMG_CF_...
    // Means nothing where `cf8` is empty; the reader tests `cf8` first, so the 0 there never
    // matches a number.
    int id8;
};

// Rows stand in the order of the LvglColor enumerators. A colour added to one must be added to the
// other at the same place, or infoOf hands out the wrong row.
constexpr ColorInfo Colors[] = {
    { LvglColor::I1, "i1", "I1", 0x07, 1, "INDEXED_1BIT", 7 },
    { LvglColor::I2, "i2", "I2", 0x08, 2, "INDEXED_2BIT", 8 },
    { LvglColor::I4, "i4", "I4", 0x09, 4, "INDEXED_4BIT", 9 },
    { LvglColor::I8, "i8", "I8", 0x0A, 8, "INDEXED_8BIT", 10 },
    { LvglColor::A1, "a1", "A1", 0x0B, 1, "ALPHA_1BIT", 11 },
    { LvglColor::A2, "a2", "A2", 0x0C, 2, "ALPHA_2BIT", 12 },
    { LvglColor::A4, "a4", "A4", 0x0D, 4, "ALPHA_4BIT", 13 },
    { LvglColor::A8, "a8", "A8", 0x0E, 8, "ALPHA_8BIT", 14 },
    { LvglColor::L8, "l8", "L8", 0x06, 8, "", 0 },
    { LvglColor::Rgb565, "rgb565", "RGB565", 0x12, 16, "TRUE_COLOR", 4 },
    { LvglColor::Rgb565A8, "rgb565a8", "RGB565A8", 0x14, 16, "", 0 },
    { LvglColor::Rgb888, "rgb888", "RGB888", 0x0F, 24, "", 0 },
    { LvglColor::Argb8888, "argb8888", "ARGB8888", 0x10, 32, "TRUE_COLOR_ALPHA", 5 },
    { LvglColor::Xrgb8888, "xrgb8888", "XRGB8888", 0x11, 32, "", 0 },
};

const ColorInfo &infoOf(LvglColor color)
{
    // No search and no bounds check: the enumerator's value is the index.
    return Colors[std::size_t(color)];
}

bool indexed(LvglColor color)
{
    return color <= LvglColor::I8;
}

bool alphaOnly(LvglColor color)
{
    // Needs A1 to A8 to stay next to each other in the enumeration.
    return color >= LvglColor::A1 && color <= LvglColor::A8;
}

int paletteBytes(LvglColor color)
{
    // Four bytes for each of the 2^bits entries, whether the picture uses them or not: I1 takes 4
    // << 1 = 8 bytes, I8 takes 4 << 8 = 1024. Colours without a palette take 0, so callers can add
    // the result without a test.
    return indexed(color) ? 4 << infoOf(color).bits : 0;
}

// The widest side each version's header holds.
int maxSide(int version)
{
    // 2047 is the largest 11-bit number and 65535 the largest 16-bit one.
    return version == 8 ? 2047 : 65535;
}

// ---- pixels ----

// LVGL 9's software renderer's widening of 5- and 6-bit channels.
int widen5(unsigned v)
{
    // A multiplication and a shift in place of v * 255 / 31. The ends are exact: 31 * 2106 =
    // 65286, and >> 8 gives 255; 16 gives 33696 >> 8 = 131.
    return int(v * 2106 >> 8);
}

int widen6(unsigned v)
{
    // The same for 6 bits: 63 * 1037 = 65331, and >> 8 gives 255; 32 gives 33184 >> 8 = 129.
    return int(v * 1037 >> 8);
}

Rgba shown565(unsigned v)
{
    // Red lies in bits 11 to 15, green in 5 to 10, blue in 0 to 4. The result is opaque; shownOf
    // replaces the alpha for RGB565A8.
    return { std::uint8_t(widen5(v >> 11 & 31)), std::uint8_t(widen6(v >> 5 & 63)),
             std::uint8_t(widen5(v & 31)), 255 };
}

// Where pixel x of a row lies and how its code is stored: `bits` a pixel, packed MSB first
// below 8; 16 bits little-endian; 24 bits B, G, R of 0xRRGGBB; 32 bits B, G, R, A of
// 0xAARRGGBB. The writer and the reader both go through these two.
void putCode(std::uint8_t *row, int x, int bits, std::uint32_t code)
{
    // Small codes are ORed into a byte shared with neighbours, so the row must start as zeros,
    // each pixel may be put once, and the code must fit in `bits`. With 2 bits, pixel 5 starts at
    // bit 10: byte 1, shifted left by 8 - 2 - 2 = 4.
    if (bits < 8) {
        const int bit = x * bits;
        row[bit / 8] |= std::uint8_t(code << (8 - bits - bit % 8));
        return;
    }
    std::uint8_t *at = row + std::size_t(x) * std::size_t(bits / 8);
    switch (bits) {
    case 8:
        at[0] = std::uint8_t(code);
        break;
    case 16:
        at[0] = std::uint8_t(code);
        at[1] = std::uint8_t(code >> 8);
        break;
    default: // 24, 32
        at[0] = std::uint8_t(code);
        at[1] = std::uint8_t(code >> 8);
        at[2] = std::uint8_t(code >> 16);
        // At 24 bits the fourth byte belongs to the next pixel, or lies past the end of the row,
        // so it must not be touched.
        if (bits == 32)
            at[3] = std::uint8_t(code >> 24);
        break;
    }
}

std::uint32_t getCode(const std::uint8_t *row, int x, int bits)
{
    if (bits < 8) {
        const int bit = x * bits;
        // The shift is the one putCode uses; the mask then drops the pixels that lie to the left
        // in the same byte.
        return std::uint32_t(row[bit / 8] >> (8 - bits - bit % 8)) & ((1U << bits) - 1);
    }
    const std::uint8_t *at = row + std::size_t(x) * std::size_t(bits / 8);
    std::uint32_t code = 0;
    // Goes from the last byte to the first so that the first ends up lowest: bytes 34 12 become
    // 0x1234.
    for (int b = bits / 8 - 1; b >= 0; --b)
        code = code << 8 | at[b];
    return code;
}

std::uint32_t rgbCode(Rgba c)
{
    // Alpha is left out, so the top byte is 0 and a caller can OR its own into it.
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

// What LVGL shows of a pixel's code (RGB565A8: the colour's, with the alpha plane's byte
// above 16 bits).
Rgba shownOf(LvglColor color, std::uint32_t code, const std::uint8_t *palette)
{
    // `palette` is read for the indexed colours alone; for the others it may be null, as
    // reduceLvglImage passes it.
    const int bits = infoOf(color).bits;
    switch (color) {
    case LvglColor::I1:
    case LvglColor::I2:
    case LvglColor::I4:
    case LvglColor::I8: {
        // Entries are stored B, G, R, A, hence the reversed indices. getCode masks the code to
        // `bits`, so it stays within the 2^bits entries.
        const std::uint8_t *entry = palette + std::size_t(code) * 4;
        return { entry[2], entry[1], entry[0], entry[3] };
    }
    case LvglColor::A1:
    case LvglColor::A2:
    case LvglColor::A4:
    case LvglColor::A8:
        // An alpha image has no colour of its own and is shown as black. The code is stretched so
        // that the highest one is fully opaque: for A2, code 2 gives 2 * 255 / 3 = 170 and code 3
        // gives 255.
        return { 0, 0, 0, std::uint8_t(code * 255 / ((1U << bits) - 1)) };
    case LvglColor::L8:
        return { std::uint8_t(code), std::uint8_t(code), std::uint8_t(code), 255 };
    case LvglColor::Rgb565:
        return shown565(code);
    case LvglColor::Rgb565A8: {
        // The low 16 bits are the colour and the next 8 the alpha, which is how both the reducing
        // and the showing side join the two planes into one code.
        Rgba c = shown565(code & 0xFFFF);
        c.a = std::uint8_t(code >> 16);
        return c;
    }
    case LvglColor::Rgb888:
        return { std::uint8_t(code >> 16), std::uint8_t(code >> 8), std::uint8_t(code), 255 };
    case LvglColor::Argb8888:
    case LvglColor::Xrgb8888:
        // For XRGB8888 the unused top byte comes back as the alpha; reduceLvglImage stores 255
        // there, so its pixels are opaque.
        return { std::uint8_t(code >> 16), std::uint8_t(code >> 8), std::uint8_t(code),
                 std::uint8_t(code >> 24) };
    }
    return {};
}

// ---- reducing ----

// The converter's blend on the background, which keeps an opaque pixel as it is.
Rgba blended(Rgba c, Rgba background)
{
    // Needed because the shift below divides by 256, not 255: an opaque 255 would come out as 255
    // * 255 >> 8 = 254.
    if (c.a == 255)
        return c;
    const auto mix = [&](int v, int bg) {
        // Rounds down: 200 at alpha 128 over black gives 25600 >> 8 = 100. A fully clear pixel
        // over a background of 255 gives 254.
        return std::uint8_t((v * c.a + bg * (255 - c.a)) >> 8);
    };
    return { mix(c.r, background.r), mix(c.g, background.g), mix(c.b, background.b), 255 };
}

double linear(int v)
{
    // The sRGB curve turned into linear light, with its straight part near black; input 0..255,
    // result 0..1.
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

std::uint8_t luminance(Rgba c)
{
    // The weights apply to linear light, so each channel is linearised before the sum and the sum
    // is curved back afterwards. They add up to 1, so a grey pixel keeps its value.
    const double y = 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    const double s = y <= 0.0031308 ? y * 12.92 : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
    // The conversion to int cuts off, and a value meant to be 128 may arrive as 127.9999999999;
    // the tiny addition keeps it from dropping a level.
    return std::uint8_t(std::clamp(int(s * 255 + 1e-9), 0, 255));
}

using Channels = std::array<float, 4>; // r, g, b, a

// What a quantiser makes of the value wanted at a pixel.
struct Choice
{
    // What putCode stores, or for RGB565A8 the colour with the alpha above it.
    std::uint32_t code = 0;
    // The colour the code really stands for; quantise measures the error it spreads against this.
    Rgba shown;
};

// Walks the picture from the top left, each pixel's value (with the error carried to it,
// or the Bayer threshold added) handed to `choose`; the error against what it shows goes
// on to the pixels right and below. `step` is the distance between two levels of each
// channel (0: the channel is kept as it is); `truncates`: `choose` rounds down, so the
// ordered threshold is added whole rather than about its middle.
template<typename Choose>
std::vector<std::uint32_t> quantise(const ColorImage &image, Dither dither, Channels step,
                                    bool truncates, Choose choose)
{
    const int width = image.width();
    // Pixel x has its error at column x + 2. Atkinson writes as far as column x + 4, which for the
    // last pixel is width + 3, the last one here. Error pushed past either edge lands in these
    // spare columns and is lost.
    const std::size_t w = std::size_t(width) + 4; // two columns each side
    // Errors for the current row, the next and the one after; Atkinson reaches two rows down.
    // Floyd-Steinberg leaves the third at zero.
    std::array<std::vector<Channels>, 3> carry;
    for (auto &row : carry)
        row.assign(w, Channels {});
    std::vector<std::uint32_t> codes;
    codes.reserve(std::size_t(width) * std::size_t(image.height()));
    // With neither of these nor Ordered, the pixels go to `choose` as they are.
    const bool diffuse = dither == Dither::FloydSteinberg || dither == Dither::Atkinson;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba p = image.at(x, y);
            Channels wanted { float(p.r), float(p.g), float(p.b), float(p.a) };
            for (std::size_t c = 0; c < 4; ++c) {
                // A channel with step 0 takes no part in dithering, and no error is measured for
                // it further down either.
                if (step[c] == 0)
                    continue;
                if (dither == Dither::Ordered) {
                    static constexpr std::uint8_t Bayer[8][8] = {
                        { 0, 32, 8, 40, 2, 34, 10, 42 },  { 48, 16, 56, 24, 50, 18, 58, 26 },
                        { 12, 44, 4, 36, 14, 46, 6, 38 }, { 60, 28, 52, 20, 62, 30, 54, 22 },
                        { 3, 35, 11, 43, 1, 33, 9, 41 },  { 51, 19, 59, 27, 49, 17, 57, 25 },
                        { 15, 47, 7, 39, 13, 45, 5, 37 }, { 63, 31, 55, 23, 61, 29, 53, 21 },
                    };
                    // 1/128 .. 127/128: never 0 nor a whole step.
                    const float t = float(2 * Bayer[y & 7][x & 7] + 1) / 128;
                    // Example with step 8 and a `choose` that rounds down: 100 gets between 0.06
                    // and 7.94 added, so half of the cells reach 104 and the other half stay at
                    // 96, which averages 100. A `choose` that rounds to the nearest needs the
                    // threshold centred on 0, or the picture would brighten by half a step.
                    wanted[c] += (truncates ? t : t - 0.5F) * step[c];
                } else if (diffuse) {
                    wanted[c] += carry[0][std::size_t(x) + 2][c];
                }
                // Keeps the value in the range `choose` can turn into bytes. It also cuts off
                // carried error beyond black or white, so it cannot pile up across a flat area.
                wanted[c] = std::clamp(wanted[c], 0.0F, 255.0F);
            }
            // Called once a pixel, row by row from the left; the codes come out in that same
            // order, which reduceLvglImage counts on when it packs them.
            const Choice choice = choose(wanted);
            codes.push_back(choice.code);
            // Without diffusion the carry rows stay unused, so the error need not be worked out.
            if (!diffuse)
                continue;
            const Channels shown { float(choice.shown.r), float(choice.shown.g),
                                   float(choice.shown.b), float(choice.shown.a) };
            const std::size_t at = std::size_t(x) + 2;
            for (std::size_t c = 0; c < 4; ++c) {
                if (step[c] == 0)
                    continue;
                // Measured from the value with its carried error, not from the source pixel, so
                // what earlier pixels still owe is passed on too.
                const float error = wanted[c] - shown[c];
                if (dither == Dither::Atkinson) {
                    // Six neighbours get an eighth each; the remaining quarter of the error is
                    // dropped on purpose of the method, which gives cleaner light and dark areas.
                    const float part = error / 8;
                    carry[0][at + 1][c] += part;
                    carry[0][at + 2][c] += part;
                    carry[1][at - 1][c] += part;
                    carry[1][at][c] += part;
                    carry[1][at + 1][c] += part;
                    carry[2][at][c] += part;
                } else {
                    // The four shares, 7, 3, 5 and 1 sixteenths, add up to the whole error: an
                    // error of 16 is spread as 7 to the right and 3, 5 and 1 below.
                    carry[0][at + 1][c] += error * 7 / 16;
                    carry[1][at - 1][c] += error * 3 / 16;
                    carry[1][at][c] += error * 5 / 16;
                    carry[1][at + 1][c] += error / 16;
                }
            }
        }
        // Moves the next row's errors into place 0 and the used row to the end, where it must be
        // cleared: otherwise its errors would be applied again two rows later.
        std::rotate(carry.begin(), carry.begin() + 1, carry.end());
        carry[2].assign(w, Channels {});
    }
    return codes;
}

std::uint8_t clampByte(float v)
{
    // Cuts the fraction off. A caller that wants rounding adds 0.5 first, as the palette branch of
    // reduceLvglImage does.
    return std::uint8_t(std::clamp(int(v), 0, 255));
}

std::uint32_t packed(Rgba c)
{
    // A key for the maps below, red on top and alpha at the bottom. It is not the 0xAARRGGBB pixel
    // code that putCode stores.
    return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | c.a;
}

Rgba unpacked(std::uint32_t v)
{
    return { std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v) };
}

// A palette of at most `size` colours for the picture: its own colours in the order they
// first appear where they are few enough, else median cut over colour and alpha, each box
// split along its widest channel at the median of its pixels.
std::vector<Rgba> paletteFor(const ColorImage &image, std::size_t size)
{
    // How many pixels have each distinct colour, alpha included; two clear pixels with different
    // RGB count as two colours.
    std::unordered_map<std::uint32_t, std::size_t> counts;
    std::vector<Rgba> order;
    for (const Rgba &p : image.pixels()) {
        auto [it, fresh] = counts.try_emplace(packed(p), 0);
        ++it->second;
        // The map has no dependable order, so the order of first appearance is kept in a list
        // beside it.
        if (fresh)
            order.push_back(p);
    }
    // Lossless case: with 16 places and 12 colours the 12 come back unchanged, and the caller
    // fills the rest.
    if (order.size() <= size)
        return order;

    struct Entry
    {
        std::array<int, 4> c;
        std::size_t count;
    };
    using Box = std::vector<Entry>;
    // One box holding every distinct colour, from which the others are split off.
    std::vector<Box> boxes(1);
    // The map's order may differ between library builds; it does not reach the result, since the
    // sort below orders a box completely before it is cut.
    for (const auto &[value, count] : counts) {
        const Rgba p = unpacked(value);
        boxes[0].push_back({ { p.r, p.g, p.b, p.a }, count });
    }
    // Gives the channel with the largest spread and that spread. Equal spreads go to the earlier
    // channel in the order r, g, b, a.
    const auto widest = [](const Box &box) {
        std::array<int, 4> low { 255, 255, 255, 255 };
        std::array<int, 4> high {};
        for (const Entry &e : box)
            for (std::size_t c = 0; c < 4; ++c) {
                low[c] = std::min(low[c], e.c[c]);
                high[c] = std::max(high[c], e.c[c]);
            }
        std::size_t channel = 0;
        for (std::size_t c = 1; c < 4; ++c)
            if (high[c] - low[c] > high[channel] - low[channel])
                channel = c;
        return std::pair(channel, high[channel] - low[channel]);
    };
    // There are more distinct colours than `size` here, so while boxes are fewer than `size`, at
    // least one holds two colours and can be split. Each round adds one box.
    while (boxes.size() < size) {
        std::size_t pick = boxes.size();
        int range = 0;
        // Picks the box with the widest spread, however few pixels it has; on a tie the earlier
        // box wins. A box of one colour cannot be divided and is passed over.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].size() > 1 && widest(boxes[i]).second > range) {
                pick = i;
                range = widest(boxes[i]).second;
            }
        if (pick == boxes.size())
            break;
        Box &box = boxes[pick];
        const std::size_t channel = widest(box).first;
        std::sort(box.begin(), box.end(), [&](const Entry &a, const Entry &b) {
            // Ties in the chosen channel are settled by all four channels. As the colours are
            // distinct, the order is complete and the same picture gives the same palette.
            return a.c[channel] != b.c[channel] ? a.c[channel] < b.c[channel] : a.c < b.c;
        });
        // The median is that of pixels, not of distinct colours, so each entry weighs as much as
        // its count.
        std::size_t total = 0;
        for (const Entry &e : box)
            total += e.count;
        std::size_t half = 0;
        // Starting at 1 and stopping before the last entry leaves both parts non-empty. Counts 5,
        // 1, 1 are cut after the first, since 5 * 2 >= 7; counts 1, 1, 5 never reach half within
        // the loop and are cut after the second.
        std::size_t cut = 1;
        for (std::size_t i = 0; i + 1 < box.size(); ++i) {
            half += box[i].count;
            cut = i + 1;
            if (half * 2 >= total)
                break;
        }
        Box upper(box.begin() + std::ptrdiff_t(cut), box.end());
        box.resize(cut);
        // May move the vector's storage, after which `box` no longer refers to anything; it must
        // stay the last step of the round.
        boxes.push_back(std::move(upper));
    }
    std::vector<Rgba> palette;
    for (const Box &box : boxes) {
        // The palette colour of a box is the mean over its pixels, so a colour used 9 times pulls
        // nine times as hard as one used once. No box is empty, so the total is not 0.
        std::array<double, 4> sum {};
        double total = 0;
        for (const Entry &e : box) {
            for (std::size_t c = 0; c < 4; ++c)
                sum[c] += double(e.c[c]) * double(e.count);
            total += double(e.count);
        }
        const auto mean = [&](std::size_t c) {
            return std::uint8_t(std::lround(sum[c] / total));
        };
        palette.push_back({ mean(0), mean(1), mean(2), mean(3) });
    }
    return palette;
}

std::size_t nearest(const std::vector<Rgba> &palette, Rgba c)
{
    // Plain squared distance with alpha weighing as much as a colour channel. Equal distances keep
    // the lower index, and an empty palette gives 0.
    std::size_t best = 0;
    // Negative means that nothing has been compared yet.
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const auto d = [](int a, int b) {
            return long(a - b) * long(a - b);
        };
        const long distance = d(c.r, palette[i].r) + d(c.g, palette[i].g) + d(c.b, palette[i].b)
                + d(c.a, palette[i].a);
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

std::optional<LvglColor> lvglColorNamed(std::string_view name)
{
    // The match is exact and in lower case, against the `name` column; the two names below it are
    // additional ones for I1 and L8.
    for (const ColorInfo &info : Colors)
        if (info.name == name)
            return info.color;
    if (name == "mono")
        return LvglColor::I1;
    if (name == "gray8")
        return LvglColor::L8;
    return std::nullopt;
}

std::string_view lvglColorName(LvglColor color)
{
    return infoOf(color).name;
}

std::span<const LvglColor> lvglColors(int version)
{
    // Static arrays, since the returned spans point at them.
    static constexpr LvglColor Nine[] = {
        LvglColor::I1,       LvglColor::I2,       LvglColor::I4,       LvglColor::I8,
        LvglColor::A1,       LvglColor::A2,       LvglColor::A4,       LvglColor::A8,
        LvglColor::L8,       LvglColor::Rgb565,   LvglColor::Rgb565A8, LvglColor::Rgb888,
        LvglColor::Argb8888, LvglColor::Xrgb8888,
    };
    // Must list the same colours that have a `cf8` in Colors, because checkLvglImage refuses the
    // others for LVGL 8.
    static constexpr LvglColor Eight[] = {
        LvglColor::I1, LvglColor::I2, LvglColor::I4, LvglColor::I8,     LvglColor::A1,
        LvglColor::A2, LvglColor::A4, LvglColor::A8, LvglColor::Rgb565, LvglColor::Argb8888,
    };
    // Any version but 8 gets the longer list; it is checkLvglImage that refuses unknown versions.
    if (version == 8)
        return Eight;
    return Nine;
}

int lvglBitsPerPixel(LvglColor color)
{
    return infoOf(color).bits;
}

bool lvglKeepsAlpha(LvglColor color)
{
    // Where this is false, reduceLvglImage blends the picture on the background before reducing
    // it. The indexed colours are on the keeping side because their palette entries carry alpha.
    return color != LvglColor::L8 && color != LvglColor::Rgb565 && color != LvglColor::Rgb888
            && color != LvglColor::Xrgb8888;
}

int lvglStride(LvglColor color, int width)
{
    // Rounded up to whole bytes, so each row starts on a byte: 10 pixels of I1 take (10 + 7) / 8 =
    // 2. The product is worked out in 64 bits, as width times 32 could overflow an int. For
    // RGB565A8 this is the colour plane's row alone.
    return int((std::int64_t(width) * infoOf(color).bits + 7) / 8);
}

LvglImageData reduceLvglImage(const ColorImage &source, const LvglImageSettings &settings)
{
    const LvglColor color = settings.color;
    const ColorInfo &info = infoOf(color);
    // A copy, because blending changes the pixels and the source is the caller's.
    ColorImage image = source;
    // Done before the palette and the dithering, so that both work on the colours that will be
    // seen.
    if (!lvglKeepsAlpha(color))
        for (int y = 0; y < image.height(); ++y)
            for (Rgba &p : image.row(y))
                p = blended(p, settings.background);

    LvglImageData data;
    data.color = color;
    data.width = image.width();
    data.height = image.height();
    data.stride = lvglStride(color, image.width());
    const std::size_t planeBytes = std::size_t(data.stride) * std::size_t(data.height);
    // RGB565A8 has two colour bytes a pixel, so half the stride is one alpha byte a pixel. It is
    // not used for the other colours.
    const std::size_t alphaStride = std::size_t(data.stride / 2);
    // The layout is palette, then rows, then RGB565A8's alpha plane. The zeros matter: putCode ORs
    // the small codes into them.
    data.bytes.assign(
            std::size_t(paletteBytes(color)) + planeBytes
                    + (color == LvglColor::Rgb565A8 ? alphaStride * std::size_t(data.height) : 0),
            0);

    std::vector<std::uint32_t> codes;
    const Dither dither = settings.dither;
    if (indexed(color)) {
        const std::size_t size = std::size_t(1) << info.bits;
        const std::vector<Rgba> palette = paletteFor(image, size);
        // The table is written at its full size even for fewer colours, since the pixel rows start
        // behind the last possible entry.
        for (std::size_t i = 0; i < size; ++i) {
            // Spare entries become clear white. No code points at them, because nearest searches
            // the real palette alone.
            const Rgba c = i < palette.size() ? palette[i] : Rgba { 255, 255, 255, 0 };
            std::uint8_t *entry = data.bytes.data() + i * 4;
            entry[0] = c.b;
            entry[1] = c.g;
            entry[2] = c.r;
            entry[3] = c.a;
        }
        // A palette has no even steps, so the distance between levels is estimated as if its
        // colours formed a cube: 16 colours make about 3 levels a channel, so 255 / 3 = 85. The
        // lower bound of 1 prevents a division by zero.
        const float spread
                = 255.0F / float(std::max(1L, std::lround(std::cbrt(double(palette.size())))));
        // Searching the palette takes a pass over all its colours, so the answer for each wanted
        // colour is remembered.
        std::unordered_map<std::uint32_t, std::size_t> cache;
        codes = quantise(image, dither, { spread, spread, spread, spread }, false,
                         [&](const Channels &v) {
                             // Rounds to the nearest byte, which is why `truncates` is false for
                             // this call.
                             const Rgba c { clampByte(v[0] + 0.5F), clampByte(v[1] + 0.5F),
                                            clampByte(v[2] + 0.5F), clampByte(v[3] + 0.5F) };
                             auto [it, fresh] = cache.try_emplace(packed(c), 0);
                             if (fresh)
                                 it->second = nearest(palette, c);
                             return Choice { std::uint32_t(it->second), palette[it->second] };
                         });
    } else if (alphaOnly(color)) {
        // The low bits that are dropped, and with them the step: A4 drops 4, so its levels are 16
        // apart; A8 drops none and has step 1.
        const int shift = 8 - info.bits;
        const float step = float(1 << shift);
        // Only alpha is reduced. The colour channels have step 0 because they are not stored.
        codes = quantise(image, dither, { 0, 0, 0, step }, true, [&](const Channels &v) {
            // Alpha 200 in A4 becomes 200 >> 4 = 12, shown as 12 * 255 / 15 = 204; diffusion then
            // carries on the difference of -4.
            const std::uint32_t code = std::uint32_t(clampByte(v[3])) >> shift;
            return Choice { code, shownOf(color, code, nullptr) };
        });
    } else if (color == LvglColor::Rgb565 || color == LvglColor::Rgb565A8) {
        const bool alpha = color == LvglColor::Rgb565A8;
        // The steps are the sizes of the dropped parts: 3 bits of red and blue, 2 of green. Alpha
        // has step 0 since RGB565A8 keeps the whole byte.
        codes = quantise(image, dither, { 8, 4, 8, 0 }, true, [&](const Channels &v) {
            // Red 255, green 128, blue 0 become 31, 32 and 0, which join to 0xFC00.
            std::uint32_t code = std::uint32_t(clampByte(v[0]) >> 3) << 11
                    | std::uint32_t(clampByte(v[1]) >> 2) << 5
                    | std::uint32_t(clampByte(v[2]) >> 3);
            // Rides above the 16 colour bits until the packing loop puts it into the alpha plane;
            // shownOf expects it there as well.
            if (alpha)
                code |= std::uint32_t(clampByte(v[3])) << 16;
            return Choice { code, shownOf(color, code, nullptr) };
        });
    } else {
        // These colours keep 8 bits a channel, or one byte of luminance, so `dither` has no effect
        // on them.
        for (const Rgba &p : image.pixels())
            codes.push_back(
                    color == LvglColor::L8               ? luminance(p)
                            : color == LvglColor::Rgb888 ? rgbCode(p)
                                                         : rgbCode(p)
                                    | std::uint32_t(color == LvglColor::Xrgb8888 ? 255 : p.a)
                                            << 24);
    }

    std::uint8_t *rows = data.bytes.data() + paletteBytes(color);
    // Runs along with x and y: the codes lie row by row without padding, while the rows are
    // `stride` bytes apart.
    std::size_t i = 0;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x, ++i) {
            // For RGB565A8 putCode stores the low 16 bits and ignores the alpha above them, which
            // the next step writes to its own plane.
            putCode(rows + std::size_t(y) * std::size_t(data.stride), x, info.bits, codes[i]);
            if (color == LvglColor::Rgb565A8)
                rows[planeBytes + std::size_t(y) * alphaStride + std::size_t(x)]
                        = std::uint8_t(codes[i] >> 16);
        }
    return data;
}

ColorImage lvglShownImage(const LvglImageData &data)
{
    const ColorInfo &info = infoOf(data.color);
    const std::size_t height = std::size_t(data.height);
    const std::size_t stride = std::size_t(data.stride);
    const std::size_t planeBytes = stride * height;
    const std::size_t alphaStride = stride / 2;
    const std::size_t needed = std::size_t(paletteBytes(data.color)) + planeBytes
            + (data.color == LvglColor::Rgb565A8 ? alphaStride * height : 0);
    // Everything is checked before the first pixel is read. A stride longer than the row needs is
    // accepted as padding, and so are surplus bytes at the end; a short row or too few bytes are
    // not.
    if (data.width <= 0 || data.height <= 0 || data.stride < lvglStride(data.color, data.width)
        || (data.color == LvglColor::Rgb565A8 && alphaStride < std::size_t(data.width))
        || data.bytes.size() < needed)
        throw InputError("an " + std::string(info.cf9) + " image of " + std::to_string(data.width)
                         + " x " + std::to_string(data.height) + " at stride "
                         + std::to_string(data.stride) + " takes " + std::to_string(needed)
                         + " bytes; it has " + std::to_string(data.bytes.size()));
    ColorImage image(data.width, data.height, Transparent);
    // For colours without a palette this is simply the start of the pixels, which shownOf then
    // does not look at.
    const std::uint8_t *palette = data.bytes.data();
    const std::uint8_t *rows = palette + paletteBytes(data.color);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x) {
            std::uint32_t code = getCode(rows + std::size_t(y) * stride, x, info.bits);
            // Joins the two planes again into the form that reduceLvglImage builds and shownOf
            // takes apart.
            if (data.color == LvglColor::Rgb565A8)
                code |= std::uint32_t(
                                rows[planeBytes + std::size_t(y) * alphaStride + std::size_t(x)])
                        << 16;
            image.at(x, y) = shownOf(data.color, code, palette);
        }
    return image;
}

// ---- the source ----

namespace {

// Identifiers that the written source itself uses, for either version. One newly used in
// writeLvglImage belongs here too, so that checkLvglImageName knows of it.
constexpr std::string_view LvglImageUses[] = {
    "lv_image_dsc_t",
    "lv_img_dsc_t",
    "LV_IMAGE_HEADER_MAGIC",
    "LV_ATTRIBUTE_MEM_ALIGN",
    "LV_ATTRIBUTE_LARGE_CONST",
    "LV_LVGL_H_INCLUDE_SIMPLE",
    "LV_LVGL_H_INCLUDE_SYSTEM",
    "LV_BUILD_TEST",
    "LV_COLOR_DEPTH",
    "LV_COLOR_16_SWAP",
    "LV_COLOR_SIZE",
    "LV_IMG_PX_SIZE_ALPHA_BYTE",
    "NULL",
};

std::string byteLines(const std::uint8_t *bytes, std::size_t count, std::size_t perLine)
{
    std::string text;
    // Five characters for "0x00," and five for each line's break and indent, plus a little room.
    // The maximum avoids dividing by zero when an empty row gives `perLine` as 0.
    text.reserve(count * 5 + count / std::max<std::size_t>(perLine, 1) * 5 + 8);
    char hex[8];
    for (std::size_t i = 0; i < count; ++i) {
        // The break comes before each line, so the text starts with one and ends without; callers
        // add what follows the last line. `perLine` must not be 0 when there are bytes.
        if (i % perLine == 0)
            text += "\n    ";
        std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        text += hex;
    }
    return text;
}

// LVGL 8's TRUE_COLOR pixels at one LV_COLOR_DEPTH: 8 (RGB332), 16 (RGB565, swapped or
// not) or 32 (B, G, R, A), an alpha byte after each pixel of 8 and 16 bits with `alpha`.
std::vector<std::uint8_t> trueColorRow(std::span<const Rgba> row, int depth, bool swap, bool alpha)
{
    std::vector<std::uint8_t> bytes;
    for (const Rgba &p : row) {
        if (depth == 8) {
            // Three bits of red, three of green, two of blue: 255, 128, 64 give 0xE0 | 0x10 | 0x01
            // = 0xF1.
            bytes.push_back(std::uint8_t((p.r & 0xE0) | (p.g & 0xE0) >> 3 | p.b >> 6));
        } else if (depth == 16) {
            // The low bits are cut off without dithering, since this path does not go through
            // quantise.
            const unsigned v
                    = unsigned(p.r >> 3) << 11 | unsigned(p.g >> 2) << 5 | unsigned(p.b >> 3);
            // Low byte first, or high byte first with `swap`: 0xFC00 is written as 00 FC, or as FC
            // 00.
            bytes.push_back(std::uint8_t(swap ? v >> 8 : v));
            bytes.push_back(std::uint8_t(swap ? v : v >> 8));
        } else {
            // A 32-bit pixel has its fourth byte in any case, 255 without `alpha`. Going on to the
            // next pixel here keeps a second alpha byte from being added.
            bytes.insert(bytes.end(), { p.b, p.g, p.r, alpha ? p.a : std::uint8_t(255) });
            continue;
        }
        if (alpha)
            bytes.push_back(p.a);
    }
    return bytes;
}

} // namespace

void checkLvglImageName(std::string_view name)
{
    // The array is NAME_map and the attribute macro LV_ATTRIBUTE_<NAME> (v9) or
    // LV_ATTRIBUTE_IMG_<NAME> (v8); neither clashes with the name itself.
    static constexpr std::string_view Suffixes[] = { "" };
    checkCName(name, { LvglImageUses, "\"lvgl.h\"", Suffixes });
    // The descriptor and its array are two identifiers in the same source, so the derived one has
    // to pass the check as well.
    checkCName(std::string(name) + "_map", { LvglImageUses, "\"lvgl.h\"", Suffixes });
}

void checkLvglImage(const ColorImage &image, const LvglImageSettings &settings)
{
    // The name and the version come before the colour and the size, as the later tests depend on
    // the version being 8 or 9.
    checkLvglImageName(settings.name);
    if (settings.version != 8 && settings.version != 9)
        throw InputError("LVGL " + std::to_string(settings.version)
                         + " has no image descriptor written here; LVGL 8 and 9 have");
    if (settings.version == 8 && infoOf(settings.color).cf8.empty())
        throw InputError("LVGL 8 has no " + std::string(lvglColorName(settings.color)) + " image");
    // The header has to hold both sides: a picture 3000 pixels wide is refused for LVGL 8 and
    // passes for LVGL 9.
    const int side = maxSide(settings.version);
    if (image.width() > side || image.height() > side)
        throw InputError("an LVGL " + std::to_string(settings.version) + " image is at most "
                                 + std::to_string(side) + " pixels a side; the picture is "
                                 + std::to_string(image.width()) + " x "
                                 + std::to_string(image.height()),
                         Fault::Setting);
}

std::string writeLvglImage(const ColorImage &image, const LvglImageSettings &settings)
{
    // Checked before any text is built, so the code below can count on a known version and, for
    // LVGL 8, on a colour with a `cf8`.
    checkLvglImage(image, settings);
    const ColorInfo &info = infoOf(settings.color);
    const std::string &name = settings.name;
    const bool v8 = settings.version == 8;
    // The macro lets a project place this one image; the source defines it as empty when nobody
    // else has.
    const std::string attribute
            = std::string(v8 ? "LV_ATTRIBUTE_IMG_" : "LV_ATTRIBUTE_") + upperName(name);
    std::string text;
    if (v8)
        text += "#ifdef LV_LVGL_H_INCLUDE_SIMPLE\n#include \"lvgl.h\"\n#else\n"
                "#include \"lvgl/lvgl.h\"\n#endif\n\n\n";
    else
        text += "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n"
                "#elif defined(LV_LVGL_H_INCLUDE_SYSTEM)\n#include <lvgl.h>\n"
                "#elif defined(LV_BUILD_TEST)\n#include \"../lvgl.h\"\n#else\n"
                "#include \"lvgl/lvgl.h\"\n#endif\n\n\n";
    text += "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n";
    text += "#ifndef " + attribute + "\n#define " + attribute + "\n#endif\n\n";
    if (v8)
        text += "const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST " + attribute + " uint8_t "
                + name + "_map[] = {";
    else
        text += "static const\nLV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST " + attribute
                + "\nuint8_t " + name + "_map[] = {\n";

    std::string dataSize;
    const std::size_t pixels = std::size_t(image.width()) * std::size_t(image.height());
    // After the check, what is left for LVGL 8 here is RGB565 and ARGB8888. The other colours have
    // the same bytes at every colour depth and take the branch below.
    if (v8 && !indexed(settings.color) && !alphaOnly(settings.color)) {
        // TRUE_COLOR's pixels depend on LV_COLOR_DEPTH: every depth is written.
        const bool alpha = settings.color == LvglColor::Argb8888;
        // This branch does not call reduceLvglImage, so the blending on the background has to be
        // done here. The dither setting is not applied either.
        ColorImage picture = image;
        if (!alpha)
            for (int y = 0; y < picture.height(); ++y)
                for (Rgba &p : picture.row(y))
                    p = blended(p, settings.background);
        struct Depth
        {
            const char *condition;
            const char *comment;
            int depth;
            bool swap;
        };
        // The conditions exclude one another, so the compiler sees one block at most. Depth 1
        // shares the bytes of depth 8.
        static constexpr Depth Depths[] = {
            { "LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8",
              "Pixel format: Red: 3 bit, Green: 3 bit, Blue: 2 bit", 8, false },
            { "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0",
              "Pixel format: Red: 5 bit, Green: 6 bit, Blue: 5 bit", 16, false },
            { "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0",
              "Pixel format: Red: 5 bit, Green: 6 bit, Blue: 5 bit BUT the 2 bytes are swapped", 16,
              true },
            { "LV_COLOR_DEPTH == 32",
              "Pixel format: Blue: 8 bit, Green: 8 bit, Red: 8 bit, "
              "Alpha: 8 bit",
              32, false },
        };
        // Every block holds the whole picture; the source is large, but the array that is compiled
        // has the pixels once.
        for (const Depth &d : Depths) {
            // The 32-bit comment names its alpha already, so the addition is for the smaller
            // depths.
            text += "\n#if " + std::string(d.condition) + "\n  /*" + d.comment
                    + (alpha && d.depth != 32 ? ", Alpha 8 bit" : "") + "*/";
            for (int y = 0; y < picture.height(); ++y) {
                const std::vector<std::uint8_t> row
                        = trueColorRow(picture.row(y), d.depth, d.swap, alpha);
                // The row's own length as `perLine` gives one line of text for each row of pixels.
                text += byteLines(row.data(), row.size(), row.size());
            }
            text += "\n#endif";
        }
        text += "\n};\n\n";
        // The bytes per pixel are known only when the source is compiled, so the size is written
        // as an expression. For 16 x 16 with alpha it reads "256 * LV_IMG_PX_SIZE_ALPHA_BYTE".
        dataSize = std::to_string(pixels)
                + (alpha ? " * LV_IMG_PX_SIZE_ALPHA_BYTE" : " * LV_COLOR_SIZE / 8");
    } else {
        const LvglImageData data = reduceLvglImage(image, settings);
        const std::uint8_t *bytes = data.bytes.data();
        const std::size_t palette = std::size_t(paletteBytes(settings.color));
        // Sixteen bytes a line are four palette entries; an empty line then sets them off from the
        // pixels.
        if (palette > 0)
            text += byteLines(bytes, palette, 16) + "\n";
        // A row a line; RGB565A8's alpha plane goes on in lines of the same length.
        text += byteLines(bytes + palette, data.bytes.size() - palette, std::size_t(data.stride))
                + "\n";
        text += v8 ? "};\n\n" : "\n};\n\n";
        dataSize = v8 ? std::to_string(data.bytes.size()) : "sizeof(" + name + "_map)";
    }

    const std::string w = std::to_string(image.width());
    const std::string h = std::to_string(image.height());
    // LVGL 8's descriptor is written without a stride, so its rows have to be packed as closely as
    // lvglStride gives.
    if (v8) {
        text += "const lv_img_dsc_t " + name + " = {\n  .header.cf = LV_IMG_CF_"
                + std::string(info.cf8) + ",\n  .header.always_zero = 0,\n  .header.reserved = 0,\n"
                + "  .header.w = " + w + ",\n  .header.h = " + h + ",\n  .data_size = " + dataSize
                + ",\n  .data = " + name + "_map,\n};\n";
    } else {
        // The stride is worked out by the same lvglStride that laid out the rows in
        // reduceLvglImage, so header and data agree.
        text += "const lv_image_dsc_t " + name
                + " = {\n  .header = {\n    .magic = LV_IMAGE_HEADER_MAGIC,\n"
                  "    .cf = LV_COLOR_FORMAT_"
                + std::string(info.cf9) + ",\n    .flags = 0,\n    .w = " + w + ",\n    .h = " + h
                + ",\n    .stride = " + std::to_string(lvglStride(settings.color, image.width()))
                + ",\n    .reserved_2 = 0,\n  },\n  .data_size = " + dataSize
                + ",\n  .data = " + name + "_map,\n  .reserved = NULL,\n};\n";
    }
    return text;
}

// ---- reading ----

namespace {

struct Field
{
    // A copy, because it is put together from the prefix and the parts; the value stays a view.
    std::string name; // "data", "header.cf"
    // Points into the text that was read, so a Field must not outlive that text.
    std::string_view value;
    // Counted in the whole text, so that a failure can be reported at its place.
    std::size_t offset = 0; // of the value
};

bool nameCharacter(char c)
{
    // ASCII alone, whatever the locale; bytes above 127 are not part of a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The designated initialisers of a list's text ("{ .a = 1, .b = { .c = 2 } }" less its
// braces), starting at `offset` in the whole text; a nested list's fields are named
// "b.c". Anything that is not designated is passed over.
void designated(std::string_view list, std::size_t offset, const std::string &prefix,
                std::vector<Field> &fields)
{
    std::size_t start = 0;
    // Commas inside nested braces or parentheses do not end an item, so "{ .cf = 1, .w = 2 }"
    // stays together as one value.
    int depth = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        // Acts as if a comma followed the text, so the last item is handled like the others. After
        // a real trailing comma this makes an empty item, which is skipped below.
        const char c = i < list.size() ? list[i] : ',';
        if (c == '{' || c == '(')
            ++depth;
        else if (c == '}' || c == ')')
            --depth;
        if (c != ',' || depth != 0)
            continue;
        std::string_view item = list.substr(start, i - start);
        std::size_t at = offset + start;
        // Set before the tests that may skip the item, so the next one starts at the right place
        // in any case.
        start = i + 1;
        while (!item.empty() && space(item.front())) {
            item.remove_prefix(1);
            ++at;
        }
        while (!item.empty() && space(item.back()))
            item.remove_suffix(1);
        const std::size_t equals = item.find('=');
        if (item.empty() || item.front() != '.' || equals == std::string_view::npos)
            continue;
        // Blanks within the designator are dropped. ".header.cf = X" and ".header = { .cf = X }"
        // both end up as "header.cf", so the reader need not tell the two spellings apart.
        std::string name;
        for (const char n : item.substr(1, equals - 1))
            if (!space(n))
                name += n;
        std::string_view value = item.substr(equals + 1);
        // Moves along with each blank removed from the front, so it keeps pointing at the first
        // character of the value.
        std::size_t valueAt = at + equals + 1;
        while (!value.empty() && space(value.front())) {
            value.remove_prefix(1);
            ++valueAt;
        }
        // Goes down into a nested list without its braces, one character further on, with the
        // outer name as prefix. The list itself gets no Field, just its members do.
        if (!value.empty() && value.front() == '{' && value.back() == '}')
            designated(value.substr(1, value.size() - 2), valueAt + 1, prefix + name + ".", fields);
        else
            fields.push_back({ prefix + name, value, valueAt });
    }
}

class ImageReader
{
public:
    // Keeps a view of the whole text, which must outlive the reader; offsets given to fail count
    // from its start.
    explicit ImageReader(std::string_view text) : m_text(text) { }

    [[noreturn]] void fail(std::size_t offset, const std::string &what) const
    {
        throw InputError::at(m_text, offset, what);
    }

    const Field *field(const std::vector<Field> &fields, std::string_view name) const
    {
        // The first field of that name, or null. The pointer goes into the vector, so it is void
        // once that is changed.
        for (const Field &f : fields)
            if (f.name == name)
                return &f;
        return nullptr;
    }

    std::optional<std::int64_t> plainNumber(std::string_view text) const
    {
        // Outer parentheses and blanks are peeled off each end without matching them up, so "(16)"
        // is read as 16.
        std::string_view t = text;
        while (!t.empty() && (t.front() == '(' || space(t.front())))
            t.remove_prefix(1);
        while (!t.empty() && (t.back() == ')' || space(t.back())))
            t.remove_suffix(1);
        return integerValue(t);
    }

    std::int64_t number(const Field &f, const std::string &what, std::int64_t low,
                        std::int64_t high) const
    {
        // Both bounds are inclusive. A value that is no number and one out of range fail alike at
        // the value's own place in the text.
        const std::optional<std::int64_t> value = plainNumber(f.value);
        if (!value)
            fail(f.offset, "expected a whole number for " + what + ", found " + quoted(f.value));
        if (*value < low || *value > high)
            fail(f.offset,
                 what + " " + quoted(f.value) + " is outside " + std::to_string(low) + ".."
                         + std::to_string(high));
        return *value;
    }

private:
    std::string_view m_text;
};

const CDeclaration *declared(const CSource &source, std::string_view name)
{
    // The first declaration of that name, or null when there is none. The pointer lives as long as
    // `source` does.
    for (const CDeclaration &d : source.declarations)
        if (d.name == name)
            return &d;
    return nullptr;
}

// The identifier a field names: "pix_map", "(const uint8_t *)pix_map", "&pix_map[0]".
std::string_view identifierIn(std::string_view value)
{
    // Takes the first word that is not part of a cast: in "(const uint8_t *)pix_map" it steps over
    // const and uint8_t. The result is empty when no other word follows.
    std::size_t at = 0;
    for (;;) {
        while (at < value.size() && !nameCharacter(value[at]))
            ++at;
        std::size_t end = at;
        while (end < value.size() && nameCharacter(value[end]))
            ++end;
        const std::string_view word = value.substr(at, end - at);
        // An empty word means that the end of the value is reached; without this the loop would
        // not end.
        if (word.empty())
            return word;
        if (word != "const" && word != "uint8_t" && word != "void" && word != "unsigned"
            && word != "char")
            return word;
        at = end;
    }
}

// The text with every LV_COLOR_DEPTH as `depth` and LV_COLOR_16_SWAP as 0, each padded to
// its length, so that LVGL 8's blocks of one depth are read and places still hold.
std::string atColorDepth(std::string_view text, int depth)
{
    std::string copy(text);
    const auto replace = [&](std::string_view macro, const std::string &value) {
        for (std::size_t at = copy.find(macro); at != std::string::npos;
             at = copy.find(macro, at + 1)) {
            const std::size_t end = at + macro.size();
            // Replaces whole identifiers alone: in a longer name that contains the macro, the text
            // is left as it is.
            if ((at > 0 && nameCharacter(copy[at - 1]))
                || (end < copy.size() && nameCharacter(copy[end])))
                continue;
            // "LV_COLOR_DEPTH" becomes "16" and twelve spaces. The length stays the same, so an
            // offset found in the copy is valid in the original text too.
            std::string padded = value;
            padded.resize(macro.size(), ' ');
            copy.replace(at, macro.size(), padded);
        }
    };
    replace("LV_COLOR_DEPTH", std::to_string(depth));
    replace("LV_COLOR_16_SWAP", "0");
    return copy;
}

// 67,108,864, the bound given to both scans of a text.
constexpr std::size_t MaxItems = std::size_t(1) << 26;

} // namespace

LvglImageText readLvglImage(std::string_view text)
{
    const ImageReader reader(text);
    const CSource source = scanCSource(text, MaxItems);

    // Points into `source`, which therefore has to live until the end of the function.
    const CDeclaration *descriptor = nullptr;
    std::vector<Field> fields;
    // Goes by shape, not by type name: the first braced declaration with a "header." field and a
    // "data" field is taken, and further images in the text are not read.
    for (const CDeclaration &d : source.declarations) {
        if (!d.braced || d.lists.empty())
            continue;
        const CList &list = d.lists.front();
        std::vector<Field> found;
        // The text between the braces, with its offset, so that the fields' places count from the
        // start of the whole text.
        designated(text.substr(list.open + 1, list.close - list.open - 1), list.open + 1, "",
                   found);
        const bool hasHeader = std::any_of(found.begin(), found.end(), [](const Field &f) {
            return f.name.starts_with("header.");
        });
        if (hasHeader && reader.field(found, "data")) {
            descriptor = &d;
            fields = std::move(found);
            break;
        }
    }
    if (!descriptor)
        throw InputError("no LVGL image found: expected an lv_image_dsc_t or lv_img_dsc_t such "
                         "as \"const lv_image_dsc_t NAME = { .header = { .cf = "
                         "LV_COLOR_FORMAT_RGB565, .w = 16, .h = 16, ... }, .data = NAME_map, "
                         "... };\"");
    LvglImageText result;
    result.name = std::string(descriptor->name);
    const std::size_t at = descriptor->nameOffset;
    const std::string what = "the image " + result.name;

    // The colour format, by name or number; LVGL 8's names and header fields tell its
    // version.
    const Field *cf = reader.field(fields, "header.cf");
    if (!cf)
        reader.fail(at, what + " gives no .header.cf");
    // Needed when the colour is a bare number, as the numbers overlap: 7 to 14 mean the same in
    // both versions, but 4 and 5 are LVGL 8's true colours. Without magic or stride the header is
    // taken for LVGL 8's.
    const bool v8Header = reader.field(fields, "header.always_zero")
            || (!reader.field(fields, "header.magic") && !reader.field(fields, "header.stride"));
    const ColorInfo *info = nullptr;
    bool v8 = false;
    const std::string_view cfText = cf->value;
    // The two versions use different prefixes, so a name also settles the version.
    for (const ColorInfo &c : Colors) {
        if (cfText == "LV_COLOR_FORMAT_" + std::string(c.cf9))
            info = &c;
        if (!c.cf8.empty() && cfText == "LV_IMG_CF_" + std::string(c.cf8)) {
            info = &c;
            v8 = true;
        }
    }
    if (!info) {
        if (const std::optional<std::int64_t> id = reader.plainNumber(cfText)) {
            v8 = v8Header;
            for (const ColorInfo &c : Colors)
                if ((v8 ? (!c.cf8.empty() && c.id8 == *id) : c.id9 == *id))
                    info = &c;
        }
    }
    if (!info)
        reader.fail(cf->offset,
                    what + "'s color format " + quoted(cfText)
                            + " is none read here: I1, I2, I4, I8, A1, A2, A4, A8, L8, RGB565, "
                              "RGB565A8, RGB888, ARGB8888 or XRGB8888 (LVGL 8: INDEXED, ALPHA, "
                              "TRUE_COLOR or TRUE_COLOR_ALPHA)");
    // A header with always_zero counts as LVGL 8 however its colour was written. This sets the
    // limit on the sides and how the array is found.
    v8 = v8 || reader.field(fields, "header.always_zero");
    result.version = v8 ? 8 : 9;
    const LvglColor color = info->color;

    // The field may be missing; if it is given, it must be the macro or its number.
    if (const Field *magic = reader.field(fields, "header.magic"))
        if (magic->value != "LV_IMAGE_HEADER_MAGIC"
            && reader.plainNumber(magic->value) != std::optional<std::int64_t>(0x19))
            reader.fail(magic->offset,
                        what + "'s .header.magic " + quoted(magic->value)
                                + " is not LV_IMAGE_HEADER_MAGIC (0x19)");
    // Flags other than 0 say that the bytes are not plain pixels, so reading on would give a wrong
    // picture. A missing field counts as 0.
    if (const Field *flags = reader.field(fields, "header.flags"))
        if (reader.plainNumber(flags->value) != std::optional<std::int64_t>(0))
            reader.fail(flags->offset,
                        what + "'s .header.flags " + quoted(flags->value)
                                + " are not read here: only an image without flags (0), "
                                  "neither compressed nor premultiplied");
    // A missing field is reported at the image's name, as it has no place of its own; a bad value
    // is reported where it stands.
    const auto required = [&](std::string_view name, std::int64_t low, std::int64_t high) {
        const Field *f = reader.field(fields, name);
        if (!f)
            reader.fail(at, what + " gives no ." + std::string(name));
        return int(reader.number(*f, what + "'s ." + std::string(name), low, high));
    };
    const int side = maxSide(result.version);
    const int width = required("header.w", 1, side);
    const int height = required("header.h", 1, side);
    // Refused before the array is copied and before anyone makes a picture of that size.
    if (std::size_t(width) * std::size_t(height) > ColorImage::MaxPixels)
        reader.fail(at,
                    what + " of " + std::to_string(width) + " x " + std::to_string(height)
                            + " has more pixels than a picture may have");
    // The closest packing, which is used when the header gives no stride or gives 0.
    int stride = lvglStride(color, width);
    if (const Field *s = reader.field(fields, "header.stride")) {
        const int given = int(reader.number(*s, what + "'s .header.stride", 0, 65535));
        if (given != 0 && given < stride)
            reader.fail(s->offset,
                        what + "'s .header.stride " + std::to_string(given)
                                + " is shorter than a row of " + std::to_string(width) + " "
                                + std::string(info->cf9) + " pixels, " + std::to_string(stride)
                                + " bytes");
        // A longer stride is kept: the padding stays in the data, and lvglShownImage steps over
        // it.
        if (given != 0)
            stride = given;
    }

    // The array: LVGL 8's TRUE_COLOR kinds from their block of one colour depth.
    const bool trueColor = v8 && (color == LvglColor::Rgb565 || color == LvglColor::Argb8888);
    // The chosen depths are those whose bytes lie as Colors describes them: 16 unswapped is RGB565
    // with the low byte first, and 32 is B, G, R, A. At depth 16 an alpha image would have three
    // bytes a pixel.
    const std::string depthText
            = trueColor ? atColorDepth(text, color == LvglColor::Rgb565 ? 16 : 32) : std::string();
    const CSource depthSource = trueColor ? scanCSource(depthText, MaxItems) : CSource();
    const Field *dataField = reader.field(fields, "data");
    // `dataField` is not null: the descriptor was accepted because it has this field.
    const std::string_view arrayName = identifierIn(dataField->value);
    // Points into whichever of the two scans was used; both stay alive to the end of the function.
    const CDeclaration *array = declared(trueColor ? depthSource : source, arrayName);
    if (!array || arrayName == "NULL")
        reader.fail(dataField->offset,
                    what + "'s .data " + quoted(dataField->value) + " names no array of the text");
    LvglImageData &data = result.data;
    data.color = color;
    data.width = width;
    data.height = height;
    data.stride = stride;
    const std::string arrayWhat(array->name);
    data.bytes.reserve(array->lists.front().items.size());
    for (const CItem &item : array->lists.front().items) {
        // A wrong item fails with its index, which is the number of bytes taken so far. The quote
        // comes from the original text, whose offsets the padded copy preserves.
        if (item.kind != CItemKind::Number || item.value < 0 || item.value > 255)
            reader.fail(item.offset,
                        arrayWhat + "[" + std::to_string(data.bytes.size()) + "] "
                                + quoted(text.substr(item.offset, item.length))
                                + " is no byte (0..255)");
        data.bytes.push_back(std::uint8_t(item.value));
    }
    // The same sum that reduceLvglImage and lvglShownImage use. An I1 image of 10 x 4 takes 8
    // palette bytes and 2 * 4 for the rows, 16 in all.
    const std::size_t rows = std::size_t(stride) * std::size_t(height);
    const std::size_t needed = std::size_t(paletteBytes(color)) + rows
            + (color == LvglColor::Rgb565A8 ? std::size_t(stride / 2) * std::size_t(height) : 0);
    // The length must match exactly. Surplus bytes are refused as well, since they point to a
    // wrong size, stride or colour in the header.
    if (data.bytes.size() != needed)
        reader.fail(array->nameOffset,
                    arrayWhat + " holds " + std::to_string(data.bytes.size()) + " bytes, but "
                            + (v8 ? std::string(info->cf8) : std::string(info->cf9)) + " of "
                            + std::to_string(width) + " x " + std::to_string(height) + " at stride "
                            + std::to_string(stride) + " takes " + std::to_string(needed));
    // Checked when it is there and is a plain number. A size that plainNumber makes no number of
    // is passed over, as the array's length has been checked already.
    if (const Field *size = reader.field(fields, "data_size"))
        if (const std::optional<std::int64_t> n = reader.plainNumber(size->value))
            if (*n != std::int64_t(data.bytes.size()))
                reader.fail(size->offset,
                            what + "'s .data_size " + std::to_string(*n) + " is not the length of "
                                    + arrayWhat + ", " + std::to_string(data.bytes.size()));
    return result;
}

} // namespace glyph
