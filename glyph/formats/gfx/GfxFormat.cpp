// SPDX-License-Identifier: MIT
// The gfx format: the GFX graphics library's proportional font header (GfxFont.h), both
// ways.
#include "GfxFont.h"
#include "GlyphFormat.h"
#include "InputError.h"
#include "NameRules.h"

namespace glyph {

namespace {

// The identifiers the header uses besides the name, which the name must not take.
constexpr std::string_view GfxUses[] = { "GFXglyph", "GFXfont", "PROGMEM" };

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
    void checkName(std::string_view name) const override
    {
        checkCName(name, { GfxUses, "<stdint.h> and the GFX library's font types", {} });
    }
    // The header is a few kilobytes at most: written once to see that it can be.
    void check(const Font &font, const WriteSettings &settings) const override
    {
        (void)writeGfxFont(font, settings.name);
    }
    void write(const Font &font, const WriteSettings &settings, TextSink &out) const override
    {
        out.write(writeGfxFont(font, settings.name));
    }
    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        GfxFontText read = readGfxFont(text);
        if (settings.notes)
            settings.notes->insert(settings.notes->end(), read.notes.begin(), read.notes.end());
        return std::move(read.font);
    }
};

} // namespace

const GlyphFormat &gfxFormat()
{
    static const GfxFormat format;
    return format;
}

} // namespace glyph
