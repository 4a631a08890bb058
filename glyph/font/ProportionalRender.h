// SPDX-License-Identifier: MIT
#pragma once

#include "FontSource.h"
#include "Glyph.h"

#include <optional>
#include <string>
#include <vector>

namespace glyph {

// The resolution at which the graphics library's font converter renders points.
inline constexpr int ConverterDpi = 141;

struct ProportionalOptions
{
    FontSource font;
    // The size: points at `dpi` (FreeType's character size, as the converter sets it), or
    // pixels; exactly one of the two. A bitmap font is taken at the strike of that many
    // pixels, or at the one that points at the resolution give.
    std::optional<double> sizePoints;
    int dpi = ConverterDpi;
    std::optional<int> sizePx;
    std::vector<char32_t> chars; // already parsed; never empty
    bool skipMissing = false; // skip characters the font lacks, listing them in the result
    // Bits a pixel, 1, 2, 4 or 8. Above 1 an outline is rendered anti-aliased as graphics
    // libraries' converters for colour screens do: FreeType's light autohinting (rows
    // fitted, columns not) and its grey rasteriser, each 8-bit level cut to its top bits;
    // the advance is the unhinted one, rounded. A bitmap font's set pixels are full ink.
    int depth = 1;
    // The font's pair kerning among the glyphs rendered (Font::kerning), scaled from font
    // units to the size's pixels.
    bool kerning = false;
};

struct ProportionalResult
{
    Font font; // the glyphs in the order of ProportionalOptions::chars
    std::vector<char32_t> missing; // the characters skipped because the font lacks them
};

// Renders each character in its own box, as the graphics library's font converter does:
// TrueType's interpreter 35, hinted for monochrome and rendered monochrome; the picture is
// the glyph's bitmap as FreeType gives it (0 x 0 for a blank one), with GlyphMetrics{left
// = bitmap_left, top = bitmap_top, advance = advance.x >> 6}; the font's line height is
// the size's height >> 6 (the first glyph's height where that is 0), its copyright the
// font file's (FontFace::copyright). Throws InputError for a font
// that cannot be read or lacks a usable character map, a missing size or character (unless
// skipped), and a glyph larger than a Picture can be; InputError (Fault::Setting) for a size or
// resolution out of range.
ProportionalResult renderProportional(const ProportionalOptions &options);

} // namespace glyph
