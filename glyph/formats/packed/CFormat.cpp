// SPDX-License-Identifier: MIT
// The c and arduino formats: a C header of the packed glyphs, one row a glyph, with the
// macros a firmware needs to index it; Arduino's adds PROGMEM.
#include "GlyphFormat.h"
#include "MatrixTable.h"
#include "NameRules.h"
#include "Unicode.h"

#include <PackingLayout.h>

#include <HexDigits.h>

#include <algorithm>

namespace glyph {

namespace {

// The endings write() adds to the upper-case name to form its macros, handed to checkCName so that
// a name is judged together with them. A macro added in write() needs its ending here too.
constexpr std::string_view MacroSuffixes[]
        = { "_H", "_WIDTH", "_HEIGHT", "_MODE", "_BYTES", "_COUNT", "_FIRST" };

// Tells whether row i holds the first code point plus i, so that FIRST alone is enough to index
// the table. The codes 0x20, 0x21, 0x23 fail at i = 2, where 0x22 is expected; a repeated or
// unordered code fails as well. A list of one glyph passes.
bool gapless(const Font &font)
{
    const GlyphList &glyphs = font.glyphs;
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        if (glyphs[i].codePoint != glyphs[0].codePoint + i)
            return false;
    return true;
}

void appendCodeConstant(std::string &text, char32_t c)
{
    text += "0x";
    Append_Hex(text, c, 4);
}

// One class serves both formats, told apart by m_arduino alone. Checking, writing and reading each
// split on settings.layout: with a layout the work goes to the shared bitmap functions, without
// one to the packed table built here. The split must be the same in all of them, or settings would
// be checked for one kind of output and written as the other.
class CFormat : public GlyphFormat
{
public:
    explicit CFormat(bool arduino) : m_arduino(arduino) { }

    std::string_view name() const override { return m_arduino ? "arduino" : "c"; }
    std::string_view summary() const override
    {
        return m_arduino ? "the same with <avr/pgmspace.h> and PROGMEM"
                         : "a C header: include guard, <stdint.h>, the macros NAME_WIDTH, "
                           "NAME_HEIGHT, NAME_MODE, NAME_BYTES, NAME_COUNT and NAME_FIRST, the "
                           "table static const uint8_t NAME[NAME_COUNT][NAME_BYTES] with one "
                           "commented row per glyph, and static const uint32_t NAME_codes[] of "
                           "code points when the characters have gaps";
    }
    FormatFamily family() const override { return FormatFamily::Font; }
    std::optional<ModeRange> modes() const override
    {
        // Modes count from 0, so the last one is the count less one.
        return ModeRange { 0, PackingModeCount - 1, std::nullopt, true };
    }

    // The Arduino header includes a second system header, so its names are passed as well; a name
    // can therefore be accepted for c and refused for arduino.
    void checkName(std::string_view name) const override
    {
        if (m_arduino)
            checkCName(name, { pgmspaceNames(), "<stdint.h> and <avr/pgmspace.h>", MacroSuffixes });
        else
            checkCName(name, { {}, "<stdint.h>", MacroSuffixes });
    }

    bool serves(FormatFamily other) const override
    {
        return other == FormatFamily::Font || other == FormatFamily::Picture;
    }
    bool takesLayout() const override { return true; }
    std::optional<PictureLanguage> pictureLanguage() const override
    {
        return m_arduino ? PictureLanguage::Arduino : PictureLanguage::C;
    }
    // Needs no font, so a bad name or layout can be reported before there are any glyphs to look
    // at.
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

    // Without a layout this reads glyphs.front() and *w.mode unguarded, so the font must have a
    // glyph and the mode must be set by then.
    void write(const Font &font, const WriteSettings &w, TextSink &out) const override
    {
        if (w.layout) {
            out.write(writeLayoutGlyphs(font.glyphs, bitmapWriting(w), w.single));
            return;
        }
        const GlyphList &glyphs = font.glyphs;
        // WIDTH and HEIGHT come from the first glyph and stand for the whole table, which holds
        // only if all glyphs have the same size.
        const Picture &first = glyphs.front().picture;
        const int mode = *w.mode;
        const std::string NAME = upperName(w.name);
        const std::string progmem = m_arduino ? " PROGMEM" : "";
        std::string text = "/* " + tableDescription(font, w) + " */\n";
        text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n";
        if (m_arduino)
            text += "#include <avr/pgmspace.h>\n";
        text += "\n#define " + NAME + "_WIDTH " + std::to_string(first.width()) + "\n";
        text += "#define " + NAME + "_HEIGHT " + std::to_string(first.height()) + "\n";
        text += "#define " + NAME + "_MODE " + std::to_string(mode) + "\n";
        text += "#define " + NAME + "_BYTES " + std::to_string(packedElementCount(font, mode))
                + "\n";
        // A single picture becomes a one-dimensional array without COUNT, FIRST or codes, and the
        // include guard is closed here because the function returns early.
        if (w.single) {
            text += "\n";
            if (w.art) {
                text += "/*\n";
                appendArtLines(text, first, "   ");
                text += " */\n";
            }
            text += "static const uint8_t " + w.name + "[" + NAME + "_BYTES]" + progmem + " = { ";
            appendCElements(text, first, mode);
            text += " };\n\n#endif /* " + NAME + "_H */\n";
            out.write(text);
            return;
        }
        const bool noGaps = gapless(font);
        text += "#define " + NAME + "_COUNT " + std::to_string(glyphs.size()) + "\n";
        // FIRST is defined only when row = code - FIRST holds for the whole table; otherwise the
        // _codes array further down takes its place.
        if (noGaps) {
            text += "#define " + NAME + "_FIRST ";
            appendCodeConstant(text, glyphs.front().codePoint);
            text += "\n";
        }
        text += "\nstatic const uint8_t " + w.name + "[" + NAME + "_COUNT][" + NAME + "_BYTES]"
                + progmem + " = {\n";
        // The head goes out now and each row follows in a write of its own, so text holds one
        // glyph at a time however large the font is. It must be cleared at the start of each row,
        // or earlier rows would be repeated.
        out.write(text);
        for (const Glyph &glyph : glyphs) {
            text.clear();
            const std::string label = glyphLabel(glyph.codePoint);
            if (w.art) {
                text += "    /* " + label + "\n";
                appendArtLines(text, glyph.picture, "       ");
                text += "     */\n";
            }
            text += "    { ";
            appendCElements(text, glyph.picture, mode);
            text += " }, /* " + label + " */\n";
            out.write(text);
        }
        text = "};\n";
        if (!noGaps) {
            text += "\n/* The code point of each row of " + w.name + ". */\n";
            text += "static const uint32_t " + w.name + "_codes[" + NAME + "_COUNT]" + progmem
                    + " = {\n";
            // Eight codes a line. With 10 glyphs the first line takes 0 to 7 and the second 8 and
            // 9, where std::min stops it at the end of the list.
            for (std::size_t i = 0; i < glyphs.size(); i += 8) {
                const std::size_t end = std::min(i + 8, glyphs.size());
                text += "    ";
                for (std::size_t j = i; j < end; ++j) {
                    appendCodeConstant(text, glyphs[j].codePoint);
                    // The comma depends on the whole list and the space on the line: code 7 of 10
                    // gets a comma but no space, leaving no blank at the line's end, and code 9
                    // gets neither.
                    if (j + 1 < glyphs.size())
                        text += ',';
                    if (j + 1 < end)
                        text += ' ';
                }
                text += "\n";
                // Passes a long list on in pieces, so the buffer stays near this size. What
                // remains goes out with the closing lines.
                if (text.size() > 60000) {
                    out.write(text);
                    text.clear();
                }
            }
            text += "};\n";
        }
        text += "\n#endif /* " + NAME + "_H */\n";
        out.write(text);
    }

    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &settings) const override
    {
        // A layout chooses the bitmap reader, which is given the width and height as well;
        // otherwise the text is read as a packed table.
        if (settings.layout)
            return Font(
                    readFontBitmaps(text, { settings.layout, settings.width, settings.height }));
        return readMatrixTable(text, settings);
    }

private:
    // Dereferences the layout, so it may be called only after settings.layout has been found set,
    // as the callers here do.
    BitmapWriting bitmapWriting(const WriteSettings &settings) const
    {
        return { m_arduino ? BitmapFormat::Arduino : BitmapFormat::C, *settings.layout,
                 settings.name };
    }

    bool m_arduino;
};

} // namespace

const GlyphFormat &cFormat()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const CFormat format(false);
    return format;
}

const GlyphFormat &arduinoFormat()
{
    static const CFormat format(true);
    return format;
}

} // namespace glyph
