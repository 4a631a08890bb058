// SPDX-License-Identifier: MIT
// Feeds one text to every reader and decoder. Besides crashes, hangs and sanitizer
// reports, a finding is any text that decodes but does not come back through the
// encoder: what decodes must be exactly what the encoder writes for that picture.
#include "ArrayReader.h"
#include "BitmapLayout.h"
#include "FontArray.h"
#include "FontInfo.h"
#include "GfxFont.h"
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "Gzip.h"
#include "ImageInput.h"
#include "InputError.h"
#include "LvglFont.h"
#include "LvglImage.h"
#include "MatrixCodec.h"
#include "MatrixTable.h"
#include "Picture.h"
#include "PictureDecode.h"
#include "PsfFont.h"
#include "SymbolCodec.h"
#include "TableText.h"
#include "U8g2Font.h"
#include "U8x8Font.h"
#include "VlwFont.h"

#include <MassText.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace glyph;

namespace {

[[noreturn]] void finding(const std::string &what)
{
    std::fprintf(stderr, "rastercode fuzz finding: %s\n", what.c_str());
    std::abort();
}

std::vector<std::uint64_t> valuesOf(std::string_view text)
{
    std::vector<std::uint64_t> values;
    for (const ArrayElement &element : readArray(text).elements)
        values.push_back(element.value);
    return values;
}

std::string describe(int mode, const Picture &picture)
{
    return "mode " + std::to_string(mode) + ", " + std::to_string(picture.width()) + "x"
            + std::to_string(picture.height());
}

// A decoded matrix must give the input's element values back, and decode to itself.
void checkMatrix(const std::vector<std::uint64_t> &values, int mode, const Picture &picture)
{
    const std::string encoded = encodeMatrix(picture, mode);
    if (valuesOf(encoded) != values)
        finding("decoded elements do not encode back: " + describe(mode, picture) + ": " + encoded);
    if (decodeMatrix(encoded, mode, std::nullopt, std::nullopt) != picture)
        finding("encoder output does not decode back: " + describe(mode, picture));
}

// The decoders' own refusals are expected; anything else they throw is a finding.
template<typename Decode>
std::optional<Picture> attempt(Decode decode)
{
    try {
        return decode();
    } catch (const InputError &) {
        return std::nullopt;
    }
}

void fuzzMatrix(std::string_view text)
{
    ParsedArray array;
    try {
        array = readArray(text);
    } catch (const InputError &) {
        return;
    }
    std::vector<std::uint64_t> values;
    for (const ArrayElement &element : array.elements)
        values.push_back(element.value);

    // Every mode and size whose element count fits is tried, header or not.
    for (int mode = 0; mode < PackingModeCount; ++mode) {
        if (array.header) {
            if (const auto picture
                = attempt([&] { return decodeMatrix(text, mode, std::nullopt, std::nullopt); }))
                checkMatrix(values, mode, *picture);
        }
        for (int width = 1; width <= PackingMaxSize; ++width) {
            for (int height = 1; height <= PackingMaxSize; ++height) {
                if (std::size_t(Mass_Element_Count(width, height, mode)) != values.size())
                    continue;
                if (const auto picture = attempt(
                            [&] { return decodeMatrixElements(text, array, mode, width, height); }))
                    checkMatrix(values, mode, *picture);
            }
        }
    }
}

void fuzzSymbol(std::string_view text)
{
    const auto picture = attempt([&] { return decodeSymbol(text); });
    if (!picture)
        return;
    const std::string encoded = encodeSymbol(*picture);
    if (valuesOf(encoded) != valuesOf(text))
        finding("decoded symbol does not encode back: " + encoded);
}

void fuzzPicture(std::string_view text)
{
    const auto read = attempt([&] { return readPicture(text); });
    if (!read)
        return;
    const Picture &picture = *read;
    if (readPicture(asciiArt(picture)) != picture || readPicture(plainPbm(picture)) != picture)
        finding("a picture does not read back from its own output");
    const bool packable = picture.width() <= PackingMaxSize && picture.height() <= PackingMaxSize;
    for (int mode = 0; packable && mode < PackingModeCount; ++mode)
        if (decodeMatrix(encodeMatrix(picture, mode), mode, std::nullopt, std::nullopt) != picture)
            finding("picture does not come back through " + describe(mode, picture));
    if (picture.width() == SymbolWidth && picture.height() == SymbolHeight
        && decodeSymbol(encodeSymbol(picture)) != picture)
        finding("symbol picture does not come back through the symbol codec");
}

// Any picture the image reader takes, in any format, must come back through a raw PBM.
void fuzzImage(std::string_view text)
{
    const auto read = attempt([&] { return readImage(text); });
    if (read && readImage(rawPbm(*read)) != *read)
        finding("a picture does not come back through a raw PBM");
}

// Every picture decoder, asked for the first frame, for all frames and for a fitted size:
// what decodes has frames of one size, as large as the file states or (fitted) no smaller
// than the fitted size, unless the picture is smaller still.
void fuzzDecode(std::string_view text)
{
    const DecodeRequest requests[] = { {}, { {}, false, true }, { { 24, 16 }, false, false } };
    for (const DecodeRequest &request : requests) {
        DecodedPicture picture;
        try {
            picture = decodePicture(text, request);
        } catch (const InputError &) {
            continue;
        }
        if (picture.frames.empty() || picture.kind.empty())
            finding("a decoded picture has no frame or no kind");
        if (!request.allFrames && picture.frames.size() != 1)
            finding("more than one frame decoded where the first alone was asked for");
        const ColorImage &first = picture.frames.front().image;
        for (const ImageFrame &frame : picture.frames)
            if (frame.image.width() != first.width() || frame.image.height() != first.height()
                || frame.image.empty())
                finding("the frames of a decoded picture differ in size");
        if (first.width() > MaxDecodedSide || first.height() > MaxDecodedSide)
            finding("a decoded picture is beyond the bound");
        const Size fitted = fittedSize(picture.size, request.fit, request.stretch);
        if (request.fit.width > 0
            && (first.width() < std::min(fitted.width, picture.size.width)
                || first.height() < std::min(fitted.height, picture.size.height)))
            finding("a picture decoded to fit is smaller than the fitted size");
    }
}

// An LVGL font that reads must write back, plain, to a source that draws the same glyphs:
// the same pictures, places and advances (an empty glyph's place is no matter).
void fuzzLvglFont(std::string_view text)
{
    std::optional<LvglFontText> read;
    try {
        read = readLvglFont(text);
    } catch (const InputError &) {
        return;
    }
    const auto drawn = [](const Font &font) {
        GlyphList glyphs = font.glyphs;
        for (Glyph &glyph : glyphs)
            if (glyph.picture.width() == 0 || glyph.picture.height() == 0) {
                glyph.picture = Picture(0, 0, glyph.picture.depth());
                glyph.metrics->left = 0;
                glyph.metrics->top = 0;
            }
        return glyphs;
    };
    const LvglFontText again = readLvglFont(writeLvglFont(read->font, { .name = "f" }));
    if (drawn(again.font) != drawn(read->font))
        finding("an LVGL font does not come back through its source");
}

// An LVGL image that reads holds its picture, and what LVGL draws of it comes back the same
// through a source of the same colour and version: every colour keeps the levels it draws,
// but L8 (luminance through sRGB and back) and XRGB8888 (whose X shows as alpha but is
// written 0xFF).
void fuzzLvglImage(std::string_view text)
{
    std::optional<LvglImageText> read;
    try {
        read = readLvglImage(text);
    } catch (const InputError &) {
        return;
    }
    ColorImage shown;
    try {
        shown = lvglShownImage(read->data);
    } catch (const InputError &error) {
        finding(std::string("an LVGL image that reads does not hold its picture: ") + error.what());
    }
    const LvglColor color = read->data.color;
    if (color == LvglColor::L8 || color == LvglColor::Xrgb8888)
        return;
    LvglImageSettings settings;
    settings.color = color;
    settings.name = "f";
    settings.version = read->version;
    const LvglImageText again = readLvglImage(writeLvglImage(shown, settings));
    if (lvglShownImage(again.data) != shown)
        finding("an LVGL image does not come back through its source");
}

// A GFX font that reads must write back to a header that reads to the same font; a
// bitmap that reads must come back through every format of its layout.
void fuzzFontsAndBitmaps(std::string_view text)
{
    try {
        const GfxFontText read = readGfxFont(text);
        if (readGfxFont(writeGfxFont(read.font, "f")).font != read.font)
            finding("a GFX font does not come back through its header");
    } catch (const InputError &) {
    }
    fuzzLvglFont(text);
    fuzzLvglImage(text);
    for (const BitmapLayout layout :
         { BitmapLayout::RowsMsb, BitmapLayout::RowsLsb, BitmapLayout::Pages }) {
        std::optional<Picture> picture;
        try {
            picture = readBitmap(text, { layout, {}, {} });
        } catch (const InputError &) {
            continue; // a fault in the text, or no size in it
        }
        for (const BitmapFormat format :
             { BitmapFormat::C, BitmapFormat::Arduino, BitmapFormat::Python, BitmapFormat::Xbm }) {
            if (format == BitmapFormat::Xbm && layout != BitmapLayout::RowsLsb)
                continue; // XBM rows are rows-lsb alone
            if (readBitmap(writeBitmap(*picture, { format, layout, "b" }), {}) != *picture)
                finding("a bitmap does not come back through its header");
        }
    }
}

// A packed format's text of the glyphs, read back.
GlyphList throughFormat(const char *name, const GlyphList &glyphs, int mode)
{
    const GlyphFormat &format = *findGlyphFormat(FormatFamily::Font, name);
    WriteSettings settings;
    settings.mode = mode;
    settings.name = "f";
    ReadSettings reading;
    reading.mode = mode;
    return format.read(writeFont(format, { glyphs, std::nullopt }, settings), reading).glyphs;
}

// A sheet that reads must write back to the same glyphs, and through every table format
// and mode come back unchanged.
void fuzzSheet(std::string_view text)
{
    Font font;
    try {
        font = readFontSheet(text);
    } catch (const InputError &) {
        return;
    }
    if (readFontSheet(writeFontSheet(font)) != font)
        finding("a sheet does not read back from its own output");
    // Only the glyphs of one cell within the packing bound go into the tables, and only in
    // black and white: a grey font must be refused by them, never written.
    const GlyphList &glyphs = font.glyphs;
    const Picture &cell = glyphs.front().picture;
    if (cell.depth() > 1) {
        try {
            throughFormat("c", glyphs, 0);
            finding("a table of black and white took a grey sheet");
        } catch (const InputError &) {
        }
        return;
    }
    if (glyphs.front().metrics || cell.width() > PackingMaxSize || cell.height() > PackingMaxSize)
        return;
    for (int mode = 0; mode < PackingModeCount; ++mode)
        for (const char *format : { "rasterim", "c" })
            if (throughFormat(format, glyphs, mode) != glyphs)
                finding("a sheet does not come back through its table in mode "
                        + std::to_string(mode));
}

// The table and bank readers: their own refusals are expected; what they read must write
// back to a text that reads to the same glyphs.
void fuzzTables(std::string_view text)
{
    for (int mode = 0; mode < PackingModeCount; ++mode) {
        GlyphList glyphs;
        try {
            ReadSettings reading;
            reading.mode = mode;
            glyphs = readMatrixTable(text, reading).glyphs;
        } catch (const InputError &) {
            continue;
        }
        if (throughFormat("c", glyphs, mode) != glyphs)
            finding("a read table does not come back through its header");
    }
    if (!looksLikeTable(text))
        return;
    const GlyphFormat &bankFormat = *findGlyphFormat(FormatFamily::Bank, "c");
    try {
        const Font bank = bankFormat.read(text, {});
        WriteSettings settings;
        settings.name = "b";
        if (bankFormat.read(writeFont(bankFormat, bank, settings), {}) != bank)
            finding("a read bank does not come back");
    } catch (const InputError &) {
    }
}

// A C array that reads must write back to the same bytes (C adds the literal's NUL where
// the last byte is not 0).
void fuzzFontArray(std::string_view text)
{
    FontArray array;
    try {
        array = readFontArray(text);
    } catch (const InputError &) {
        return;
    }
    std::vector<std::uint8_t> expected = array.bytes;
    if (expected.back() != 0)
        expected.push_back(0);
    if (readFontArray(writeFontArray(array.bytes, { .name = "f" })).bytes != expected)
        finding("a font array does not read back from its own source");
}

// A u8g2 font that decodes must encode, and its encoding decode to the same glyphs drawn
// the same way: encoding that again gives the very same bytes.
void checkU8g2(const U8g2Decoding &decoded)
{
    if (decoded.font.glyphs.empty())
        return;
    try {
        const std::vector<std::uint8_t> once = encodeU8g2(decoded.font).bytes;
        const U8g2Decoding again = decodeU8g2(once);
        if (again.font.glyphs.size() != decoded.font.glyphs.size())
            finding("a decoded u8g2 font loses glyphs through the encoder");
        if (encodeU8g2(again.font).bytes != once)
            finding("a u8g2 font does not come back through the encoder");
    } catch (const InputError &error) {
        finding(std::string("a decoded u8g2 font does not encode: ") + error.what());
    }
}

void fuzzU8g2(std::string_view text)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
    try {
        checkU8g2(decodeU8g2(std::span(data, text.size())));
    } catch (const InputError &) {
    }
    try {
        checkU8g2(readU8g2(text));
    } catch (const InputError &) {
    }
}

// A u8x8 font that decodes encodes to its own bytes (the four-byte header) or at least to
// the same glyphs.
void fuzzU8x8(std::string_view text)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
    for (const bool raw : { true, false }) {
        U8x8Decoding decoded;
        try {
            decoded = raw ? decodeU8x8(std::span(data, text.size())) : readU8x8(text);
        } catch (const InputError &) {
            continue;
        }
        const std::vector<std::uint8_t> bytes = encodeU8x8(decoded.font).bytes;
        // The bytes hold the glyphs; the copyright comes from the source's comment.
        if (decodeU8x8(bytes).font.glyphs != decoded.font.glyphs)
            finding("a u8x8 font does not come back through the encoder");
        if (raw && decoded.fourByteHeader
            && !std::equal(bytes.begin(), bytes.end(), data, data + bytes.size()))
            finding("a u8x8 font encodes to other bytes");
    }
}

// A smooth font that reads writes back to bytes that read to a font writing the very same
// bytes again, through the sheet and through the C array alike; it never fails to write.
void fuzzVlw(std::string_view text)
{
    VlwFontData read;
    try {
        read = readVlwOrArray(text);
    } catch (const InputError &) {
        return;
    }
    try {
        const std::string bytes = writeVlw(read.font, "f");
        const Font again = readVlw(bytes).font;
        if (again.glyphs.size() != read.font.glyphs.size())
            finding("a smooth font loses glyphs through the writer");
        if (writeVlw(again, "f") != bytes)
            finding("a smooth font does not come back through the writer");
        if (readFontSheet(writeFontSheet(again)) != again)
            finding("a smooth font does not come back through its sheet");
        if (readVlwOrArray(writeVlwArray(bytes, "f")).font != again)
            finding("a smooth font does not come back through its array");
    } catch (const InputError &error) {
        finding(std::string("a smooth font that reads does not write: ") + error.what());
    }
}

// Console fonts and gzip data: the PSF reader refuses what it cannot read; what it reads is
// whole (every glyph's bytes there, every character pointing at a glyph) and, as the BDF
// handed to FreeType, opens as a font. Gzip data unpack within their limit or are refused.
void fuzzConsoleFont(std::string_view text)
{
    std::string bytes(text);
    if (looksLikeGzip(bytes)) {
        try {
            bytes = gunzip(bytes, std::size_t(1) << 20);
        } catch (const InputError &) {
            return;
        }
        if (bytes.size() > (std::size_t(1) << 20))
            finding("gzip data unpacked beyond their limit");
    }
    if (!looksLikePsf(bytes))
        return;
    PsfFont font;
    try {
        font = readPsf(bytes);
    } catch (const InputError &) {
        return;
    }
    if (font.bitmaps.size()
        != std::size_t(font.glyphCount) * std::size_t(font.height) * std::size_t(font.rowBytes()))
        finding("a PSF font's glyph bytes do not match its size and count");
    for (const auto &[codePoint, glyph] : font.characters)
        if (glyph < 0 || glyph >= font.glyphCount || codePoint > 0x10FFFF)
            finding("a PSF font's table points past its glyphs");
    try {
        psfAsBdf(font, "fuzz", std::size_t(4) << 20);
    } catch (const InputError &) {
        return; // too large as BDF
    }
    FontSource source;
    source.data = std::string(text);
    try {
        describeFont(source);
    } catch (const InputError &error) {
        finding(std::string("a PSF font that reads does not open as a font: ") + error.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    fuzzMatrix(text);
    fuzzSymbol(text);
    fuzzPicture(text);
    fuzzImage(text);
    fuzzDecode(text);
    fuzzFontsAndBitmaps(text);
    fuzzSheet(text);
    fuzzTables(text);
    fuzzFontArray(text);
    fuzzU8g2(text);
    fuzzU8x8(text);
    fuzzVlw(text);
    fuzzConsoleFont(text);
    return 0;
}
