// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"
#include "ColorImage.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace glyph {

// No picture file of the sizes read comes near this; beyond it the input is refused. A
// picture whose stated size is too large is refused at its header, so it costs no more
// than that.
inline constexpr std::size_t MaxImageBytes = std::size_t(256) << 20;

// The largest side of a picture read at the size it is: the largest picture a display
// of this project's kind takes whole (Picture::MaxSide).
inline constexpr int MaxWholeSide = 4096;

// The largest side of a picture decoded to be fitted to a display, as the decoder gives it:
// the stated size, or for a JPEG the size its scaled decoding gives, or for an SVG the
// fitted size. ColorImage::MaxPixels bounds its area.
inline constexpr int MaxDecodedSide = 16384;

// The most frames of an animation read, and the most pixels all its frames may hold
// together (as many as one picture may have).
inline constexpr int MaxFrames = 1000;
inline constexpr std::size_t MaxFramePixels = ColorImage::MaxPixels;

// The kinds of picture read, as messages and help texts list them.
inline constexpr std::string_view PictureKinds
        = "PNG, JPEG, GIF, BMP, WebP, SVG, PBM, PGM, PPM and ASCII art";

struct DecodeRequest
{
    // The display the picture is to be fitted to (fittedSize), or 0x0 for none. A decoder
    // that can reduce while it decodes (a JPEG's scaled DCT, an SVG rendered at a size)
    // decodes at the least size that is still at least the fitted size each way; the
    // others decode at the stated size, which the caller then reduces. With a fit, a
    // picture larger than MaxWholeSide is read; without one it is refused.
    Size fit {};
    bool stretch = false; // fit to fit exactly, as fittedSize's `stretch`
    // Every frame of an animation (GIF, WebP); otherwise the first alone.
    bool allFrames = false;
};

struct DecodedPicture
{
    // "PNG", "JPEG", "GIF", "BMP", "WebP", "SVG", "PBM", "PGM", "PPM" or "ASCII art".
    std::string_view kind;
    // As the file states it, before any reduction: a GIF's logical screen, an SVG's
    // intrinsic size in pixels (rounded up).
    Size size;
    // One, unless allFrames and the picture is an animation: each the whole canvas as the
    // animation shows it, all of one size (the size decoded: `size`, or less for a JPEG
    // decoded at a reduced scale, or the fitted size for an SVG). A still picture's delay
    // is 0.
    std::vector<ImageFrame> frames;
};

// Decodes a picture file into colour, telling its kind by its first bytes:
//   PNG   any colour type and bit depth, palette and tRNS transparency (libpng)
//   JPEG  baseline or progressive, grey, YCbCr, CMYK and YCCK (libjpeg)
//   GIF   every frame composed onto the logical screen (giflib)
//   BMP   1, 4, 8, 16, 24 and 32 bits, bit fields, RLE4 and RLE8, OS/2 and Windows headers
//   WebP  lossy, lossless and animated (libwebp)
//   SVG   rendered by librsvg, from the bytes alone: it reaches no other file
//   PBM, PGM, PPM  plain or raw (P1 to P6), up to 16-bit samples
//   ASCII art  as readPicture: '#' opaque black, '.' opaque white
// Reads at most `limit` bytes. Throws InputError for a fault in the input, for a picture
// of a kind not read (saying what it is: unreadPictureKind), and for one too large: beyond
// MaxWholeSide without request.fit (InputError::missing(Setting::Fit, ...)), beyond
// MaxDecodedSide or ColorImage::MaxPixels as decoded with it, or an animation beyond
// MaxFrames or MaxFramePixels. Throws std::invalid_argument for a fit of one side 0.
DecodedPicture decodePicture(ByteSource &source, const DecodeRequest &request = {},
                             std::size_t limit = MaxImageBytes);
DecodedPicture decodePicture(std::string_view bytes, const DecodeRequest &request = {});

// What a picture of a kind that is not read here is, told by its first bytes ("a TIFF
// picture", "a QOI picture"); nothing for the kinds read and for anything else.
std::optional<std::string_view> unreadPictureKind(std::string_view head);

} // namespace glyph
