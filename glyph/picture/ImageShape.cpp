// SPDX-License-Identifier: MIT
#include "ImageShape.h"

#include "InputError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace glyph {

namespace {

// ---- the filters ----

struct Filter
{
    double (*weight)(double);
    double support; // the weight is 0 beyond it
};

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double angle = std::numbers::pi * x;
    return std::sin(angle) / angle;
}

// Sinc windowed by the central lobe of a sinc three times as wide.
double lanczos(double x)
{
    x = std::abs(x);
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// The cubic of Mitchell and Netravali with B = C = 1/3.
double mitchell(double x)
{
    x = std::abs(x);
    if (x < 1.0)
        return (7.0 * x * x * x - 12.0 * x * x + 16.0 / 3.0) / 6.0;
    if (x < 2.0)
        return (-7.0 / 3.0 * x * x * x + 12.0 * x * x - 20.0 * x + 32.0 / 3.0) / 6.0;
    return 0.0;
}

constexpr Filter Lanczos { lanczos, 3.0 };
constexpr Filter Mitchell { mitchell, 2.0 };

// The weights of the input pixels for each output pixel along one side: output pixel o
// takes `count` pixels from first[o], with the weights at weights[o * count ...].
struct Weights
{
    std::vector<int> first;
    std::vector<float> weights;
    int count = 0; // the same for every output pixel; the weights past an edge are 0
};

// The filter is widened by the factor a picture shrinks by, so that every input pixel
// counts; its centre for output pixel o lies at (o + 0.5) / factor. Where the window
// reaches past an edge, the pixels within take the whole weight.
Weights weightsFor(int from, int to, const Filter &filter)
{
    const double factor = double(to) / double(from);
    const double widen = std::max(1.0 / factor, 1.0);
    const double support = filter.support * widen;
    Weights result;
    result.count = std::min(int(std::ceil(2.0 * support)) + 2, from);
    result.first.resize(std::size_t(to));
    result.weights.assign(std::size_t(to) * std::size_t(result.count), 0.0f);
    std::vector<double> each(std::size_t(result.count));
    for (int o = 0; o < to; ++o) {
        const double centre = (o + 0.5) / factor;
        int start = std::max(int(std::floor(centre - support + 0.5)), 0);
        const int stop = std::min(int(std::floor(centre + support + 0.5)), from);
        int taken = std::min(stop - start, result.count);
        double density = 0.0;
        for (int n = 0; n < taken; ++n) {
            each[std::size_t(n)] = filter.weight((start + n - centre + 0.5) / widen);
            density += each[std::size_t(n)];
        }
        if (taken <= 0 || density == 0.0) { // cannot happen with these filters; be safe
            start = std::clamp(int(centre), 0, from - 1);
            taken = 1;
            each[0] = density = 1.0;
        }
        // Keep the window inside the input, so that every output pixel reads `count` pixels.
        const int shift = std::max(start + result.count - from, 0);
        result.first[std::size_t(o)] = start - shift;
        float *weights = result.weights.data() + std::size_t(o) * std::size_t(result.count);
        for (int n = 0; n < taken; ++n)
            weights[n + shift] = float(each[std::size_t(n)] / density);
    }
    return result;
}

// A pixel with its colour multiplied by its alpha (0..255 each).
struct Premultiplied
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

std::uint8_t toSample(float value)
{
    return std::uint8_t(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

// The straight pixel of a filtered sum, its samples within 0..255.
Rgba straight(const Premultiplied &sum)
{
    if (sum.a <= 1.0f / 512.0f)
        return Transparent;
    const float unscale = 255.0f / sum.a;
    return { toSample(sum.r * unscale), toSample(sum.g * unscale), toSample(sum.b * unscale),
             toSample(sum.a) };
}

// As straight(), kept premultiplied and unrounded for the second pass: the sum clamped as
// a picture between the passes would be.
Premultiplied clamped(const Premultiplied &sum)
{
    if (sum.a <= 0.0f)
        return {};
    const float a = std::min(sum.a, 255.0f);
    const float scale = a / sum.a;
    return { std::clamp(sum.r * scale, 0.0f, a), std::clamp(sum.g * scale, 0.0f, a),
             std::clamp(sum.b * scale, 0.0f, a), a };
}

bool opaque(const ColorImage &image)
{
    return std::all_of(image.pixels().begin(), image.pixels().end(),
                       [](const Rgba &pixel) { return pixel.a == 255; });
}

void premultiply(std::span<const Rgba> pixels, Premultiplied *to)
{
    for (const Rgba pixel : pixels) {
        const float alpha = float(pixel.a);
        const float scale = alpha / 255.0f;
        *to++ = { pixel.r * scale, pixel.g * scale, pixel.b * scale, alpha };
    }
}

void unpremultiply(const Premultiplied *sums, std::span<Rgba> to)
{
    for (Rgba &pixel : to)
        pixel = straight(*sums++);
}

// One row filtered to the output's width, clamped as a picture between the passes.
void filterAcross(const Premultiplied *input, const Weights &across, Premultiplied *to)
{
    const std::size_t outputs = across.first.size();
    for (std::size_t o = 0; o < outputs; ++o) {
        const Premultiplied *from = input + across.first[o];
        const float *weights = across.weights.data() + o * std::size_t(across.count);
        Premultiplied sum;
        for (int n = 0; n < across.count; ++n) {
            const float w = weights[n];
            sum.r += w * from[n].r;
            sum.g += w * from[n].g;
            sum.b += w * from[n].b;
            sum.a += w * from[n].a;
        }
        to[o] = clamped(sum);
    }
}

// Output row `o` of `width` pixels as the weighted sum of whole input rows (rowAt(y)).
template<typename RowAt>
void filterDown(const Weights &down, int o, int width, RowAt rowAt, Premultiplied *to)
{
    std::fill(to, to + width, Premultiplied {});
    const float *weights = down.weights.data() + std::size_t(o) * std::size_t(down.count);
    for (int n = 0; n < down.count; ++n) {
        const float w = weights[n];
        if (w == 0.0f)
            continue;
        const Premultiplied *from = rowAt(down.first[std::size_t(o)] + n);
        for (int x = 0; x < width; ++x) {
            to[x].r += w * from[x].r;
            to[x].g += w * from[x].g;
            to[x].b += w * from[x].b;
            to[x].a += w * from[x].a;
        }
    }
}

// ---- the steps ----

std::string sizeText(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string pixelsText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

void checkSize(Setting setting, Size size)
{
    if (size.width < 1 || size.height < 1)
        throw InputError::about(
                setting, "", " " + sizeText(size) + " has no pixels: its sides must be at least 1");
    if (std::size_t(size.height) > ColorImage::MaxPixels / std::size_t(size.width))
        throw InputError::about(setting, "",
                                " " + sizeText(size) + " is larger than a picture can be ("
                                        + std::to_string(ColorImage::MaxPixels >> 20)
                                        + " Mi pixels)");
}

ColorImage cropped(const ColorImage &image, const Crop &crop)
{
    const std::string text = " " + std::to_string(crop.x) + "," + std::to_string(crop.y) + ","
            + std::to_string(crop.width) + "," + std::to_string(crop.height);
    if (crop.width < 1 || crop.height < 1)
        throw InputError::about(Setting::Crop, "",
                                text + " has no pixels: its width and height must be at least 1");
    // In long long: x + width may overflow an int.
    if (crop.x < 0 || crop.y < 0 || (long long)crop.x + crop.width > image.width()
        || (long long)crop.y + crop.height > image.height())
        throw InputError::about(Setting::Crop, "",
                                text + " reaches past the picture's "
                                        + pixelsText(image.width(), image.height()));
    ColorImage result(crop.width, crop.height);
    for (int y = 0; y < crop.height; ++y) {
        const auto from
                = image.row(crop.y + y).subspan(std::size_t(crop.x), std::size_t(crop.width));
        std::copy(from.begin(), from.end(), result.row(y).begin());
    }
    return result;
}

// `over` on `under`, both straight, alpha composited.
Rgba over(Rgba top, Rgba under)
{
    const int weight = under.a * (255 - top.a); // under's share, in 255 * 255ths
    const int total = top.a * 255 + weight;
    if (total == 0)
        return Transparent;
    const auto mix = [&](int upper, int lower) {
        const int sum = upper * top.a * 255 + lower * weight;
        return std::uint8_t((2 * sum + total) / (2 * total));
    };
    return { mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b),
             std::uint8_t((total + 127) / 255) };
}

ColorImage onCanvas(const ColorImage &image, Size canvas, Rgba background)
{
    if (image.width() > canvas.width || image.height() > canvas.height)
        throw InputError::about(Setting::Canvas,
                                "the picture is " + pixelsText(image.width(), image.height())
                                        + ", larger than ",
                                " " + sizeText(canvas) + "; fitting it to " + sizeText(canvas)
                                        + " scales it to fit");
    ColorImage result(canvas.width, canvas.height, background);
    const int left = (canvas.width - image.width()) / 2;
    const int top = (canvas.height - image.height()) / 2;
    for (int y = 0; y < image.height(); ++y) {
        const auto from = image.row(y);
        const auto to = result.row(top + y).subspan(std::size_t(left));
        for (std::size_t x = 0; x < from.size(); ++x)
            to[x] = over(from[x], background);
    }
    return result;
}

} // namespace

ColorImage resizeImage(const ColorImage &image, Size size)
{
    const int width = image.width();
    const int height = image.height();
    ColorImage result(size.width, size.height);
    if (image.empty() || result.empty())
        return result;
    if (width == size.width && height == size.height)
        return image;

    // Lanczos to shrink an opaque picture, Mitchell otherwise; as ImageMagick, a picture
    // enlarged one way and shrunk the other counts as enlarged when its area grows.
    const bool grows = double(size.width) * double(size.height) > double(width) * double(height);
    const Filter &filter = grows || !opaque(image) ? Mitchell : Lanczos;
    const Weights across = weightsFor(width, size.width, filter);
    const Weights down = weightsFor(height, size.height, filter);

    // The pass that leaves the smaller picture between the two goes first: stretching a
    // tall, thin picture wide must not hold its full height at the full width.
    const bool acrossFirst
            = double(height) * double(size.width) <= double(width) * double(size.height);
    const int betweenWidth = acrossFirst ? size.width : width;
    const int betweenHeight = acrossFirst ? height : size.height;
    std::vector<Premultiplied> between(std::size_t(betweenWidth) * std::size_t(betweenHeight));
    std::vector<Premultiplied> row(std::size_t(std::max(width, size.width)));
    const auto betweenRow = [&](int y) {
        return between.data() + std::size_t(y) * std::size_t(betweenWidth);
    };
    if (acrossFirst) {
        for (int y = 0; y < height; ++y) {
            premultiply(image.row(y), row.data());
            filterAcross(row.data(), across, betweenRow(y));
        }
        for (int o = 0; o < size.height; ++o) {
            filterDown(
                    down, o, size.width, [&](int y) { return betweenRow(y); }, row.data());
            unpremultiply(row.data(), result.row(o));
        }
    } else {
        // The input rows premultiplied, `count` at a time in a ring: the windows move down
        // with the output rows, so each input row is premultiplied about once.
        std::vector<Premultiplied> ring(std::size_t(width) * std::size_t(down.count));
        std::vector<int> held(std::size_t(down.count), -1);
        const auto inputRow = [&](int y) {
            const std::size_t slot = std::size_t(y % down.count);
            Premultiplied *at = ring.data() + slot * std::size_t(width);
            if (held[slot] != y) {
                premultiply(image.row(y), at);
                held[slot] = y;
            }
            return at;
        };
        for (int o = 0; o < size.height; ++o) {
            filterDown(down, o, width, inputRow, betweenRow(o));
            for (Premultiplied *each = betweenRow(o); each != betweenRow(o) + width; ++each)
                *each = clamped(*each);
        }
        for (int o = 0; o < size.height; ++o) {
            filterAcross(betweenRow(o), across, row.data());
            unpremultiply(row.data(), result.row(o));
        }
    }
    return result;
}

ColorImage shapeImage(const ColorImage &image, const Shaping &shaping)
{
    if (shaping.fit)
        checkSize(Setting::Fit, *shaping.fit);
    if (shaping.canvas)
        checkSize(Setting::Canvas, *shaping.canvas);
    ColorImage result = shaping.crop ? cropped(image, *shaping.crop) : image;
    if (shaping.fit) {
        const Size size
                = fittedSize({ result.width(), result.height() }, *shaping.fit, shaping.stretch);
        if (size != Size { result.width(), result.height() })
            result = resizeImage(result, size);
    }
    if (shaping.canvas)
        result = onCanvas(result, *shaping.canvas, shaping.background);
    return result;
}

} // namespace glyph
