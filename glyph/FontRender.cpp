// SPDX-License-Identifier: MIT
#include "FontRender.h"

#include "InputError.h"
#include "PixelOutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace rastercode {

namespace {

constexpr char32_t MaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// The piece as it may be shown on one line: bytes that are not printable ASCII become \xHH,
// so a broken UTF-8 sequence or a control character cannot garble the message.
std::string printable(std::string_view piece)
{
    std::string shown;
    for (unsigned char byte : piece) {
        if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        }
    }
    return shown;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool decodeUtf8(std::string_view text, std::vector<char32_t> &out)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i - 1 < static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > MaxCodePoint || isSurrogate(c))
            return false;
        out.push_back(c);
        i += 1 + extra;
    }
    return true;
}

bool hasCodePointPrefix(std::string_view text)
{
    return text.size() >= 2
            && ((text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
                || ((text[0] == 'U' || text[0] == 'u') && text[1] == '+'));
}

// "0x41", "U+0041": 1 to 6 hexadecimal digits naming a Unicode scalar value.
std::optional<char32_t> parseCodePoint(std::string_view text)
{
    if (!hasCodePointPrefix(text))
        return std::nullopt;
    const std::string_view digits = text.substr(2);
    if (digits.empty() || digits.size() > 6)
        return std::nullopt;
    char32_t value = 0;
    for (char d : digits) {
        int nibble;
        if (d >= '0' && d <= '9')
            nibble = d - '0';
        else if (d >= 'a' && d <= 'f')
            nibble = d - 'a' + 10;
        else if (d >= 'A' && d <= 'F')
            nibble = d - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<char32_t>(nibble);
    }
    if (value > MaxCodePoint || isSurrogate(value))
        return std::nullopt;
    return value;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// "U+0041 'A'"; control characters, which would break the line, show as the code only.
std::string characterName(char32_t c)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string name = code;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    if (!control && !isSurrogate(c) && c <= MaxCodePoint) {
        name += " '";
        appendUtf8(name, c);
        name += '\'';
    }
    return name;
}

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

// FreeType's own texts for its error codes (FT_Error_String is empty unless FreeType was
// built with them).
struct FreeTypeErrorText
{
    int code;
    const char *text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) { v, s },
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST                                                                          \
    {                                                                                              \
        0, nullptr                                                                                 \
    }                                                                                              \
    }                                                                                              \
    ;
constexpr FreeTypeErrorText FreeTypeErrorTexts[] =
#include FT_ERRORS_H

        std::string freeTypeError(FT_Error error)
{
    for (const FreeTypeErrorText &entry : FreeTypeErrorTexts) {
        if (entry.text && entry.code == error)
            return entry.text;
    }
    char code[32];
    std::snprintf(code, sizeof code, "FreeType error %d", error);
    return code;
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

// One axis of the placement in the cell made to fit the chosen glyphs: returns the
// origin's place in the cell (the pen's column, or the baseline's row counted from the
// top). `boxLow`..`boxHigh` is what the font's metrics reserve (the advance, or ascender
// and descender), `inkLow`..`inkHigh` the union of the chosen glyphs' ink, both half-open
// ranges measured from the origin. The metric box is centred when it fits (an odd spare
// pixel goes after it: to the right, or below); else the ink starts at the cell's start,
// so that capitals keep their tops and an overflow falls on the right or on the
// descenders. Then, if the ink fits the cell, it is moved the least that brings all of it
// inside: every glyph by the same amount, so they keep their common baseline and pen.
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
                 int cellHeight, bool clip)
{
    Picture picture(cellWidth, cellHeight);
    if (ink.blank())
        return picture;
    // The cell's column and row of the bitmap's top-left pixel.
    const int x0 = place.penX + ink.left;
    const int y0 = place.baseline - ink.top;
    if (!clip
        && (x0 + ink.firstCol < 0 || x0 + ink.lastCol >= cellWidth || y0 + ink.firstRow < 0
            || y0 + ink.lastRow >= cellHeight))
        throw InputError(characterName(ink.codePoint) + ": its ink, columns "
                         + std::to_string(x0 + ink.firstCol) + ".."
                         + std::to_string(x0 + ink.lastCol) + " and rows "
                         + std::to_string(y0 + ink.firstRow) + ".."
                         + std::to_string(y0 + ink.lastRow) + ", leaves the "
                         + cellText(cellWidth, cellHeight)
                         + " cell (--clip cuts it off, or choose a larger --cell)");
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

std::vector<char32_t> parseCharSet(std::string_view text)
{
    if (text.empty())
        throw UsageError("--chars is empty");
    std::vector<char32_t> chars;
    // One bit a code point, a plane's table made when the plane is first used: the usual
    // set touches only the first plane, and a whole-Unicode one costs 136 KiB.
    std::array<std::unique_ptr<std::bitset<0x10000>>, 17> seen;
    const auto add = [&](char32_t c) {
        auto &plane = seen[c >> 16];
        if (!plane)
            plane = std::make_unique<std::bitset<0x10000>>();
        if (!plane->test(c & 0xFFFF)) {
            plane->set(c & 0xFFFF);
            chars.push_back(c);
        }
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view piece = text.substr(start, comma - start);
        start = comma + 1;
        const std::string quoted = "'" + printable(piece) + "'";
        if (piece.empty())
            throw UsageError("--chars has an empty piece (write a comma as 0x2C)");

        if (hasCodePointPrefix(piece)) {
            // A code point, or a range of them joined by '-'.
            const std::size_t dash = piece.find('-');
            const std::string_view first = piece.substr(0, dash);
            const auto low = parseCodePoint(first);
            if (!low)
                throw UsageError("--chars: " + quoted + " is not a code point (0x0 to 0x10FFFF)");
            if (dash == std::string_view::npos) {
                add(*low);
                continue;
            }
            const auto high = parseCodePoint(piece.substr(dash + 1));
            if (!high)
                throw UsageError("--chars: the range " + quoted
                                 + " does not end in a code point (0x0 to 0x10FFFF)");
            if (*high < *low)
                throw UsageError("--chars: the range " + quoted + " runs backwards");
            for (char32_t c = *low; c <= *high; ++c) {
                if (!isSurrogate(c))
                    add(c);
            }
            continue;
        }

        std::vector<char32_t> decoded;
        if (!decodeUtf8(piece, decoded))
            throw UsageError("--chars: " + quoted + " is not valid UTF-8");
        for (char32_t c : decoded)
            add(c);
    }
    return chars;
}

std::vector<char32_t> printableAscii()
{
    std::vector<char32_t> chars;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        chars.push_back(c);
    return chars;
}

std::vector<std::string> renderFontEach(const RenderOptions &options, const GlyphSink &sink)
{
    // Beyond a few hundred pixels no glyph comes near a 16 x 16 cell, and the rendered
    // bitmaps would only cost memory.
    constexpr int MaxSizePx = 1000;
    if (options.sizePx < 1 || options.sizePx > MaxSizePx)
        throw UsageError("--size " + std::to_string(options.sizePx) + " is outside 1.."
                         + std::to_string(MaxSizePx));
    if (options.cellWidth.has_value() != options.cellHeight.has_value())
        throw UsageError("--cell needs both a width and a height");
    if (options.cellWidth
        && (*options.cellWidth < 1 || *options.cellWidth > Picture::MaxSize
            || *options.cellHeight < 1 || *options.cellHeight > Picture::MaxSize))
        throw UsageError("--cell " + std::to_string(*options.cellWidth) + "x"
                         + std::to_string(*options.cellHeight)
                         + " is outside 1x1..16x16, the largest glyph there is");
    if (options.chars.empty())
        throw UsageError("no characters to render");

    FT_Library rawLibrary = nullptr;
    if (FT_Error error = FT_Init_FreeType(&rawLibrary))
        throw InputError("cannot start FreeType: " + freeTypeError(error));
    const LibraryPtr library(rawLibrary);

    const std::string &path = options.fontPath;
    FT_Face rawFace = nullptr;
    if (FT_Error error = FT_New_Face(library.get(), path.c_str(), 0, &rawFace)) {
        // FreeType says only "cannot open resource"; the system knows why.
        if (error == FT_Err_Cannot_Open_Resource) {
            errno = 0;
            if (std::FILE *file = std::fopen(path.c_str(), "rb"))
                std::fclose(file);
            else if (errno != 0)
                throw InputError(std::string("cannot open it: ") + std::strerror(errno));
        }
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored))
            throw InputError("a folder, not a font file");
        throw InputError("cannot read it as a font: " + freeTypeError(error));
    }
    const FacePtr face(rawFace);

    const bool scalable = FT_IS_SCALABLE(face.get());
    if (scalable) {
        if (FT_Error error
            = FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(options.sizePx)))
            throw InputError("cannot set the size " + std::to_string(options.sizePx)
                             + " px: " + freeTypeError(error));
    } else {
        // A bitmap font: only the strikes it holds. A strike is named by its height in
        // pixels; failing that, by its nominal pixel size (ppem).
        const int count = face->num_fixed_sizes;
        int chosen = -1;
        for (int i = 0; i < count && chosen < 0; ++i) {
            if (face->available_sizes[i].height == options.sizePx)
                chosen = i;
        }
        for (int i = 0; i < count && chosen < 0; ++i) {
            if ((face->available_sizes[i].y_ppem + 32) / 64 == options.sizePx)
                chosen = i;
        }
        if (chosen < 0) {
            // Every size that would be taken: the height, and the nominal size where the
            // two differ.
            std::vector<std::pair<int, int>> sizes;
            for (int i = 0; i < count; ++i)
                sizes.emplace_back(face->available_sizes[i].height,
                                   static_cast<int>((face->available_sizes[i].y_ppem + 32) / 64));
            std::sort(sizes.begin(), sizes.end());
            sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
            std::string list;
            for (const auto &[height, nominal] : sizes) {
                list += (list.empty() ? "" : ", ") + std::to_string(height);
                if (nominal != height)
                    list += " (nominal " + std::to_string(nominal) + ")";
            }
            if (list.empty())
                throw InputError("the font has neither outlines nor bitmap sizes");
            throw InputError("a bitmap font without the size " + std::to_string(options.sizePx)
                             + " px; it has " + list + " px");
        }
        if (FT_Error error = FT_Select_Size(face.get(), chosen))
            throw InputError("cannot select the size " + std::to_string(options.sizePx)
                             + " px: " + freeTypeError(error));
    }

    // The font's line box in whole pixels.
    const FT_Size_Metrics &metrics = face->size->metrics;
    const int ascender = ceilPixels(metrics.ascender);
    const int descender = ceilPixels(-metrics.descender);
    // Checked before rendering, so that a size far too large fails at once.
    if (!options.cellWidth && ascender + descender > Picture::MaxSize)
        throw InputError("at " + std::to_string(options.sizePx) + " px the font's lines are "
                         + std::to_string(ascender + descender)
                         + " pixels high, more than the 16 x 16 a glyph can be; choose a "
                           "smaller --size, or a --cell to cut the glyphs to");

    std::vector<std::string> warnings;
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
        const FT_UInt index = FT_Get_Char_Index(face.get(), c);
        if (index == 0) {
            const std::string message = "no glyph for " + characterName(c);
            if (!options.skipMissing)
                throw InputError(message + " (--skip-missing leaves such characters out)");
            warnings.push_back(message + "; skipped");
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
                                  options.clip) });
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
    if (rendered == 0)
        throw InputError("the font has none of the characters asked for");
    if (givenCell)
        return warnings;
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
    if (cellWidth > Picture::MaxSize || cellHeight > Picture::MaxSize)
        throw InputError("at " + std::to_string(options.sizePx) + " px the glyphs need a cell of "
                         + cellText(cellWidth, cellHeight)
                         + ", larger than the 16 x 16 a glyph can be; choose a smaller "
                           "--size, or a --cell to cut them to");

    // Horizontally x grows to the right; vertically the axis runs downwards from the
    // baseline, so the ascender is at -ascender and the descender at +descender.
    Placement place;
    place.penX = placeAxis(cellWidth, 0, maxAdvance, inkLeft, inkRight);
    place.baseline = placeAxis(cellHeight, -ascender, descender, -inkTop, -inkBottom);
    for (const Ink &ink : inks)
        sink(Glyph { ink.codePoint,
                     placeInk(ink, pool.data() + ink.offset, place, cellWidth, cellHeight,
                              options.clip) });
    return warnings;
}

RenderResult renderFont(const RenderOptions &options)
{
    RenderResult result;
    result.glyphs.reserve(options.chars.size());
    result.warnings = renderFontEach(
            options, [&result](Glyph &&glyph) { result.glyphs.push_back(std::move(glyph)); });
    return result;
}

} // namespace rastercode
