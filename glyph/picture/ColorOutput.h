// SPDX-License-Identifier: MIT
#pragma once

#include "ColorImage.h"

#include <string>

namespace glyph {

// How a decoded picture is written: grey (every pixel's samples equal and opaque), colour,
// or colour with alpha. colorOutputKind tells the least that holds it.
enum class ColorOutputKind { Grey, Rgb, Rgba };
ColorOutputKind colorOutputKind(const ColorImage &image);

// Writes the picture as an 8-bit PNG of that kind to `path`, aside and put in place whole
// (ScratchFile): a write that fails leaves `path` as it was. Throws InputError, placed in
// the file, when it cannot be written or has no pixel.
void writeColorPng(const ColorImage &image, ColorOutputKind kind, const std::string &path);

// The picture as a raw netpbm file: PGM (P5) for grey, PPM (P6) for colour, PAM (P7,
// RGB_ALPHA) with alpha.
std::string netpbm(const ColorImage &image, ColorOutputKind kind);

} // namespace glyph
