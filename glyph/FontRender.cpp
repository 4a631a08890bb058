// SPDX-License-Identifier: MIT
#include "FontRender.h"

#include "FontFace.h"
#include "InputError.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

namespace rastercode {

namespace {

// "U+0041 'A'"; a character that does not show as it is (a control character, which would
// break the line, or one that reorders the text) shows as the code only.
std::string characterName(char32_t c)
{
    std::string name = codePointText(c);
    if (showsAsItIs(c)) {
        name += " '";
        appendUtf8(name, c);
        name += '\'';
    }
    return name;
}

// A rendered glyph before placement: its ink as rows of bits, with the ink's top-left corner
// relative to the pen on the baseline (x to the right, y upwards, as FreeType counts).
struct Ink
{
    char32_t codePoint = 0;
    int advance = 0; // pixels
    int left = 0; // bitmap_left
    int top = 0; // bitmap_top: rows above the baseline
    int width = 0;
    int rows = 0;
    // Where its rows start in the shared pool: `pitch` bytes a row, bit 7 of each byte the
    // leftmost of its eight columns.
    std::size_t offset = 0;
    int pitch = 0;
};

// Where the cell's origin sits: the pen's column and the baseline's row (the number of rows
// above the baseline).
struct Placement
{
    int penX = 0;
    int baseline = 0;
};

// One axis of the placement: returns the origin's place in the cell (the pen's column, or
// the baseline's row counted from the top). `boxLow`..`boxHigh` is what the font's metrics
// reserve (the advance, or ascender and descender), `inkLow`..`inkHigh` the union of the
// chosen glyphs' ink, both half-open ranges measured from the origin. The metric box is
// centred when it fits (an odd spare pixel goes after it: to the right, or below); else the
// ink starts at the cell's start, so that capitals keep their tops and an overflow falls on
// the right or on the descenders. Then, if the ink fits the cell, it is moved the least
// that brings all of it inside: every glyph by the same amount, so they keep their common
// baseline and pen.
int placeAxis(int cellSize, int boxLow, int boxHigh, int inkLow, int inkHigh)
{
    int origin = boxHigh - boxLow <= cellSize ? -boxLow + (cellSize - (boxHigh - boxLow)) / 2
                                              : -inkLow;
    if (inkHigh - inkLow <= cellSize) {
        if (inkLow + origin < 0)
            origin = -inkLow;
        else if (inkHigh + origin > cellSize)
            origin = cellSize - inkHigh;
    }
    return origin;
}

int ceilPixels(FT_Pos value)
{
    return static_cast<int>((value + 63) / 64);
}

std::string cellText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

RenderResult renderFont(const RenderOptions &options)
{
    // Beyond a few hundred pixels no glyph comes near a 16 x 16 cell, and the rendered
    // bitmaps would only cost memory.
    constexpr int MaxSizePx = 1000;
    if (options.sizePx < 1 || options.sizePx > MaxSizePx)
        throw InputError::about(Setting::PixelSize, "",
                                " " + std::to_string(options.sizePx) + " is outside 1.."
                                        + std::to_string(MaxSizePx));
    if (options.cellWidth.has_value() != options.cellHeight.has_value())
        throw InputError::about(Setting::Cell, "", " needs both a width and a height");
    if (options.cellWidth
        && (*options.cellWidth < 1 || *options.cellWidth > PackingMaxSize || *options.cellHeight < 1
            || *options.cellHeight > PackingMaxSize))
        throw InputError::about(Setting::Cell, "",
                                " " + std::to_string(*options.cellWidth) + "x"
                                        + std::to_string(*options.cellHeight)
                                        + " is outside 1x1..16x16, the largest glyph there is");
    if (options.chars.empty())
        throw InputError::about(Setting::Characters, "", " holds no character to render");

    const FontFace font({ options.fontPath, options.fontData, options.charset });
    font.requireCharacterMap();
    const FacePtr &face = font.face();
    setPixelSize(face.get(), options.sizePx);

    // The font's line box in whole pixels.
    const FT_Size_Metrics &metrics = face->size->metrics;
    const int ascender = ceilPixels(metrics.ascender);
    const int descender = ceilPixels(-metrics.descender);
    // Checked before rendering, so that a size far too large fails at once.
    if (!options.cellWidth && ascender + descender > PackingMaxSize)
        throw InputError("at " + std::to_string(options.sizePx) + " px the font's lines are "
                                 + std::to_string(ascender + descender)
                                 + " pixels high, more than the 16 x 16 a glyph can be",
                         Fault::GlyphsTooLarge);

    RenderResult result;
    std::vector<Ink> inks;
    inks.reserve(options.chars.size());
    std::vector<std::uint8_t> pool;
    int maxAdvance = 0;
    int inkLeft = std::numeric_limits<int>::max();
    int inkRight = std::numeric_limits<int>::min();
    int inkTop = std::numeric_limits<int>::min();
    int inkBottom = std::numeric_limits<int>::max();

    // Monochrome hinting for outlines; bitmap strikes come out as they are stored.
    const FT_Int32 loadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO;
    for (char32_t c : options.chars) {
        const FT_UInt index = font.glyphIndex(c);
        if (index == 0) {
            if (!options.skipMissing)
                throw InputError("no glyph for " + characterName(c), Fault::MissingCharacter);
            result.missing.push_back(c);
            continue;
        }
        if (FT_Error error = FT_Load_Glyph(face.get(), index, loadFlags))
            throw InputError("cannot load " + characterName(c) + ": " + freeTypeError(error));
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
            if (FT_Error error = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO))
                throw InputError("cannot render " + characterName(c) + ": " + freeTypeError(error));
        }
        const FT_Bitmap &bitmap = slot->bitmap;

        Ink ink;
        ink.codePoint = c;
        ink.advance = static_cast<int>((slot->advance.x + 32) / 64);
        ink.left = slot->bitmap_left;
        ink.top = slot->bitmap_top;
        ink.width = static_cast<int>(bitmap.width);
        ink.rows = static_cast<int>(bitmap.rows);
        ink.pitch = (ink.width + 7) / 8;
        ink.offset = pool.size();
        pool.resize(pool.size() + static_cast<std::size_t>(ink.pitch) * ink.rows);

        // Copy the ink as one bit per pixel, and find its true extent: a strike may carry
        // blank rows and columns around the ink, which must not count as leaving the cell.
        int firstRow = ink.rows, lastRow = -1, firstCol = ink.width, lastCol = -1;
        for (int y = 0; y < ink.rows; ++y) {
            const unsigned char *source
                    = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::uint8_t *target
                    = pool.data() + ink.offset + static_cast<std::size_t>(y) * ink.pitch;
            for (int x = 0; x < ink.width; ++x) {
                bool on = false;
                switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_MONO:
                    on = (source[x >> 3] >> (7 - (x & 7))) & 1;
                    break;
                case FT_PIXEL_MODE_GRAY:
                    // Grey strikes (BDF with 2 or more bits a pixel): at least half ink.
                    on = source[x] * 2 >= bitmap.num_grays;
                    break;
                case FT_PIXEL_MODE_GRAY2:
                    on = ((source[x >> 2] >> (6 - 2 * (x & 3))) & 3) >= 2;
                    break;
                case FT_PIXEL_MODE_GRAY4:
                    on = ((source[x >> 1] >> (4 - 4 * (x & 1))) & 15) >= 8;
                    break;
                case FT_PIXEL_MODE_BGRA:
                    on = source[4 * x + 3] >= 128;
                    break;
                default:
                    throw InputError("" + characterName(c)
                                     + " comes in a pixel format rastercode cannot read");
                }
                if (on) {
                    target[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                    firstRow = std::min(firstRow, y);
                    lastRow = y;
                    firstCol = std::min(firstCol, x);
                    lastCol = std::max(lastCol, x);
                }
            }
        }
        maxAdvance = std::max(maxAdvance, ink.advance);
        if (lastRow >= 0) {
            inkLeft = std::min(inkLeft, ink.left + firstCol);
            inkRight = std::max(inkRight, ink.left + lastCol + 1);
            inkTop = std::max(inkTop, ink.top - firstRow);
            inkBottom = std::min(inkBottom, ink.top - lastRow - 1);
        }
        inks.push_back(ink);
    }
    if (inks.empty())
        return result;
    if (inkRight < inkLeft) {
        // No ink at all (only spaces): the metric box alone decides.
        inkLeft = inkRight = 0;
        inkTop = inkBottom = 0;
    }

    // The default cell: the maximum advance by ascender + descender, widened where the ink
    // of a chosen glyph reaches past it (a hinted outline may overhang its advance by a
    // pixel, an accent may rise above the ascender), so that it holds every glyph whole.
    int cellWidth, cellHeight;
    if (options.cellWidth) {
        cellWidth = *options.cellWidth;
        cellHeight = *options.cellHeight;
    } else {
        // At least one pixel, for a set of zero-width characters alone (combining marks).
        cellWidth = std::max({ maxAdvance, inkRight, 1 }) - std::min(0, inkLeft);
        cellHeight = std::max({ ascender + descender, 1 }) + std::max(0, inkTop - ascender)
                + std::max(0, -inkBottom - descender);
        if (cellWidth > PackingMaxSize || cellHeight > PackingMaxSize)
            throw InputError("at " + std::to_string(options.sizePx)
                                     + " px the glyphs need a cell of "
                                     + cellText(cellWidth, cellHeight)
                                     + ", larger than the 16 x 16 a glyph can be",
                             Fault::GlyphsTooLarge);
    }

    // Horizontally x grows to the right; vertically the axis runs downwards from the
    // baseline, so the ascender is at -ascender and the descender at +descender.
    Placement place;
    place.penX = placeAxis(cellWidth, 0, maxAdvance, inkLeft, inkRight);
    place.baseline = placeAxis(cellHeight, -ascender, descender, -inkTop, -inkBottom);

    result.glyphs.reserve(inks.size());
    for (const Ink &ink : inks) {
        Picture picture(cellWidth, cellHeight);
        int outLeft = std::numeric_limits<int>::max(), outRight = std::numeric_limits<int>::min();
        int outTop = std::numeric_limits<int>::max(), outBottom = std::numeric_limits<int>::min();
        bool outside = false;
        for (int y = 0; y < ink.rows; ++y) {
            const std::uint8_t *row
                    = pool.data() + ink.offset + static_cast<std::size_t>(y) * ink.pitch;
            const int cellRow = place.baseline - ink.top + y;
            for (int x = 0; x < ink.width; ++x) {
                if (!((row[x >> 3] << (x & 7)) & 0x80))
                    continue;
                const int cellColumn = place.penX + ink.left + x;
                outLeft = std::min(outLeft, cellColumn);
                outRight = std::max(outRight, cellColumn);
                outTop = std::min(outTop, cellRow);
                outBottom = std::max(outBottom, cellRow);
                if (cellColumn < 0 || cellColumn >= cellWidth || cellRow < 0
                    || cellRow >= cellHeight)
                    outside = true;
                else
                    picture.setPixel(cellColumn, cellRow, true);
            }
        }
        if (outside && !options.clip)
            throw InputError(characterName(ink.codePoint) + ": its ink, columns "
                                     + std::to_string(outLeft) + ".." + std::to_string(outRight)
                                     + " and rows " + std::to_string(outTop) + ".."
                                     + std::to_string(outBottom) + ", leaves the "
                                     + cellText(cellWidth, cellHeight) + " cell",
                             Fault::InkOutsideCell);
        if (outside)
            result.clipped.push_back(ink.codePoint);
        result.glyphs.push_back(Glyph { ink.codePoint, picture });
    }
    return result;
}

} // namespace rastercode
