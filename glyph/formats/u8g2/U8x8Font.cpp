// SPDX-License-Identifier: MIT
#include "U8x8Font.h"

#include "Counted.h"
#include "FontArray.h"
#include "GlyphBox.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "TextKind.h"

#include <algorithm>
#include <limits>

namespace glyph {

namespace {

// Converts between glyph pictures and tile bytes, both ways. Encoding sorts the glyphs by code,
// settles one tile grid for the whole font and fills a zeroed table with one slot for each code
// from first to last. Decoding lets the byte count decide which header it has, then turns each
// slot back into a picture; source text first has its array extracted. Both directions compute a
// byte's place as slot + (ty * across + tx) * 8 + column, so a change to that order in one must be
// made in the other.
int tilesFor(int pixels)
{
    // Rounds up: 12 pixels give 19 / 8 = 2 tiles. A size of 0, as when all glyphs are blank, still
    // gives one tile.
    return std::max(1, (pixels + 7) / 8);
}

void checkTiles(const std::optional<int> &tiles, const char *what)
{
    if (tiles && (*tiles < 1 || *tiles > 16))
        throw InputError::about(Setting::Tiles, "",
                                std::string(" ") + what + " must be 1..16, not "
                                        + std::to_string(*tiles));
}

} // namespace

U8x8Encoding encodeU8x8(const Font &font, const U8x8Options &options)
{
    checkTiles(options.tilesAcross, "across");
    checkTiles(options.tilesDown, "down");
    // Without a glyph, front() and back() below would have no element to read.
    if (font.glyphs.empty())
        throw InputError("a u8x8 font needs at least one glyph");

    std::vector<GlyphBox> glyphs = glyphBoxes(font.glyphs, options.cellDescent);
    // Order by code puts duplicates side by side for the check below, makes front() and back() the
    // header's range, and keeps the cut list in code order.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const GlyphBox &a, const GlyphBox &b) { return a.code < b.code; });
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // First and last are stored in one byte each, and this also limits the table to 256 slots.
        if (glyphs[i].code > 0xFF)
            throw InputError(glyphLabel(glyphs[i].code)
                             + " is above 255, the last code of a u8x8 font");
        if (i > 0 && glyphs[i].code == glyphs[i - 1].code)
            throw InputError(glyphLabel(glyphs[i].code) + " comes twice");
    }

    // Where each glyph's tiles begin: their top row and the column of the pen, in the
    // glyph's own font coordinates (y upwards).
    const bool cells = std::none_of(font.glyphs.begin(), font.glyphs.end(),
                                    [](const Glyph &g) { return g.metrics.has_value(); });
    int width = 0, height = 0;
    int bottom = 0;
    if (cells) {
        for (const GlyphBox &glyph : glyphs) {
            width = std::max(width, glyph.w);
            height = std::max(height, glyph.h);
        }
    } else {
        // Starting at the extremes lets the first glyph replace both values, so the subtraction
        // after the loop works on real rows.
        int top = std::numeric_limits<int>::min();
        bottom = std::numeric_limits<int>::max();
        for (GlyphBox &glyph : glyphs) {
            // Trims the stored box itself, so the placing loop further down also works from the
            // ink.
            glyph.trim();
            // The converter's box around all glyphs counts a blank one as a point.
            top = std::max(top, glyph.y + glyph.h);
            bottom = std::min(bottom, glyph.y);
            // A gap right of the pen takes up columns, a reach left of it does not, as that glyph
            // is shifted instead: x = 1, w = 3 needs 4 columns, x = -1, w = 2 needs 2.
            width = std::max(width, glyph.w + std::max(glyph.x, 0));
        }
        height = top - bottom;
    }
    // A given count wins even when it is too small; the ink left outside is then reported in the
    // cut list.
    const int across = options.tilesAcross.value_or(tilesFor(width));
    const int down = options.tilesDown.value_or(tilesFor(height));

    U8x8Encoding result;
    std::vector<std::uint8_t> &out = result.bytes;
    const int first = int(glyphs.front().code);
    const int last = int(glyphs.back().code);
    const std::size_t glyphBytes = std::size_t(across) * std::size_t(down) * 8;
    out = { std::uint8_t(first), std::uint8_t(last), std::uint8_t(across), std::uint8_t(down) };
    // The zeros are what a code without a glyph keeps: 'A' and 'C' alone, one tile each, make 4 +
    // 3 * 8 = 28 bytes with a blank 'B'.
    out.resize(4 + std::size_t(last - first + 1) * glyphBytes, 0);
    for (const GlyphBox &glyph : glyphs) {
        // Font coordinates of the block's top-left pixel.
        const int left = cells ? glyph.x : std::min(glyph.x, 0);
        // Boxes share one top row, chosen so that the last tile row ends on bottom: bottom = -2
        // and two tiles down give 13, and 13 - 15 = -2.
        const int topRow = cells ? glyph.y + glyph.h - 1 : bottom + 8 * down - 1;
        const std::size_t base = 4 + std::size_t(int(glyph.code) - first) * glyphBytes;
        for (int ty = 0; ty < down; ++ty) {
            for (int tx = 0; tx < across; ++tx) {
                const std::size_t tile = base + std::size_t(ty * across + tx) * 8;
                for (int column = 0; column < 8; ++column) {
                    std::uint8_t byte = 0;
                    // Font rows count upwards and tile bits downwards, hence the subtraction of
                    // bit from the row.
                    for (int bit = 0; bit < 8; ++bit)
                        if (glyph.inkAt(left + 8 * tx + column, topRow - 8 * ty - bit))
                            byte |= std::uint8_t(1u << bit);
                    out[tile + std::size_t(column)] = byte;
                }
            }
        }
        // The block is passed by its lowest row, not its top one: 13 - 16 + 1 = -2 in the example
        // above.
        if (glyph.inkOutside(left, topRow - 8 * down + 1, 8 * across, 8 * down) > 0)
            result.cut.push_back(glyph.code);
    }
    return result;
}

U8x8Decoding decodeU8x8(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2)
        throw InputError("a u8x8 font starts with its first and last code; this one has "
                         + counted(bytes.size(), "byte"));
    const int first = bytes[0];
    const int last = bytes[1];
    // A negative difference would become a huge count in the unsigned conversion below; past this
    // check there are 1 to 256 codes.
    if (last < first)
        throw InputError("byte 1 of the font: the last code " + std::to_string(last)
                         + " is below the first " + std::to_string(first));
    const std::size_t codes = std::size_t(last - first + 1);
    // The data may be followed by the NUL of a string literal.
    const auto fits = [&](std::size_t need) {
        return bytes.size() == need || (bytes.size() == need + 1 && bytes.back() == 0);
    };

    U8x8Decoding result;
    std::size_t data = 2;
    // In a font with the older header these two bytes are already tile data, so nonzero values
    // only make the longer header possible.
    const bool tileCounts = bytes.size() >= 4 && bytes[2] > 0 && bytes[3] > 0;
    const std::size_t tileBytes = tileCounts ? std::size_t(bytes[2]) * bytes[3] * 8 : 8;
    // Both layouts cannot fit one size: this one needs at least 2 bytes more than the older, and
    // the optional NUL allows for only 1.
    if (tileCounts && fits(4 + codes * tileBytes)) {
        result.tilesAcross = bytes[2];
        result.tilesDown = bytes[3];
        data = 4;
    } else if (fits(2 + codes * 8)) {
        // The tile counts keep their defaults of 1 x 1.
        result.fourByteHeader = false;
    } else {
        // Told by the header where tile counts stand there, else by the older one.
        const std::size_t header = tileCounts ? 4 : 2;
        const std::size_t need = header + codes * tileBytes;
        const std::string layout = tileCounts
                ? std::to_string(bytes[2]) + " x " + std::to_string(bytes[3]) + " tiles; "
                        + std::to_string(2 + codes * 8) + " with the older two-byte header"
                : "the two-byte header";
        const std::string needs = "codes " + std::to_string(first) + ".." + std::to_string(last)
                + " need " + std::to_string(need) + " bytes (" + layout + "), the font holds "
                + std::to_string(bytes.size());
        if (bytes.size() < need) {
            // Whole slots present, which is also the index of the first incomplete one: 27 bytes
            // with 4 of header give 23 / 8 = 2, so 'C' in a font from 'A', starting at byte 20.
            const std::size_t cut = (bytes.size() - header) / tileBytes;
            throw InputError("byte " + std::to_string(header + cut * tileBytes)
                             + " of the font: the tiles of "
                             + glyphLabel(char32_t(first + int(cut)))
                             + " run past the end of the font: " + needs);
        }
        // An exact size was accepted above, so here there are surplus bytes beyond a single NUL.
        throw InputError("byte " + std::to_string(need)
                         + " of the font: bytes after the tiles of the last code: " + needs);
    }
    const int width = 8 * result.tilesAcross;
    const int height = 8 * result.tilesDown;
    if (width > GlyphMaxSize || height > GlyphMaxSize)
        throw InputError("byte 2 of the font: glyphs of " + std::to_string(width) + " x "
                         + std::to_string(height) + " pixels are larger than the "
                         + std::to_string(GlyphMaxSize) + " x " + std::to_string(GlyphMaxSize)
                         + " a glyph can be");

    const std::size_t glyphBytes = std::size_t(result.tilesAcross * result.tilesDown) * 8;
    for (std::size_t i = 0; i < codes; ++i) {
        Picture picture(width, height);
        const std::size_t base = data + i * glyphBytes;
        for (int ty = 0; ty < result.tilesDown; ++ty)
            for (int tx = 0; tx < result.tilesAcross; ++tx)
                for (int column = 0; column < 8; ++column) {
                    // Not bounds-checked here: the size accepted above covers each slot in full.
                    const std::uint8_t byte
                            = bytes[base + std::size_t(ty * result.tilesAcross + tx) * 8
                                    + std::size_t(column)];
                    for (int bit = 0; bit < 8; ++bit)
                        if ((byte >> bit) & 1)
                            picture.setPixel(8 * tx + column, 8 * ty + bit, true);
                }
        // Added without metrics, so encoding the result again takes the fixed-cell path.
        result.font.glyphs.emplace_back(char32_t(first + int(i)), picture);
    }
    return result;
}

U8x8Decoding readU8x8(std::string_view input, std::string_view name)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(input.data());
    // The limit of 8 matters: 9 and 10 are tab and newline, which source text can hold at these
    // places.
    if (input.size() >= 4 && data[2] >= 1 && data[2] <= 8 && data[3] >= 1 && data[3] <= 8)
        return decodeU8x8(std::span(data, input.size()));
    // As readU8g2: the marks of the other kind only decide when the bytes do not read.
    const TextKind kind = recogniseText(input);
    refuseOtherKind(kind, { TextKind::U8g2Font, TextKind::U8x8Font }, "a u8x8 font");
    const FontArray array = readFontArray(input, name);
    try {
        U8x8Decoding decoding = decodeU8x8(array.bytes);
        decoding.font.copyright = fontArrayCopyright(input);
        return decoding;
    } catch (const InputError &) {
        // Bytes that fail in text marked as u8g2 get the message about the kind; other decoding
        // errors pass on unchanged.
        if (kind == TextKind::U8g2Font)
            throw InputError(otherKindMessage(kind, "a u8x8 font"));
        throw;
    }
}

} // namespace glyph
