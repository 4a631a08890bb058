// SPDX-License-Identifier: MIT
#include "BaselinePreview.h"

#include "ImageInput.h"
#include "InputError.h"
#include "PngPreview.h"
#include "ScratchFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace glyph {

namespace {

constexpr std::uint8_t Paper = 0xFF;
constexpr std::uint8_t Ink = 0x00;
constexpr std::uint8_t Baseline = 0xD0;
constexpr std::uint8_t PenMark = 0x80;

constexpr int Margin = 2; // font pixels around the text
constexpr int MarkDepth = 1; // font pixels a pen mark reaches under the baseline row

GlyphMetrics metricsOf(const Glyph &glyph)
{
    if (glyph.metrics)
        return *glyph.metrics;
    return { 0, glyph.picture.height(), glyph.picture.width() };
}

class Canvas
{
public:
    Canvas(int width, int height, int scale)
        : m_width(width * scale), m_height(height * scale), m_scale(scale),
          m_pixels(std::size_t(m_width) * std::size_t(m_height), Paper)
    {
    }

    // One font pixel, a square of scale x scale; ink wins over the marks.
    void fill(int x, int y, std::uint8_t grey)
    {
        for (int dy = 0; dy < m_scale; ++dy)
            for (int dx = 0; dx < m_scale; ++dx) {
                const int px = x * m_scale + dx;
                const int py = y * m_scale + dy;
                if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                    continue;
                std::uint8_t &pixel
                        = m_pixels[std::size_t(py) * std::size_t(m_width) + std::size_t(px)];
                pixel = std::min(pixel, grey);
            }
    }

    void save(ScratchFile &file) const { writeGreyPng(file, m_width, m_height, 8, m_pixels); }

private:
    int m_width;
    int m_height;
    int m_scale;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace

void writeBaselinePreview(const Font &font, ScratchFile &file,
                          const BaselinePreviewOptions &options)
{
    if (font.glyphs.empty())
        throw InputError("no glyphs to show");
    // The rows' extent for a number of glyphs a row: the highest top, the deepest bottom,
    // the furthest ink or pen.
    struct Extent
    {
        int ascent = 1;
        int descent = 0;
        int left = 0;
        std::vector<int> rowWidths;
    };
    const auto extentOf = [&font](int perRow) {
        Extent e;
        int pen = 0;
        for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
            if (i % std::size_t(perRow) == 0) {
                e.rowWidths.push_back(0);
                pen = 0;
            }
            const Glyph &glyph = font.glyphs[i];
            const GlyphMetrics m = metricsOf(glyph);
            if (glyph.picture.width() > 0 && glyph.picture.height() > 0) {
                e.ascent = std::max(e.ascent, m.top);
                e.descent = std::max(e.descent, glyph.picture.height() - m.top);
                e.left = std::min(e.left, pen + m.left);
                e.rowWidths.back()
                        = std::max(e.rowWidths.back(), pen + m.left + glyph.picture.width());
            }
            pen += m.advance;
            e.rowWidths.back() = std::max(e.rowWidths.back(), pen + 1); // the pen mark
        }
        // Under the baseline: the baseline's own row, then the pen marks.
        e.descent = std::max(e.descent, 1 + MarkDepth);
        return e;
    };
    int perRow = std::max(1, options.glyphsPerRow);
    Extent extent = extentOf(perRow);
    const int lineHeight = std::max(extent.ascent + extent.descent, font.lineHeight.value_or(0));
    // A font of many glyphs gets longer rows, so that the picture stays within what viewers
    // open on either side.
    const std::size_t rowsThatFit
            = std::size_t(std::max(1, (MaxPreviewSide - 2 * Margin) / lineHeight));
    if (extent.rowWidths.size() > rowsThatFit) {
        perRow = int((font.glyphs.size() + rowsThatFit - 1) / rowsThatFit);
        extent = extentOf(perRow);
    }
    const int ascent = extent.ascent;
    const int left = extent.left;
    const int width = *std::max_element(extent.rowWidths.begin(), extent.rowWidths.end()) - left
            + 2 * Margin;
    const int rows = int(extent.rowWidths.size());
    const int height = rows * lineHeight + 2 * Margin;
    if (width > MaxPreviewSide || height > MaxPreviewSide)
        throw InputError("the preview would be " + std::to_string(width) + "x"
                         + std::to_string(height) + " pixels, more than the "
                         + std::to_string(MaxPreviewSide)
                         + " a side that picture viewers open; preview fewer characters");
    int scale = options.scale;
    if (scale <= 0)
        scale = std::clamp(64 / lineHeight, 1, 8);
    // A preview wider than any screen is of no use; a smaller scale keeps it in bounds.
    while (scale > 1
           && (std::int64_t(width) * scale * std::int64_t(height) * scale > (std::int64_t(1) << 26)
               || std::max(width, height) * scale > MaxPreviewSide))
        --scale;

    Canvas canvas(width, height, scale);
    const int originX = Margin - left;
    for (int row = 0; row < rows; ++row) {
        // The first row under the baseline; a glyph's top-th row above it is baseline - top.
        const int baseline = Margin + row * lineHeight + ascent;
        for (int x = 0; x < width; ++x)
            canvas.fill(x, baseline, Baseline);
        int pen = originX;
        const std::size_t first = std::size_t(row) * std::size_t(perRow);
        const std::size_t last = std::min(font.glyphs.size(), first + std::size_t(perRow));
        for (std::size_t i = first; i <= last; ++i) {
            for (int d = 0; d < MarkDepth; ++d)
                canvas.fill(pen, baseline + 1 + d, PenMark);
            if (i == last)
                break;
            const Glyph &glyph = font.glyphs[i];
            const GlyphMetrics m = metricsOf(glyph);
            // Row 0 of the picture is the top-th row above the baseline: top 1 is the row
            // just above it, so the picture's rows start at baseline - top.
            for (int y = 0; y < glyph.picture.height(); ++y)
                for (int x = 0; x < glyph.picture.width(); ++x)
                    if (const int level = glyph.picture.level(x, y))
                        canvas.fill(
                                pen + m.left + x, baseline - m.top + y,
                                std::uint8_t(Paper - levelTo8Bits(level, glyph.picture.depth())));
            pen += m.advance;
        }
    }
    canvas.save(file);
}

void writeBaselinePreview(const Font &font, const std::string &path,
                          const BaselinePreviewOptions &options)
{
    try {
        ScratchFile file(path);
        writeBaselinePreview(font, file, options);
        file.commit();
    } catch (const InputError &error) {
        if (!error.place().file.empty())
            throw;
        throw InputError(error.message(), InputPlace { path, 0, 0, std::nullopt });
    }
}

} // namespace glyph
