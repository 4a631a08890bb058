// SPDX-License-Identifier: MIT
#pragma once

#include "BitmapLayout.h"
#include "ColorImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// A picture, or the frames of an animation, in the bytes of a display: 1-bit pictures in a
// bitmap layout, or a colour mode's packing (grey levels, RGB, three-colour e-paper planes).
// What `image encode` writes in the table formats besides a single 1-bit picture, and what
// `image decode` reads back.
struct PictureArray
{
    ColorMode mode = ColorMode::Mono;
    BitmapLayout layout = BitmapLayout::RowsMsb; // of a mono picture's bytes
    int width = 0;
    int height = 0;
    struct Frame
    {
        // The picture's bytes (packBitmap, or PackedImage::bytes: a pixel of several bytes
        // in ByteOrder::Big); bwr: the black plane.
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> red; // bwr: the red plane
        int delayMs = 0;
        friend bool operator==(const Frame &, const Frame &) = default;
    };
    std::vector<Frame> frames;
    // Written as an animation (a count, delays and a table of frames) even with one frame.
    bool animation = false;

    // The bytes one plane of one frame takes.
    std::size_t planeBytes() const;
    friend bool operator==(const PictureArray &, const PictureArray &) = default;
};

// The languages a picture array is written in.
enum class PictureLanguage {
    C, // a header: include guard, <stdint.h>, NAME_WIDTH, NAME_HEIGHT, NAME_BYTES
    Arduino, // the same with <avr/pgmspace.h> and PROGMEM
    Python, // the constants and bytes literals
    Binary, // the bytes and nothing else: frames one after the other, a bwr frame's black
            // plane before its red one
};

struct PictureArrayWriting
{
    PictureLanguage language = PictureLanguage::C;
    std::string name = "picture";
    // The order of a pixel's bytes. Nothing: C and Arduino write rgb565 as uint16_t values
    // (what drawRGBBitmap and pushImage with setSwapBytes(true) take) and the rest as
    // bytes; Python and binary write bytes in ByteOrder::Big.
    std::optional<ByteOrder> byteOrder;
};

// Throws InputError (Setting::Name) unless the name is one the language takes with every
// name the text makes of it (NAME_H, NAME_WIDTH, ..., name_black, name_red, name_delays).
void checkPictureArrayWriting(const PictureArrayWriting &writing);

// The text (or the bytes, for PictureLanguage::Binary). The frames are never empty and
// every plane holds planeBytes().
std::string writePictureArray(const PictureArray &array, const PictureArrayWriting &writing);

// The largest delay a frame's entry holds, in milliseconds.
inline constexpr int MaxFrameDelayMs = 65535;

struct PictureArrayReading
{
    // Needed unless the text names it in its first comment ("in color rgb565", "in layout
    // pages"); where both do they must agree.
    std::optional<ColorMode> mode;
    std::optional<BitmapLayout> layout;
    // Needed unless the text gives NAME_WIDTH and NAME_HEIGHT; where both do they must agree.
    std::optional<int> width;
    std::optional<int> height;
    // The order of a pixel's bytes where the text holds bytes; uint16_t values are values.
    ByteOrder byteOrder = ByteOrder::Big;
};

// Reads what writePictureArray wrote in C, Arduino or Python, or a bare list of values with
// the mode and size given: the frames from NAME_FRAMES (or as many as the values make), a
// bwr picture's planes from name_black and name_red. Throws InputError naming where the
// text is at fault, InputError (Fault::MissingSetting) for a size or mode neither given nor
// in the text.
PictureArray readPictureArray(std::string_view text, const PictureArrayReading &reading);

// Reads raw bytes (PictureLanguage::Binary) of the mode and size given: as many frames as
// they make. Throws InputError unless they make whole frames.
PictureArray readPictureBytes(std::string_view bytes, const PictureArrayReading &reading);

} // namespace glyph
