// SPDX-License-Identifier: MIT
// The rasterim format: the line of array text the window writes, one a glyph, then the
// character in a comment.
#include "GlyphFormat.h"
#include "MatrixTable.h"
#include "NameRules.h"
#include "Unicode.h"

#include <MassText.h>

namespace glyph {

namespace {

class RasterimFormat : public GlyphFormat
{
public:
    std::string_view name() const override { return "rasterim"; }
    std::string_view summary() const override
    {
        return "Rasterim's line per glyph, then \"// 'A' U+0041\" (the default)";
    }
    FormatFamily family() const override { return FormatFamily::Font; }
    std::optional<ModeRange> modes() const override
    {
        return ModeRange { 0, PackingModeCount - 1, std::nullopt, true };
    }

    // The lines name nothing; a name is still held to the C rule of the lists they are.
    void checkName(std::string_view name) const override { checkCName(name, {}); }

    void check(const Font &font, const WriteSettings &settings) const override
    {
        checkPackedFont(font, settings);
    }

    void write(const Font &font, const WriteSettings &w, TextSink &out) const override
    {
        // The window's own text, as it comes from the matrix core, line by line.
        class LineSink : public MassTextSink
        {
        public:
            explicit LineSink(std::string &text) : m_text(text) { }
            void replace(std::string_view piece) override { m_text.append(piece); }
            void append(std::string_view piece) override { m_text.append(piece); }

        private:
            std::string &m_text;
        };
        std::string text;
        LineSink line(text);
        for (const Glyph &glyph : font.glyphs) {
            text.clear();
            const Picture &picture = glyph.picture;
            const std::string label = w.single ? std::string() : glyphLabel(glyph.codePoint);
            if (w.art && !w.single) {
                text += "// " + label + "\n";
                appendArtLines(text, picture, "// ");
            }
            Write_Mass_Text(
                    picture.width(), picture.height(), *w.mode,
                    [&](std::int64_t column, std::int64_t row) {
                        return picture.pixel(int(column), int(row));
                    },
                    line);
            if (!w.single)
                text += "  // " + label;
            text += "\n";
            out.write(text);
        }
    }

    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        return readMatrixTable(text, settings);
    }
};

} // namespace

const GlyphFormat &rasterimFormat()
{
    static const RasterimFormat format;
    return format;
}

} // namespace glyph
