// SPDX-License-Identifier: MIT
#include "TextKind.h"

#include "FontArray.h"
#include "GlyphSheet.h"
#include "InputError.h"

#include <algorithm>

namespace glyph {

namespace {

struct Mark
{
    std::string_view text;
    TextKind kind;
};

// The marks each writer puts in its text (and the libraries' own fonts carry): the types
// and macros a header is written with, the names a library gives its fonts, the comment
// our table formats open with.
constexpr Mark Marks[] = {
    { "GFXglyph", TextKind::GfxFont },
    { "GFXfont", TextKind::GfxFont },
    { "U8G2_FONT_SECTION", TextKind::U8g2Font },
    { "u8g2_font_", TextKind::U8g2Font },
    { "U8X8_FONT_SECTION", TextKind::U8x8Font },
    { "u8x8_font_", TextKind::U8x8Font },
    { "Simb_", TextKind::PackedTable },
    { " bytes a glyph. Written by rastercode.", TextKind::PackedTable },
    { "_bits[]", TextKind::Xbm },
};

// The u8g2 library's converter puts a u8g2 font of build mode 3 in the u8x8 section, as
// the writer here does: the first array's bytes tell. A u8g2 font's second byte is its
// build mode and the next seven its field widths, 1 to 8 bits each; a u8x8 font's are its
// last code and then tile counts and pixels, which never start so unless the font ends at
// code 3.
bool startsAsBuildMode3(std::string_view text)
{
    try {
        const std::vector<std::uint8_t> bytes = readFontArray(text).bytes;
        return bytes.size() > 8 && bytes[1] == 3
                && std::all_of(bytes.begin() + 2, bytes.begin() + 9,
                               [](std::uint8_t bits) { return bits >= 1 && bits <= 8; });
    } catch (const InputError &) {
        return false;
    }
}

} // namespace

TextKind recogniseText(std::string_view text)
{
    if (looksLikeSheet(text))
        return TextKind::GlyphSheet;
    std::size_t first = std::string_view::npos;
    TextKind kind = TextKind::Unknown;
    for (const Mark &mark : Marks) {
        const std::size_t at = text.find(mark.text);
        if (at < first) {
            first = at;
            kind = mark.kind;
        }
    }
    if (kind == TextKind::U8x8Font && startsAsBuildMode3(text))
        return TextKind::U8g2Font;
    return kind;
}

std::string_view textKindWords(TextKind kind)
{
    switch (kind) {
    case TextKind::GlyphSheet:
        return "a glyph sheet";
    case TextKind::GfxFont:
        return "a GFX font header";
    case TextKind::U8g2Font:
        return "a u8g2 font";
    case TextKind::U8x8Font:
        return "a u8x8 font";
    case TextKind::PackedTable:
        return "a table of packed glyphs";
    case TextKind::Xbm:
        return "an XBM picture";
    case TextKind::Unknown:
        break;
    }
    return "a text of no known kind";
}

std::string otherKindMessage(TextKind found, std::string_view wanted)
{
    return "the text is " + std::string(textKindWords(found)) + ", not " + std::string(wanted);
}

void refuseOtherKind(TextKind found, std::initializer_list<TextKind> accepted,
                     std::string_view wanted)
{
    if (found != TextKind::Unknown
        && std::find(accepted.begin(), accepted.end(), found) == accepted.end())
        throw InputError(otherKindMessage(found, wanted));
}

} // namespace glyph
