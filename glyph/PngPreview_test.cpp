// SPDX-License-Identifier: MIT
#include "PngPreview.h"

#include "InputError.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace rastercode;

namespace {

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey; // row by row

    int at(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
};

Image readPng(const std::string &path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    Image result;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(std::string("cannot read the PNG: ") + image.message);
    image.format = PNG_FORMAT_GRAY;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.grey.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.grey.data(), 0, nullptr))
        throw std::runtime_error(std::string("cannot read the PNG: ") + image.message);
    return result;
}

class PngPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unique to this run, so that two builds testing at once do not share the file.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = (std::filesystem::temp_directory_path()
                  / ("rastercode_preview_" + std::to_string(now) + "_"
                     + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
                         .string();
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    std::string m_path;
};

Glyph glyph(char32_t codePoint, const char *art)
{
    return Glyph { codePoint, readPicture(art) };
}

TEST_F(PngPreviewTest, DrawsMagnifiedPixelsGridLinesAndLabels)
{
    // Two 3 x 2 glyphs; the first has its top-left and bottom-right pixels set.
    const GlyphList glyphs = { glyph(0x41, "#..\n..#\n"), glyph(0x416, "...\n...\n") };
    writePngPreview(glyphs, m_path);
    const Image image = readPng(m_path);

    // Layout at 8 x magnification: a box is 3 * 9 + 1 = 28 by 2 * 9 + 1 = 19 pixels; the
    // label "U+0416" is 6 digits of 4 * 2 pixels = 48 wide and 10 high, 3 below the box.
    // Around and between the columns a 6 pixel margin: 6 + 2 * (48 + 6) = 114 wide,
    // 6 + 19 + 3 + 10 + 6 = 44 high.
    ASSERT_EQ(image.width, 114);
    ASSERT_EQ(image.height, 44);

    const int boxLeft = 6 + (48 - 28) / 2; // the box centred over its label
    const int boxTop = 6;
    const auto pixelCentre = [&](int column, int row, int box) {
        return image.at(boxLeft + box * 54 + column * 9 + 5, boxTop + row * 9 + 5);
    };
    EXPECT_EQ(pixelCentre(0, 0, 0), 0x00) << "set pixel";
    EXPECT_EQ(pixelCentre(2, 1, 0), 0x00) << "set pixel";
    EXPECT_EQ(pixelCentre(1, 0, 0), 0xFF) << "clear pixel";
    EXPECT_EQ(pixelCentre(0, 1, 0), 0xFF) << "clear pixel";
    EXPECT_EQ(pixelCentre(0, 0, 1), 0xFF) << "clear pixel of the second glyph";
    // The line between pixel columns 0 and 1, and the cell's outer line.
    EXPECT_EQ(image.at(boxLeft + 9, boxTop + 5), 0xC0);
    EXPECT_EQ(image.at(boxLeft, boxTop + 5), 0x60);
    EXPECT_EQ(image.at(boxLeft + 27, boxTop + 18), 0x60);
    // The margin, and label ink under the first glyph (the stem of the 'U').
    EXPECT_EQ(image.at(2, 2), 0xE8);
    int labelInk = 0;
    for (int y = 6 + 19 + 3; y < 6 + 19 + 3 + 10; ++y) {
        for (int x = 6; x < 6 + 48; ++x)
            labelInk += image.at(x, y) == 0x30;
    }
    EXPECT_GT(labelInk, 0);
    // The label's 46 pixels centred in its 48: the stem of the 'U' in column 7.
    EXPECT_EQ(image.at(7, 6 + 19 + 3), 0x30);
}

TEST_F(PngPreviewTest, WrapsAfterSixteenGlyphs)
{
    GlyphList glyphs;
    for (char32_t c = 0x20; c < 0x20 + 17; ++c)
        glyphs.push_back(glyph(c, "#\n"));
    writePngPreview(glyphs, m_path);
    const Image image = readPng(m_path);
    // Columns as wide as the label "U+0020" (48); a box of 10 x 10.
    EXPECT_EQ(image.width, 6 + 16 * (48 + 6));
    EXPECT_EQ(image.height, 6 + 2 * (10 + 3 + 10 + 6));
    // The 17th glyph starts the second row, under the first.
    const int secondRowTop = 6 + 10 + 3 + 10 + 6;
    EXPECT_EQ(image.at(6 + 19 + 5, secondRowTop + 5), 0x00);
    EXPECT_EQ(image.at(6 + 54 + 19 + 5, secondRowTop + 5), 0xE8);
}

TEST_F(PngPreviewTest, ReportsAFileItCannotWrite)
{
    const std::string path = "/nonexistent-folder/preview.png";
    try {
        writePngPreview({ glyph(0x41, "#\n") }, path);
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        EXPECT_EQ(std::string(error.what()), path + ": cannot write it: No such file or directory");
    }
}

} // namespace
