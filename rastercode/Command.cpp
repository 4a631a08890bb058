// SPDX-License-Identifier: MIT
#include "Command.h"

#include "FontRender.h"
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "MatrixCodec.h"
#include "Picture.h"
#include "PngPreview.h"
#include "SymbolCodec.h"

#include <MassText.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rastercode {

namespace {

// Outline fonts beyond this cannot fit the 16 x 16 cell anyway.
constexpr int MaxRenderSize = 1000;

constexpr std::string_view Version = "rastercode " RASTERCODE_VERSION "\n";

constexpr std::string_view MainHelp = R"(Usage: rastercode COMMAND [OPTIONS] [FILE]

Turns a picture of up to 16x16 pixels into the C array text that Rasterim
writes, or a 5x8 HD44780 character into Pixlet's, and reads either array back
into the picture; does the same for whole fonts as glyph sheets and C headers.

Commands:
  encode --mode N [FILE]           picture to Rasterim's array text
  decode --mode N [--width W --height H] [--pbm] [FILE]
                                   Rasterim's array text or a C array to picture
  symbol encode [FILE]             5x8 picture to Pixlet's array text, or a sheet
                                   of up to 8 glyphs to an HD44780 bank
  symbol decode [--pbm] [FILE]     8 row values to 5x8 picture, or a bank to a sheet
  font encode --mode N [--format F] [SHEET]
                                   glyph sheet to Rasterim lines, C, Arduino or
                                   Python table
  font decode --mode N [--cell WxH] [FILE]
                                   Rasterim lines or C table back to a sheet
  font render FONT --size PX [OPTIONS]
                                   characters of a font file to a sheet or table

  rastercode COMMAND --help        more about one command

Options:
  -h, --help     show this help
  --version      show the version

FILE absent or '-' means standard input. Results go to standard output, messages
to standard error. Exit status: 0 done, 1 bad input, 2 usage error.
)";

constexpr std::string_view EncodeHelp = R"(Usage: rastercode encode --mode N [FILE]

Reads a picture and writes the one line of array text that Rasterim writes for it,
then a newline.

The picture is ASCII art or a PBM file (P1 or P4) of 1 to 16 pixels each way.
ASCII art has one line per row: '#', 'X', 'x' or '1' is a set pixel, '.', '0' or
a blank a clear one. The longest line gives the width; shorter lines are padded
with clear pixels. Empty lines at the end add no rows.

Options:
  --mode N     the packing mode, numbered as in Rasterim's list:
                 0  rows, full bytes first     (bits 76543210, then 3210)
                 1  rows, remainder first      (bits 3210, then 76543210)
                 2  columns: the bottom 8 rows of a column first, then the rest
                    at the top; the top row of a group is its highest bit
                 3  stream of 8 pixels an element
                 4  stream of 7 pixels an element
               A stream runs along the rows from the top, each row from its
               last column to its first; its first pixel is bit 0.
               'man rastercode' pictures every mode.
  -h, --help   show this help

Example:
  printf '#...#\n.#.#.\n..#..\n' | rastercode encode --mode 0
)";

constexpr std::string_view DecodeHelp
        = R"(Usage: rastercode decode --mode N [--width W --height H] [--pbm] [FILE]

Reads an array text and writes the picture it holds as ASCII art ('#' set, '.'
clear), or as plain PBM with --pbm: the exact inverse of 'rastercode encode'.

The array is Rasterim's own line, whose header gives the size (--width and
--height may then be left out, and must agree with it when given), or a C
initialiser: integer constants in hex, octal (leading 0), decimal or 0b binary,
optional u/l suffixes, separated by commas, with or without braces, after an
optional declaration, among comments, with an optional trailing comma.

The element count must fit the size and mode, and no element may set a bit outside
the pixels it holds (the top bits of a group narrower than 8, bit 7 in mode 4, the
unused bits of a stream's last element).

Options:
  --mode N     the packing mode 0..4 (see 'rastercode encode --help')
  --width W    the width in pixels, 1..16
  --height H   the height in pixels, 1..16
  --pbm        write plain PBM (P1) instead of ASCII art
  -h, --help   show this help

Example:
  echo '{0x11, 0x0A, 0x04}' | rastercode decode --mode 0 --width 5 --height 3
)";

constexpr std::string_view SymbolHelp = R"(Usage: rastercode symbol encode [FILE]
       rastercode symbol decode [--pbm] [FILE]

HD44780 custom characters of 5x8 pixels as Pixlet writes them: eight row values,
top row first, bit 4 the leftmost pixel. A glyph sheet of up to 8 such glyphs
becomes a bank, the controller's 8 characters in one C table.

Commands:
  encode       5x8 picture to Pixlet's array text; a sheet to a bank
  decode       array of 8 row values to the 5x8 picture; a bank to a sheet

  rastercode symbol COMMAND --help   more about one command

Options:
  -h, --help   show this help
)";

constexpr std::string_view SymbolEncodeHelp = R"(Usage: rastercode symbol encode [FILE]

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

constexpr std::string_view SymbolDecodeHelp = R"(Usage: rastercode symbol decode [--pbm] [FILE]

Reads an array of 8 row values 0..0x1F, top row first, bit 4 the leftmost pixel
(Pixlet's own text or a C initialiser, as for 'rastercode decode') and writes the
5x8 picture as ASCII art, or as plain PBM with --pbm.

A bank (a C table of rows, or several lines of Pixlet's text, as 'symbol encode'
writes them) is written back as a glyph sheet; a glyph's character comes from the
"U+0041" of the comment beside its row, else from its slot, U+0000 to U+0007.

Options:
  --pbm        write plain PBM (P1) instead of ASCII art (one picture only)
  -h, --help   show this help
)";

constexpr std::string_view FontHelp
        = R"(Usage: rastercode font encode --mode N [--format F] [--name NAME] [--art] [SHEET]
       rastercode font decode --mode N [--cell WxH] [FILE]
       rastercode font render FONT --size PX [OPTIONS]

Whole fonts: glyph sheets to tables and back, and characters of font files.

A glyph sheet is a text of many glyphs of one cell size. Each glyph is a header
line, '---', then the character in quotes and/or its code point, then its rows
of ASCII art as for a picture:
  --- 'A' U+0041
  .###.
  #...#
  #####
  #...#
  --- U+0007
  ...
No character comes twice, and every glyph has the first one's size.

Commands:
  encode       sheet to Rasterim lines, a C or Arduino header or Python
  decode       Rasterim lines or a C header back to the sheet
  render       characters of a TrueType, OpenType or bitmap font to a sheet

  rastercode font COMMAND --help   more about one command

Options:
  -h, --help   show this help
)";

constexpr std::string_view FontEncodeHelp
        = R"(Usage: rastercode font encode --mode N [--format F] [--name NAME] [--art] [SHEET]

Reads a glyph sheet (see 'rastercode font --help') and packs every glyph in
packing mode N with the very code Rasterim uses. A plain picture instead of a
sheet is one glyph without a character: with the default format its output is
exactly that of 'rastercode encode'.

Options:
  --mode N     the packing mode 0..4 (see 'rastercode encode --help')
  --format F   rasterim  Rasterim's line per glyph, then "// 'A' U+0041"
                         (the default)
               c         a C header: include guard, <stdint.h>, the macros
                         NAME_WIDTH, NAME_HEIGHT, NAME_MODE, NAME_BYTES,
                         NAME_COUNT and NAME_FIRST, the table
                         static const uint8_t NAME[NAME_COUNT][NAME_BYTES]
                         with one commented row per glyph, and
                         static const uint32_t NAME_codes[] of code points
                         when the characters have gaps
               arduino   the same with <avr/pgmspace.h> and PROGMEM
               python    constants and a dict NAME of bytes keyed by the
                         character, for MicroPython
  --name NAME  the table's name, a C identifier (default font)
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
not. A glyph's character comes from NAME_codes, else NAME_FIRST and its place,
else the "U+0041" of the comment beside its row, else it follows the glyph
before (the first is U+0020).

Options:
  --mode N     the packing mode 0..4 (see 'rastercode encode --help')
  --cell WxH   the cell size in pixels, 1..16 each way
  -h, --help   show this help

Example:
  rastercode font decode --mode 0 font5x7.h > font.txt
)";

constexpr std::string_view FontRenderHelp
        = R"(Usage: rastercode font render FONT --size PX [--chars SET] [--cell WxH] [--clip]
           [--skip-missing] [--mode N | --symbol] [--format F] [--name NAME]
           [--art] [--preview FILE.png]

Rasterises characters of a font file through FreeType: TrueType and OpenType
outlines in monochrome, hinted; bitmap fonts (BDF, PCF, .pcf.gz, OTB) bit for
bit from their strike of that size. Every glyph lands in one cell on a common
baseline. Without --mode or --symbol the result is a glyph sheet, ready for
'rastercode font encode' or an editor.

Options:
  --size PX        the pixel size (the strike's height for a bitmap font)
  --chars SET      code points and ranges (0x20-0x7E, U+0410-U+044F) and
                   literal UTF-8 text, joined by commas (0x2C for a comma);
                   default the printable ASCII set 0x20-0x7E
  --cell WxH       the cell, 1..16 each way; default the font's own metrics
                   for the chosen characters
  --clip           cut ink that leaves the cell instead of failing
  --skip-missing   skip characters the font lacks, with a warning
  --mode N         encode the glyphs as 'font encode --mode N' does
  --symbol         write an HD44780 bank as 'symbol encode' does (5x8 cell)
  --format F       with --mode: rasterim, c, arduino or python; with --symbol:
                   c or pixlet
  --name NAME      the table's name, a C identifier
  --art            each glyph's picture in a comment beside its row
  --preview FILE   also write a magnified PNG picture of the glyphs
  -h, --help       show this help

Examples:
  rastercode font render DejaVuSansMono.ttf --size 12 > dejavu12.txt
  rastercode font render ter-u16n.pcf.gz --size 16 --mode 0 --format c \
      --name terminus16 --preview terminus16.png > terminus16.h
)";

// A whole number as typed; the value saturates far outside any range it is checked
// against, so messages quote the text.
struct NumberOption
{
    std::int64_t value = 0;
    std::string_view text;
};

// What one command line asked for.
struct Options
{
    bool help = false;
    bool version = false;
    std::optional<NumberOption> mode;
    std::optional<NumberOption> width;
    std::optional<NumberOption> height;
    std::optional<NumberOption> size;
    std::optional<std::string_view> format;
    std::optional<std::string_view> name;
    std::optional<std::string_view> chars;
    std::optional<std::string_view> cell;
    std::optional<std::string_view> preview;
    bool pbm = false;
    bool art = false;
    bool clip = false;
    bool skipMissing = false;
    bool symbol = false;
    std::optional<std::string_view> file;
};

enum class OptionKind { Number, Text, Flag };

struct KnownOption
{
    std::string_view name;
    OptionKind kind;
};

using Accepted = std::vector<KnownOption>;

std::int64_t wholeNumber(std::string_view option, std::string_view value)
{
    const auto refuse = [&] {
        return UsageError("--" + std::string(option) + " expects a whole number, got '"
                          + std::string(value) + "'");
    };
    std::string_view digits = value;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        throw refuse();
    std::int64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            throw refuse();
        // Far out of range is all that matters beyond this.
        number = std::min<std::int64_t>(number * 10 + (c - '0'), 1000000000);
    }
    return negative ? -number : number;
}

void store(Options &options, std::string_view name, std::string_view text)
{
    if (name == "mode" || name == "width" || name == "height" || name == "size") {
        const NumberOption number { wholeNumber(name, text), text };
        (name == "mode"             ? options.mode
                 : name == "width"  ? options.width
                 : name == "height" ? options.height
                                    : options.size)
                = number;
    } else if (name == "format") {
        options.format = text;
    } else if (name == "name") {
        options.name = text;
    } else if (name == "chars") {
        options.chars = text;
    } else if (name == "cell") {
        options.cell = text;
    } else if (name == "preview") {
        options.preview = text;
    }
}

void setFlag(Options &options, std::string_view name)
{
    if (name == "pbm")
        options.pbm = true;
    else if (name == "art")
        options.art = true;
    else if (name == "clip")
        options.clip = true;
    else if (name == "skip-missing")
        options.skipMissing = true;
    else if (name == "symbol")
        options.symbol = true;
}

// `operand` names what the one operand is ("FILE", "FONT").
Options parseOptions(std::span<const std::string_view> args, const Accepted &accepted,
                     std::string_view operand = "FILE")
{
    Options options;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (operandsOnly || arg == "-" || !arg.starts_with("-")) {
            if (options.file)
                throw UsageError("more than one " + std::string(operand) + ": '"
                                 + std::string(*options.file) + "' and '" + std::string(arg) + "'");
            options.file = arg;
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options; // help wins over whatever follows
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
        // --name value or --name=value
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inlineValue;
        if (const std::size_t eq = name.find('=');
            arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto known
                = std::find_if(accepted.begin(), accepted.end(),
                               [&](const KnownOption &option) { return option.name == name; });
        if (!arg.starts_with("--") || known == accepted.end())
            throw UsageError("unknown option '" + std::string(arg) + "'");
        if (known->kind == OptionKind::Flag) {
            if (inlineValue)
                throw UsageError("--" + std::string(name) + " takes no value");
            setFlag(options, name);
            continue;
        }
        if (!inlineValue && i + 1 == args.size())
            throw UsageError("--" + std::string(name) + " needs a value");
        store(options, name, inlineValue ? *inlineValue : args[++i]);
    }
    return options;
}

const KnownOption ModeOption { "mode", OptionKind::Number };
const KnownOption PbmOption { "pbm", OptionKind::Flag };
const KnownOption FormatOption { "format", OptionKind::Text };
const KnownOption NameOption { "name", OptionKind::Text };
const KnownOption ArtOption { "art", OptionKind::Flag };
const KnownOption CellOption { "cell", OptionKind::Text };

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// Gives back what was read ahead before the rest of the source.
class ReplaySource : public ByteSource
{
public:
    ReplaySource(std::string head, ByteSource &rest) : m_head(std::move(head)), m_rest(rest) { }
    std::size_t read(char *buffer, std::size_t size) override
    {
        if (m_pos < m_head.size()) {
            const std::size_t count = std::min(size, m_head.size() - m_pos);
            std::memcpy(buffer, m_head.data() + m_pos, count);
            m_pos += count;
            return count;
        }
        return m_rest.read(buffer, size);
    }

private:
    std::string m_head;
    std::size_t m_pos = 0;
    ByteSource &m_rest;
};

// A cell size "WxH", each 1..16.
std::pair<int, int> cellSize(std::string_view text)
{
    const std::size_t x = text.find_first_of("xX");
    const auto refuse = [&](const std::string &why) {
        return UsageError("--cell " + std::string(text) + ": " + why);
    };
    if (x == std::string_view::npos)
        throw refuse("expected the width, 'x' and the height, such as 5x7");
    const std::pair<std::string_view, std::string_view> parts[]
            = { { "width", text.substr(0, x) }, { "height", text.substr(x + 1) } };
    int values[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto [what, digits] = parts[i];
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            throw refuse("expected the width, 'x' and the height, such as 5x7");
        const std::int64_t value = wholeNumber("cell", digits);
        if (value < 1 || value > Picture::MaxSize)
            throw refuse("the " + std::string(what) + " " + std::string(digits) + " is outside 1.."
                         + std::to_string(Picture::MaxSize));
        values[i] = int(value);
    }
    return { values[0], values[1] };
}

class Runner
{
public:
    Runner(ByteSource &standardInput, std::string &out, std::string &err)
        : m_in(standardInput), m_out(out), m_err(err)
    {
    }

    int run(std::span<const std::string_view> args)
    {
        if (args.empty())
            return usage("rastercode", "missing command");
        const std::string_view command = args[0];
        const auto rest = args.subspan(1);
        if (command == "-h" || command == "--help")
            return print(MainHelp);
        if (command == "--version")
            return print(Version);
        if (command == "encode")
            return guarded("rastercode encode", [&] { return encode(rest); });
        if (command == "decode")
            return guarded("rastercode decode", [&] { return decode(rest); });
        if (command == "symbol")
            return symbol(rest);
        if (command == "font")
            return font(rest);
        return usage("rastercode", "unknown command '" + std::string(command) + "'");
    }

private:
    int symbol(std::span<const std::string_view> args)
    {
        if (args.empty())
            return usage("rastercode symbol", "missing 'encode' or 'decode'");
        const std::string_view command = args[0];
        const auto rest = args.subspan(1);
        if (command == "-h" || command == "--help")
            return print(SymbolHelp);
        if (command == "--version")
            return print(Version);
        if (command == "encode")
            return guarded("rastercode symbol encode", [&] { return symbolEncode(rest); });
        if (command == "decode")
            return guarded("rastercode symbol decode", [&] { return symbolDecode(rest); });
        return usage("rastercode symbol", "unknown command '" + std::string(command) + "'");
    }

    int font(std::span<const std::string_view> args)
    {
        if (args.empty())
            return usage("rastercode font", "missing 'encode', 'decode' or 'render'");
        const std::string_view command = args[0];
        const auto rest = args.subspan(1);
        if (command == "-h" || command == "--help")
            return print(FontHelp);
        if (command == "--version")
            return print(Version);
        if (command == "encode")
            return guarded("rastercode font encode", [&] { return fontEncode(rest); });
        if (command == "decode")
            return guarded("rastercode font decode", [&] { return fontDecode(rest); });
        if (command == "render")
            return guarded("rastercode font render", [&] { return fontRender(rest); });
        return usage("rastercode font", "unknown command '" + std::string(command) + "'");
    }

    int encode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args, { ModeOption });
        if (options.help || options.version)
            return print(options.help ? EncodeHelp : Version);
        if (const int code = checkMode(options); code != ExitSuccess)
            return code;
        const Picture picture = readPicture(read(options));
        return print(encodeMatrix(picture, int(options.mode->value)) + "\n");
    }

    int decode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args,
                                             { ModeOption,
                                               { "width", OptionKind::Number },
                                               { "height", OptionKind::Number },
                                               PbmOption });
        if (options.help || options.version)
            return print(options.help ? DecodeHelp : Version);
        if (const int code = checkMode(options); code != ExitSuccess)
            return code;
        for (const auto &[name, size] :
             { std::pair("width", options.width), std::pair("height", options.height) }) {
            if (size && (size->value < 1 || size->value > Picture::MaxSize))
                throw UsageError("--" + std::string(name) + " " + std::string(size->text)
                                 + " is outside 1.." + std::to_string(Picture::MaxSize));
        }
        const auto value = [](const std::optional<NumberOption> &size) {
            return size ? std::optional<int>(int(size->value)) : std::nullopt;
        };
        const Picture picture = decodeMatrix(read(options), int(options.mode->value),
                                             value(options.width), value(options.height));
        return print(options.pbm ? plainPbm(picture) : asciiArt(picture));
    }

    int symbolEncode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args, { FormatOption, NameOption, ArtOption });
        if (options.help || options.version)
            return print(options.help ? SymbolEncodeHelp : Version);
        const std::optional<bool> pixlet = bankFormat(options);
        const std::string name = checkedName(options, "symbols");
        const std::string text = read(options);
        if (looksLikeSheet(text))
            return print(writeBank(readSheet(text), pixlet.value_or(false), name, options.art));
        const Picture picture = readPictureOfSize(text, SymbolWidth, SymbolHeight, "a symbol");
        if (pixlet.value_or(true) && !options.art)
            return print(encodeSymbol(picture) + "\n");
        return print(writeBank({ { 0, picture } }, pixlet.value_or(true), name, options.art));
    }

    int symbolDecode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args, { PbmOption });
        if (options.help || options.version)
            return print(options.help ? SymbolDecodeHelp : Version);
        const std::string text = read(options);
        if (looksLikeBank(text)) {
            if (options.pbm)
                throw UsageError("--pbm writes one picture; a bank of several is written as a "
                                 "glyph sheet");
            return print(writeSheet(readBank(text)));
        }
        const Picture picture = decodeSymbol(text);
        return print(options.pbm ? plainPbm(picture) : asciiArt(picture));
    }

    int fontEncode(std::span<const std::string_view> args)
    {
        const Options options
                = parseOptions(args, { ModeOption, FormatOption, NameOption, ArtOption });
        if (options.help || options.version)
            return print(options.help ? FontEncodeHelp : Version);
        if (const int code = checkMode(options); code != ExitSuccess)
            return code;
        FontWriting writing = fontWriting(options);
        GlyphList glyphs;
        withInput(options, [&](ByteSource &source) {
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
                glyphs = readSheet(replay);
            } else {
                glyphs.push_back({ 0, readPicture(readBounded(replay)) });
                writing.single = true;
            }
        });
        return print(writeFont(glyphs, writing));
    }

    int fontDecode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args, { ModeOption, CellOption });
        if (options.help || options.version)
            return print(options.help ? FontDecodeHelp : Version);
        if (const int code = checkMode(options); code != ExitSuccess)
            return code;
        std::optional<int> width;
        std::optional<int> height;
        if (options.cell) {
            const auto [w, h] = cellSize(*options.cell);
            width = w;
            height = h;
        }
        std::string text;
        withInput(options, [&](ByteSource &source) { text = readBounded(source, MaxTableBytes); });
        try {
            return print(writeSheet(readFont(text, int(options.mode->value), width, height)));
        } catch (const UsageError &) {
            throw UsageError("the text gives no cell size (no Rasterim header, no _WIDTH and "
                             "_HEIGHT macros); give --cell WxH");
        }
    }

    int fontRender(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args,
                                             { { "size", OptionKind::Number },
                                               { "chars", OptionKind::Text },
                                               CellOption,
                                               { "clip", OptionKind::Flag },
                                               { "skip-missing", OptionKind::Flag },
                                               ModeOption,
                                               { "symbol", OptionKind::Flag },
                                               FormatOption,
                                               NameOption,
                                               ArtOption,
                                               { "preview", OptionKind::Text } },
                                             "FONT");
        if (options.help || options.version)
            return print(options.help ? FontRenderHelp : Version);
        if (!options.file || options.file->empty())
            throw UsageError(options.file ? "the FONT argument is empty ('')" : "missing FONT");
        if (!options.size)
            throw UsageError("missing --size");
        if (options.size->value < 1 || options.size->value > MaxRenderSize)
            throw UsageError("--size " + std::string(options.size->text) + " is outside 1.."
                             + std::to_string(MaxRenderSize));
        if (options.mode && options.symbol)
            throw UsageError("--mode and --symbol exclude each other: a font table or an HD44780 "
                             "bank");
        if (!options.mode && !options.symbol) {
            for (const auto &[name, given] :
                 { std::pair("--format", bool(options.format)),
                   std::pair("--name", bool(options.name)), std::pair("--art", options.art) })
                if (given)
                    throw UsageError(std::string(name)
                                     + " shapes an encoded table; give --mode N or --symbol, or "
                                       "pipe the sheet to 'rastercode font encode'");
        }
        std::optional<bool> pixlet;
        FontWriting writing;
        if (options.mode) {
            if (const int code = checkMode(options); code != ExitSuccess)
                return code;
            writing = fontWriting(options);
        } else if (options.symbol) {
            pixlet = bankFormat(options);
            writing.name = checkedName(options, "symbols");
        }
        RenderOptions render;
        render.fontPath = std::string(*options.file);
        render.sizePx = int(options.size->value);
        render.chars = options.chars ? parseCharSet(*options.chars) : printableAscii();
        if (options.cell) {
            const auto [w, h] = cellSize(*options.cell);
            render.cellWidth = w;
            render.cellHeight = h;
        }
        render.clip = options.clip;
        render.skipMissing = options.skipMissing;
        m_source = render.fontPath;
        const RenderResult result = renderFont(render);
        for (const std::string &warning : result.warnings)
            m_err += "rastercode: " + render.fontPath + ": " + warning + "\n";
        if (result.glyphs.empty())
            throw InputError("no glyph is left to write: the font has none of the characters");
        if (options.preview) {
            m_source = std::string(*options.preview);
            writePngPreview(result.glyphs, m_source);
            m_source = render.fontPath;
        }
        if (options.mode)
            return print(writeFont(result.glyphs, writing));
        if (options.symbol)
            return print(
                    writeBank(result.glyphs, pixlet.value_or(false), writing.name, options.art));
        return print(writeSheet(result.glyphs));
    }

    // --format of a bank: nullopt when not given, true for Pixlet's text.
    static std::optional<bool> bankFormat(const Options &options)
    {
        if (!options.format)
            return std::nullopt;
        if (*options.format == "c")
            return false;
        if (*options.format == "pixlet")
            return true;
        throw UsageError("--format " + std::string(*options.format)
                         + " is unknown for a bank; use c or pixlet");
    }

    static std::string checkedName(const Options &options, const char *fallback)
    {
        const std::string name(options.name.value_or(fallback));
        checkCIdentifier(name);
        return name;
    }

    static FontWriting fontWriting(const Options &options)
    {
        FontWriting writing;
        writing.mode = int(options.mode->value);
        if (options.format) {
            const auto format = fontFormatNamed(*options.format);
            if (!format)
                throw UsageError("--format " + std::string(*options.format)
                                 + " is unknown; use rasterim, c, arduino or python");
            writing.format = *format;
        }
        writing.name = checkedName(options, "font");
        writing.art = options.art;
        return writing;
    }

    // A mode outside 0..4 is named in English, then with the very text the window shows
    // for it; no input is read.
    int checkMode(const Options &options)
    {
        if (!options.mode)
            throw UsageError("missing --mode");
        if (!isPackingMode(options.mode->value)) {
            usage(m_context,
                  "--mode " + std::string(options.mode->text) + " is outside 0.."
                          + std::to_string(PackingModeCount - 1));
            m_err += std::string(InvalidModeText) + "\n";
            return ExitUsage;
        }
        return ExitSuccess;
    }

    // Opens FILE (or takes standard input) and hands the source to `body`; `m_source`
    // becomes its name for messages.
    template<typename Body>
    void withInput(const Options &options, Body body)
    {
        if (!options.file || *options.file == "-") {
            m_source = "standard input";
            body(m_in);
            return;
        }
        if (options.file->empty())
            throw UsageError("the FILE argument is empty (''); give a file name, or '-' for "
                             "standard input");
        m_source = std::string(*options.file);
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(m_source.c_str(), "rb"));
        if (!file)
            throw InputError(std::string("cannot open it: ") + std::strerror(errno));
        StreamSource stream(file.get());
        body(stream);
    }

    std::string read(const Options &options)
    {
        std::string text;
        withInput(options, [&](ByteSource &source) { text = readBounded(source); });
        return text;
    }

    int print(std::string_view text)
    {
        m_out = text;
        return ExitSuccess;
    }

    int usage(const std::string &context, const std::string &message)
    {
        m_out.clear();
        m_err = context + ": " + message + "\nTry '" + context + " --help'.\n";
        return ExitUsage;
    }

    template<typename Body>
    int guarded(const std::string &context, Body body)
    {
        m_context = context;
        try {
            return body();
        } catch (const UsageError &error) {
            return usage(context, error.what());
        } catch (const InputError &error) {
            m_out.clear();
            m_err += "rastercode: " + (m_source.empty() ? std::string() : m_source + ": ")
                    + error.what() + "\n";
            return ExitBadInput;
        }
    }

    ByteSource &m_in;
    std::string &m_out;
    std::string &m_err;
    std::string m_context;
    std::string m_source;
};

} // namespace

int runCommand(std::span<const std::string_view> args, ByteSource &standardInput, std::string &out,
               std::string &err)
{
    out.clear();
    err.clear();
    return Runner(standardInput, out, err).run(args);
}

} // namespace rastercode
