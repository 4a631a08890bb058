// SPDX-License-Identifier: MIT
// symbol encode and symbol decode: HD44780 characters as Pixlet writes them, one or a bank.
#include "Commands.h"

#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "Picture.h"
#include "SymbolCodec.h"
#include "TableText.h"

namespace rastercode {

namespace {

// Converts 5x8 characters between pictures and array text, singly or as a bank of several. Both
// commands look at the input text itself to decide which case they have: encode asks whether it is
// a glyph sheet, decode whether it is a table. A single symbol goes straight through the symbol
// codec, while a bank goes through a GlyphFormat found by name in the Bank family. The --format
// lookup is also offered to other commands.
constexpr std::string_view SymbolEncodeHelp
        = R"(Usage: rastercode symbol encode [--format F] [--name NAME] [--art] [FILE]

Reads a picture of exactly 5x8 pixels (ASCII art or PBM, as for 'rastercode
encode') and writes Pixlet's array text for it, such as
  Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} 
with its blank after the brace, then a newline.

When FILE is a glyph sheet (its first line a glyph header such as
"--- 'A' U+0041", see 'rastercode font --help') of up to 8 glyphs of 5x8, it
writes a bank: a C header with "static const uint8_t NAME[COUNT][8]", one row
a glyph, character code k showing row k; or Pixlet's text, one line a glyph.

Options:
  --format F   for a sheet: c (the default) or pixlet; for a picture: pixlet
               (the default) or c, a bank of one
  --name NAME  the table's name in C, a C identifier (default symbols)
  --art        each glyph's picture in a comment beside its row
  -h, --help   show this help

Example:
  rastercode symbol encode --name arrows arrows.txt > arrows.h
)";

// Five bits make a row, so 0x1F is a full one and 0x11 sets only the two outer pixels.
constexpr std::string_view SymbolDecodeHelp = R"(Usage: rastercode symbol decode [--pbm] [FILE]

Reads an array of 8 row values 0..0x1F, top row first, bit 4 the leftmost pixel
(Pixlet's own text or a C initialiser, as for 'rastercode decode') and writes
the 5x8 picture as ASCII art, or as plain PBM with --pbm.

A bank (a C table of rows, or several lines of Pixlet's text, as 'symbol
encode' writes them) is written back as a glyph sheet; a glyph's character
comes from the "U+0041" of the comment beside its row, else from its slot,
U+0000 to U+0007.

Options:
  --pbm        write plain PBM (P1) instead of ASCII art (one picture only)
  -h, --help   show this help
)";

// The default format depends on the input, c for a sheet and pixlet for a picture, so it can be
// settled only after the read.
class SymbolEncodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "symbol", "encode" }; }
    std::string help() const override { return std::string(SymbolEncodeHelp); }
    void declare(Declaration &d) override
    {
        d.option("--format", m_format);
        d.option("--name", m_name);
        d.flag("--art", m_art);
        d.operand("FILE", m_file);
    }
    int run(Context &context) override
    {
        // Stays nullptr without --format; an unknown name has already thrown here, before any
        // input is read.
        const GlyphFormat *chosen = bankFormat(m_format);
        // Both pointers are dereferenced at once, so the Bank family must keep formats under the
        // names c and pixlet.
        const GlyphFormat &c = *findGlyphFormat(FormatFamily::Bank, "c");
        const GlyphFormat &pixlet = *findGlyphFormat(FormatFamily::Bank, "pixlet");
        WriteSettings settings;
        // The default name is taken from the c format even when pixlet is chosen.
        settings.name = m_name.get().value_or(std::string(c.defaultName()));
        settings.art = m_art.given();
        // Without --format the name is held to the stricter rule, that of the C header.
        (chosen ? *chosen : c).checkName(settings.name);

        const std::string text = context.read(m_file);
        Font font;
        const GlyphFormat *format = chosen;
        if (looksLikeSheet(text)) {
            font.glyphs = readSheet(text);
            if (!format)
                format = &c;
        } else {
            // Anything that is not a sheet must be one picture of exactly the symbol's size; it is
            // neither padded nor cut.
            const Picture picture = readPictureOfSize(text, SymbolWidth, SymbolHeight, "a symbol");
            if (!format)
                format = &pixlet;
            // The plain case, one symbol in Pixlet's own text, needs no bank: it is printed and
            // the method ends, so check and write below are not reached. With --art the picture
            // takes the bank path instead, since encodeSymbol is given no settings.
            if (format == &pixlet && !settings.art) {
                context.print(encodeSymbol(picture) + "\n");
                return ExitSuccess;
            }
            // A lone picture becomes a bank of one glyph with code 0, the first character slot.
            font.glyphs = { { 0, picture } };
        }
        // Runs before write, so that a font the format refuses leaves no partial output.
        format->check(font, settings);
        format->write(font, settings, context.out());
        return ExitSuccess;
    }

    // The format of --format for a bank; nullptr when it is not given.
    static const GlyphFormat *bankFormat(const TextOption &option)
    {
        if (!option.given())
            return nullptr;
        const GlyphFormat *format = findGlyphFormat(FormatFamily::Bank, option.value);
        // An unknown name throws, so a nullptr returned from here can only mean that the option
        // was absent. The message lists the valid names from the family itself and stays right
        // when a format is added.
        if (!format)
            throw UsageError("--format " + option.value + " is unknown for a bank; use "
                             + formatNames(FormatFamily::Bank));
        return format;
    }

private:
    TextOption m_format;
    TextOption m_name;
    FlagOption m_art;
    Operand m_file;
};

// Picks the output by the input: a table becomes a glyph sheet, a single array one picture.
class SymbolDecodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "symbol", "decode" }; }
    std::string help() const override { return std::string(SymbolDecodeHelp); }
    void declare(Declaration &d) override
    {
        d.flag("--pbm", m_pbm);
        d.operand("FILE", m_file);
    }
    int run(Context &context) override
    {
        // Read before --pbm is judged, because that option is wrong only for a bank, and the text
        // alone shows whether it is one.
        const std::string text = context.read(m_file);
        if (looksLikeTable(text)) {
            if (m_pbm.given())
                throw UsageError("--pbm writes one picture; a bank of several is written as a "
                                 "glyph sheet");
            // The reader of the c format takes whatever looksLikeTable accepts, so a bank written
            // as lines of Pixlet's text comes through here too.
            const Font bank = findGlyphFormat(FormatFamily::Bank, "c")->read(text, {});
            writeSheet(bank.glyphs, context.out());
            return ExitSuccess;
        }
        const Picture picture = decodeSymbol(text);
        context.print(m_pbm.given() ? plainPbm(picture) : asciiArt(picture));
        return ExitSuccess;
    }

private:
    FlagOption m_pbm;
    Operand m_file;
};

} // namespace

// Makes the lookup reachable from other source files, as the class is hidden in the unnamed
// namespace. The results are the same: nullptr when the option is absent, a UsageError when its
// value is unknown.
const GlyphFormat *bankFormatOf(const TextOption &option)
{
    return SymbolEncodeCommand::bankFormat(option);
}

std::unique_ptr<Subcommand> symbolEncodeCommand()
{
    return std::make_unique<SymbolEncodeCommand>();
}

std::unique_ptr<Subcommand> symbolDecodeCommand()
{
    return std::make_unique<SymbolDecodeCommand>();
}

} // namespace rastercode
