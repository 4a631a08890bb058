// SPDX-License-Identifier: MIT
// The gfx format: the GFX graphics library's proportional font header (GfxFont.h), both
// ways.
#include "Charsets.h"
#include "GfxFont.h"
#include "GlyphFormat.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"
#include "Unicode.h"

#include <optional>

namespace glyph {

namespace {

// The identifiers the header uses besides the name, which the name must not take.
constexpr std::string_view GfxUses[] = { "GFXglyph", "GFXfont", "PROGMEM" };

// The font with every character at its code in the code page; the font itself without one.
Font inCodePage(const Font &font, const std::string &codePage)
{
    if (codePage.empty())
        return font;
    const ByteCharset &page = codePageNamed(codePage);
    Font coded = font;
    for (Glyph &glyph : coded.glyphs) {
        const std::optional<unsigned char> code = codeInPage(page, glyph.codePoint);
        if (!code)
            throw InputError(glyphLabel(glyph.codePoint) + " is not in " + page.name
                             + ", the code page the font is stored in");
        glyph.codePoint = *code;
    }
    return coded;
}

// What the GFX writer puts where the codes from first to last have a gap: nothing drawn,
// the pen not moved.
bool isGap(const Glyph &glyph)
{
    return glyph.picture.width() == 0 && glyph.picture.height() == 0 && glyph.metrics
            && glyph.metrics->left == 0 && glyph.metrics->top == 1 && glyph.metrics->advance == 0;
}

// The font read with codes of the code page back as its Unicode characters. A code the
// page has no character for may only be a gap, which is left out: written back, the gap
// comes again.
Font fromCodePage(Font font, const std::string &codePage)
{
    if (codePage.empty())
        return font;
    const ByteCharset &page = codePageNamed(codePage);
    GlyphList glyphs;
    glyphs.reserve(font.glyphs.size());
    for (Glyph &glyph : font.glyphs) {
        const char32_t code = glyph.codePoint;
        const char16_t c = code < 256 ? page.toUnicode[code] : NoCharacter;
        if (c == NoCharacter) {
            if (isGap(glyph))
                continue;
            throw InputError("the glyph of code " + hexByte(unsigned(code)) + " draws or moves "
                             + "the pen, but " + page.name
                             + ", the code page the font is read in, has no character "
                               "there");
        }
        glyph.codePoint = c;
        glyphs.push_back(std::move(glyph));
    }
    font.glyphs = std::move(glyphs);
    return font;
}

class GfxFormat : public GlyphFormat
{
public:
    std::string_view name() const override { return "gfx"; }
    std::string_view summary() const override
    {
        return "the GFX library's proportional font header (NAMEBitmaps, NAMEGlyphs, NAME)";
    }
    FormatFamily family() const override { return FormatFamily::Font; }
    bool proportional() const override { return true; }
    bool takesCodePage() const override { return true; }
    void checkName(std::string_view name) const override
    {
        checkCName(name, { GfxUses, "<stdint.h> and the GFX library's font types", {} });
    }
    // Neither copies the font unless a code page moves its characters.
    void check(const Font &font, const WriteSettings &settings) const override
    {
        if (settings.codePage.empty())
            checkGfxFont(font, settings.name);
        else
            checkGfxFont(inCodePage(font, settings.codePage), settings.name);
    }
    void write(const Font &font, const WriteSettings &settings, TextSink &out) const override
    {
        out.write(settings.codePage.empty()
                          ? writeGfxFont(font, settings.name)
                          : writeGfxFont(inCodePage(font, settings.codePage), settings.name));
    }
    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        GfxFontText read = readGfxFont(text);
        if (settings.notes)
            settings.notes->insert(settings.notes->end(), read.notes.begin(), read.notes.end());
        return fromCodePage(std::move(read.font), settings.codePage);
    }
};

} // namespace

const GlyphFormat &gfxFormat()
{
    static const GfxFormat format;
    return format;
}

} // namespace glyph
