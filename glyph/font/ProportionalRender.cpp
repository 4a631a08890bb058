// SPDX-License-Identifier: MIT
#include "ProportionalRender.h"

#include "FontFace.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "Kerning.h"

#include <cmath>
#include <cstdio>

#include FT_TRUETYPE_TABLES_H

namespace glyph {

namespace {

// Beyond this many pixels no glyph fits a Picture, and rendering would only cost memory.
constexpr int MaxSizePx = 1000;
constexpr int MaxDpi = 10000;

std::string pointsText(double points)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", points);
    return text;
}

void setSize(FT_Face face, const ProportionalOptions &options)
{
    if (options.sizePx) {
        setPixelSize(face, *options.sizePx);
        return;
    }
    // The converter's call: the size in 26.6 points at dpi, the same both ways.
    const auto size = static_cast<FT_F26Dot6>(std::lround(*options.sizePoints * 64));
    const FT_Error error = FT_Set_Char_Size(face, size, 0, static_cast<FT_UInt>(options.dpi), 0);
    if (!error)
        return;
    std::string message = "cannot set the size " + pointsText(*options.sizePoints) + " pt at "
            + std::to_string(options.dpi) + " dpi";
    if (!FT_IS_SCALABLE(face)) {
        // A bitmap font has only its strikes, which the points must give exactly.
        std::string list;
        for (const auto &[height, nominal] : strikeSizes(face))
            list += (list.empty() ? "" : ", ") + std::to_string(nominal);
        message += " (" + pointsText(*options.sizePoints * options.dpi / 72)
                + " px): the bitmap font has only " + list + " px";
    } else {
        message += ": " + freeTypeError(error);
    }
    throw InputError(message);
}

// Rounds half up, as the converters written in JavaScript round (Math.round).
int roundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

// The size in pixels to the em, the underline and the heights of capitals and small letters
// from an outline font's tables ('post' and OS/2), scaled to the size and rounded as the
// graphics library's converter scales them; a bitmap font states none of them.
void measureFont(FT_Face face, double em, Font &font)
{
    font.size = roundHalfUp(em);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return;
    const double scale = em / face->units_per_EM;
    if (const auto *post
        = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
        font.underlinePosition = roundHalfUp(post->underlinePosition * scale);
        font.underlineThickness = roundHalfUp(post->underlineThickness * scale);
    }
    if (const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->version >= 2) {
        font.capHeight = roundHalfUp(os2->sCapHeight * scale);
        font.xHeight = roundHalfUp(os2->sxHeight * scale);
    }
}

} // namespace

ProportionalResult renderProportional(const ProportionalOptions &options)
{
    if (options.sizePoints.has_value() == options.sizePx.has_value())
        throw InputError::about(Setting::PixelSize, "give ", " either in points or in pixels");
    if (options.sizePx && (*options.sizePx < 1 || *options.sizePx > MaxSizePx))
        throw InputError::about(Setting::PixelSize, "",
                                " " + std::to_string(*options.sizePx) + " px is outside 1.."
                                        + std::to_string(MaxSizePx));
    if (options.sizePoints) {
        if (options.dpi < 1 || options.dpi > MaxDpi)
            throw InputError::about(Setting::Resolution, "",
                                    " " + std::to_string(options.dpi) + " dpi is outside 1.."
                                            + std::to_string(MaxDpi));
        const double points = *options.sizePoints;
        const double pixels = points * options.dpi / 72;
        if (!(points * 64 >= 1) || !(pixels <= MaxSizePx))
            throw InputError::about(
                    Setting::PixelSize, "",
                    " " + pointsText(points) + " pt at " + std::to_string(options.dpi)
                            + " dpi is outside 1/64 pt.." + std::to_string(MaxSizePx) + " px");
    }
    if (options.chars.empty())
        throw InputError::about(Setting::Characters, "", " holds no character to render");
    if (!isDepth(options.depth))
        throw InputError::about(Setting::Depth, "",
                                " " + std::to_string(options.depth) + " is none of 1, 2, 4 or 8");
    const bool grey = options.depth > 1;

    const FontFace font(options.font, { .interpreter35 = true });
    font.requireCharacterMap();
    const FT_Face face = font.face().get();
    setSize(face, options);

    ProportionalResult result;
    result.font.lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    // The line box in whole pixels, rounded outwards.
    result.font.ascent = static_cast<int>((face->size->metrics.ascender + 63) / 64);
    result.font.descent = static_cast<int>((-face->size->metrics.descender + 63) / 64);
    result.font.copyright = font.copyright();
    measureFont(face, options.sizePx ? *options.sizePx : *options.sizePoints * options.dpi / 72,
                result.font);
    result.font.glyphs.reserve(options.chars.size());
    for (char32_t c : options.chars) {
        const FT_UInt index = font.glyphIndex(c);
        if (index == 0) {
            if (!options.skipMissing)
                throw InputError("no glyph for " + glyphLabel(c), Fault::MissingCharacter);
            result.missing.push_back(c);
            continue;
        }
        const FT_Int32 loadFlags
                = grey ? FT_LOAD_TARGET_LIGHT | FT_LOAD_FORCE_AUTOHINT : FT_LOAD_TARGET_MONO;
        if (FT_Error error = FT_Load_Glyph(face, index, loadFlags))
            throw InputError("cannot load " + glyphLabel(c) + ": " + freeTypeError(error));
        const FT_GlyphSlot slot = face->glyph;
        // Rendering turns the slot into a bitmap; whether it held an outline is asked first.
        const bool outline = slot->format != FT_GLYPH_FORMAT_BITMAP && FT_IS_SCALABLE(face);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
            const FT_Render_Mode mode = grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
            if (FT_Error error = FT_Render_Glyph(slot, mode))
                throw InputError("cannot render " + glyphLabel(c) + ": " + freeTypeError(error));
        }
        const FT_Bitmap &bitmap = slot->bitmap;
        const int width = static_cast<int>(bitmap.width);
        const int rows = static_cast<int>(bitmap.rows);
        if (width > GlyphMaxSize || rows > GlyphMaxSize)
            throw InputError(glyphLabel(c) + " is " + std::to_string(width) + " x "
                             + std::to_string(rows) + " pixels, more than the "
                             + std::to_string(GlyphMaxSize) + " x " + std::to_string(GlyphMaxSize)
                             + " a glyph can be");
        if (width > 0 && rows > 0 && !readablePixelMode(bitmap.pixel_mode))
            throw InputError(glyphLabel(c) + " comes in a pixel format that cannot be read");

        // A blank glyph (a space) may have no box at all: 0 x 0, only its advance.
        Picture picture(width, rows, options.depth);
        for (int y = 0; y < picture.height(); ++y) {
            if (!grey && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // The common case, a byte at a time: only set bits are placed.
                const unsigned char *row
                        = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
                for (int x = 0; x < width; x += 8) {
                    const unsigned bits = row[x >> 3];
                    for (int b = 0; bits != 0 && b < 8 && x + b < width; ++b)
                        if (bits & (0x80u >> b))
                            picture.setPixel(x + b, y, true);
                }
                continue;
            }
            for (int x = 0; x < picture.width(); ++x) {
                if (!grey) {
                    if (bitmapPixel(bitmap, x, y))
                        picture.setPixel(x, y, true);
                } else if (const int ink = bitmapCoverage(bitmap, x, y)) {
                    picture.setLevel(x, y, ink >> (8 - options.depth));
                }
            }
        }
        // Outlines rendered grey are placed at fractions of a pixel on a screen, so their
        // advance is the unhinted one; a bitmap glyph's is whole already.
        const bool linear = grey && slot->format != FT_GLYPH_FORMAT_BITMAP && FT_IS_SCALABLE(face);
        const int advance = linear ? static_cast<int>((slot->linearHoriAdvance + 0x8000) >> 16)
                                   : static_cast<int>(slot->advance.x >> 6);
        GlyphMetrics metrics { .left = slot->bitmap_left,
                               .top = slot->bitmap_top,
                               .advance = advance };
        // The same in 1/16 pixel, rounded half up as the converters for colour screens round
        // it, where that is finer than the whole advance.
        if (grey && outline) {
            const int fine = static_cast<int>((slot->linearHoriAdvance + 0x800) >> 12);
            if (fine != advance * 16)
                metrics.fineAdvance = fine;
        }
        result.font.glyphs.emplace_back(c, std::move(picture), metrics);
    }
    if (options.kerning && FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
        std::vector<char32_t> rendered;
        rendered.reserve(result.font.glyphs.size());
        for (const Glyph &glyph : result.font.glyphs)
            rendered.push_back(glyph.codePoint);
        // Pixels as the converter scales them: units times the size, over the em.
        const double em = options.sizePx ? *options.sizePx : *options.sizePoints * options.dpi / 72;
        for (const KerningPair &pair : fontKerning(font, rendered))
            result.font.kerning.push_back(
                    { pair.left, pair.right, double(pair.units) * em / face->units_per_EM });
    }
    if (result.font.glyphs.empty()) {
        if (options.skipMissing)
            return result; // the caller says what was skipped
        throw InputError("the font has none of the characters asked for");
    }
    // A font that states no line height gets its first glyph's height, as the converter
    // gives it.
    if (*result.font.lineHeight == 0)
        result.font.lineHeight = result.font.glyphs.front().picture.height();
    return result;
}

} // namespace glyph
