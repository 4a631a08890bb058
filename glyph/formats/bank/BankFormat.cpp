// SPDX-License-Identifier: MIT
// The bank formats: up to 8 HD44780 custom characters of 5 x 8, each row packed by the
// symbol core, as a C table (c) or as Pixlet's lines (pixlet). Both read back.
#include "GlyphFormat.h"
#include "InputError.h"
#include "MatrixTable.h"
#include "NameRules.h"
#include "SourceText.h"
#include "SymbolCodec.h"
#include "TableText.h"
#include "Unicode.h"

namespace glyph {

namespace {

// Bounds both directions: readBank passes it on as the limit of arrays, and check refuses a longer
// font.
constexpr std::size_t BankSize = 8;

// Must stay in step with the macros that write defines from the name, or checkName would miss a
// clash.
constexpr std::string_view MacroSuffixes[] = { "_H", "_COUNT" };

// Reads a bank in either form; a glyph's code point comes from the "U+0041" of the
// comment beside it, else its slot number (the character code that shows it).
Font readBank(std::string_view text)
{
    const TableScanner scanner(text);
    Font font;
    CharactersSeen seen(text);
    // The slot number is the count of glyphs stored so far, so it has to be read before push_back:
    // a third array with no code beside it gets code point 2.
    forEachGlyphArray(text, scanner, BankSize,
                      "a bank holds 8 custom characters, the most an HD44780 has; this is a ninth",
                      [&](const GlyphArray &array) {
                          Glyph glyph;
                          glyph.picture = decodeSymbolElements(text, array.array);
                          glyph.codePoint = array.besideCode.value_or(char32_t(font.glyphs.size()));
                          seen.add(glyph.codePoint, array.offset);
                          font.glyphs.push_back(std::move(glyph));
                      });
    return font;
}

// One class serves both formats. The flag set at construction chooses the names, the macros to
// check and the form written, but not the reading: either object reads both forms.
class BankFormat : public GlyphFormat
{
public:
    explicit BankFormat(bool pixlet) : m_pixlet(pixlet) { }

    std::string_view name() const override { return m_pixlet ? "pixlet" : "c"; }
    std::string_view summary() const override
    {
        return m_pixlet ? "Pixlet's \"Symbol[8]={...}\" line per glyph"
                        : "a C header with static const uint8_t NAME[COUNT][8]";
    }
    FormatFamily family() const override { return FormatFamily::Bank; }
    std::string_view defaultName() const override { return "symbols"; }

    // Pixlet's lines name nothing; a name is still held to the C rule of the lists they are.
    void checkName(std::string_view name) const override
    {
        // `uses` can stay empty because checkCName tests the <stdint.h> names by itself, and the C
        // table needs nothing else. For "symbols" the macros tested are SYMBOLS_H and
        // SYMBOLS_COUNT; Pixlet's lines define none.
        checkCName(name,
                   { {},
                     "<stdint.h>",
                     m_pixlet ? std::span<const std::string_view>() : std::span(MacroSuffixes) });
    }

    // Holds the limits that write relies on without testing them again: one to eight glyphs, each
    // 5x8 and without metrics.
    void check(const Font &font, const WriteSettings &) const override
    {
        const GlyphList &glyphs = font.glyphs;
        // Index 8 is the ninth glyph, and it exists only because the size was found to be above 8.
        if (glyphs.size() > BankSize)
            throw InputError("the sheet has " + std::to_string(glyphs.size())
                             + " glyphs, but an HD44780 holds 8 custom characters; "
                             + glyphLabel(glyphs[BankSize].codePoint)
                             + " is the first one too many");
        if (glyphs.empty())
            throw InputError("no glyph to write");
        // Metrics are refused even on a 5x8 glyph, since neither written form has a place for
        // them.
        for (const Glyph &glyph : glyphs)
            if (glyph.picture.width() != SymbolWidth || glyph.picture.height() != SymbolHeight
                || glyph.metrics)
                throw InputError("an HD44780 custom character is 5x8 pixels, but the sheet's cell "
                                 "is "
                                 + std::to_string(glyph.picture.width()) + "x"
                                 + std::to_string(glyph.picture.height()));
    }

    // Builds the whole text in memory and hands it to the sink in a single call, in either form.
    void write(const Font &font, const WriteSettings &w, TextSink &out) const override
    {
        const GlyphList &glyphs = font.glyphs;
        std::string text;
        if (m_pixlet) {
            for (const Glyph &glyph : glyphs) {
                const std::string label = glyphLabel(glyph.codePoint);
                if (w.art) {
                    text += "// " + label + "\n";
                    appendArtLines(text, glyph.picture, "// ");
                }
                // The comment at the end of the line is where readBank looks for the code point.
                // Without it the glyph would come back under its slot number.
                text += encodeSymbol(glyph.picture) + " // " + label + "\n";
            }
            out.write(text);
            return;
        }
        // The name goes unescaped into a comment, the macros and the declaration, which works
        // because checkName admits only letters, digits and '_'.
        const std::string NAME = upperName(w.name);
        text = "/* " + w.name + ": " + std::to_string(glyphs.size())
                + (glyphs.size() == 1 ? " HD44780 custom character" : " HD44780 custom characters")
                + " of 5x8 pixels, eight row values each, top row "
                  "first, bit 4 the leftmost pixel; character code k shows row k. Written by "
                  "rastercode. */\n";
        text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n\n";
        text += "#define " + NAME + "_COUNT " + std::to_string(glyphs.size()) + "\n\n";
        // The array takes its size from the _COUNT macro, so the two can't disagree.
        text += "static const uint8_t " + w.name + "[" + NAME + "_COUNT][8] = {\n";
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            // The leading number is the slot, counted from 0, which is also the character code
            // when the rows are loaded in order.
            const std::string label = std::to_string(i) + ": " + glyphLabel(glyphs[i].codePoint);
            if (w.art) {
                text += "    /* " + label + "\n";
                appendArtLines(text, glyphs[i].picture, "       ");
                text += "     */\n";
            }
            text += "    { ";
            // One value per row from the top, with bit 4 leftmost: a row "#...#" is 16 + 1 = 17.
            const auto rows = symbolRows(glyphs[i].picture);
            // The separator goes before each value but the first, so none trails.
            for (std::size_t r = 0; r < rows.size(); ++r)
                text += (r ? ", " : "") + hexByte(rows[r]);
            text += " }, /* " + label + " */\n";
        }
        text += "};\n\n#endif /* " + NAME + "_H */\n";
        out.write(text);
    }

    bool reads() const override { return true; }
    Font read(std::string_view text, const ReadSettings &) const override { return readBank(text); }

private:
    bool m_pixlet;
};

} // namespace

// The object is built on the first call, which C++ makes thread-safe, and later calls return the
// same one. The reference stays valid until the program's static objects are destroyed.
const GlyphFormat &cBankFormat()
{
    static const BankFormat format(false);
    return format;
}

// Has its own static object, so the two formats never share a flag.
const GlyphFormat &pixletFormat()
{
    static const BankFormat format(true);
    return format;
}

} // namespace glyph
