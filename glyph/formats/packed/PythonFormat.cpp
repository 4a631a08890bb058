// SPDX-License-Identifier: MIT
// The python format: constants and a dict of bytes keyed by the character, for
// MicroPython.
#include "GlyphFormat.h"
#include "MatrixCodec.h"
#include "MatrixTable.h"
#include "NameRules.h"
#include "Unicode.h"

#include <PackingLayout.h>

#include <HexDigits.h>

namespace glyph {

namespace {

// The character as a Python string literal: itself where it is printable ASCII, else an
// escape.
void appendKey(std::string &text, char32_t c)
{
    text += '\'';
    // A quote would end the literal and a backslash would start an escape, so both take the
    // numeric way below although they are printable: U+0027 becomes \x27.
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
        text += char(c);
    } else if (c < 0x100) {
        text += "\\x";
        Append_Hex(text, c, 2, true);
    } else if (c < 0x10000) {
        text += "\\u";
        Append_Hex(text, c, 4, true);
    } else {
        text += "\\U";
        Append_Hex(text, c, 8, true);
    }
    text += '\'';
}

// Writes the elements in the order packMatrix hands them over. Printable values are escaped as
// well, so a quote or backslash among them needs no special care: 0x27 is written \x27.
void appendBytes(std::string &text, const Picture &picture, int mode)
{
    text += "b'";
    packMatrix(picture, mode, [&](unsigned value) {
        text += "\\x";
        Append_Hex(text, value, 2, true);
    });
    text += '\'';
}

class PythonFormat : public GlyphFormat
{
public:
    std::string_view name() const override { return "python"; }
    std::string_view summary() const override
    {
        return "constants and a dict NAME of bytes keyed by the character, for MicroPython";
    }
    FormatFamily family() const override { return FormatFamily::Font; }
    std::optional<ModeRange> modes() const override
    {
        return ModeRange { 0, PackingModeCount - 1, std::nullopt, true };
    }

    void checkName(std::string_view name) const override { checkPythonName(name); }

    // Dereferences settings.layout, so callers test it first, as the three below do.
    static BitmapWriting bitmapWriting(const WriteSettings &settings)
    {
        return { BitmapFormat::Python, *settings.layout, settings.name };
    }

    bool serves(FormatFamily other) const override
    {
        return other == FormatFamily::Font || other == FormatFamily::Picture;
    }
    bool takesLayout() const override { return true; }
    std::optional<PictureLanguage> pictureLanguage() const override
    {
        return PictureLanguage::Python;
    }
    void checkSettings(const WriteSettings &settings) const override
    {
        if (settings.layout)
            checkLayoutWriting(bitmapWriting(settings), settings.single);
        else
            checkName(settings.name);
    }

    void check(const Font &font, const WriteSettings &settings) const override
    {
        if (settings.layout)
            checkLayoutGlyphs(font.glyphs, bitmapWriting(settings), settings.single);
        else
            checkPackedFont(font, settings);
    }

    void write(const Font &font, const WriteSettings &w, TextSink &out) const override
    {
        // Has to come first: the code below dereferences w.mode, which this path does not look at.
        if (w.layout) {
            out.write(writeLayoutGlyphs(font.glyphs, bitmapWriting(w), w.single));
            return;
        }
        // front() needs at least one glyph. The width and height constants are taken from this
        // first glyph and stand for the whole dict.
        const Picture &first = font.glyphs.front().picture;
        const int mode = *w.mode;
        const std::string NAME = upperName(w.name);
        std::string text = "# " + tableDescription(font, w) + "\n";
        text += NAME + "_WIDTH = " + std::to_string(first.width()) + "\n";
        text += NAME + "_HEIGHT = " + std::to_string(first.height()) + "\n";
        text += NAME + "_MODE = " + std::to_string(mode) + "\n";
        text += NAME + "_BYTES = " + std::to_string(packedElementCount(font, mode)) + "\n";
        // A single picture is bound to the name as plain bytes, with no dict and no key; glyphs
        // after the first are not written.
        if (w.single) {
            if (w.art)
                appendArtLines(text, first, "# ");
            text += w.name + " = ";
            appendBytes(text, first, mode);
            text += "\n";
            out.write(text);
            return;
        }
        text += w.name + " = {\n";
        // The opening goes out before the loop, because each pass clears text and reuses it for
        // one glyph's lines.
        out.write(text);
        for (const Glyph &glyph : font.glyphs) {
            text.clear();
            if (w.art)
                appendArtLines(text, glyph.picture, "    # ");
            text += "    ";
            appendKey(text, glyph.codePoint);
            text += ": ";
            appendBytes(text, glyph.picture, mode);
            // Python allows a comma after the last entry, so the loop needs no special case for
            // it.
            text += ",  # ";
            appendCodePointText(text, glyph.codePoint);
            text += "\n";
            out.write(text);
        }
        out.write("}\n");
    }
};

} // namespace

const GlyphFormat &pythonFormat()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const PythonFormat format;
    return format;
}

} // namespace glyph
