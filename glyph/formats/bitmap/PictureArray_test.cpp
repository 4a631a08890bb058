// SPDX-License-Identifier: MIT
#include "PictureArray.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <string>

using namespace glyph;

namespace {

// A picture of the mode whose bytes run through every value, in `frames` frames.
PictureArray patterned(ColorMode mode, int width, int height, std::size_t frames, bool animation)
{
    // The mode and size must be set before the loop, because planeBytes() works out from them how
    // many bytes each frame gets.
    PictureArray array;
    array.mode = mode;
    array.width = width;
    array.height = height;
    array.animation = animation;
    for (std::size_t f = 0; f < frames; ++f) {
        PictureArray::Frame frame;
        // Frames get 40, 50, 60 ms and so on, a different delay each, so a delay written for the
        // wrong frame shows in the text.
        frame.delayMs = int(40 + 10 * f);
        for (std::size_t i = 0; i < array.planeBytes(); ++i) {
            // 37 is odd, so no value repeats within 256 bytes of a plane, and 11 per frame keeps
            // frames apart: frame 0 starts 5, 42, 79 and frame 1 starts 16, 53, 90. A lost, moved
            // or swapped byte therefore breaks the comparison.
            frame.bytes.push_back(std::uint8_t(i * 37 + f * 11 + 5));
            if (mode == ColorMode::Bwr)
                frame.red.push_back(std::uint8_t(i * 53 + f));
        }
        array.frames.push_back(std::move(frame));
    }
    return array;
}

std::string hexBytes(const std::string &bytes)
{
    std::string text;
    for (const char c : bytes) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        if (!text.empty())
            text += ' ';
        // The cast matters where char is signed: 0xF8 would be -8 there, and shifting it would
        // index before Digits. The low digit needs no cast, since masking with 0xF already gives 0
        // to 15.
        text += Digits[static_cast<unsigned char>(c) >> 4];
        text += Digits[c & 0xF];
    }
    return text;
}

} // namespace

// Every mode in every language and byte order, one picture and an animation, reads back as
// written: the delays are not read (they do not change the pictures), so they are compared
// apart.
TEST(PictureArray, EveryModeAndLanguageReadsBackAsWritten)
{
    const ColorMode modes[]
            = { ColorMode::Gray2,  ColorMode::Gray4,  ColorMode::Gray8,    ColorMode::Rgb332,
                ColorMode::Rgb565, ColorMode::Rgb888, ColorMode::Argb8888, ColorMode::Bwr };
    const PictureLanguage languages[]
            = { PictureLanguage::C, PictureLanguage::Arduino, PictureLanguage::Python };
    const std::optional<ByteOrder> orders[] = { std::nullopt, ByteOrder::Big, ByteOrder::Little };
    for (const ColorMode mode : modes)
        for (const PictureLanguage language : languages)
            for (const std::optional<ByteOrder> order : orders)
                for (const std::size_t frames :
                     { std::size_t(1), std::size_t(2), std::size_t(3) }) {
                    SCOPED_TRACE(std::string(colorModeName(mode)) + " language "
                                 + std::to_string(int(language)) + " order "
                                 + (order ? std::to_string(int(*order)) : "none") + " frames "
                                 + std::to_string(frames));
                    // Seven pixels of a packed grey mode do not fill whole bytes (28 bits in
                    // Gray4), so the ends of rows are exercised too. A single frame is written as
                    // a plain picture, more as an animation.
                    PictureArray array = patterned(mode, 7, 5, frames, frames > 1);
                    const std::string text = writePictureArray(array, { language, "pic", order });
                    // The empty reading gives no mode or size and leaves byteOrder at Big even for
                    // text written in Little, so the text itself has to tell all three.
                    PictureArray back = readPictureArray(text, {});
                    // Cleared only after the text is written, since Frame's equality compares
                    // delayMs and the frames read back hold 0.
                    for (PictureArray::Frame &frame : array.frames)
                        frame.delayMs = 0;
                    EXPECT_EQ(back, array);
                }
}

TEST(PictureArray, RawBytesTakeTheByteOrderAndReadBackInIt)
{
    // The 2x1 picture red, (16, 32, 48): values 0xF800, 0x1106.
    PictureArray array;
    array.mode = ColorMode::Rgb565;
    array.width = 2;
    array.height = 1;
    // Frames hold pixels high byte first. For (16, 32, 48) the 5, 6 and 5 bits kept are 2, 8 and
    // 6, which pack to 0x1106.
    array.frames.push_back({ { 0xF8, 0x00, 0x11, 0x06 }, {}, 0 });
    EXPECT_EQ(hexBytes(writePictureArray(array, { PictureLanguage::Binary, "p", std::nullopt })),
              "F8 00 11 06");
    const std::string little
            = writePictureArray(array, { PictureLanguage::Binary, "p", ByteOrder::Little });
    // Bytes swap within a pixel; the pixels keep their places.
    EXPECT_EQ(hexBytes(little), "00 F8 06 11");
    // Raw bytes carry no header, so mode, size and byte order must all come from here.
    PictureArrayReading reading;
    reading.mode = ColorMode::Rgb565;
    reading.width = 2;
    reading.height = 1;
    reading.byteOrder = ByteOrder::Little;
    EXPECT_EQ(readPictureBytes(little, reading), array);

    // In C the values are uint16_t unless a byte order is asked for.
    const std::string values = writePictureArray(array, { PictureLanguage::C, "p", std::nullopt });
    // Two bytes make one element, hence P_BYTES / 2: four bytes, two values.
    EXPECT_NE(values.find("static const uint16_t p[P_BYTES / 2] = {\n    0xF800, 0x1106\n};"),
              std::string::npos)
            << values;
    const std::string bytes
            = writePictureArray(array, { PictureLanguage::C, "p", ByteOrder::Little });
    EXPECT_NE(bytes.find("static const uint8_t p[P_BYTES] = {\n    0x00, 0xF8, 0x06, 0x11\n};"),
              std::string::npos)
            << bytes;
}

TEST(PictureArray, AnAnimationStatesItsFramesAndDelays)
{
    const PictureArray array = patterned(ColorMode::Gray4, 3, 2, 2, true);
    const std::string text = writePictureArray(array, { PictureLanguage::Arduino, "anim", {} });
    // Each part is searched for on its own, so their order in the text is not checked. The delays
    // 40 and 50 come from patterned().
    for (const char *part :
         { "#define ANIM_FRAMES 2\n",
           "static const uint16_t anim_delays[ANIM_FRAMES] PROGMEM = {\n    40, 50\n};",
           "static const uint8_t anim[ANIM_FRAMES][ANIM_BYTES] PROGMEM = {\n    {\n" })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(PictureArray, FaultsAreNamed)
{
    struct Case
    {
        const char *what;
        std::string text;
        PictureArrayReading reading;
        const char *message;
    };
    // A 2x2 Gray8 picture needs exactly four values, so three end too early, and 0x100 is the
    // fourth, counted from 1.
    PictureArrayReading grey;
    grey.mode = ColorMode::Gray8;
    grey.width = 2;
    grey.height = 2;
    const Case cases[] = {
        { "no mode", "0x00, 0x01", {}, "names no color mode" },
        { "too few", "0x00, 0x01, 0x02", grey, "the values end after 3" },
        { "not a byte", "0x00, 0x01, 0x02, 0x100", grey, "value 4 is outside 0..0xFF" },
        { "a name", "0x00, x, 0x02, 0x03", grey, "is no pixel value" },
        { "bwr without its red plane",
          "/* p: a 8x1 picture in color bwr (...) */\n#define P_WIDTH 8\n#define P_HEIGHT 1\n"
          "static const uint8_t p_black[1] = { 0xFF };\n",
          {},
          "has no NAME_red" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readPictureArray(c.text, c.reading);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const InputError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}
