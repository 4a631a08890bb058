// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"
#include "ColorImage.h"
#include "Picture.h"
#include "ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

struct ImageReading
{
    // A pixel is set when its luminance (0 black to 255 white) is below the threshold:
    // 0 sets none, 256 every opaque pixel.
    int threshold = 128;
    // Flips the shades first: light pixels are set. Transparent pixels stay background.
    bool invert = false;
    Dither dither = Dither::None;
};

inline constexpr int MinThreshold = 0;
inline constexpr int MaxThreshold = 256;

// No picture of 4096 x 4096 comes near this in any format read; beyond it the input is
// refused. A PNG or PNM is refused at its header when its size is beyond the bound, and
// ASCII art at the first row that is, so a picture too large costs no more than that.
inline constexpr std::size_t MaxImageBytes = std::size_t(256) << 20;

// What a picture of a kind that is not read here is, told by its first bytes ("a JPEG
// picture", "a TIFF picture", "an SVG picture"); nothing for the kinds read and for
// anything else.
std::optional<std::string_view> unreadPictureKind(std::string_view head);

// Reads a picture from a PNG (any colour type and bit depth, palette and transparency
// included), a PBM, PGM or PPM (plain or raw: P1 to P6) or ASCII art (as readPicture),
// told apart by their first bytes. Every pixel's luminance (0.299 R + 0.587 G + 0.114 B)
// is composited over white by its alpha, so that a transparent pixel is clear, and
// compared with the threshold as `reading` says. Throws InputError for a fault in the
// input or a picture beyond Picture::MaxSide either way, InputError (Setting::Threshold) for a
// threshold outside MinThreshold..MaxThreshold. A picture of another kind (JPEG, GIF,
// BMP, WebP, TIFF, SVG, ...) is refused saying what it is (unreadPictureKind).
Picture readImage(ByteSource &source, const ImageReading &reading = {},
                  std::size_t limit = MaxImageBytes);
Picture readImage(std::string_view bytes, const ImageReading &reading = {});

// Writes the picture as a 1-bit greyscale PNG to `path`: a set pixel black, a clear one
// white. Throws InputError, placed in the file, when it cannot be written.
void writePicturePng(const Picture &picture, const std::string &path);

// Writes a greyscale PNG of 1- or 8-bit samples (0 black), `rows` holding the rows from
// the top, each (width * bitDepth + 7) / 8 bytes. The picture is written aside and put at
// `path` only once it is whole (ScratchFile), so a write that fails leaves `path` as it was.
// Throws InputError, placed in the file, when it cannot be written or has no pixel.
void writeGreyPng(const std::string &path, int width, int height, int bitDepth,
                  const std::vector<std::uint8_t> &rows);
// The same into a file written aside and still open, which the caller commits; the
// messages do not name the file.
void writeGreyPng(ScratchFile &file, int width, int height, int bitDepth,
                  const std::vector<std::uint8_t> &rows);

// The picture as a raw PBM (P4): rows padded to a byte, the leftmost pixel in bit 7.
std::string rawPbm(const Picture &picture);

} // namespace glyph
