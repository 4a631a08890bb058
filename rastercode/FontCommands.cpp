// SPDX-License-Identifier: MIT
// font encode, font decode and font render: whole fonts as glyph sheets, tables and font
// files.
#include "Commands.h"

#include "Charsets.h"
#include "FontInfo.h"
#include "FontRender.h"
#include "FontSource.h"
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "MatrixTable.h"
#include "Picture.h"
#include "PngPreview.h"
#include "Unicode.h"

#include <cstring>
#include <optional>

namespace rastercode {

namespace {

// Outline fonts beyond this cannot fit the 16 x 16 cell anyway.
constexpr int MaxRenderSize = 1000;

// How many characters a summary line names before it only counts the rest.
constexpr std::size_t NamedInSummary = 5;

constexpr std::string_view FontEncodeHelp
        = R"(Usage: rastercode font encode --mode N [--format F] [--name NAME] [--art]
           [SHEET]

Reads a glyph sheet (see 'rastercode font --help') and packs every glyph in
packing mode N with the very code Rasterim uses. A plain picture instead of a
sheet is one glyph without a character: with the default format its output is
exactly that of 'rastercode encode'.

Options:
  --mode N     the packing mode 0..4 (see 'rastercode encode --help')
  --format F   {formats}
  --name NAME  the table's name, a name of the format's language: a C
               identifier that no C or C++ keyword is and that the header does
               not use already, or a Python name that is no keyword (default
               font)
  --art        each glyph's picture in a comment beside its row
  -h, --help   show this help

Example:
  rastercode font encode --mode 0 --format c --name font5x7 font.txt > font5x7.h
)";

constexpr std::string_view FontDecodeHelp
        = R"(Usage: rastercode font decode --mode N [--cell WxH] [FILE]

Reads what 'rastercode font encode' writes in the rasterim, c or arduino format,
or a similar C table of rows, and writes the glyph sheet it holds: the exact
inverse of 'font encode'.

The cell size comes from Rasterim's headers or the NAME_WIDTH and NAME_HEIGHT
macros; --cell must agree with it when given, and gives it when the text does
not. NAME_MODE, NAME_COUNT and NAME_BYTES must agree with the table, and a
table's rows are braced lists joined by commas, nothing else. A glyph's
character comes from NAME_codes, else NAME_FIRST and its place, else the
"U+0041" of the comment beside its row, else it follows the glyph before (the
first is U+0020).

Options:
  --mode N     the packing mode 0..4 (see 'rastercode encode --help')
  --cell WxH   the cell size in pixels, 1..16 each way
  -h, --help   show this help

Example:
  rastercode font decode --mode 0 font5x7.h > font.txt
)";

constexpr std::string_view FontRenderHelp
        = R"(Usage: rastercode font render FONT --size PX [--chars SET] [--charset NAME]
           [--cell WxH] [--clip] [--skip-missing] [--mode N | --symbol]
           [--format F] [--name NAME] [--art] [--preview FILE.png]

Rasterises characters of a font file through FreeType: TrueType and OpenType
outlines in monochrome, hinted; bitmap fonts (BDF, PCF, .pcf.gz, OTB) bit for
bit from their strike of that size. Every glyph lands in one cell on a common
baseline. Without --mode or --symbol the result is a glyph sheet, ready for
'rastercode font encode' or an editor. FONT '-' reads the font from standard
input.

Options:
  --size PX        the pixel size (the strike's height for a bitmap font)
  --chars SET      pieces joined by commas: code points (0x41, U+0416), ranges
                   of code points or characters (0x20-0x7E, U+0410-U+044F,
                   A-Z) and literal UTF-8 text (АБВ); a comma is 0x2C, and a
                   '-' is literal first or last in its piece ("-", "+-") or as
                   0x2D; default the printable ASCII set 0x20-0x7E
  --charset NAME   {charsets}
  --cell WxH       the cell, 1..16 each way; default the font's own metrics
                   for the chosen characters
  --clip           cut ink that leaves the cell instead of failing; one line
                   says how many glyphs were cut
  --skip-missing   skip characters the font lacks; one line counts them and
                   names the first few
  --mode N         encode the glyphs as 'font encode --mode N' does
  --symbol         write an HD44780 bank as 'symbol encode' does (5x8 cell)
  --format F       with --mode: {font formats}; with --symbol:
                   {bank formats}
  --name NAME      the table's name, a name of the format's language
  --art            each glyph's picture in a comment beside its row
  --preview FILE   also write a magnified PNG picture of the glyphs
  -h, --help       show this help

Examples:
  rastercode font render DejaVuSansMono.ttf --size 12 > dejavu12.txt
  rastercode font render ter-u16n.pcf.gz --size 16 --mode 0 --format c \
      --name terminus16 --preview terminus16.png > terminus16.h
)";

constexpr std::string_view FontInfoHelp = R"(Usage: rastercode font info FONT

Describes a font file as 'rastercode font render' opens it: its family and
style, its format, whether it has outlines, the pixel sizes of its bitmap
strikes, its character map, and how many characters it covers in each Unicode
block. FONT '-' reads the font from standard input.

Options:
  -h, --help   show this help

Example:
  rastercode font info ter-u16n.pcf.gz
)";

// The text with `{key}` replaced.
std::string filled(std::string_view text, std::string_view key, const std::string &value)
{
    std::string result(text);
    const std::string marker = "{" + std::string(key) + "}";
    const std::size_t at = result.find(marker);
    if (at != std::string::npos)
        result.replace(at, marker.size(), value);
    return result;
}

// The words of `text` as lines of at most 79 columns, for a help whose text starts in
// column `indent`: every line after the first is indented to it, the first is not.
std::string wrapped(const std::string &text, std::size_t indent)
{
    constexpr std::size_t Width = 79;
    std::string result;
    std::size_t column = indent;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string_view word = std::string_view(text).substr(pos, end - pos);
        if (column > indent && column + 1 + word.size() > Width) {
            result += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            result += ' ';
            ++column;
        }
        result += word;
        column += word.size();
        pos = end + 1;
    }
    return result;
}

// The formats of a family as the lines of a help's option that starts in column 15: each
// name, then its summary wrapped, every line after the first indented to the summaries.
std::string formatList(FormatFamily family)
{
    constexpr std::size_t NameColumn = 15;
    constexpr std::size_t TextColumn = 25; // where a summary starts
    constexpr std::size_t Width = 79;
    std::string text;
    for (const GlyphFormat *format : glyphFormats(family)) {
        std::string line(NameColumn, ' ');
        line += format->name();
        line.resize(std::max(TextColumn, line.size() + 1), ' ');
        const std::string_view summary = format->summary();
        bool first = true;
        for (std::size_t pos = 0; pos < summary.size();) {
            const std::size_t end = std::min(summary.find(' ', pos), summary.size());
            const std::string_view word = summary.substr(pos, end - pos);
            if (!first && line.size() + 1 + word.size() > Width) {
                text += line + "\n";
                line.assign(TextColumn, ' ');
                first = true;
            }
            if (!first)
                line += ' ';
            line += word;
            first = false;
            pos = end + 1;
        }
        text += line + "\n";
    }
    // The option's own text stands before the first name.
    return text.substr(NameColumn, text.size() - NameColumn - 1);
}

// The font format of --format (rasterim when it is not given).
const GlyphFormat &fontFormat(const TextOption &option)
{
    const std::string name = option.get().value_or("rasterim");
    const GlyphFormat *format = findGlyphFormat(FormatFamily::Font, name);
    if (!format)
        throw UsageError("--format " + name + " is unknown; use "
                         + formatNames(FormatFamily::Font));
    return *format;
}

// The mode of --mode among the format's modes; nothing for a format that has none. The
// packing modes are checked as 'encode' checks them.
std::optional<int> formatMode(const GlyphFormat &format, const TextOption &option)
{
    const std::optional<ModeRange> modes = format.modes();
    if (!modes) {
        if (option.given())
            throw UsageError("--format " + std::string(format.name())
                             + " has no modes; leave out --mode");
        return std::nullopt;
    }
    if (modes->packing)
        return packingMode(option);
    if (!option.given()) {
        if (modes->byDefault)
            return modes->byDefault;
        throw UsageError("missing --mode");
    }
    const NumberText number = wholeNumber("mode", option.value);
    if (number.value < modes->first || number.value > modes->last)
        throw UsageError("--mode " + number.text + " is outside " + std::to_string(modes->first)
                         + ".." + std::to_string(modes->last) + " for --format "
                         + std::string(format.name()));
    return int(number.value);
}

// The settings of a font format from the options, the mode and the name checked before
// any input is read.
WriteSettings fontSettings(const GlyphFormat &format, const TextOption &mode,
                           const TextOption &name, const FlagOption &art)
{
    WriteSettings settings;
    settings.mode = formatMode(format, mode);
    settings.name = name.get().value_or(std::string(format.defaultName()));
    settings.art = art.given();
    format.checkName(settings.name);
    return settings;
}

// "U+0378, U+0379 and 62158 more"
std::string firstFew(const std::vector<char32_t> &codes)
{
    std::string text;
    const std::size_t named = std::min(codes.size(), NamedInSummary);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0)
            text += i + 1 == named && named == codes.size() ? " and " : ", ";
        text += glyphLabel(codes[i]);
    }
    if (codes.size() > named)
        text += " and " + std::to_string(codes.size() - named) + " more";
    return text;
}

class FontEncodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "encode" }; }
    std::string help() const override
    {
        return filled(FontEncodeHelp, "formats", formatList(FormatFamily::Font));
    }
    void declare(Declaration &d) override
    {
        d.option("--mode", m_mode);
        d.option("--format", m_format);
        d.option("--name", m_name);
        d.flag("--art", m_art);
        d.operand("SHEET", m_file);
    }
    int run(Context &context) override
    {
        const GlyphFormat &format = fontFormat(m_format);
        WriteSettings settings = fontSettings(format, m_mode, m_name, m_art);
        Font font;
        context.withInput(m_file, [&](ByteSource &source) {
            // The first lines tell a sheet from a plain picture.
            std::string head;
            char buffer[4096];
            while (head.size() < 64 * 1024) {
                const std::size_t got = source.read(buffer, sizeof buffer);
                if (got == 0)
                    break;
                head.append(buffer, got);
                if (head.find_first_not_of("\r\n\xEF\xBB\xBF") != std::string::npos
                    && head.find('\n', head.find_first_not_of("\r\n\xEF\xBB\xBF"))
                            != std::string::npos)
                    break;
            }
            const bool sheet = looksLikeSheet(head);
            ReplaySource replay(std::move(head), source);
            if (sheet) {
                font.glyphs = readSheet(replay);
            } else {
                font.glyphs.push_back({ 0, readPicture(readBounded(replay)) });
                settings.single = true;
            }
        });
        format.check(font, settings);
        format.write(font, settings, context.out());
        return ExitSuccess;
    }

private:
    TextOption m_mode;
    TextOption m_format;
    TextOption m_name;
    FlagOption m_art;
    Operand m_file;
};

class FontDecodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "decode" }; }
    std::string help() const override { return std::string(FontDecodeHelp); }
    void declare(Declaration &d) override
    {
        d.option("--mode", m_mode);
        d.option("--cell", m_cell);
        d.operand("FILE", m_file);
    }
    int run(Context &context) override
    {
        ReadSettings settings;
        settings.mode = packingMode(m_mode);
        if (m_cell.given()) {
            const auto [width, height] = cellSize(m_cell.value);
            settings.width = width;
            settings.height = height;
        }
        const std::string text = context.read(m_file, MaxTableBytes);
        const Font font = readMatrixTable(text, settings);
        writeSheet(font.glyphs, context.out());
        return ExitSuccess;
    }

private:
    TextOption m_mode;
    TextOption m_cell;
    Operand m_file;
};

class FontInfoCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "info" }; }
    std::string help() const override { return std::string(FontInfoHelp); }
    void declare(Declaration &d) override { d.operand("FONT", m_font); }
    int run(Context &context) override
    {
        if (!m_font.given() || m_font.value.empty())
            throw UsageError(m_font.given() ? "the FONT argument is empty ('')" : "missing FONT");
        FontSource source;
        source.path = m_font.value;
        if (m_font.value == "-")
            source.data = context.read(m_font, MaxFontBytes);
        context.setSource(m_font.value == "-" ? "standard input" : m_font.value);
        context.print(fontDescriptionText(describeFont(source)));
        return ExitSuccess;
    }

private:
    Operand m_font;
};

class FontRenderCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "render" }; }
    std::string help() const override
    {
        return filled(
                filled(filled(FontRenderHelp, "font formats", formatNames(FormatFamily::Font)),
                       "bank formats", formatNames(FormatFamily::Bank)),
                "charsets",
                wrapped("the character set the font's codes are in, instead of the one it "
                        "states: "
                                + byteCharsetNames() + " or Unicode",
                        19));
    }
    void declare(Declaration &d) override
    {
        d.option("--size", m_size);
        d.option("--chars", m_chars);
        d.option("--charset", m_charset);
        d.option("--cell", m_cell);
        d.flag("--clip", m_clip);
        d.flag("--skip-missing", m_skipMissing);
        d.option("--mode", m_mode);
        d.flag("--symbol", m_symbol);
        d.option("--format", m_format);
        d.option("--name", m_name);
        d.flag("--art", m_art);
        d.option("--preview", m_preview);
        d.operand("FONT", m_font);
    }
    int run(Context &context) override
    {
        if (!m_font.given() || m_font.value.empty())
            throw UsageError(m_font.given() ? "the FONT argument is empty ('')" : "missing FONT");
        if (!m_size.given())
            throw UsageError("missing --size");
        const NumberText size = wholeNumber("size", m_size.value);
        if (size.value < 1 || size.value > MaxRenderSize)
            throw UsageError("--size " + size.text + " is outside 1.."
                             + std::to_string(MaxRenderSize));
        if (m_preview.given() && m_preview.value.empty())
            throw UsageError("the --preview argument is empty (''); give a file name for the "
                             "picture");
        if (m_mode.given() && m_symbol.given())
            throw UsageError("--mode and --symbol exclude each other: a font table or an HD44780 "
                             "bank");
        if (!m_mode.given() && !m_symbol.given()) {
            for (const auto &[name, given] :
                 { std::pair("--format", m_format.given()), std::pair("--name", m_name.given()),
                   std::pair("--art", m_art.given()) })
                if (given)
                    throw UsageError(std::string(name)
                                     + " shapes an encoded table; give --mode N or --symbol, or "
                                       "pipe the sheet to 'rastercode font encode'");
        }
        const GlyphFormat *format = nullptr;
        WriteSettings settings;
        if (m_mode.given()) {
            format = &fontFormat(m_format);
            settings = fontSettings(*format, m_mode, m_name, m_art);
        } else if (m_symbol.given()) {
            format = bankFormatOf(m_format);
            if (!format)
                format = findGlyphFormat(FormatFamily::Bank, "c");
            settings.name = m_name.get().value_or(std::string(format->defaultName()));
            settings.art = m_art.given();
            format->checkName(settings.name);
        }
        RenderOptions render;
        render.fontPath = m_font.value;
        if (m_font.value == "-")
            render.fontData = context.read(m_font, MaxFontBytes);
        if (m_charset.given())
            render.charset = m_charset.value;
        render.sizePx = int(size.value);
        render.chars = m_chars.given() ? parseCharSet(m_chars.value) : printableAscii();
        if (m_cell.given()) {
            const auto [width, height] = cellSize(m_cell.value);
            render.cellWidth = width;
            render.cellHeight = height;
        }
        render.clip = m_clip.given();
        render.skipMissing = m_skipMissing.given();

        const std::string fontName = m_font.value == "-" ? "standard input" : m_font.value;
        context.setSource(fontName);
        const RenderResult result = renderFont(render);
        summarise(context, result);
        if (result.glyphs.empty())
            throw InputError("no glyph is left to write: the font has none of the characters");
        const Font font { result.glyphs, std::nullopt };
        if (format)
            format->check(font, settings);
        // The picture waits in a scratch file until standard output has taken the whole
        // result: a run that fails leaves no preview behind.
        std::optional<PendingPreview> preview;
        if (m_preview.given()) {
            context.setSource(m_preview.value);
            preview.emplace(font.glyphs, m_preview.value);
            context.setSource(fontName);
        }
        if (format)
            format->write(font, settings, context.out());
        else
            writeSheet(font.glyphs, context.out());
        if (preview) {
            context.out().flush();
            context.setSource(m_preview.value);
            preview->commit();
        }
        return ExitSuccess;
    }

private:
    // One line for the characters skipped and one for the glyphs clipped, each with the
    // count and the first few.
    static void summarise(Context &context, const RenderResult &result)
    {
        const auto count = [](std::size_t n, const char *one, const char *many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        if (!result.missing.empty())
            context.note("skipped " + count(result.missing.size(), "character", "characters")
                         + " the font lacks: " + firstFew(result.missing));
        if (!result.clipped.empty())
            context.note("clipped the ink of " + count(result.clipped.size(), "glyph", "glyphs")
                         + " to the cell: " + firstFew(result.clipped));
    }

    TextOption m_size;
    TextOption m_chars;
    TextOption m_charset;
    TextOption m_cell;
    FlagOption m_clip;
    FlagOption m_skipMissing;
    TextOption m_mode;
    FlagOption m_symbol;
    TextOption m_format;
    TextOption m_name;
    FlagOption m_art;
    TextOption m_preview;
    Operand m_font;
};

} // namespace

std::unique_ptr<Subcommand> fontEncodeCommand()
{
    return std::make_unique<FontEncodeCommand>();
}

std::unique_ptr<Subcommand> fontDecodeCommand()
{
    return std::make_unique<FontDecodeCommand>();
}

std::unique_ptr<Subcommand> fontInfoCommand()
{
    return std::make_unique<FontInfoCommand>();
}

std::unique_ptr<Subcommand> fontRenderCommand()
{
    return std::make_unique<FontRenderCommand>();
}

} // namespace rastercode
