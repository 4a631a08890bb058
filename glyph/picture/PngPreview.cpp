// SPDX-License-Identifier: MIT
#include "PngPreview.h"

#include "BaselinePreview.h"
#include "InputError.h"
#include "ScratchFile.h"
#include "Unicode.h"

#include <HexDigits.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glyph {

namespace {

// Grey levels of the picture (8-bit greyscale, 0 black).
constexpr std::uint8_t Background = 0xE8;
constexpr std::uint8_t ClearPixel = 0xFF;
constexpr std::uint8_t SetPixel = 0x00;
constexpr std::uint8_t PixelLine = 0xC0; // between the pixels of a glyph
constexpr std::uint8_t CellLine = 0x60; // around a glyph's cell
constexpr std::uint8_t LabelInk = 0x30;

constexpr int Margin = 6; // around the picture and between the glyphs
constexpr int GlyphsPerRow = 16; // one hexadecimal digit's worth, so rows line up with code points
constexpr int LabelGap = 3; // between a cell and its label
// Between two blocks of rows, when a picture too tall for viewers is laid out in blocks.
constexpr int BlockGap = 4 * Margin;

// The labels are the code points in hexadecimal ("U+0041"), drawn with a 3 x 5 font of the
// program's own: it needs no second font file, reads at any magnification, and tells apart
// the characters that look alike or blank (space, no-break space, Latin A and Cyrillic А),
// which the character itself, drawn in the font under test, would not.
constexpr int DigitWidth = 3;
constexpr int DigitHeight = 5;
// Each row's bits, bit 2 the leftmost column.
constexpr std::array<std::array<std::uint8_t, DigitHeight>, 18> DigitRows { {
        { 7, 5, 5, 5, 7 }, // 0
        { 2, 6, 2, 2, 7 }, // 1
        { 7, 1, 7, 4, 7 }, // 2
        { 7, 1, 3, 1, 7 }, // 3
        { 5, 5, 7, 1, 1 }, // 4
        { 7, 4, 7, 1, 7 }, // 5
        { 7, 4, 7, 5, 7 }, // 6
        { 7, 1, 2, 2, 2 }, // 7
        { 7, 5, 7, 5, 7 }, // 8
        { 7, 5, 7, 1, 7 }, // 9
        { 2, 5, 7, 5, 5 }, // A
        { 6, 5, 6, 5, 6 }, // B
        { 3, 4, 4, 4, 3 }, // C
        { 6, 5, 5, 5, 6 }, // D
        { 7, 4, 6, 4, 7 }, // E
        { 7, 4, 6, 4, 4 }, // F
        { 5, 5, 5, 5, 7 }, // U
        { 0, 2, 7, 2, 0 }, // +
} };

int digitIndex(char c)
{
    const int digit = Hex_Digit_Value(c);
    return digit >= 0 ? digit : c == 'U' ? 16 : 17;
}

std::string label(char32_t codePoint)
{
    return codePointText(codePoint);
}

// The picture's geometry, in image pixels. A glyph's box is its cell magnified `scale`
// times with a one-pixel line around every pixel; under it sits its label.
struct Layout
{
    int scale = 8; // image pixels a glyph pixel, lines not counted
    int labelScale = 2;
    int cellWidth = 0;
    int cellHeight = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    int labelHeight = 0;
    int columnWidth = 0; // a box or its label, whichever is wider
    int rowHeight = 0;
    int columns = 0; // glyphs in a row
    int rows = 0; // rows of glyphs in a block
    int blocks = 1; // blocks of rows, side by side
    int blockWidth = 0; // a block's glyphs with the margins after them
    int width = 0;
    int height = 0;
};

Layout layoutFor(const GlyphList &glyphs)
{
    Layout layout;
    // Smaller for big fonts, so that a whole Unicode font stays a picture one can open.
    if (glyphs.size() > 4096)
        layout.scale = 2;
    else if (glyphs.size() > 512)
        layout.scale = 4;
    layout.labelScale = layout.scale >= 8 ? 2 : 1;
    std::size_t longestLabel = 0;
    for (const Glyph &glyph : glyphs) {
        layout.cellWidth = std::max(layout.cellWidth, glyph.picture.width());
        layout.cellHeight = std::max(layout.cellHeight, glyph.picture.height());
        longestLabel = std::max(longestLabel, label(glyph.codePoint).size());
    }
    layout.boxWidth = layout.cellWidth * (layout.scale + 1) + 1;
    layout.boxHeight = layout.cellHeight * (layout.scale + 1) + 1;
    const int labelWidth = static_cast<int>(longestLabel) * (DigitWidth + 1) * layout.labelScale;
    layout.labelHeight = DigitHeight * layout.labelScale;
    layout.columnWidth = std::max(layout.boxWidth, labelWidth);
    layout.rowHeight = layout.boxHeight + LabelGap + layout.labelHeight;
    const std::size_t count = glyphs.size();
    layout.columns = static_cast<int>(std::min<std::size_t>(count, GlyphsPerRow));
    const std::size_t rows = (count + GlyphsPerRow - 1) / GlyphsPerRow;
    const int rowPitch = layout.rowHeight + Margin;
    layout.blockWidth = layout.columns * (layout.columnWidth + Margin);
    // Within the limit the rows go down one column; else they are cut into blocks of a
    // multiple of 16 rows (256 glyphs: whole pages of code points, when the set is
    // contiguous) laid side by side.
    const std::size_t fittingRows = static_cast<std::size_t>((MaxPreviewSide - Margin) / rowPitch);
    std::size_t blockRows = rows;
    if (rows > fittingRows)
        blockRows
                = fittingRows >= 16 ? fittingRows / 16 * 16 : std::max<std::size_t>(fittingRows, 1);
    const std::size_t blocks = (rows + blockRows - 1) / blockRows;
    const std::size_t width = Margin + blocks * layout.blockWidth + (blocks - 1) * BlockGap;
    const std::size_t height = Margin + blockRows * rowPitch;
    if (width > MaxPreviewSide || height > MaxPreviewSide)
        throw InputError("a preview of " + std::to_string(count) + " glyphs would be "
                         + std::to_string(width) + " x " + std::to_string(height)
                         + " pixels, more than the " + std::to_string(MaxPreviewSide)
                         + " a side that picture viewers open; preview fewer glyphs");
    layout.rows = static_cast<int>(blockRows);
    layout.blocks = static_cast<int>(blocks);
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    return layout;
}

// Draws a glyph's box and label with their left edge at column `left` of a band.
template<typename Put>
void drawGlyph(const Layout &layout, const Glyph &glyph, int left, const Put &put)
{
    const int boxLeft = left + (layout.columnWidth - layout.boxWidth) / 2;
    const int step = layout.scale + 1;
    const int width = glyph.picture.width();
    const int height = glyph.picture.height();
    for (int y = 0; y <= height * step; ++y) {
        for (int x = 0; x <= width * step; ++x) {
            const bool onLineX = x % step == 0;
            const bool onLineY = y % step == 0;
            std::uint8_t grey;
            if (onLineX || onLineY) {
                const bool border = x == 0 || y == 0 || x == width * step || y == height * step;
                grey = border ? CellLine : PixelLine;
            } else {
                // A grey glyph's levels between the two, full ink as dark as a set pixel.
                const int ink = levelTo8Bits(glyph.picture.level(x / step, y / step),
                                             glyph.picture.depth());
                grey = std::uint8_t(ClearPixel - (ClearPixel - SetPixel) * ink / 255);
            }
            put(boxLeft + x, y, grey);
        }
    }

    const std::string text = label(glyph.codePoint);
    const int s = layout.labelScale;
    const int textWidth = static_cast<int>(text.size()) * (DigitWidth + 1) * s - s;
    int x0 = left + (layout.columnWidth - textWidth) / 2;
    const int y0 = layout.boxHeight + LabelGap;
    for (char c : text) {
        const auto &rows = DigitRows[digitIndex(c)];
        for (int r = 0; r < DigitHeight; ++r) {
            for (int d = 0; d < DigitWidth; ++d) {
                if (!((rows[r] >> (DigitWidth - 1 - d)) & 1))
                    continue;
                for (int dy = 0; dy < s; ++dy) {
                    for (int dx = 0; dx < s; ++dx)
                        put(x0 + d * s + dx, y0 + r * s + dy, LabelInk);
                }
            }
        }
        x0 += (DigitWidth + 1) * s;
    }
}

// Draws row `row` of every block into `band` (layout.width x layout.rowHeight + Margin
// pixels, the margin below the row included).
void drawBand(const Layout &layout, const GlyphList &glyphs, int row,
              std::vector<std::uint8_t> &band)
{
    std::fill(band.begin(), band.end(), Background);
    const auto put = [&](int x, int y, std::uint8_t grey) {
        band[static_cast<std::size_t>(y) * layout.width + x] = grey;
    };
    for (int block = 0; block < layout.blocks; ++block) {
        const std::size_t first
                = (static_cast<std::size_t>(block) * layout.rows + row) * GlyphsPerRow;
        const int blockLeft = block * (layout.blockWidth + BlockGap);
        for (int column = 0; column < layout.columns && first + column < glyphs.size(); ++column)
            drawGlyph(layout, glyphs[first + column],
                      blockLeft + Margin + column * (layout.columnWidth + Margin), put);
    }
}

struct PngFailure
{
    std::jmp_buf jump;
    char message[200] = "";
};

void onPngError(png_structp png, png_const_charp message)
{
    auto *failure = static_cast<PngFailure *>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) { }

// All libpng calls, in one frame of plain data so that a libpng error's longjmp skips no
// destructor. Returns false with failure.message set when libpng gave up.
bool writeImage(std::FILE *file, const Layout &layout, const GlyphList &glyphs,
                std::vector<std::uint8_t> &band, PngFailure &failure)
{
    png_structp png
            = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    if (setjmp(failure.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> margin(static_cast<std::size_t>(layout.width), Background);
    for (int y = 0; y < Margin; ++y)
        png_write_row(png, margin.data());
    for (int row = 0; row < layout.rows; ++row) {
        drawBand(layout, glyphs, row, band);
        for (int y = 0; y < layout.rowHeight + Margin; ++y)
            png_write_row(png, band.data() + static_cast<std::size_t>(y) * layout.width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

PendingPreview::PendingPreview(const GlyphList &glyphs, std::string path) : m_path(std::move(path))
{
    if (glyphs.empty())
        throw InputError("no glyphs to show");
    const Layout layout = layoutFor(glyphs);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(layout.width)
                                   * (layout.rowHeight + Margin));

    ScratchFile file(m_path);
    PngFailure failure;
    if (!writeImage(file.stream(), layout, glyphs, band, failure))
        throw InputError(std::string("cannot write the picture: ") + failure.message);
    file.close();
    m_file = std::move(file);
}

PendingPreview::PendingPreview(const Font &font, std::string path)
{
    const bool proportional
            = std::any_of(font.glyphs.begin(), font.glyphs.end(),
                          [](const Glyph &glyph) { return glyph.metrics.has_value(); });
    if (!proportional) {
        *this = PendingPreview(font.glyphs, std::move(path));
        return;
    }
    m_path = std::move(path);
    ScratchFile file(m_path);
    writeBaselinePreview(font, file);
    file.close();
    m_file = std::move(file);
}

void PendingPreview::commit()
{
    if (!m_file)
        throw std::logic_error("the preview was committed or discarded already");
    m_file->commit();
    m_file.reset();
}

void PendingPreview::discard() noexcept
{
    m_file.reset();
}

void writePngPreview(const GlyphList &glyphs, const std::string &path)
{
    PendingPreview(glyphs, path).commit();
}

} // namespace glyph
