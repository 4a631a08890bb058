// SPDX-License-Identifier: MIT
#pragma once

#include "ColorImage.h"

#include <optional>

namespace glyph {

// A rectangle of a picture to keep, in its pixels.
struct Crop
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Crop &, const Crop &) = default;
};

// How a decoded picture is brought to a display's size, in this order: cut to `crop`,
// scaled to fittedSize(picture, fit, stretch), then centred on a canvas of `background`.
// Each step is left out when its setting is absent.
struct Shaping
{
    std::optional<Crop> crop {};
    std::optional<Size> fit {};
    bool stretch = false;
    std::optional<Size> canvas {};
    Rgba background = White;
};

// The picture shaped as `shaping` asks.
//
// Scaling, down or up, filters the picture in two passes (across, then down) with the
// weights worked out once a column and once a row, and weights each pixel's colour by its
// alpha, so that a clear pixel gives none of its colour to its neighbours. The filter is
// the one ImageMagick's -resize takes by default, so that a picture fitted here looks as
// it does there: Lanczos (3 lobes) to shrink an opaque picture, Mitchell to enlarge or for
// a picture with any pixel less than opaque. The samples are filtered as they are (sRGB
// values, as ImageMagick does).
//
// On the canvas the picture lies at floor((canvas - picture) / 2) from the top left,
// over the background (alpha composited: a clear background keeps the picture's alpha).
//
// Throws InputError (Setting::Crop) for a crop that is empty or reaches past the picture,
// (Setting::Fit) for a fit or (Setting::Canvas) for a canvas of a side below 1 or larger
// than ColorImage::MaxPixels, and (Setting::Canvas) for a picture larger than the canvas.
ColorImage shapeImage(const ColorImage &image, const Shaping &shaping);

// The picture scaled to `size` as shapeImage scales it (sides of at least 1).
ColorImage resizeImage(const ColorImage &image, Size size);

} // namespace glyph
