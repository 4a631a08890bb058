// SPDX-License-Identifier: MIT
// The bin format: a picture's bytes and nothing else, for a picture kept in a file on the
// board (an SD card, SPIFFS, LittleFS) and read into a buffer or sent to the display as it
// is.
#include "BitmapLayout.h"
#include "GlyphFormat.h"
#include "InputError.h"

namespace glyph {

namespace {

class BinFormat : public GlyphFormat
{
public:
    std::string_view name() const override { return "bin"; }
    std::string_view summary() const override
    {
        return "the picture's bytes and nothing else, for a file on the board";
    }
    FormatFamily family() const override { return FormatFamily::Picture; }
    std::string_view defaultName() const override { return "picture"; }
    bool takesLayout() const override { return true; }
    std::optional<PictureLanguage> pictureLanguage() const override
    {
        return PictureLanguage::Binary;
    }

    // Raw bytes have no name to check.
    void checkName(std::string_view) const override { }
    void check(const Font &font, const WriteSettings &) const override
    {
        if (font.glyphs.size() != 1)
            throw InputError("raw bytes hold one picture, not a font of "
                             + std::to_string(font.glyphs.size()) + " glyphs");
    }
    void write(const Font &font, const WriteSettings &settings, TextSink &out) const override
    {
        const std::vector<std::uint8_t> bytes = packBitmap(
                font.glyphs.front().picture, settings.layout.value_or(BitmapLayout::RowsMsb));
        out.write(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    }
};

} // namespace

const GlyphFormat &binFormat()
{
    static const BinFormat format;
    return format;
}

} // namespace glyph
