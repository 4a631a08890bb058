// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// LVGL's own font, lv_font_fmt_txt, as C source in the layout of its converter: a bitmap
// array, a glyph table of { bitmap_index, adv_w (1/16 px), box_w, box_h, ofs_x, ofs_y },
// character maps from code points to glyph ids, pair kerning, and the lv_font_t. Glyph ids
// run from 1 in code order; id 0 is reserved. y grows upward: ofs_y is the bottom row's
// height above the baseline, so GlyphMetrics::top = ofs_y + box_h.

// The character map kinds, numbered as LVGL's enum numbers them.
enum class LvglCmapKind : std::uint8_t {
    Format0Full = 0,
    SparseFull = 1,
    Format0Tiny = 2,
    SparseTiny = 3
};

// One character map: the codes from rangeStart to rangeStart + rangeLength - 1 and their
// glyph ids. Format0Full: ids[code - rangeStart] is the id's offset from glyphIdStart, 0
// (past the first) for a code it lacks; SparseTiny: codes[k] + rangeStart is the code of
// id glyphIdStart + k; SparseFull: the same with offsets[k]; Format0Tiny: consecutive.
struct LvglCmap
{
    std::uint32_t rangeStart = 0;
    std::uint32_t rangeLength = 0;
    std::uint32_t glyphIdStart = 0;
    LvglCmapKind kind = LvglCmapKind::Format0Tiny;
    std::vector<std::uint32_t> codes; // the SPARSE kinds' unicode_list, less rangeStart
    std::vector<std::uint32_t> offsets; // glyph_id_ofs_list (Format0Full, SparseFull)

    friend bool operator==(const LvglCmap &, const LvglCmap &) = default;
};

// The character maps of glyphs 1, 2, ... at these codes (ascending, none twice) as the
// converter splits them: the fewest estimated bytes over all ways to cut the codes into
// runs, each run of the cheapest kind (Format0Full 16 + span bytes where the span is under
// 256; Format0Tiny 16 where the codes are consecutive; SparseTiny 16 + 2 a code where the
// span is under 65536), ties going to the earlier cut and then to the kind named first.
std::vector<LvglCmap> lvglCharacterMaps(std::span<const char32_t> codes);

// A glyph's pixels as LVGL's plain bitmaps hold them: `bpp` bits each, MSB first, row after
// row with no padding but at the end.
std::vector<std::uint8_t> lvglPlainBitmap(const Picture &picture, int bpp);

// The same run-length compressed as the converter compresses them (LVGL's bitmap_format 1
// with `prefilter`, every row XORed with the one above first; 2 without), for 2, 3 and
// 4 bits a pixel.
std::vector<std::uint8_t> lvglCompressedBitmap(const Picture &picture, int bpp, bool prefilter);

struct LvglSettings
{
    std::string name; // the lv_font_t; the guard macro is its upper case
    bool compress = false; // bitmaps run-length compressed, at 2 and 4 bits a pixel
    bool prefilter = true; // with compress: rows XORed with the row above first
    bool kerning = true; // the font's pair kerning, where it has any
    std::string options {}; // what the banner's "Opts:" line says made the font
};

// The C source as the converter writes it (its repository's text style, guards for LVGL 8
// and 9), the glyphs in code order. The line height and base line are the converter's:
// the highest row and the lowest over the glyphs' boxes. Kerning goes as pairs or as
// classes, whichever table is smaller, in 4.4 fixed point with a scale where the largest
// value passes 7.5 pixels. Throws InputError, naming the glyph, for a font LVGL cannot
// hold: a glyph without metrics or at code 0, a code beyond U+10FFFF, a depth of
// other than 1, 2, 4 or 8 bits, compression at 1 or 8 bits (LVGL decompresses 2, 3 and 4),
// a negative advance, or no glyph at all; InputError (Setting::Name) for a name that is no
// C identifier.
std::string writeLvglFont(const Font &font, const LvglSettings &settings);

// Throws InputError (Setting::Name) unless the name is a C identifier, no keyword, and
// none of the names the source declares or takes from LVGL.
void checkLvglName(std::string_view name);

// Throws what writeLvglFont throws, without writing the source.
void checkLvglFont(const Font &font, const LvglSettings &settings);

struct LvglFontText
{
    Font font; // its glyphs in code order, with their kerning
    std::string name; // the lv_font_t's name
    std::vector<std::string> notes; // what a written-back source will not keep
};

// Reads an LVGL font source: the converter's (any version, compressed or not, any kind of
// character map, kerning as pairs or classes) or one written here. The text is read as a
// compiler of the newest LVGL reads it. Throws InputError naming the array and index where
// the font is at fault: an offset, length, glyph id or class that points outside its
// array, a compressed glyph that runs past the bitmap, a field outside its type.
LvglFontText readLvglFont(std::string_view text);

} // namespace glyph
