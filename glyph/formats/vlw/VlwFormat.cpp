// SPDX-License-Identifier: MIT
// The vlw and vlw-array formats: TFT_eSPI's smooth font (VlwFont.h) as the file's bytes and
// as those bytes in a C array for flash, both ways.
#include "GlyphFormat.h"
#include "VlwFont.h"

namespace glyph {

namespace {

class VlwFormat : public GlyphFormat
{
public:
    explicit VlwFormat(bool array) : m_array(array) { }

    std::string_view name() const override { return m_array ? "vlw-array" : "vlw"; }
    std::string_view summary() const override
    {
        return m_array ? "the same bytes as a C array for flash (NAME), which TFT_eSPI's "
                         "loadFont(NAME) takes"
                       : "TFT_eSPI's smooth font, the binary .vlw file (8-bit ink) for its "
                         "file system";
    }
    FormatFamily family() const override { return FormatFamily::Font; }
    bool proportional() const override { return true; }
    std::span<const int> depths() const override
    {
        static constexpr int Grey[] = { 8 };
        return Grey;
    }
    // The binary file's name is the font's name in its trailer; the array's is that and its
    // C name at once.
    void checkName(std::string_view name) const override
    {
        if (m_array)
            checkVlwArrayName(name);
        checkVlwName(name);
    }
    void check(const Font &font, const WriteSettings &settings) const override
    {
        checkVlw(font, settings.name);
    }
    void write(const Font &font, const WriteSettings &settings, TextSink &out) const override
    {
        const std::string bytes = writeVlw(font, settings.name);
        out.write(m_array ? writeVlwArray(bytes, settings.name, font.copyright) : bytes);
    }
    bool reads() const override { return true; }
    // Either reads the file and the array alike.
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        VlwFontData read = readVlwOrArray(text);
        if (settings.notes)
            settings.notes->insert(settings.notes->end(), read.notes.begin(), read.notes.end());
        return std::move(read.font);
    }

private:
    bool m_array;
};

} // namespace

const GlyphFormat &vlwFormat()
{
    static const VlwFormat format(false);
    return format;
}

const GlyphFormat &vlwArrayFormat()
{
    static const VlwFormat format(true);
    return format;
}

} // namespace glyph
