// SPDX-License-Identifier: MIT
#include "FontRender.h"

#include "FontCells.h"
#include "FontFace.h"
#include "InputError.h"
#include "PixelOutline.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace glyph {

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

std::string cellText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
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
    // Where its rows start in a pool of bytes: `pitch` bytes a row, bit 7 of each byte the
    // leftmost of its eight columns.
    std::size_t offset = 0;
    int pitch = 0;
    // The set pixels' extent within the bitmap (a strike may carry blank rows and columns
    // around them); lastRow is -1 for a glyph without ink.
    int firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;

    bool blank() const { return lastRow < 0; }
};

// A glyph's bitmap and where it sits, as FreeType's slot has them after rendering.
struct Rendered
{
    const FT_Bitmap *bitmap = nullptr;
    int left = 0; // bitmap_left
    int top = 0; // bitmap_top
    FT_Pos advance = 0; // 26.6
};

// The loaded glyph in the slot as a bitmap: a bitmap strike as it is; an outline drawn on
// the pixel grid filled by `pixels`, any other through FreeType's monochrome rasteriser.
Rendered render(FT_GlyphSlot slot, PixelOutlineFill &pixels, char32_t c)
{
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && pixels.fill(slot->outline))
        return { &pixels.bitmap(), pixels.left(), pixels.top(), slot->advance.x };
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        if (FT_Error error = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO))
            throw InputError("cannot render " + characterName(c) + ": " + freeTypeError(error));
    }
    return { &slot->bitmap, slot->bitmap_left, slot->bitmap_top, slot->advance.x };
}

// Copies the rendered glyph to the end of `pool` as one bit a pixel, with its extent.
Ink readInk(const Rendered &rendered, char32_t c, std::vector<std::uint8_t> &pool)
{
    const FT_Bitmap &bitmap = *rendered.bitmap;
    Ink ink;
    ink.codePoint = c;
    ink.advance = static_cast<int>((rendered.advance + 32) / 64);
    ink.left = rendered.left;
    ink.top = rendered.top;
    ink.width = static_cast<int>(bitmap.width);
    ink.rows = static_cast<int>(bitmap.rows);
    ink.pitch = (ink.width + 7) / 8;
    ink.offset = pool.size();
    pool.resize(pool.size() + static_cast<std::size_t>(ink.pitch) * ink.rows);
    if (ink.pitch == 0)
        return ink;
    std::uint8_t *const bits = pool.data() + ink.offset;
    int firstRow = ink.rows, lastRow = -1, firstCol = ink.width, lastCol = -1;

    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // The common case, outlines and most strikes: the rows as they are, byte by byte,
        // bits past the width cleared.
        const int tail = ink.width & 7;
        const auto tailMask = static_cast<std::uint8_t>(tail ? 0xFF << (8 - tail) : 0xFF);
        for (int y = 0; y < ink.rows; ++y) {
            const unsigned char *source
                    = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::uint8_t *target = bits + static_cast<std::size_t>(y) * ink.pitch;
            std::memcpy(target, source, static_cast<std::size_t>(ink.pitch));
            target[ink.pitch - 1] &= tailMask;
            int first = 0;
            while (first < ink.pitch && target[first] == 0)
                ++first;
            if (first == ink.pitch)
                continue;
            int last = ink.pitch - 1;
            while (target[last] == 0)
                --last;
            firstRow = std::min(firstRow, y);
            lastRow = y;
            firstCol = std::min(firstCol, first * 8 + std::countl_zero(target[first]));
            lastCol = std::max(lastCol, last * 8 + 7 - std::countr_zero(target[last]));
        }
    } else {
        for (int y = 0; y < ink.rows; ++y) {
            const unsigned char *source
                    = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::uint8_t *target = bits + static_cast<std::size_t>(y) * ink.pitch;
            for (int x = 0; x < ink.width; ++x) {
                bool on = false;
                switch (bitmap.pixel_mode) {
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
                    throw InputError(characterName(c)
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
    }
    if (lastRow >= 0) {
        ink.firstRow = firstRow;
        ink.lastRow = lastRow;
        ink.firstCol = firstCol;
        ink.lastCol = lastCol;
    }
    return ink;
}

// Where the cell's origin sits: the pen's column and the baseline's row (the number of rows
// above the baseline).
struct Placement
{
    int penX = 0;
    int baseline = 0;
};

// The rows the font's capitals rise above the baseline: the ink of its 'H', or the
// ascender for a font without one.
int capitalHeight(FT_Face face, FT_Int32 loadFlags, PixelOutlineFill &pixels, int ascender)
{
    const FT_UInt index = FT_Get_Char_Index(face, 'H');
    if (index == 0 || FT_Load_Glyph(face, index, loadFlags) != 0)
        return ascender;
    std::vector<std::uint8_t> bits;
    const Ink ink = readInk(render(face->glyph, pixels, U'H'), U'H', bits);
    return ink.blank() ? ascender : ink.top - ink.firstRow;
}

// The placement in a cell the caller gave, from the font's metrics alone, so that every
// set of characters of one font lands the same way. Vertically, the line box (ascender +
// descender) centred when it fits, an odd spare row below it; in a shorter cell the
// descender keeps its rows and the top of the line box is cut (where accents sit) as long
// as the capitals fit; in a cell too short for capitals and descenders both, the capitals'
// tops are at the top row and the descenders are cut. Horizontally, the font's widest
// advance (FreeType's max_advance; for BDF the widest glyph box) centred when it fits, an
// odd spare column to its right; else the pen at the left column.
Placement givenCellPlacement(FT_Face face, FT_Int32 loadFlags, PixelOutlineFill &pixels,
                             int cellWidth, int cellHeight, int ascender, int descender)
{
    Placement place;
    if (ascender + descender <= cellHeight) {
        place.baseline = ascender + (cellHeight - ascender - descender) / 2;
    } else {
        const int capitals = capitalHeight(face, loadFlags, pixels, ascender);
        place.baseline = capitals + descender <= cellHeight ? cellHeight - descender : capitals;
    }
    const int advance = static_cast<int>((face->size->metrics.max_advance + 32) / 64);
    place.penX = advance >= 1 && advance <= cellWidth ? (cellWidth - advance) / 2 : 0;
    return place;
}

// The glyph's picture in its cell; throws when ink leaves the cell, unless clipping.
Picture placeInk(const Ink &ink, const std::uint8_t *bits, Placement place, int cellWidth,
                 int cellHeight, bool clip, std::vector<char32_t> &clipped)
{
    Picture picture(cellWidth, cellHeight);
    if (ink.blank())
        return picture;
    // The cell's column and row of the bitmap's top-left pixel.
    const int x0 = place.penX + ink.left;
    const int y0 = place.baseline - ink.top;
    const bool outside = x0 + ink.firstCol < 0 || x0 + ink.lastCol >= cellWidth
            || y0 + ink.firstRow < 0 || y0 + ink.lastRow >= cellHeight;
    if (outside && !clip)
        throw InputError(characterName(ink.codePoint) + ": its ink, columns "
                                 + std::to_string(x0 + ink.firstCol) + ".."
                                 + std::to_string(x0 + ink.lastCol) + " and rows "
                                 + std::to_string(y0 + ink.firstRow) + ".."
                                 + std::to_string(y0 + ink.lastRow) + ", leaves the "
                                 + cellText(cellWidth, cellHeight) + " cell",
                         Fault::InkOutsideCell);
    if (outside)
        clipped.push_back(ink.codePoint);
    const int fromRow = std::max(ink.firstRow, -y0);
    const int toRow = std::min(ink.lastRow, cellHeight - 1 - y0);
    const int fromCol = std::max(ink.firstCol, -x0);
    const int toCol = std::min(ink.lastCol, cellWidth - 1 - x0);
    // The set bits of each row within fromCol..toCol, a byte at a time.
    for (int y = fromRow; y <= toRow; ++y) {
        const std::uint8_t *row = bits + static_cast<std::size_t>(y) * ink.pitch;
        for (int byte = fromCol >> 3; byte <= toCol >> 3; ++byte) {
            unsigned set = row[byte];
            if (byte == fromCol >> 3)
                set &= 0xFFu >> (fromCol & 7);
            if (byte == toCol >> 3)
                set &= 0xFF00u >> ((toCol & 7) + 1);
            while (set != 0) {
                const int bit = std::countl_zero(static_cast<std::uint8_t>(set));
                picture.setPixel(x0 + byte * 8 + bit, y0 + y, true);
                set &= ~(0x80u >> bit);
            }
        }
    }
    return picture;
}

int ceilPixels(FT_Pos value)
{
    return static_cast<int>((value + 63) / 64);
}

} // namespace

RenderResult renderFontEach(const RenderOptions &options, const GlyphSink &sink)
{
    // Beyond a few hundred pixels no glyph comes near the largest cell, and the rendered
    // bitmaps would only cost memory.
    constexpr int MaxSizePx = 1000;
    if (options.sizePx < 1 || options.sizePx > MaxSizePx)
        throw InputError::about(Setting::PixelSize, "",
                                " " + std::to_string(options.sizePx) + " is outside 1.."
                                        + std::to_string(MaxSizePx));
    if (options.cellWidth.has_value() != options.cellHeight.has_value())
        throw InputError::about(Setting::Cell, "", " needs both a width and a height");
    const int maxCell = options.maxCell;
    if (maxCell < 1 || maxCell > GlyphMaxSize)
        throw std::invalid_argument("the largest cell " + std::to_string(maxCell)
                                    + " is outside 1.." + std::to_string(GlyphMaxSize));
    const std::string largest = std::to_string(maxCell) + " x " + std::to_string(maxCell);
    if (options.cellWidth
        && (*options.cellWidth < 1 || *options.cellWidth > maxCell || *options.cellHeight < 1
            || *options.cellHeight > maxCell))
        throw InputError::about(Setting::Cell, "",
                                " " + std::to_string(*options.cellWidth) + "x"
                                        + std::to_string(*options.cellHeight) + " is outside 1x1.."
                                        + std::to_string(maxCell) + "x" + std::to_string(maxCell)
                                        + ", the largest glyph the output holds");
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
    if (!options.cellWidth && ascender + descender > maxCell)
        throw InputError("at " + std::to_string(options.sizePx) + " px the font's lines are "
                                 + std::to_string(ascender + descender)
                                 + " pixels high, more than the " + largest
                                 + " a glyph of the output can be",
                         Fault::GlyphsTooLarge);

    RenderResult result;
    result.copyright = font.copyright();
    // Monochrome hinting for outlines; bitmap strikes come out as they are stored.
    const FT_Int32 loadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO;
    // With a given cell each glyph is placed as soon as it is rendered, its bits in one
    // reused buffer; else all are kept, one bit a pixel, until the cell is known.
    const bool givenCell = options.cellWidth.has_value();
    PixelOutlineFill pixels;
    const Placement fixed = givenCell
            ? givenCellPlacement(face.get(), loadFlags, pixels, *options.cellWidth,
                                 *options.cellHeight, ascender, descender)
            : Placement {};
    std::size_t rendered = 0;
    std::vector<Ink> inks;
    std::vector<std::uint8_t> pool;
    int maxAdvance = 0;
    int inkLeft = std::numeric_limits<int>::max();
    int inkRight = std::numeric_limits<int>::min();
    int inkTop = std::numeric_limits<int>::min();
    int inkBottom = std::numeric_limits<int>::max();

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
        const Rendered glyph = render(face->glyph, pixels, c);
        ++rendered;
        if (givenCell) {
            pool.clear();
            const Ink ink = readInk(glyph, c, pool);
            sink(Glyph { c,
                         placeInk(ink, pool.data(), fixed, *options.cellWidth, *options.cellHeight,
                                  options.clip, result.clipped) });
            continue;
        }
        const Ink ink = readInk(glyph, c, pool);
        maxAdvance = std::max(maxAdvance, ink.advance);
        if (!ink.blank()) {
            inkLeft = std::min(inkLeft, ink.left + ink.firstCol);
            inkRight = std::max(inkRight, ink.left + ink.lastCol + 1);
            inkTop = std::max(inkTop, ink.top - ink.firstRow);
            inkBottom = std::min(inkBottom, ink.top - ink.lastRow - 1);
        }
        inks.push_back(ink);
    }
    if (rendered == 0 || givenCell)
        return result;
    if (inkRight < inkLeft) {
        // No ink at all (only spaces): the metric box alone decides.
        inkLeft = inkRight = 0;
        inkTop = inkBottom = 0;
    }

    // The default cell: the maximum advance by ascender + descender, widened where the ink
    // of a chosen glyph reaches past it (a hinted outline may overhang its advance by a
    // pixel, an accent may rise above the ascender), so that it holds every glyph whole.
    // At least one pixel, for a set of zero-width characters alone (combining marks).
    const int cellWidth = std::max({ maxAdvance, inkRight, 1 }) - std::min(0, inkLeft);
    const int cellHeight = std::max({ ascender + descender, 1 }) + std::max(0, inkTop - ascender)
            + std::max(0, -inkBottom - descender);
    if (cellWidth > maxCell || cellHeight > maxCell)
        throw InputError("at " + std::to_string(options.sizePx) + " px the glyphs need a cell of "
                                 + cellText(cellWidth, cellHeight) + ", larger than the " + largest
                                 + " a glyph of the output can be",
                         Fault::GlyphsTooLarge);

    // Horizontally x grows to the right; vertically the axis runs downwards from the
    // baseline, so the ascender is at -ascender and the descender at +descender.
    Placement place;
    place.penX = placeAxis(cellWidth, 0, maxAdvance, inkLeft, inkRight);
    place.baseline = placeAxis(cellHeight, -ascender, descender, -inkTop, -inkBottom);
    for (const Ink &ink : inks)
        sink(Glyph { ink.codePoint,
                     placeInk(ink, pool.data() + ink.offset, place, cellWidth, cellHeight,
                              options.clip, result.clipped) });
    return result;
}

RenderResult renderFont(const RenderOptions &options)
{
    std::vector<Glyph> glyphs;
    glyphs.reserve(options.chars.size());
    RenderResult result = renderFontEach(
            options, [&glyphs](Glyph &&glyph) { glyphs.push_back(std::move(glyph)); });
    result.glyphs = std::move(glyphs);
    return result;
}

} // namespace glyph
