// SPDX-License-Identifier: MIT
#pragma once

#include "ColorImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// LVGL's image descriptor as C source, laid out as LVGL's image converter writes it: a
// byte array (a palette of B, G, R, A entries first for the indexed colours, then the rows,
// each `stride` bytes, then RGB565A8's alpha plane) and an lv_image_dsc_t (LVGL 9) or
// lv_img_dsc_t (LVGL 8) pointing at it.

// LVGL's colour formats, as --color names them.
enum class LvglColor {
    I1, // a palette of 2, 4, 16 or 256 colours, each pixel an index, MSB first
    I2,
    I4,
    I8,
    A1, // alpha only, MSB first: the colour comes from the style
    A2,
    A4,
    A8,
    L8, // a byte of luminance
    Rgb565, // a little-endian uint16_t
    Rgb565A8, // RGB565 rows, then a plane of alpha bytes
    Rgb888, // B, G, R
    Argb8888, // B, G, R, A
    Xrgb8888, // B, G, R, 0xFF
};

// "i1", ... "xrgb8888"; the picture formats' mono, gray8, rgb565, rgb888 and argb8888 name
// the LVGL colours that hold them (i1, l8, rgb565, rgb888, argb8888). nullopt for the rest.
std::optional<LvglColor> lvglColorNamed(std::string_view name);
std::string_view lvglColorName(LvglColor color);

// The colours LVGL `version` (8 or 9) has, by their names, as a list: LVGL 8 has the
// indexed and alpha ones, and rgb565 and argb8888 as its TRUE_COLOR and
// TRUE_COLOR_ALPHA, which it writes for every LV_COLOR_DEPTH.
std::span<const LvglColor> lvglColors(int version);

// Bits a pixel takes in the main plane: 1 .. 32.
int lvglBitsPerPixel(LvglColor color);

// Whether the colour keeps a pixel's alpha; the others are blended on the background.
bool lvglKeepsAlpha(LvglColor color);

struct LvglImageSettings
{
    LvglColor color = LvglColor::Argb8888;
    std::string name = "image"; // the descriptor; the array is NAME_map
    Dither dither = Dither::None;
    // What a pixel less than opaque is blended on in a colour without alpha, as the
    // converter blends: (c * a + bg * (255 - a)) >> 8; an opaque pixel stays as it is.
    Rgba background = Black;
    int version = 9; // 8: lv_img_dsc_t
};

// A picture in an LVGL colour: the bytes of the array, palette first.
struct LvglImageData
{
    LvglColor color = LvglColor::Argb8888;
    int width = 0;
    int height = 0;
    int stride = 0; // of the main plane; RGB565A8's alpha rows are stride / 2
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const LvglImageData &, const LvglImageData &) = default;
};

// The default stride: rows start on a byte.
int lvglStride(LvglColor color, int width);

// The picture reduced to the colour:
// - Colours without alpha (L8, RGB565, RGB888, XRGB8888) blend it on the background first.
// - RGB565's channels are truncated (r >> 3, g >> 2, b >> 3), alpha-only colours take
//   a >> (8 - bits), L8 the sRGB-encoded BT.709 luminance of the linearised colour.
// - The indexed colours take a palette of the picture's own colours in the order they first
//   appear where it has no more than the palette holds, else median cut over the picture's
//   colours and alpha; each pixel takes the nearest entry. Entries past the colours are
//   (255, 255, 255, 0).
// - A dither carries each channel's error, against what LVGL shows, to the pixels right
//   and below; Ordered adds the 8 x 8 Bayer threshold first.
LvglImageData reduceLvglImage(const ColorImage &image, const LvglImageSettings &settings);

// What LVGL 9 draws of the data on a transparent ARGB8888 layer: 5-bit channels widened as
// v * 2106 >> 8, 6-bit ones as v * 1037 >> 8; alpha-only colours black with their alpha
// widened (x 255, 85, 17); XRGB8888's X as the alpha. Throws InputError when the bytes do
// not fill the picture at its stride.
ColorImage lvglShownImage(const LvglImageData &data);

// Throws InputError (Setting::Name) unless the name is a C identifier that clashes with
// nothing the source declares or takes from LVGL.
void checkLvglImageName(std::string_view name);

// Throws InputError for settings the writer cannot write: a colour LVGL 8 lacks with
// version 8, a version other than 8 or 9, a bad name; and a picture LVGL cannot hold
// (sides above 65535, or above 2047 in LVGL 8).
void checkLvglImage(const ColorImage &image, const LvglImageSettings &settings);

// The C source: includes, the array with its attributes, the descriptor.
std::string writeLvglImage(const ColorImage &image, const LvglImageSettings &settings);

struct LvglImageText
{
    LvglImageData data; // LVGL 8's TRUE_COLOR as RGB565, TRUE_COLOR_ALPHA as ARGB8888
    std::string name;
    int version = 9;
};

// Reads an image descriptor of LVGL 8 or 9, written here or by LVGL's converter (the header
// in one list or field by field). LVGL 8's TRUE_COLOR kinds are read from the
// LV_COLOR_DEPTH 16 (TRUE_COLOR) or 32 (TRUE_COLOR_ALPHA) block. Throws InputError naming
// the array or field and its place: no descriptor, a colour format it does not read, a
// size, stride or data_size that does not agree with the array's length, a byte outside
// 0..255.
LvglImageText readLvglImage(std::string_view text);

} // namespace glyph
