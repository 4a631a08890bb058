// SPDX-License-Identifier: MIT
// Feeds one text to every reader and decoder. Besides crashes, hangs and sanitizer
// reports, a finding is any text that decodes but does not come back through the
// encoder: what decodes must be exactly what the encoder writes for that picture.
#include "ArrayReader.h"
#include "FontInfo.h"
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "Gzip.h"
#include "InputError.h"
#include "MatrixCodec.h"
#include "Picture.h"
#include "PsfFont.h"
#include "SymbolCodec.h"

#include <MassText.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace rastercode;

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
        for (int width = 1; width <= Picture::MaxSize; ++width) {
            for (int height = 1; height <= Picture::MaxSize; ++height) {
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
    for (int mode = 0; mode < PackingModeCount; ++mode)
        if (decodeMatrix(encodeMatrix(picture, mode), mode, std::nullopt, std::nullopt) != picture)
            finding("picture does not come back through " + describe(mode, picture));
    if (picture.width() == SymbolWidth && picture.height() == SymbolHeight
        && decodeSymbol(encodeSymbol(picture)) != picture)
        finding("symbol picture does not come back through the symbol codec");
}

// A sheet that reads must write back to the same glyphs, and through every table format
// and mode come back unchanged.
void fuzzSheet(std::string_view text)
{
    GlyphList glyphs;
    try {
        glyphs = readSheet(text);
    } catch (const InputError &) {
        return;
    }
    if (readSheet(writeSheet(glyphs)) != glyphs)
        finding("a sheet does not read back from its own output");
    for (int mode = 0; mode < PackingModeCount; ++mode)
        for (const FontFormat format : { FontFormat::Rasterim, FontFormat::C })
            if (readFont(writeFont(glyphs, { .format = format, .mode = mode }), mode, std::nullopt,
                         std::nullopt)
                != glyphs)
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
            glyphs = readFont(text, mode, std::nullopt, std::nullopt);
        } catch (const InputError &) {
            continue;
        } catch (const UsageError &) {
            continue;
        }
        if (readFont(writeFont(glyphs, { .format = FontFormat::C, .mode = mode }), mode,
                     std::nullopt, std::nullopt)
            != glyphs)
            finding("a read table does not come back through its header");
    }
    if (!looksLikeBank(text))
        return;
    try {
        const GlyphList bank = readBank(text);
        if (readBank(writeBank(bank, false, "b", false)) != bank)
            finding("a read bank does not come back");
    } catch (const InputError &) {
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
    fuzzSheet(text);
    fuzzTables(text);
    fuzzConsoleFont(text);
    return 0;
}
