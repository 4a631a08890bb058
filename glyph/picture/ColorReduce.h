// SPDX-License-Identifier: MIT
#pragma once

#include "ColorImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace glyph {

// How a picture becomes a display's pixels.
struct ColorReading
{
    ColorMode mode = ColorMode::Rgb565;
    Dither dither = Dither::None;
    // What a pixel less than opaque is seen against (its own alpha is not used).
    Rgba background = White;
};

// The picture in the display's pixel format, its rows from the top.
//
// - A pixel less than opaque is first composited over reading.background, except in
//   argb8888, which keeps the alpha and the colour samples as they are.
// - Each channel takes one of the levels the display shows, as they show: rgb565's
//   5 and 6 bits widened to 8 by repeating their top bits (r5 << 3 | r5 >> 2); rgb332's
//   red and green through 5 and 6 bits (r3 << 2 | r3 >> 1, g3 << 3 | g3) and its blue
//   through the 5-bit levels 0, 11, 21, 31, then widened as rgb565's; grey level v of
//   max as v * 255 / max. Grey is the luminance 0.299 R + 0.587 G + 0.114 B, 0 black.
// - Dither::None takes the nearest level, the brighter of two as near. Floyd-Steinberg
//   and Atkinson carry each channel's error, against the level shown, to the pixels right
//   and below; the carried value stays within 0..255. Ordered takes the upper of the two
//   levels about a value where its place between them exceeds the 8 x 8 Bayer matrix's
//   threshold, so that a level already shown stays as it is.
// - bwr: without a dither a pixel is red when red is its largest sample, at least 96, at
//   least twice its chroma (saturation 1/2 or more) and its hue within 30 degrees of red
//   (|G - B| at most half its chroma); otherwise black when its luminance is below 128,
//   else white. With a dither, the nearest in RGB of black, white and red, the error
//   carried per channel (ordered: each channel shifted by the Bayer threshold first).
//   A red pixel is white in the black plane. Bits past a row's width are 1 (no ink) in
//   both planes, 0 in grey rows.
// - Packed as PackedImage describes: rgb565 the value R5 << 11 | G6 << 5 | B5 high byte
//   first, rgb332 the byte RRRGGGBB, rgb888 R, G, B, argb8888 A, R, G, B; grey rows
//   with the leftmost pixel in the top bits.
//
// Throws std::invalid_argument for ColorMode::Mono, which the 1-bit readers make.
PackedImage reduceImage(const ColorImage &image, const ColorReading &reading);

// What the display shows of `packed`, each level as reduceImage sees it: bwr red (255, 0, 0)
// where the red plane is 0, whatever the black plane holds; argb8888 with its alpha, every
// other mode opaque. Throws std::invalid_argument for ColorMode::Mono or bytes that do
// not fill the picture.
ColorImage unpackImage(const PackedImage &packed);

// packed.bytes in the order asked: ByteOrder::Little reverses each pixel's bytes in rgb565,
// rgb888 and argb8888; the other modes' bytes (bwr: the black plane) are as they are.
std::vector<std::uint8_t> orderedBytes(const PackedImage &packed, ByteOrder order);

// The packed picture of `size` in `mode` from the bytes a display takes, in `order`; bwr
// takes its red plane as `red`. Throws InputError when the bytes are not as many as the
// picture takes ("rgb565 of 160 x 128 takes 40960 bytes; the input has 40958") or the size
// has no pixels or too many (Setting::PictureSize); std::invalid_argument for
// ColorMode::Mono, or a red plane for another mode than bwr.
PackedImage packedFromBytes(ColorMode mode, Size size, std::span<const std::uint8_t> bytes,
                            ByteOrder order, std::span<const std::uint8_t> red = {});

} // namespace glyph
