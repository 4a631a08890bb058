// SPDX-License-Identifier: MIT
// The lvgl format: LVGL's own font (lv_font_fmt_txt) as C source (LvglFont.h), both ways.
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "LvglFont.h"

namespace glyph {

namespace {

LvglSettings lvglSettings(const Font &font, const WriteSettings &settings)
{
    // The banner text in options grows in a fixed order: depth and format, compression, kerning,
    // then the name. A 4-bit font with compression and kerning off gives "--bpp 4 --format lvgl
    // --no-kerning --name NAME".
    LvglSettings lvgl;
    lvgl.name = settings.name;
    lvgl.compress = settings.compress;
    lvgl.prefilter = settings.prefilter;
    lvgl.kerning = settings.kerning;
    // The banner says how the source was made, in this program's words.
    lvgl.options = "--bpp " + std::to_string(fontDepth(font)) + " --format lvgl";
    // --no-prefilter is said only beside --compress, so without compression the prefilter setting
    // leaves no trace in the banner.
    if (settings.compress)
        lvgl.options += settings.prefilter ? " --compress" : " --compress --no-prefilter";
    if (!settings.kerning)
        lvgl.options += " --no-kerning";
    lvgl.options += " --name " + settings.name;
    return lvgl;
}

class LvglFormat : public GlyphFormat
{
public:
    std::string_view name() const override { return "lvgl"; }
    std::string_view summary() const override
    {
        return "LVGL's font (lv_font_fmt_txt) as C source, for LVGL 8 and 9";
    }
    FormatFamily family() const override { return FormatFamily::Font; }
    bool proportional() const override { return true; }
    std::span<const int> depths() const override
    {
        // Static, because the returned span points at the array and outlives the call.
        static constexpr int Depths[] = { 1, 2, 4, 8 };
        return Depths;
    }
    bool compresses() const override { return true; }
    bool kerns() const override { return true; }
    void checkName(std::string_view name) const override { checkLvglName(name); }
    void check(const Font &font, const WriteSettings &settings) const override
    {
        checkLvglFont(font, lvglSettings(font, settings));
    }
    void write(const Font &font, const WriteSettings &settings, TextSink &out) const override
    {
        // The whole source is built as a string first, so an error thrown while building it leaves
        // `out` untouched.
        out.write(writeLvglFont(font, lvglSettings(font, settings)));
    }
    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        LvglFontText read = readLvglFont(text);
        // Notes are optional: a null pointer drops them, otherwise they go after those already in
        // the list.
        if (settings.notes)
            settings.notes->insert(settings.notes->end(), read.notes.begin(), read.notes.end());
        // The font is a member of a local, which a plain return would copy; the move avoids that.
        return std::move(read.font);
    }
};

} // namespace

const GlyphFormat &lvglFormat()
{
    // Built on the first call and shared afterwards; the class has no state of its own, so sharing
    // it costs nothing.
    static const LvglFormat format;
    return format;
}

} // namespace glyph
