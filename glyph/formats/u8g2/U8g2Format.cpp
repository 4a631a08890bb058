// SPDX-License-Identifier: MIT
// The u8g2 and u8x8 formats: the graphics library's compressed fonts and its 8 x 8 tile
// fonts as C source (U8g2Font.h, U8x8Font.h, FontArray.h), both ways.
#include "FontArray.h"
#include "GlyphFormat.h"
#include "InputError.h"
#include "NameRules.h"
#include "U8g2Font.h"
#include "U8x8Font.h"
#include "Unicode.h"

#include <set>

namespace glyph {

namespace {

constexpr std::string_view FontArrayUses[]
        = { "U8G2_FONT_SECTION", "U8X8_FONT_SECTION", "U8G2_USE_LARGE_FONTS" };

void addNotes(std::vector<std::string> *notes, const std::vector<std::string> &lines)
{
    if (notes)
        notes->insert(notes->end(), lines.begin(), lines.end());
}

// One line for all the glyphs whose ink the boxes cut, however many there are:
// "build mode 3 cut off ink of 72 glyphs: 'A' U+0041, ... and 67 more".
void noteCut(std::vector<std::string> *notes, const std::string &boxes,
             const std::vector<char32_t> &cut)
{
    if (!notes || cut.empty())
        return;
    notes->push_back(boxes + " cut off ink of " + std::to_string(cut.size())
                     + (cut.size() == 1 ? " glyph: " : " glyphs: ") + firstFewGlyphs(cut));
}

class FontArrayFormat : public GlyphFormat
{
public:
    explicit FontArrayFormat(bool tiles) : m_tiles(tiles) { }

    std::string_view name() const override { return m_tiles ? "u8x8" : "u8g2"; }
    std::string_view summary() const override
    {
        return m_tiles ? "a u8x8 font of 8x8 tiles, for the library's text-only API"
                       : "a u8g2 font, compressed, for the library's drawing API";
    }
    FormatFamily family() const override { return FormatFamily::Font; }
    bool proportional() const override { return true; }
    // u8g2's build modes: 0 proportional, 1 common height, 2 monospace, 3 8x8.
    std::optional<ModeRange> modes() const override
    {
        if (m_tiles)
            return std::nullopt;
        return ModeRange { 0, 3, 0, false };
    }
    void checkName(std::string_view name) const override
    {
        checkCName(name, { FontArrayUses, "<stdint.h> and the library's font macros", {} });
    }
    // What the glyphs alone show; the encoder's own limits (a record that cannot be kept
    // under 255 bytes) are found by write(), which encodes the whole font before any of
    // the text goes out.
    void check(const Font &font, const WriteSettings &) const override
    {
        if (font.glyphs.empty())
            throw InputError("no glyph to write");
        const char32_t last = m_tiles ? 0xFF : 0xFFFF;
        std::set<char32_t> seen;
        for (const Glyph &glyph : font.glyphs) {
            if (glyph.codePoint > last)
                throw InputError(glyphLabel(glyph.codePoint) + " is beyond " + glyphLabel(last)
                                 + ": a " + std::string(name())
                                 + " font holds characters up to that one only");
            if (!seen.insert(glyph.codePoint).second)
                throw InputError(glyphLabel(glyph.codePoint) + " comes twice");
        }
    }
    void write(const Font &font, const WriteSettings &settings, TextSink &out) const override
    {
        FontArrayInfo info;
        info.name = settings.name;
        info.copyright = font.copyright;
        info.glyphs = font.glyphs.size();
        std::vector<std::uint8_t> bytes;
        if (m_tiles) {
            U8x8Encoding encoding = encodeU8x8(font);
            noteCut(settings.notes, "the tiles", encoding.cut);
            bytes = std::move(encoding.bytes);
            info.mode = 3;
        } else {
            U8g2Options options;
            options.mode = settings.mode.value_or(0);
            if (!settings.reference.empty())
                options.ascents = u8g2Ascents(Font { settings.reference, std::nullopt });
            U8g2Encoding encoding = encodeU8g2(font, options);
            noteCut(settings.notes, "build mode " + std::to_string(options.mode), encoding.cut);
            bytes = std::move(encoding.bytes);
            info.mode = options.mode;
        }
        out.write(writeFontArray(bytes, info));
    }
    bool picksByName() const override { return true; }
    // u8g2's header keeps reference ascents and descents, measured on 'A', '1', 'g' and
    // '(' of the source font.
    std::u32string_view referenceCharacters() const override
    {
        return m_tiles ? std::u32string_view() : std::u32string_view(U"A1g(");
    }
    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        if (m_tiles)
            return readU8x8(text, settings.name).font;
        U8g2Decoding decoding = readU8g2(text, settings.name);
        if (!decoding.unicodeIndex && decoding.header.startUnicode != 0)
            addNotes(settings.notes,
                     { "the font was made before u8g2 indexed its Unicode glyphs; written back "
                       "it gets the index, and draws the same" });
        return std::move(decoding.font);
    }

private:
    bool m_tiles;
};

} // namespace

const GlyphFormat &u8g2Format()
{
    static const FontArrayFormat format(false);
    return format;
}

const GlyphFormat &u8x8Format()
{
    static const FontArrayFormat format(true);
    return format;
}

} // namespace glyph
