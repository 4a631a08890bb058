// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace glyph {

// The kinds of text the library writes or reads, as far as their marks tell them apart.
enum class TextKind {
    Unknown, // none of the marks below
    GlyphSheet, // its first line that is not empty starts with "---" (looksLikeSheet)
    GfxFont, // the GFX library's types GFXglyph or GFXfont
    U8g2Font, // U8G2_FONT_SECTION, or an array named u8g2_font_...
    U8x8Font, // U8X8_FONT_SECTION (unless the array's bytes start as a u8g2 font of build
              // mode 3, which sits there too), or an array named u8x8_font_...
    PackedTable, // a table of the packing modes: the window's line text ("Simb_...") or
                 // the comment the c, arduino and python formats open with
    Xbm, // an XBM picture's NAME_bits[] array
};

// Which kind of text this looks like: a sheet by its first line, every other kind by the
// first of its marks in the text (a header's own identifiers come before any mention of
// another kind's in its table). A glance at the marks, not a reading: a text of the kind
// may still be broken, and one without marks may still read.
TextKind recogniseText(std::string_view text);

// "a glyph sheet", "a GFX font header", "a u8g2 font", ...
std::string_view textKindWords(TextKind kind);

// "the text is a GFX font header, not a u8g2 font"
std::string otherKindMessage(TextKind found, std::string_view wanted);

// Throws InputError (otherKindMessage) when `found` (recogniseText of the text) is a known
// kind that is none of `accepted`; `wanted` names what the reader reads ("a u8g2 font").
// An unknown text passes, for the reader to judge.
void refuseOtherKind(TextKind found, std::initializer_list<TextKind> accepted,
                     std::string_view wanted);

} // namespace glyph
