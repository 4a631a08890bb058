// SPDX-License-Identifier: MIT
// Opening fonts for the renderers and the description; FreeType's types show here, so only
// the glyph library includes this header.
#pragma once

#include "Charsets.h"
#include "FontSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace glyph {

struct LibraryDeleter
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// FreeType's own text for an error code ("unknown file format").
std::string freeTypeError(FT_Error error);

// How the font's codes become Unicode characters.
enum class CharacterMapKind {
    Unicode, // the font's codes are Unicode code points
    Table, // through a table of the font's character set (KOI8-R, ISO8859-5, GB2312, ...)
    PrivateUse, // a symbol font's codes, U+F020 to U+F0FF, taken as they are
    None, // no usable map: glyphIndex finds nothing
};

// A font file opened with FreeType, from a path, standard input or bytes in memory. Gzip
// data are unpacked first (.pcf.gz, .bdf.gz, .psf.gz), and PSF console fonts are read here
// and handed to FreeType as BDF. Its character map is settled on opening: Unicode where the
// font has it, else the font's own character set (8-bit, or two-byte for CJK) through its
// table.
class FontFace
{
public:
    struct Options
    {
        // TrueType's hinting interpreter version 35 (no subpixel hinting), as the
        // converters of graphics libraries use it.
        bool interpreter35 = false;
    };

    // Throws InputError when the file cannot be read or is no font; InputError (Setting::Charset)
    // for a character set in the source that has no known name.
    explicit FontFace(const FontSource &source, Options options);
    explicit FontFace(const FontSource &source) : FontFace(source, Options {}) { }
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    // The glyph for a Unicode character; 0 when the font has none.
    FT_UInt glyphIndex(char32_t codePoint) const;

    // Every character the font has a glyph for, in ascending order.
    std::vector<char32_t> codePoints() const;

    // Throws InputError saying why when the map is None.
    void requireCharacterMap() const;

    CharacterMapKind mapKind() const { return m_mapKind; }
    // "Unicode", "KOI8-R", "Symbol (U+F020 to U+F0FF)", or why there is none.
    const std::string &mapDescription() const { return m_mapDescription; }
    // "TrueType", "OpenType (CFF)", "PCF", "BDF", "PSF 2", with " (gzip)" when packed.
    const std::string &format() const { return m_format; }

    // The font's copyright and notice on one line: a BDF or PCF font's COPYRIGHT and
    // NOTICE properties, an OpenType or TrueType font's copyright name (name ID 0); empty
    // when it states none.
    std::string copyright() const;

    // The open face, valid as long as this object lives.
    const FacePtr &face() const { return m_face; }

private:
    void settleCharacterMap(const FontSource &source, bool consoleFont, bool consoleTable);
    void useTable(const ByteCharset &charset);
    void useTable(const WideCharset &charset);

    // Declared in this order, so that the face goes before its bytes and its library.
    LibraryPtr m_library;
    std::string m_bytes; // the face reads them as long as it lives
    FacePtr m_face;
    CharacterMapKind m_mapKind = CharacterMapKind::None;
    std::string m_mapDescription;
    std::string m_format;
    // Unicode character to the font's code, sorted by character, for Table.
    std::vector<std::pair<char32_t, FT_ULong>> m_fromUnicode;
};

// Selects the size of a face in pixels: an outline font scaled to it, a bitmap font's strike
// of that height (or, failing that, of that nominal size). Throws InputError naming the
// sizes a bitmap font has when it lacks this one.
void setPixelSize(FT_Face face, int sizePx);

// The sizes of a bitmap font's strikes in pixels: their heights, with the nominal size
// where it differs; ascending, each once.
std::vector<std::pair<int, int>> strikeSizes(FT_Face face);

// One pixel of a FreeType bitmap in any of the pixel modes below: mono, grey (2, 4 or 8
// bits; ink when at least half), BGRA (ink when at least half opaque); false for others.
bool bitmapPixel(const FT_Bitmap &bitmap, int x, int y);
bool readablePixelMode(unsigned char mode);
// The ink of one pixel of such a bitmap on a scale of 0 to 255: a mono pixel is 0 or 255.
int bitmapCoverage(const FT_Bitmap &bitmap, int x, int y);

} // namespace glyph
