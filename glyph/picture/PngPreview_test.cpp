// SPDX-License-Identifier: MIT
#include "PngPreview.h"

#include "InputError.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace glyph;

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
        // A folder unique to this run, so that two builds testing at once do not share it,
        // and so that a scratch file left behind shows.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        m_dir = std::filesystem::temp_directory_path()
                / ("rastercode_preview_" + std::to_string(now) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directory(m_dir);
        m_path = (m_dir / "preview.png").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The names of the files in the test's folder.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path m_dir;
    std::string m_path;
};

std::string contentOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

TEST_F(PngPreviewTest, LaysATallSetOutInBlocksSideBySide)
{
    // 2753 glyphs of 16 x 16 at 4 x: rows of 81 + 3 + 5 + 6 = 95 pixels, so 172 rows would
    // fit 16384; the 173 rows are cut into blocks of 160 (a multiple of 16) side by side.
    const Picture blank(16, 16);
    Picture marked(16, 16);
    marked.setPixel(0, 0, true);
    GlyphList glyphs(2753, Glyph { 0x4E00, blank });
    for (std::size_t index : { 0, 2559, 2560 })
        glyphs[index].picture = marked;
    writePngPreview(glyphs, m_path);
    const Image image = readPng(m_path);

    const int columnPitch = 81 + 6;
    const int blockLeft = 16 * columnPitch + 24; // the second block's, its margin not counted
    EXPECT_EQ(image.width, 6 + 2 * 16 * columnPitch + 24);
    EXPECT_EQ(image.height, 6 + 160 * 95);
    EXPECT_LE(image.width, MaxPreviewSide);
    EXPECT_LE(image.height, MaxPreviewSide);
    // The centre of pixel (0, 0) of a glyph in a block's row and column.
    const auto firstPixel = [&](int block, int row, int column) {
        return image.at(block * blockLeft + 6 + column * columnPitch + 2, 6 + row * 95 + 2);
    };
    EXPECT_EQ(firstPixel(0, 0, 0), 0x00) << "glyph 0";
    EXPECT_EQ(firstPixel(0, 0, 1), 0xFF) << "glyph 1";
    EXPECT_EQ(firstPixel(0, 159, 15), 0x00) << "glyph 2559, the first block's last";
    EXPECT_EQ(firstPixel(1, 0, 0), 0x00) << "glyph 2560 starts the second block";
    EXPECT_EQ(firstPixel(1, 0, 1), 0xFF) << "glyph 2561";
    EXPECT_EQ(image.at(6 + 16 * columnPitch + 10, 10), 0xE8) << "the gap between the blocks";
    EXPECT_EQ(firstPixel(1, 13, 0), 0xE8) << "past the last glyph";
}

TEST_F(PngPreviewTest, RefusesASetTooLargeForOnePicture)
{
    // Two planes of 16 x 16 glyphs: 32 blocks of 4096 glyphs, 880 + 24 pixels each.
    const GlyphList glyphs(0x20000, Glyph { 0x41, Picture(16, 16) });
    try {
        writePngPreview(glyphs, m_path);
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "a preview of 131072 glyphs would be 28910 x 16134 pixels, more than the 16384 "
                  "a side that picture viewers open; preview fewer glyphs");
    }
    EXPECT_TRUE(files().empty());
}

struct PendingCase
{
    const char *name;
    bool fileThere; // a file at the path before
    bool commit; // else the preview is dropped uncommitted
};

TEST_F(PngPreviewTest, WritesAsideAndPutsInPlaceOnlyOnCommit)
{
    const GlyphList glyphs = { glyph(0x41, "#.\n.#\n") };
    const std::vector<PendingCase> cases = {
        { "commit", false, true },
        { "commit over an older file", true, true },
        { "dropped", false, false },
        { "dropped, an older file kept", true, false },
    };
    for (const PendingCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_path);
        if (c.fileThere)
            std::ofstream(m_path) << "older";
        {
            PendingPreview preview(glyphs, m_path);
            EXPECT_EQ(files().size(), c.fileThere ? 2u : 1u) << "the picture written aside";
            EXPECT_EQ(contentOf(m_path), c.fileThere ? "older" : "") << "the path untouched";
            if (c.commit)
                preview.commit();
        }
        if (c.commit) {
            EXPECT_EQ(files(), std::vector<std::string> { "preview.png" });
            EXPECT_EQ(readPng(m_path).width, 6 + 48 + 6);
        } else {
            EXPECT_EQ(files(),
                      c.fileThere ? std::vector<std::string> { "preview.png" }
                                  : std::vector<std::string> {});
            if (c.fileThere) {
                EXPECT_EQ(contentOf(m_path), "older");
            }
        }
    }

    // Moved, the preview is put in place once; discarded, it leaves nothing.
    std::filesystem::remove(m_path);
    PendingPreview first(glyphs, m_path);
    PendingPreview second = std::move(first);
    second.commit();
    EXPECT_EQ(files(), std::vector<std::string> { "preview.png" });
    std::filesystem::remove(m_path);
    PendingPreview third(glyphs, m_path);
    third.discard();
    EXPECT_TRUE(files().empty());
    EXPECT_THROW(third.commit(), std::logic_error);
}

TEST_F(PngPreviewTest, ReportsAFileItCannotWrite)
{
    // Where the scratch file cannot be made, and where the picture cannot be put: neither
    // leaves a file behind, and the message leaves naming the file to the caller.
    const std::string noFolder = (m_dir / "nonexistent-folder" / "preview.png").string();
    try {
        writePngPreview({ glyph(0x41, "#\n") }, noFolder);
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        EXPECT_EQ(std::string(error.what()), "cannot write it: No such file or directory");
    }

    std::filesystem::create_directory(m_path); // a folder where the picture should go
    PendingPreview preview({ glyph(0x41, "#\n") }, m_path);
    EXPECT_THROW(preview.commit(), InputError);
    EXPECT_EQ(files(), std::vector<std::string> { "preview.png" });
    EXPECT_TRUE(std::filesystem::is_empty(m_path));
}

} // namespace
