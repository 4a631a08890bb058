// SPDX-License-Identifier: MIT
#pragma once

#include "Picture.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glyph {

// A glyph's picture is at most this many pixels each way: what a glyph sheet holds, and
// the most a byte can count in the fonts' own tables. The packing modes keep to
// PackingMaxSize.
inline constexpr int GlyphMaxSize = 255;

// Where a glyph of a proportional font sits against the pen position on the baseline:
// its picture's left column lies `left` columns right of the pen (left of it when
// negative), its top row is the `top`th row above the baseline (1 is the row just above
// it; 0 or less puts the whole picture below the baseline), and after the glyph the pen
// moves `advance` columns to the right. The picture is the glyph's own box, which may be
// empty (0 x 0) for a blank glyph that only advances. Where the font places glyphs at
// fractions of a pixel (an outline's unhinted advance), `fineAdvance` holds the advance in
// 1/16 pixel, and `advance` is that rounded; nothing when it is `advance` x 16.
struct GlyphMetrics
{
    int left = 0;
    int top = 0;
    int advance = 0;
    std::optional<int> fineAdvance {};

    friend bool operator==(const GlyphMetrics &, const GlyphMetrics &) = default;
};

// One character of a font: its Unicode code point and its picture. Glyphs of a fixed-cell
// font carry no metrics and share one cell size (the pictures' width and height); glyphs
// of a proportional font each carry their metrics.
struct Glyph
{
    Glyph() = default;
    Glyph(char32_t codePoint, Picture picture, std::optional<GlyphMetrics> metrics = {})
        : codePoint(codePoint), picture(std::move(picture)), metrics(metrics)
    {
    }

    char32_t codePoint = 0;
    Picture picture;
    std::optional<GlyphMetrics> metrics;

    friend bool operator==(const Glyph &, const Glyph &) = default;
};

using GlyphList = std::vector<Glyph>;

// How far the pen moves beyond the left glyph's advance when the right one follows it, in
// pixels (negative pulls the two together): a font's pair kerning at its size.
struct PixelKerning
{
    char32_t left = 0;
    char32_t right = 0;
    double pixels = 0;

    friend bool operator==(const PixelKerning &, const PixelKerning &) = default;
};

// A whole font: its glyphs and, where the font states them, the distance in rows from one
// baseline to the next and its line box, the rows it reserves above the baseline (ascent)
// and below it (descent), which place its glyphs in a common cell; and its copyright and
// notice as the font file states them (on one line; empty when it states none), which a
// header written from it carries on.
struct Font
{
    Font() = default;
    Font(GlyphList glyphs, std::optional<int> lineHeight = {}, std::optional<int> ascent = {},
         std::optional<int> descent = {})
        : glyphs(std::move(glyphs)), lineHeight(lineHeight), ascent(ascent), descent(descent)
    {
    }

    GlyphList glyphs;
    std::optional<int> lineHeight;
    std::optional<int> ascent;
    std::optional<int> descent;
    // Glyphs of the source font that are not part of it but that a format's header takes
    // measures from (GlyphFormat::referenceCharacters), carried so that the font can be
    // written later as if straight from its source.
    GlyphList reference;
    std::string copyright {};
    // The pair kerning among the glyphs, sorted by left, then right; empty where the font
    // has none.
    std::vector<PixelKerning> kerning {};
    // The size the font was rendered at, in pixels to the em, and, scaled to it and
    // rounded, the underline's place (its top, in rows above the baseline: negative below
    // it) and thickness and the height of capitals and of small letters as the font file
    // states them: what some formats' headers carry besides the glyphs. Nothing where
    // they are not known.
    std::optional<int> size {};
    std::optional<int> underlinePosition {};
    std::optional<int> underlineThickness {};
    std::optional<int> capHeight {};
    std::optional<int> xHeight {};

    friend bool operator==(const Font &, const Font &) = default;
};

} // namespace glyph
