// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"
#include "ColorImage.h"
#include "Picture.h"
#include "PictureDecode.h"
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
    // What shows through where the picture is transparent: a pixel is composited over it
    // by its alpha (its own alpha is not looked at). It is not flipped by `invert`, and a
    // wholly transparent pixel is never set, whatever it is.
    Rgba background = White;
};

inline constexpr int MinThreshold = 0;
inline constexpr int MaxThreshold = 256;

// The 1-bit picture of a decoded one, as `reading` says: every pixel's luminance (0.299 R +
// 0.587 G + 0.114 B; a grey pixel's is its grey) composited over the background's by its
// alpha, flipped first if asked, then set where it is below the threshold, each pixel on its
// own or dithered. Throws InputError for a picture beyond Picture::MaxSide either way or
// without pixels, InputError (Setting::Threshold) for a threshold outside
// MinThreshold..MaxThreshold.
Picture binarize(const ColorImage &image, const ImageReading &reading = {});

// Reads a picture of any kind decodePicture reads, its first frame at the size it is, and
// makes it 1-bit (binarize). Throws InputError for a fault in the input, for a picture
// beyond Picture::MaxSide either way (at its header), and for a threshold outside
// MinThreshold..MaxThreshold (Setting::Threshold). A picture of another kind (TIFF, AVIF,
// QOI, ...) is refused saying what it is (unreadPictureKind).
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
