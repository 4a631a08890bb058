// SPDX-License-Identifier: MIT
#pragma once

#include "CharSet.h"
#include "Glyph.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastercode {

struct RenderOptions
{
    std::string fontPath; // a file, or "-" for standard input (read unless fontData is set)
    std::optional<std::string> fontData; // the whole font file, read already
    std::string charset; // the font's character set where it states none or a wrong one
    int sizePx = 0; // pixel size (outline) or the strike's height (bitmap)
    std::vector<char32_t> chars; // already parsed; never empty
    std::optional<int> cellWidth; // the cell; both or neither
    std::optional<int> cellHeight;
    bool clip = false; // cut ink that leaves the cell instead of failing
    bool skipMissing = false; // skip characters the font lacks, listing them in the result
};

struct RenderResult
{
    GlyphList glyphs; // in the order of RenderOptions::chars
    std::vector<char32_t> missing; // the characters skipped because the font lacks them
    std::vector<char32_t> clipped; // the glyphs whose ink was cut to the cell
};

// Rasterises the characters through FreeType: outline fonts monochrome and hinted, bitmap
// fonts (BDF, PCF, OTB, PSF console fonts, any of them gzip-packed) bit for bit from a strike
// of the requested size. The font is opened as FontFace opens it: read whole and bounded
// ("-" is standard input), its characters mapped to Unicode through its character set.
// Every glyph lands in one cell on a common baseline. When every character is skipped, the
// result has no glyph. Throws InputError for a font that
// cannot be read or has no usable character map,
// a missing size (listing the sizes the font has), a missing character (unless skipped),
// ink outside the cell (unless clipped) and a cell larger than 16 x 16, each with its Fault;
// for a size outside 1..1000 or a cell outside 1..16 (Fault::Setting). The messages do not
// name the font file: the caller does.
RenderResult renderFont(const RenderOptions &options);

} // namespace rastercode
