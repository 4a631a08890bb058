// SPDX-License-Identifier: MIT
// The xbm format: X11's bitmap file of one picture, as image tools read and write it
// (name_width, name_height and static unsigned char name_bits[], rows LSB first). It keeps
// a picture in RAM when compiled for a microcontroller: firmware takes the same bytes from
// the c or arduino format in the rows-lsb layout, as const or PROGMEM.
#include "BitmapLayout.h"
#include "GlyphFormat.h"
#include "InputError.h"

namespace glyph {

namespace {

class XbmFormat : public GlyphFormat
{
public:
    std::string_view name() const override { return "xbm"; }
    std::string_view summary() const override
    {
        return "an X11 bitmap file (NAME_width, NAME_height, NAME_bits[]) as image tools read "
               "it; rows-lsb, and in RAM when compiled";
    }
    FormatFamily family() const override { return FormatFamily::Picture; }
    std::string_view defaultName() const override { return "picture"; }
    bool takesLayout() const override { return true; }
    std::optional<BitmapLayout> defaultLayout() const override { return BitmapLayout::RowsLsb; }

    void checkName(std::string_view name) const override
    {
        checkBitmapWriting({ BitmapFormat::Xbm, BitmapLayout::RowsLsb, std::string(name) });
    }
    void checkSettings(const WriteSettings &settings) const override
    {
        checkBitmapWriting(writing(settings));
    }
    void check(const Font &font, const WriteSettings &settings) const override
    {
        if (font.glyphs.size() != 1)
            throw InputError("an XBM file holds one picture, not a font of "
                             + std::to_string(font.glyphs.size()) + " glyphs");
        checkSettings(settings);
    }
    void write(const Font &font, const WriteSettings &settings, TextSink &out) const override
    {
        out.write(writeBitmap(font.glyphs.front().picture, writing(settings)));
    }
    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        const Picture picture
                = readBitmap(text, { settings.layout, settings.width, settings.height });
        return Font({ Glyph(0, picture) });
    }

private:
    static BitmapWriting writing(const WriteSettings &settings)
    {
        return { BitmapFormat::Xbm, settings.layout.value_or(BitmapLayout::RowsLsb),
                 settings.name };
    }
};

} // namespace

const GlyphFormat &xbmFormat()
{
    static const XbmFormat format;
    return format;
}

} // namespace glyph
