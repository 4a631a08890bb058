// SPDX-License-Identifier: MIT
// font encode, font decode and font render: whole fonts as glyph sheets, tables and font
// files.
#include "Commands.h"

#include "BitmapLayout.h"
#include "Charsets.h"
#include "FontCells.h"
#include "FontInfo.h"
#include "FontRender.h"
#include "FontSource.h"
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "MatrixTable.h"
#include "Picture.h"
#include "PngPreview.h"
#include "ProportionalRender.h"
#include "ScratchFile.h"
#include "Unicode.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace rastercode {

namespace {

// Outline fonts beyond this cannot fit the largest cell anyway.
constexpr int MaxRenderSize = 1000;

// The words in braces are placeholders that FontEncodeCommand::help() fills. The option texts
// start in column 15, the indent passed to the functions that build the values, so moving that
// column means changing both. The placeholder of the lvgl options stands at the left edge because
// its lines bring their own two leading blanks.
constexpr std::string_view FontEncodeHelp
        = R"(Usage: rastercode font encode [--mode N] [--format F] [--layout L]
           [--name NAME] [--art] [--threshold N] [--encoding NAME] [--compress]
           [--no-prefilter] [--no-kerning] [--output FILE] [SHEET]

Reads a glyph sheet (see 'rastercode font --help') and writes it as firmware
reads it: a table of the glyphs packed in packing mode N with the very code
Rasterim uses, a table of the glyphs in a graphics library's bitmap layout, or
a graphics library's own font (gfx, lvgl, u8g2, u8x8, TFT_eSPI's smooth font
vlw), which keeps each glyph's place and advance and the line height of a
proportional sheet, and for lvgl its kerning. A plain picture instead of a
sheet is one glyph without a character: with the default format its output is
exactly that of 'rastercode encode'. A sheet of fewer bits a pixel than a
format of grey holds (vlw: 8) is scaled up, full ink staying full.

Options:
  --mode N     the packing mode 0..4 of the table formats (see 'rastercode
               encode --help'); for u8g2 the build mode 0..3 (default 0)
  --format F   {formats}
  --layout L   instead of a packing mode, every glyph's pixels as the graphics
               libraries lay out bitmaps, with --format {layout formats}:
               rows-msb (rows padded to a byte, the left pixel in bit 7: GFX
               drawBitmap), rows-lsb (the left pixel in bit 0: XBM,
               drawXBitmap) or pages (SSD1306 and kin: a byte a column of 8
               rows, bit 0 the top row)
  --name NAME  the table's name, a name of the format's language: a C
               identifier that no C or C++ keyword is and that the header does
               not use already, or a Python name that is no keyword (default
               font); with vlw the font's name inside the file
  --art        each glyph's picture in a comment beside its row
  --threshold N  for a grey sheet (one that starts with 'bpp 2', 4 or 8) and
               a format of black and white: set the pixels of at least N of
               255 ink (1..255; the middle is 128). Without it such a sheet is
               refused
  --encoding NAME
               {encoding}
{lvgl options}
  --output FILE  write the result to FILE instead of standard output: written
               aside and put in place once whole, so a run that fails leaves
               FILE as it was
  -h, --help   show this help

u8g2 build modes: 0 proportional, every glyph in its own box; 1 every box of
one height; 2 monospace, one box for all; 3 8x8 cells, for the u8x8 text API.
The library's own fonts say theirs in their names, u8g2_font_NAME_XY: X is t,
h, m or 8 for modes 0 to 3, Y the characters: f up to 255, r 32 to 127, u 32 to
95, n digits and what numbers are written with, e with the Unicode glyphs.

Examples:
  rastercode font encode --mode 0 --format c --name font5x7 font.txt > font5x7.h
  rastercode font encode --format u8g2 --name myfont_tr font.txt > myfont.h
  rastercode font encode --format vlw --name DejaVuSans16 --output font.vlw \
      dejavu16.txt
  rastercode font encode --format lvgl --compress --name dejavu_16 \
      dejavu16-4bpp.txt > dejavu_16.c
)";

// FontDecodeCommand::help() fills the two placeholders. The option texts start in column 20, the
// indent its encoding text is wrapped to; the list of readable formats goes in unwrapped and has
// to fit its line.
constexpr std::string_view FontDecodeHelp
        = R"(Usage: rastercode font decode [--mode N | --layout L | --format F]
           [--cell WxH] [--name NAME] [--encoding NAME] [--preview FILE.png]
           [FILE]

Reads a font table or a graphics library's font back into the glyph sheet it
holds: the exact inverse of 'font encode'.

With --mode N, what 'font encode --mode N' writes in the rasterim, c or arduino
format, or a similar C table of rows. The cell size comes from Rasterim's
headers or the NAME_WIDTH and NAME_HEIGHT macros; --cell must agree with it
when given, and gives it when the text does not. NAME_MODE, NAME_COUNT and
NAME_BYTES must agree with the table, and a table's rows are braced lists
joined by commas, nothing else. A glyph's character comes from NAME_codes, else
NAME_FIRST and its place, else the "U+0041" of the comment beside its row, else
it follows the glyph before (the first is U+0020).

With --layout L, what 'font encode --layout L' writes, the cell found the same
way. With --format gfx, lvgl, u8g2, u8x8 or vlw, a font of the graphics
library, its own or one made here (raw u8g2 and u8x8 bytes too; LVGL's sources
compressed or not, with their kerning; a binary .vlw file or its bytes as a C
array alike); the sheet then gives each glyph's place and advance, the font's
line height and kerning, and encodes back to a font that draws the same.

Options:
  --mode N          the packing mode 0..4 (see 'rastercode encode --help')
  --layout L        rows-msb, rows-lsb or pages (see 'rastercode font encode
                    --help')
  --format F        {readable formats}
  --cell WxH        the cell size in pixels, 1..16 each way with --mode, up
                    to 255 with --layout
  --name NAME       the font to read of a file that holds several (u8g2,
                    u8x8); default the first
  --encoding NAME   {encoding}
  --preview FILE    also write a magnified PNG picture of the glyphs
  -h, --help        show this help

Examples:
  rastercode font decode --mode 0 font5x7.h > font.txt
  rastercode font decode --format gfx FreeSans9pt7b.h > freesans9.txt
  rastercode font decode --format vlw NotoSansBold15.vlw > noto15.txt
)";

// FontRenderCommand::help() fills the placeholders, wrapping for option texts that start in column
// 19. The names of the bank formats go in unwrapped, on a line of their own.
constexpr std::string_view FontRenderHelp
        = R"(Usage: rastercode font render FONT --size SIZE [--dpi DPI] [--bpp N]
           [--chars SET] [--chars-file FILE] [--text STRING] [--charset NAME]
           [--encoding NAME] [--cell WxH] [--clip] [--skip-missing]
           [--mode N | --symbol | --layout L] [--format F] [--name NAME] [--art]
           [--compress] [--no-prefilter] [--no-kerning] [--preview FILE.png]
           [--output FILE]

Rasterises characters of a font file through FreeType: TrueType and OpenType
outlines in monochrome, hinted as the GFX library's font converter hints them
(TrueType's interpreter 35); bitmap fonts (BDF, PCF, .pcf.gz, OTB, PSF) bit for
bit from their strike of that size. Every glyph keeps its own box, place and
advance: the sheet (without --mode, --symbol, --layout or --format) gives them
with the font's copyright, line height and line box (ascent, descent), and the
glyphs a format's header measures as 'reference' glyphs, so that 'rastercode
font encode' of it, edited or not, gives what rendering straight to a format
gives. The formats of fixed cells (--mode, --symbol, --layout) get the common
cell of the glyphs: the widest advance by the line box, grown where ink
reaches past it. With --cell every glyph lands in the given cell instead, and
the sheet is of cells.

With --bpp 2, 4 or 8 the glyphs are anti-aliased: outlines through FreeType's
light autohinting (rows fitted to the pixel grid, columns not) and its grey
rasteriser, every level cut to its top N bits, as the font converters of
graphics libraries for colour screens render; a bitmap font's pixels are full
ink. The sheet then starts with 'bpp N' and gives every pixel as a hex digit
('.' for no ink). A format of one depth renders at it without --bpp: --format
vlw, TFT_eSPI's smooth font, at 8. FONT '-' reads the font from standard
input.

Where a glyph sits in a given cell follows from the font alone, never from the
characters chosen, so that tables of one font made separately line up: the
font's line box (ascender and descender) is centred in the cell's rows, an odd
spare row going below it; in a shorter cell the descender keeps its rows and
the top of the line box is cut while the capitals still fit, else the capitals
sit on the top row. The font's widest advance is centred in the cell's
columns, an odd spare column going right; in a narrower cell the pen is on the
left column.

Options:
  --size SIZE      pixels (the strike's height for a bitmap font), or points
                   at --dpi with a pt suffix (9pt), not with --cell; a bitmap
                   font's points are rounded to whole pixels, which must be
                   one of its strikes (9pt at 141 dpi is 17.6, so 18 px;
                   'font info' lists them)
  --dpi DPI        the resolution of a size in points (default 141, the GFX
                   converter's)
  --bpp N          bits a pixel, 1, 2, 4 or 8 (default 1, or the one depth
                   the format holds); above 1 only for a sheet or a format
                   that holds grey
  --chars SET      pieces joined by commas: code points (0x41, U+0416), ranges
                   of code points or characters (0x20-0x7E, U+0410-U+044F,
                   A-Z) and literal UTF-8 text (АБВ); a comma is 0x2C, and a
                   '-' is literal first or last in its piece ("-", "+-") or as
                   0x2D; so "ab-cd" is a, b to c, and d
  --chars-file FILE
                   every character of a UTF-8 text file (the strings of a
                   user interface, say), line ends aside; '-' is standard
                   input
  --text STRING    every character of STRING as it stands, ',' and '-'
                   included, no ranges
                   --chars, --chars-file and --text may be combined: the
                   glyphs come in that order, each character once; without
                   any of them the printable ASCII set 0x20-0x7E
  --charset NAME   {charsets}
  --encoding NAME  {encoding}
  --cell WxH       the cell, 1..16 each way for --mode and --symbol, up to 255
                   for --layout and a sheet; default the font's own metrics
                   for the chosen characters
  --clip           cut ink that leaves the cell instead of failing; one line
                   says how many glyphs were cut
  --skip-missing   skip characters the font lacks; one line counts them and
                   names the first few
  --mode N         encode the glyphs as 'font encode --mode N' does
  --symbol         write an HD44780 bank as 'symbol encode' does (5x8 cell)
  --layout L       encode the glyphs as 'font encode --layout L' does
  --format F       {font formats}
                   (see 'rastercode font encode --help'); with --symbol:
                   {bank formats}
  --name NAME      the table's name, a name of the format's language
  --art            each glyph's picture in a comment beside its row
{lvgl options}
  --preview FILE   also write a magnified PNG picture of the glyphs, a
                   proportional font on its baselines with its advances
  --output FILE    write the result to FILE instead of standard output,
                   aside until it is whole (a binary .vlw wants one)
  -h, --help       show this help

Examples:
  rastercode font render DejaVuSansMono.ttf --size 12 > dejavu12.txt
  rastercode font render DejaVuSans.ttf --size 16 --bpp 4 \
      --preview dejavu16.png > dejavu16-4bpp.txt
  rastercode font render ter-u16n.pcf.gz --size 16 --mode 0 --format c \
      --name terminus16 --preview terminus16.png > terminus16.h
  rastercode font render DejaVuSans.ttf --size 9pt --chars 0x20-0x7E \
      --format gfx --name DejaVuSans9pt7b > DejaVuSans9pt7b.h
  rastercode font render DejaVuSans.ttf --size 12 --format u8g2 \
      --name dejavu12_tr > dejavu12.h
  rastercode font render DejaVuSans.ttf --size 16 --format vlw \
      --name DejaVuSans16 --output DejaVuSans16.vlw
  rastercode font render DejaVuSans.ttf --size 16 --bpp 4 --format lvgl \
      --compress --name dejavu_16 > dejavu_16.c
)";

// This text has no placeholders, so FontInfoCommand::help() returns it as it stands.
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
    // Only the first marker is replaced, and a text without it comes back unchanged, so each
    // placeholder may stand once in a help. The calls are nested: a value put in by an inner call
    // is searched again by the outer ones and must not contain one of their markers. With key "x"
    // and value "1", "a {x}" becomes "a 1".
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
    // Columns are counted in bytes, which equals characters only for ASCII text.
    constexpr std::size_t Width = 79;
    std::string result;
    // The caller's text already fills the first line up to `indent`, so counting starts there
    // although nothing has been written yet.
    std::size_t column = indent;
    for (std::size_t pos = 0; pos < text.size();) {
        // Without a further blank find() gives npos, which min() turns into the end of the text;
        // `pos` then becomes size + 1 and the loop ends.
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string_view word = std::string_view(text).substr(pos, end - pos);
        // The first word of a line is placed whatever its length, so a word wider than the line
        // overflows instead of causing endless breaks. With the column at 74, a word of 4 ends at
        // 79 and stays, while one of 5 would end at 80 and goes to the next line.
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
    // The name column must be the column where the option's text starts in the help that uses the
    // list, which is 15 in FontEncodeHelp. The family must hold at least one format, since the
    // return cuts the first line's indent and the last line end off the text.
    constexpr std::size_t NameColumn = 15;
    constexpr std::size_t TextColumn = 25; // where a summary starts
    constexpr std::size_t Width = 79;
    std::string text;
    for (const GlyphFormat *format : glyphFormats(family)) {
        std::string line(NameColumn, ' ');
        line += format->name();
        // Pads the name to the summary column, with at least one blank after it. A name of 8
        // letters ends at 23 and is padded to 25; one of 10 ends at 25 and gets a single blank, so
        // its summary starts at 26.
        line.resize(std::max(TextColumn, line.size() + 1), ' ');
        const std::string_view summary = format->summary();
        // True while no word of the summary stands on the current line. It suppresses the joining
        // blank, and it keeps an overlong word from being moved to a new line again and again.
        bool first = true;
        for (std::size_t pos = 0; pos < summary.size();) {
            const std::size_t end = std::min(summary.find(' ', pos), summary.size());
            const std::string_view word = summary.substr(pos, end - pos);
            if (!first && line.size() + 1 + word.size() > Width) {
                // The full line is stored and a new one starts at the summary column, not at the
                // name column, so names stand out on the left.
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

// The font format of --format (`fallback` when it is not given).
const GlyphFormat &fontFormat(const TextOption &option, std::string_view fallback = "rasterim")
{
    // The fallback goes through the same lookup as a name from the command line, so it too must be
    // the name of a registered font format.
    const std::string name = option.get().value_or(std::string(fallback));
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
    // There are four ways out: a format without modes refuses the option, a packing format leaves
    // everything to packingMode(), a missing option takes the format's default or is an error, and
    // a given number is checked against the format's own range.
    const std::optional<ModeRange> modes = format.modes();
    if (!modes) {
        if (option.given())
            throw UsageError("--format " + std::string(format.name())
                             + " has no modes; leave out --mode");
        return std::nullopt;
    }
    // This comes before the test for a missing option, so packingMode() also decides what an
    // absent --mode means for the table formats.
    if (modes->packing)
        return packingMode(option);
    if (!option.given()) {
        if (modes->byDefault)
            return modes->byDefault;
        throw UsageError("missing --mode");
    }
    // The range is checked on the wide value, so the narrowing to int at the end cannot turn a
    // huge number into a valid mode.
    const NumberText number = wholeNumber("mode", option.value);
    if (number.value < modes->first || number.value > modes->last)
        throw UsageError("--mode " + number.text + " is outside " + std::to_string(modes->first)
                         + ".." + std::to_string(modes->last) + " for --format "
                         + std::string(format.name()));
    return int(number.value);
}

// "c, arduino or python": the formats whose tables take a bitmap layout.
std::string layoutFormats()
{
    // The list is built from what the formats say of themselves, so the help and the error in
    // fontSettings() follow when a format gains or loses layouts.
    return formatNamesWhere(FormatFamily::Font,
                            [](const GlyphFormat &f) { return f.takesLayout(); });
}

// The formats that compress their bitmaps on request, and those that write kerning.
std::string compressingFormats()
{
    // Serves the help of --compress as well as the refusal in compressionSettings(), which keeps
    // the two from disagreeing.
    return formatNamesWhere(FormatFamily::Font,
                            [](const GlyphFormat &f) { return f.compresses(); });
}

// The counterpart of compressingFormats() for --no-kerning, used in its help and in its refusal.
std::string kerningFormats()
{
    return formatNamesWhere(FormatFamily::Font, [](const GlyphFormat &f) { return f.kerns(); });
}

// The help of --compress, --no-prefilter and --no-kerning for a help whose option texts
// start in column `indent`.
std::string compressionHelp(std::size_t indent)
{
    // The name, then its text from the column of the others' (two blanks further where
    // the name reaches it), wrapped to 79 columns and indented to that column.
    const auto option = [&](std::string_view name, const std::string &text) {
        // With an indent of 15, "--compress" ends in column 12 and gets three blanks, so its text
        // starts at 15. "--no-kerning" ends at 14, leaving less than two blanks, so it gets two
        // and starts at 16. With an indent of 19 all three names fit and their texts line up.
        std::string result = "  " + std::string(name);
        result += result.size() + 1 < indent ? std::string(indent - result.size(), ' ') : "  ";
        // Counted from the real end of the padding, not from `indent`, because a long name pushes
        // the first line's text further right.
        std::size_t column = result.size();
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t end = std::min(text.find(' ', pos), text.size());
            const std::string_view word = std::string_view(text).substr(pos, end - pos);
            if (column > indent && column + 1 + word.size() > 79) {
                result += "\n" + std::string(indent, ' ');
                // The next line begins at the common column even when the first began further
                // right.
                column = indent;
            } else if (result.back() != ' ') {
                result += ' ';
                ++column;
            }
            result += word;
            column += word.size();
            pos = end + 1;
        }
        return result;
    };
    // The three options are joined by line ends with none after the last, since the placeholder
    // they replace already stands on a line that ends.
    return option("--compress",
                  "with --format " + compressingFormats()
                          + ", the bitmaps run-length compressed as LVGL "
                            "decompresses them (at 2 and 4 bits a pixel), each "
                            "row first XORed with the row above")
            + "\n" + option("--no-prefilter", "with --compress, leave out the XOR of the rows")
            + "\n"
            + option("--no-kerning",
                     "with --format " + kerningFormats()
                             + ", leave out the font's pair kerning, which is "
                               "written by default");
}

// --compress, --no-prefilter and --no-kerning into the settings; refused for a format that
// does not take them, and for no format at all.
void compressionSettings(const GlyphFormat *format, const FlagOption &compress,
                         const FlagOption &noPrefilter, const FlagOption &noKerning,
                         WriteSettings &settings)
{
    // The tail of the error messages. It names the chosen format, and stays empty when there is
    // none, as for a glyph sheet.
    const std::string which
            = format ? "; --format " + std::string(format->name()) + " does not" : "";
    // Both flags belong to the same capability, so one loop gives them the same refusal, each
    // under its own name. A null `format` counts as one that does not compress.
    for (const auto &[name, given] : { std::pair("--compress", compress.given()),
                                       std::pair("--no-prefilter", noPrefilter.given()) })
        if (given && !(format && format->compresses()))
            throw UsageError(std::string(name) + " is for the formats that compress their "
                             + "bitmaps, --format " + compressingFormats() + which);
    // Reached only when the format compresses or neither flag is given, so this message is about
    // the missing partner flag and not about the format.
    if (noPrefilter.given() && !compress.given())
        throw UsageError("--no-prefilter changes how --compress compresses; give --compress "
                         "with it");
    if (noKerning.given() && !(format && format->kerns()))
        throw UsageError("--no-kerning is for the formats that write kerning, --format "
                         + kerningFormats() + which);
    // Written for every format, including those that do none of this. Without flags the result is
    // no compression, prefilter on and kerning on; the last two flags are negative, hence the
    // negation.
    settings.compress = compress.given();
    settings.prefilter = !noPrefilter.given();
    settings.kerning = !noKerning.given();
}

// The settings of a font format from the options: the mode, or the layout for a format
// whose tables take one, and the name, checked before any input is read.
WriteSettings fontSettings(const GlyphFormat &format, const TextOption &mode,
                           const TextOption &name, const FlagOption &art, const TextOption &layout)
{
    // A layout and a mode are alternatives: one branch sets `layout` and leaves the mode alone,
    // the other does the reverse. Later code tells the two kinds of table apart by whether
    // `layout` has a value.
    WriteSettings settings;
    if (layout.given()) {
        if (!format.takesLayout())
            throw UsageError("--format " + std::string(format.name())
                             + " does not take --layout; use " + layoutFormats());
        if (art.given())
            throw UsageError("--art is for tables of packed glyphs; leave it out with --layout");
        if (mode.given())
            throw UsageError("--layout and --mode exclude each other: the glyphs are laid out "
                             "either way, not both");
        settings.layout = bitmapLayoutOf(layout);
    } else {
        // Asked only without a layout, so that a format that needs a mode does not complain about
        // a missing --mode when the layout already decides the packing.
        settings.mode = formatMode(format, mode);
    }
    settings.name = name.get().value_or(std::string(format.defaultName()));
    settings.art = art.given();
    // Runs once mode or layout, name and art are filled in, so the format can judge them together.
    // Callers set the code page and the compression afterwards, so this check does not see those.
    format.checkSettings(settings);
    return settings;
}

// The formats that store their characters' codes in a code page: "gfx".
std::string codePageFormats()
{
    // Used by the help of --encoding and by the refusal in codePageOf().
    return formatNamesWhere(FormatFamily::Font,
                            [](const GlyphFormat &f) { return f.takesCodePage(); });
}

// The font formats read back into a sheet by --format: "gfx, u8g2 or u8x8".
std::string readableFormats()
{
    // Table formats are left out although some can be read, because decoding reaches those through
    // --mode or --layout and not through --format.
    return formatNamesWhere(FormatFamily::Font,
                            [](const GlyphFormat &f) { return f.proportional() && f.reads(); });
}

// The code page of --encoding for the format's settings, checked before any input is read;
// refused for an output that stores no codes in one (no format: a sheet or a layout).
std::string codePageOf(const TextOption &encoding, const GlyphFormat *format)
{
    // An empty result stands for no code page, that is, for characters stored at their code
    // points.
    if (!encoding.given())
        return {};
    if (!format || !format->takesCodePage())
        throw UsageError(
                "--encoding is for the formats that store character codes in a code "
                "page, --format "
                + codePageFormats()
                + (format ? "; --format " + std::string(format->name()) + " takes none" : ""));
    // Looked up for the check alone: the result is dropped and the settings carry the name.
    codePageNamed(encoding.value);
    return encoding.value;
}

// The help of --encoding, wrapped for a help whose text starts in column `indent`.
std::string encodingHelp(bool writing, std::size_t indent)
{
    // The direction differs: writing maps characters to codes and can fail on a character the page
    // lacks, while reading maps codes back to characters. The page names come from
    // codePageNames(), so the help needs no edit when a page is added.
    const std::string what = writing
            ? "store each character at its code in this code page instead of at its code point "
              "(CP1251 puts Cyrillic at 0xC0 to 0xFF); a character it lacks is an error"
            : "the code page the font's codes are in: the glyphs come back as its characters";
    return wrapped("with --format " + codePageFormats() + ", " + what + "; one of "
                           + codePageNames(),
                   indent);
}

// The largest cell, each way, that the glyphs' output holds: a glyph sheet (no format) and
// the bitmap layouts take any glyph, the packing modes and the HD44780 banks 16 x 16.
int largestCell(const GlyphFormat *format, bool layout)
{
    // Use this limit both for a cell given on the command line and for one derived from the font,
    // so that a size accepted early is one the output can hold.
    return layout || !format ? GlyphMaxSize : PackingMaxSize;
}

// What a writer said, one line each on standard error.
void sayNotes(Context &context, const std::vector<std::string> &notes)
{
    // Notes go to standard error, which keeps them out of a table or sheet that is being
    // redirected.
    for (const std::string &line : notes)
        context.note(line);
}

// The preview of --preview, written aside until commit(); the messages name its file.
std::optional<PendingPreview> pendingPreview(Context &context, const TextOption &option,
                                             const Font &font)
{
    // An empty optional means no preview was asked for, and commitPreview() then does nothing.
    if (!option.given())
        return std::nullopt;
    const std::string source = context.source();
    // While the preview is made, messages must name its file. If that throws, the line that
    // restores the old name is skipped, so the error is reported under the preview's name; on
    // success the input's name returns for what follows.
    context.setSource(option.value);
    std::optional<PendingPreview> preview;
    preview.emplace(font, option.value);
    context.setSource(source);
    return preview;
}

// Puts the preview in place once standard output has taken the whole result.
void commitPreview(Context &context, std::optional<PendingPreview> &preview)
{
    if (!preview)
        return;
    // The flush has to come before the commit: a failure to write the result shows up here, while
    // the picture is still only in its scratch file. The source is changed after it, so such a
    // failure is not blamed on the preview.
    context.out().flush();
    context.setSource(preview->path());
    preview->commit();
}

// Tells an option given with an empty value, often an unset shell variable, from one left out.
// Called before any input is read.
void refuseEmptyPreview(const TextOption &option)
{
    if (option.given() && option.value.empty())
        throw UsageError("the --preview argument is empty (''); give a file name for the "
                         "picture");
}

// The file of --output: the result written aside and put in place whole (ScratchFile), so
// that a run that fails leaves the file as it was. Messages name the file.
class ResultFile : public TextSink
{
public:
    // The file is opened in the initialiser list because ScratchFile needs its path at
    // construction; openAside() wraps that step to set the name for messages around it.
    ResultFile(Context &context, const std::string &path)
        : m_context(context), m_file(openAside(context, path))
    {
    }

    // A short count from fwrite is taken as failure. Since stdio buffers, a full disk may show
    // only in a later write or when the file is finished in commit(), so success here is no proof
    // that the bytes have landed.
    void write(std::string_view text) override
    {
        if (std::fwrite(text.data(), 1, text.size(), m_file.stream()) != text.size()) {
            // errno is saved first because the call to setSource() may change it before the
            // message is built.
            const int error = errno;
            m_context.setSource(m_file.path());
            throw InputError(std::string("cannot write it: ") + std::strerror(error));
        }
    }
    // Puts the file in place; the messages name it from then on.
    void commit()
    {
        // Unlike openAside(), this does not restore the earlier name, so call it after everything
        // that should be reported under the input's name.
        m_context.setSource(m_file.path());
        m_file.commit();
    }

private:
    // Static because it runs before the object is complete; it works on its parameters and touches
    // no member.
    static ScratchFile openAside(Context &context, const std::string &path)
    {
        // The name is put back only on success. When the file cannot be opened the exception
        // leaves the output's path in place, and the message names that.
        const std::string source = context.source();
        context.setSource(path);
        ScratchFile file(path);
        context.setSource(source);
        return file;
    }

    Context &m_context;
    // Owns the unfinished file. Unless commit() is reached, the target path keeps its former
    // content.
    ScratchFile m_file;
};

// The counterpart of refuseEmptyPreview() for --output. Without it an empty name would reach
// ResultFile as a path.
void refuseEmptyOutput(const TextOption &option)
{
    if (option.given() && option.value.empty())
        throw UsageError("the --output argument is empty (''); give a file name for the result");
}

// The depth of --bpp: 1, 2, 4 or 8 bits a pixel; 1 when it is not given.
int depthOption(const TextOption &option)
{
    // The default of 1 hides whether the option was given, so FontRenderCommand asks m_bpp itself
    // before it lets a format choose its depth.
    if (!option.given())
        return 1;
    // The value is clamped to 0..16 before it is narrowed for isDepth(). 4294967297 would become 1
    // as a 32-bit int and pass; clamped it is 16 and is refused. Valid depths lie inside the
    // clamp, so the number returned is the one tested.
    const NumberText number = wholeNumber("bpp", option.value);
    if (!isDepth(int(std::clamp<std::int64_t>(number.value, 0, 16))))
        throw UsageError("--bpp " + number.text + " is none of 1, 2, 4 or 8 bits a pixel");
    return int(number.value);
}

// The ink of --threshold, 1..255, at which a grey pixel is set.
std::optional<int> thresholdOption(const TextOption &option)
{
    // No value means that no reduction was allowed, which fitDepth() treats differently from any
    // number, so there is no default of 128 here.
    if (!option.given())
        return std::nullopt;
    // Zero is refused because every pixel, even one without ink, has at least 0 ink and the whole
    // glyph would be set.
    const NumberText number = wholeNumber("threshold", option.value);
    if (number.value < 1 || number.value > 255)
        throw UsageError("--threshold " + number.text
                         + " is outside 1..255, the ink at which a grey pixel is set");
    return int(number.value);
}

// A font for a format that does not hold its depth. A format of grey alone (its shallowest
// depth deeper than the font's) takes it scaled up, each level to the nearest of its own.
// A grey font for a format of black and white is reduced at the threshold when one is
// given, refused otherwise (exit 1: the sheet, not the command line, is what does not fit).
void fitDepth(Font &font, const GlyphFormat &format, std::optional<int> threshold)
{
    // Works in place on the glyphs and leaves a font whose depth the format holds untouched; a
    // threshold plays no part then.
    const int depth = fontDepth(font);
    if (holdsDepth(format, depth))
        return;
    // The first entry of depths() is taken as the shallowest, so formats must list their depths in
    // rising order. A 4-bit sheet for a format that holds only 8 is scaled up here and needs no
    // threshold; the same sheet for a 1-bit format goes on to the test below.
    if (const int shallowest = format.depths().front(); shallowest > depth) {
        for (Glyph &glyph : font.glyphs)
            glyph.picture = withDepth(glyph.picture, shallowest);
        return;
    }
    if (!threshold)
        throw InputError("the sheet holds " + std::to_string(depth) + " bits a pixel, but --format "
                         + std::string(format.name()) + " holds " + depthText(format)
                         + "; give --threshold N to set the pixels of at least N of 255 ink");
    // Each glyph is reduced on its own, with ink compared on the 0..255 scale whatever the depth
    // of the sheet, so one threshold means the same for sheets of 2, 4 and 8 bits.
    for (Glyph &glyph : font.glyphs)
        glyph.picture = reduceToBlackAndWhite(glyph.picture, *threshold);
}

// Turns a sheet or a plain picture into a font table. The run has a fixed order: check every
// option, read the input, fit glyph boxes and depth to the format, check the font, then write.
// Failures in all but the last step therefore come before any output.
class FontEncodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "encode" }; }
    std::string help() const override
    {
        // Each call fills one placeholder and hands the text on to the next. The indent of 15 must
        // match the column of the option texts in FontEncodeHelp.
        return filled(
                filled(filled(filled(FontEncodeHelp, "formats", formatList(FormatFamily::Font)),
                              "encoding", encodingHelp(true, 15)),
                       "layout formats", layoutFormats()),
                "lvgl options", compressionHelp(15));
    }
    void declare(Declaration &d) override
    {
        // The members are bound to their option names here; run() may read them only after the
        // command line has been parsed into them.
        d.option("--mode", m_mode);
        d.option("--format", m_format);
        d.option("--layout", m_layout);
        d.option("--name", m_name);
        d.flag("--art", m_art);
        d.option("--threshold", m_threshold);
        d.option("--encoding", m_encoding);
        d.option("--output", m_output);
        d.flag("--compress", m_compress);
        d.flag("--no-prefilter", m_noPrefilter);
        d.flag("--no-kerning", m_noKerning);
        d.operand("SHEET", m_file);
    }
    int run(Context &context) override
    {
        // A table in a layout is c's unless the format says otherwise.
        const GlyphFormat *format = &fontFormat(m_format, m_layout.given() ? "c" : "rasterim");
        // fontSettings() returns fresh settings, so the code page and the compression are added
        // after it; set earlier they would be overwritten.
        WriteSettings settings = fontSettings(*format, m_mode, m_name, m_art, m_layout);
        const std::optional<int> threshold = thresholdOption(m_threshold);
        settings.codePage = codePageOf(m_encoding, format);
        refuseEmptyOutput(m_output);
        compressionSettings(format, m_compress, m_noPrefilter, m_noKerning, settings);
        Font font;
        // The input is streamed rather than read whole, so a large sheet is parsed as it arrives.
        // The lambda fills `font` and may mark the settings as a single picture.
        context.withInput(m_file, [&](ByteSource &source) {
            // The first lines tell a sheet from a plain picture.
            std::string head;
            char buffer[4096];
            // Reads until one whole line with content is in hand, at most about 64 KiB. The limit
            // keeps an input without line ends from being collected here without bound.
            while (head.size() < 64 * 1024) {
                const std::size_t got = source.read(buffer, sizeof buffer);
                if (got == 0)
                    break;
                head.append(buffer, got);
                // Line ends and the bytes of a UTF-8 byte order mark do not count as content. For
                // a head of two line ends followed by "bpp 4" and its line end, content starts at
                // 2 and the line end at 7 completes the line. A head of line ends alone goes on
                // reading.
                if (head.find_first_not_of("\r\n\xEF\xBB\xBF") != std::string::npos
                    && head.find('\n', head.find_first_not_of("\r\n\xEF\xBB\xBF"))
                            != std::string::npos)
                    break;
            }
            const bool sheet = looksLikeSheet(head);
            // The bytes in `head` are already gone from the source, so both readers get them again
            // through the replay, followed by the rest. The test for a sheet has to stand before
            // this line because `head` is moved away here.
            ReplaySource replay(std::move(head), source);
            if (sheet) {
                font = readFontSheet(replay);
            } else {
                // Code point 0 marks a glyph without a character.
                font.glyphs.push_back({ 0, readPicture(readBounded(replay)) });
                // Also keeps the lone picture out of boxFont() below, so a proportional format
                // receives it as a bare cell.
                settings.single = true;
            }
        });
        // Glyphs in their own boxes go into the common cell their font gives them, for the
        // formats of fixed cells; cells get boxes for the formats of boxes.
        const auto any = [&](bool withMetrics) {
            // The glyphs are asked one by one because a font may mix those with metrics and those
            // without; a single glyph of the wrong kind is enough to convert the whole font.
            return std::any_of(font.glyphs.begin(), font.glyphs.end(), [&](const Glyph &g) {
                return g.metrics.has_value() == withMetrics;
            });
        };
        // The cell limit follows from the output: a table in a layout takes larger cells than a
        // packed one. A font that already has the right kind of glyphs passes through unchanged.
        if (!format->proportional() && any(true))
            font = cellFont(font, largestCell(format, settings.layout.has_value()));
        else if (format->proportional() && !settings.single && any(false))
            font = boxFont(font);
        // Comes before the reference glyphs are collected, so those copied from the font's own
        // glyphs already have the depth that will be written.
        fitDepth(font, *format, threshold);
        // The glyphs the header measures, written or kept in the sheet for it.
        if (const std::u32string_view wanted = format->referenceCharacters(); !wanted.empty())
            for (const GlyphList *list : { &font.glyphs, &font.reference })
                for (const Glyph &glyph : *list)
                    if (glyph.metrics && wanted.find(glyph.codePoint) != std::u32string_view::npos)
                        settings.reference.push_back(glyph);
        // The settings keep only a pointer to this list, so it has to live until the format has
        // finished writing.
        std::vector<std::string> notes;
        settings.notes = &notes;
        // The last check before output: a font the format cannot hold is refused before the first
        // byte reaches standard output or a scratch file is opened.
        checkFont(*format, font, settings);
        if (m_output.given()) {
            // If write() throws, commit() is skipped and the file at the given path stays as it
            // was.
            ResultFile file(context, m_output.value);
            format->write(font, settings, file);
            file.commit();
        } else {
            format->write(font, settings, context.out());
        }
        // Said last, so that notes appear only for a result that was written.
        sayNotes(context, notes);
        return ExitSuccess;
    }

private:
    TextOption m_mode;
    TextOption m_format;
    TextOption m_layout;
    TextOption m_name;
    FlagOption m_art;
    TextOption m_threshold;
    TextOption m_encoding;
    TextOption m_output;
    FlagOption m_compress;
    FlagOption m_noPrefilter;
    FlagOption m_noKerning;
    Operand m_file;
};

// Reads a table or a graphics library's font back into a glyph sheet. One of three options says
// what the text is. In run(), `format` stays null for --mode, which means readMatrixTable();
// otherwise the format reads the text itself.
class FontDecodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "decode" }; }
    std::string help() const override
    {
        // The indent of 20 must match the column of the option texts in FontDecodeHelp.
        return filled(filled(FontDecodeHelp, "encoding", encodingHelp(false, 20)),
                      "readable formats", readableFormats());
    }
    void declare(Declaration &d) override
    {
        d.option("--mode", m_mode);
        d.option("--layout", m_layout);
        d.option("--format", m_format);
        d.option("--cell", m_cell);
        d.option("--name", m_name);
        d.option("--encoding", m_encoding);
        d.option("--preview", m_preview);
        d.operand("FILE", m_file);
    }
    int run(Context &context) override
    {
        refuseEmptyPreview(m_preview);
        // The flags are summed as 0 or 1, so one test covers each pair and all three together. A
        // sum of 0 passes here and ends at packingMode() below.
        const int ways = int(m_mode.given()) + int(m_layout.given()) + int(m_format.given());
        if (ways > 1)
            throw UsageError("--mode, --layout and --format exclude each other: give the one "
                             "that says what the text is");
        ReadSettings settings;
        if (m_cell.given()) {
            if (m_format.given())
                throw UsageError("--format " + m_format.value
                                 + " states every glyph's size; leave out --cell");
            // A table of packed glyphs holds cells of up to 16 x 16, one in a layout any.
            const auto [width, height] = sizeOption(
                    "cell", m_cell.value, m_layout.given() ? GlyphMaxSize : PackingMaxSize);
            // Left unset without --cell, in which case the reader has to find the size in the
            // text.
            settings.width = width;
            settings.height = height;
        }
        const GlyphFormat *format = nullptr;
        if (m_format.given()) {
            // A known format is refused as well when it has fixed cells or cannot be read; the
            // message then points to --mode.
            format = findGlyphFormat(FormatFamily::Font, m_format.value);
            if (!format || !format->proportional() || !format->reads())
                throw UsageError("--format " + m_format.value + " is not one to read; use "
                                 + readableFormats() + ", or --mode N for the table formats");
        }
        // For --mode and --layout `format` is still null here, so --name is refused for them too.
        // The test therefore has to stay ahead of the layout branch, which sets `format`.
        if (m_name.given() && !(format && format->picksByName())) {
            const std::string named = formatNamesWhere(
                    FormatFamily::Font, [](const GlyphFormat &f) { return f.picksByName(); });
            throw UsageError("--name picks one font of a file of " + named
                             + " fonts; give --format " + named);
        }
        // Also placed before the layout branch on purpose: with --layout it sees no format and
        // refuses --encoding.
        settings.codePage = codePageOf(m_encoding, format);
        if (m_layout.given()) {
            // The tables of bitmaps the table formats write, in C, Arduino or Python.
            settings.layout = bitmapLayoutOf(m_layout);
            // --format cannot be given together with --layout at this point, so this always takes
            // the fallback. The c format then reads the bitmap tables, guided by settings.layout.
            format = &fontFormat(m_format, "c");
        } else if (!format) {
            // Reached with --mode and also with none of the three options, so packingMode()
            // answers for the missing one.
            settings.mode = packingMode(m_mode);
        }

        // Every option has been checked by now, so a mistake on the command line is reported
        // without waiting for input. The size limit bounds the memory, since the text is held
        // whole.
        const std::string text = context.read(m_file, MaxTableBytes);
        Font font;
        std::vector<std::string> notes;
        if (format) {
            settings.name = m_name.value;
            // The list has to outlive the read, as the settings only point to it.
            settings.notes = &notes;
            font = format->read(text, settings);
        } else {
            font = readMatrixTable(text, settings);
        }
        // Made before the sheet is written: a preview that cannot be created ends the run while
        // standard output is still empty. It is put in place only after the sheet has gone out.
        std::optional<PendingPreview> preview = pendingPreview(context, m_preview, font);
        sayNotes(context, notes);
        writeFontSheet(font, context.out());
        commitPreview(context, preview);
        return ExitSuccess;
    }

private:
    TextOption m_mode;
    TextOption m_layout;
    TextOption m_format;
    TextOption m_cell;
    TextOption m_name;
    TextOption m_encoding;
    TextOption m_preview;
    Operand m_file;
};

// Describes a font file without rendering it. It shares its way of opening fonts with
// FontRenderCommand: a path, or the bytes read from standard input for "-".
class FontInfoCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "info" }; }
    std::string help() const override { return std::string(FontInfoHelp); }
    void declare(Declaration &d) override { d.operand("FONT", m_font); }
    int run(Context &context) override
    {
        // A missing argument and an empty one are told apart, because the second usually comes
        // from an unset variable in a script.
        if (!m_font.given() || m_font.value.empty())
            throw UsageError(m_font.given() ? "the FONT argument is empty ('')" : "missing FONT");
        FontSource source;
        source.path = m_font.value;
        // Only standard input is read here, up to the limit for fonts. For a named file `data`
        // stays unset and the path says where the font is.
        if (m_font.value == "-")
            source.data = context.read(m_font, MaxFontBytes);
        // Set after the read, so that faults found while the font is opened and described are
        // reported under its name.
        context.setSource(m_font.value == "-" ? "standard input" : m_font.value);
        context.print(fontDescriptionText(describeFont(source)));
        return ExitSuccess;
    }

private:
    Operand m_font;
};

// Text for standard output held back until `hold` bytes have come, then passed on as it
// comes: a run that fails before then writes nothing, and a long one streams in bounded
// memory.
class HeldSink : public TextSink
{
public:
    // Keeps a reference to `out`, which has to outlive the sink. Text still held when the sink is
    // destroyed is dropped; that is how a failed run writes nothing, and why a successful one must
    // call flush().
    HeldSink(TextSink &out, std::size_t hold) : m_out(out), m_hold(hold) { }

    void write(std::string_view text) override
    {
        // Once the first text has gone out nothing is collected again, so memory stays bounded by
        // the hold plus one write.
        if (m_passing) {
            m_out.write(text);
            return;
        }
        m_held.append(text);
        // The piece that reaches the limit goes out together with what was held. With a hold of
        // 10, writes of 6 and 5 bytes pass on 11 at once, and the next write goes straight
        // through.
        if (m_held.size() >= m_hold)
            passOn();
    }
    // Ends the holding for good, even below the limit: what was held goes out and later writes are
    // passed on directly.
    void flush() override
    {
        passOn();
        m_out.flush();
    }
    // Whether some of the text went out already.
    bool passing() const { return m_passing; }

private:
    void passOn()
    {
        // Set before the write, so that passing() is true even when the write fails after part of
        // the text has gone out.
        m_passing = true;
        if (!m_held.empty())
            m_out.write(m_held);
        // Swapping with an empty string gives the memory back, where clear() would usually keep
        // the capacity for the rest of the run.
        std::string().swap(m_held);
    }

    TextSink &m_out;
    std::size_t m_hold;
    std::string m_held;
    bool m_passing = false;
};

// A sheet streamed from the renderer is held back this long: a few thousand glyphs.
constexpr std::size_t SheetHoldBytes = std::size_t(1) << 20;

// The size of --size: pixels, or points with a "pt" suffix.
struct RenderSize
{
    // renderSize() sets exactly one of the two, and callers tell pixels from points by which one
    // holds a value.
    std::optional<int> pixels;
    std::optional<double> points;
};

// Returns a size within 1..MaxRenderSize for pixels, or above 0 and up to the same number for
// points; anything else is a UsageError.
RenderSize renderSize(const TextOption &option)
{
    const std::string &text = option.value;
    // The suffix counts only with something before it, so a bare "pt" falls through to the
    // whole-number check.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "pt") == 0) {
        const std::string_view number(text.data(), text.size() - 2);
        double points = 0;
        // The fixed format takes no exponent: for "1e3pt" parsing stops at the "e", short of the
        // end, and the size is refused. The test for digits and points also shuts out signs and
        // the words "inf" and "nan", which from_chars would accept. "10.5pt" gives 10.5.
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(),
                                                  points, std::chars_format::fixed);
        if (error != std::errc() || end != number.data() + number.size()
            || number.find_first_not_of("0123456789.") != std::string_view::npos || !(points > 0)
            || points > MaxRenderSize)
            throw UsageError("--size " + text
                             + ": expected points such as 9pt or 10.5pt, above 0 "
                               "and up to "
                             + std::to_string(MaxRenderSize) + "pt");
        return { std::nullopt, points };
    }
    const NumberText size = wholeNumber("size", text);
    if (size.value < 1 || size.value > MaxRenderSize)
        throw UsageError("--size " + size.text + " is outside 1.." + std::to_string(MaxRenderSize));
    return { int(size.value), std::nullopt };
}

// The characters of --chars, --chars-file and --text together, in that order, each once;
// the printable ASCII set when none is given. The file is read whole, its name then what
// messages name.
std::vector<char32_t> chosenCharacters(Context &context, const TextOption &chars,
                                       const TextOption &file, const TextOption &text)
{
    // The test is whether an option was given, not whether it holds anything: an empty --text
    // selects no characters instead of falling back to ASCII.
    if (!chars.given() && !file.given() && !text.given())
        return printableAscii();
    // The list drops repeats across the three sources: --chars AB with --text BC gives A, B, C.
    CharacterList list;
    if (chars.given())
        list.add(parseCharSet(chars.value));
    if (file.given()) {
        // Shaped as an operand so that context.read() treats it like one, with "-" meaning
        // standard input.
        const Operand operand { "--chars-file", file.option, file.value };
        list.add(fileCharacters(context.read(operand)));
    }
    if (text.given())
        list.add(textCharacters(text.value));
    return list.take();
}

// Renders characters of a font file into a sheet, a table, an HD44780 bank or a library font. All
// option conflicts are settled before the font is opened. Without --cell the glyphs are rendered
// in their own boxes and converted if need be; with it they are rendered straight into the cell,
// and a plain sheet may be streamed.
class FontRenderCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "font", "render" }; }
    std::string help() const override
    {
        // The texts are wrapped to column 19, where the option texts of FontRenderHelp start.
        return filled(filled(filled(filled(filled(FontRenderHelp, "font formats",
                                                  wrapped(formatNames(FormatFamily::Font), 19)),
                                           "bank formats", formatNames(FormatFamily::Bank)),
                                    "charsets",
                                    wrapped("the character set the font's codes are in, instead of "
                                            "the one it states: "
                                                    + byteCharsetNames() + " or Unicode",
                                            19)),
                             "encoding", encodingHelp(true, 19)),
                      "lvgl options", compressionHelp(19));
    }
    void declare(Declaration &d) override
    {
        d.option("--size", m_size);
        d.option("--dpi", m_dpi);
        d.option("--bpp", m_bpp);
        d.option("--chars", m_chars);
        d.option("--chars-file", m_charsFile);
        d.option("--text", m_text);
        d.option("--charset", m_charset);
        d.option("--encoding", m_encoding);
        d.option("--cell", m_cell);
        d.flag("--clip", m_clip);
        d.flag("--skip-missing", m_skipMissing);
        d.option("--mode", m_mode);
        d.flag("--symbol", m_symbol);
        d.option("--layout", m_layout);
        d.option("--format", m_format);
        d.option("--name", m_name);
        d.flag("--art", m_art);
        d.flag("--compress", m_compress);
        d.flag("--no-prefilter", m_noPrefilter);
        d.flag("--no-kerning", m_noKerning);
        d.option("--preview", m_preview);
        d.option("--output", m_output);
        d.operand("FONT", m_font);
    }
    // `format` stays null for a sheet, which the code below tests throughout. The order of the
    // checks matters: later ones rely on combinations that earlier ones have refused.
    int run(Context &context) override
    {
        if (!m_font.given() || m_font.value.empty())
            throw UsageError(m_font.given() ? "the FONT argument is empty ('')" : "missing FONT");
        if (!m_size.given())
            throw UsageError("missing --size");
        const RenderSize size = renderSize(m_size);
        // May still be changed below, when the format has one depth and --bpp is absent.
        int depth = depthOption(m_bpp);
        refuseEmptyPreview(m_preview);
        refuseEmptyOutput(m_output);
        if (int(m_mode.given()) + int(m_symbol.given()) + int(m_layout.given()) > 1)
            throw UsageError("--mode, --symbol and --layout exclude each other: a font table, an "
                             "HD44780 bank or a table of bitmaps");
        // None of the four means the output is a sheet, which has no table name and no comments to
        // hold pictures. The flags that would be silently ignored are refused instead.
        if (!m_mode.given() && !m_symbol.given() && !m_layout.given() && !m_format.given()) {
            for (const auto &[name, given] :
                 { std::pair("--name", m_name.given()), std::pair("--art", m_art.given()) })
                if (given)
                    throw UsageError(std::string(name)
                                     + " shapes an encoded table; give --mode N, --symbol, "
                                       "--layout L or --format F, or pipe the sheet to "
                                       "'rastercode font encode'");
        }

        // What the glyphs become, all checked before the font is opened.
        const GlyphFormat *format = nullptr;
        WriteSettings settings;
        // A bank takes its own branch since it has neither mode nor layout: its format comes from
        // the bank family, c by default, and only the name and the art are set.
        if (m_symbol.given()) {
            format = bankFormatOf(m_format);
            if (!format)
                format = findGlyphFormat(FormatFamily::Bank, "c");
            settings.name = m_name.get().value_or(std::string(format->defaultName()));
            settings.art = m_art.given();
            format->checkName(settings.name);
        } else if (m_mode.given() || m_format.given() || m_layout.given()) {
            // A table in a layout is c's unless the format says otherwise.
            format = &fontFormat(m_format, m_layout.given() ? "c" : "rasterim");
            // Replaces the settings as a whole, so nothing may be stored in them before this
            // branch.
            settings = fontSettings(*format, m_mode, m_name, m_art, m_layout);
        }
        // Called for sheets as well, with a null format, so that --compress or --no-kerning
        // without a fitting format is an error and not ignored.
        compressionSettings(format, m_compress, m_noPrefilter, m_noKerning, settings);
        const bool layout = settings.layout.has_value();
        // A format of one depth renders at it unless --bpp says otherwise, which it refuses.
        if (format && !m_bpp.given() && format->depths().size() == 1)
            depth = format->depths().front();
        // Stands before the general depth check so that the message names the option that limits
        // the depth, not the format behind it.
        if (depth > 1 && (m_symbol.given() || layout))
            throw UsageError(std::string(m_symbol.given() ? "--symbol" : "--layout")
                             + " writes 1 bit a pixel; leave out --bpp " + m_bpp.value);
        if (format && !holdsDepth(*format, depth))
            throw UsageError("--format " + std::string(format->name()) + " holds "
                             + depthText(*format) + "; leave out --bpp " + m_bpp.value);
        // Every glyph is rendered in its own box, unless a cell is given: then each lands in
        // it as it is rendered. A sheet keeps the boxes; an output of fixed cells gets the
        // cell the font's line box gives the glyphs.
        const bool givenCell = m_cell.given();
        settings.codePage = codePageOf(m_encoding, format);
        const bool proportional = format && format->proportional();
        // Proportional formats are left to the refusal of --cell just below. Together the two
        // ensure that the branch that renders into a given cell works at 1 bit a pixel, and it
        // passes no depth on.
        if (depth > 1 && givenCell && !proportional)
            throw UsageError("--cell is for fixed cells; a sheet of --bpp " + m_bpp.value
                             + " keeps every glyph in its own box");
        if (proportional) {
            const std::string ownBoxes = "--format " + std::string(format->name());
            if (m_art.given())
                throw UsageError(ownBoxes + " has no pictures in comments; leave out --art");
            for (const auto &[name, given] :
                 { std::pair("--cell", m_cell.given()), std::pair("--clip", m_clip.given()) })
                if (given)
                    throw UsageError(std::string(name) + " is for fixed cells; " + ownBoxes
                                     + " keeps every glyph in its own box");
        } else if (size.points && givenCell) {
            // With this and the refusal of --cell for proportional formats, a given cell always
            // comes with a size in pixels. The cell branch below relies on that when it
            // dereferences size.pixels.
            throw UsageError("--size " + m_size.value
                             + ": points are for glyphs in their own boxes; give the size in "
                               "pixels with --cell");
        }
        // Standard input can be read only once, so the second reader would find it empty.
        if (m_charsFile.given() && m_charsFile.value == "-" && m_font.value == "-")
            throw UsageError("FONT and --chars-file cannot both be standard input ('-')");
        if (m_dpi.given() && !size.points)
            throw UsageError("--dpi sets the resolution of a size in points; give --size with a "
                             "pt suffix, such as 9pt");

        // From here on input is read. The font comes first, then the character file.
        FontSource source;
        source.path = m_font.value;
        if (m_font.value == "-")
            source.data = context.read(m_font, MaxFontBytes);
        if (m_charset.given())
            source.charset = m_charset.value;
        // Has to run before the source is set to the font: reading the character file makes
        // messages name that file, and the next setSource() puts the font's name back for the
        // rendering.
        const std::vector<char32_t> chars = chosenCharacters(context, m_chars, m_charsFile, m_text);
        const std::string fontName = m_font.value == "-" ? "standard input" : m_font.value;
        context.setSource(fontName);

        Font font;
        std::vector<std::string> notes;
        if (!givenCell) {
            ProportionalOptions options;
            // The source is moved, font bytes included, into the options, and both renderings
            // below use this one object.
            options.font = std::move(source);
            options.sizePoints = size.points;
            options.sizePx = size.pixels;
            options.depth = depth;
            if (m_dpi.given()) {
                // Clamped only so that the narrowing to int cannot wrap a huge number into a
                // plausible resolution.
                const NumberText dpi = wholeNumber("dpi", m_dpi.value);
                options.dpi = int(std::clamp<std::int64_t>(dpi.value, 0, 1 << 20));
            }
            // The glyphs a format's header takes measures from, whichever characters are
            // written: for the format chosen, or for a sheet the ones any format takes that
            // are not among the characters, so that it encodes later as if from the font.
            std::vector<char32_t> reference;
            // With a format chosen, only its own reference characters are gathered, even those
            // that are also to be written. For a sheet those of all formats are gathered, less the
            // chosen ones, which the sheet holds anyway. Each character is taken once, although
            // formats may share it.
            for (const GlyphFormat *f : glyphFormats(FormatFamily::Font))
                if (!format || f == format)
                    for (char32_t c : f->referenceCharacters())
                        if (std::find(reference.begin(), reference.end(), c) == reference.end()
                            && (format || std::find(chars.begin(), chars.end(), c) == chars.end()))
                            reference.push_back(c);
            GlyphList referenceGlyphs;
            // Rendered separately so that the reference glyphs do not end up among the written
            // ones. A font may lack some of them, so missing ones are skipped without a note.
            // Formats of fixed cells have no use for them.
            if (!reference.empty() && (!format || proportional)) {
                options.chars = reference;
                options.skipMissing = true;
                referenceGlyphs = renderProportional(options).font.glyphs;
            }
            // The options are used a second time, so the characters and the rule for missing ones
            // must both be set again after the reference run.
            options.chars = chars;
            options.skipMissing = m_skipMissing.given();
            // A sheet keeps the kerning for a format that writes it later.
            options.kerning = format ? format->kerns() && settings.kerning : true;
            // Nothing is cut when each glyph has its own box, hence the empty list of clipped
            // glyphs.
            ProportionalResult result = renderProportional(options);
            summarise(context, result.missing, {});
            font = std::move(result.font);
            if (format)
                settings.reference = std::move(referenceGlyphs);
            else
                font.reference = std::move(referenceGlyphs);
            // The metrics are needed to find the common cell, so the glyphs are rendered
            // proportionally first and fitted here, within the limit of the output.
            if (format && !proportional)
                font = cellFont(font, largestCell(format, layout));
        } else {
            // Renders straight into the given cell at 1 bit a pixel. The checks above have ruled
            // out proportional formats, sizes in points and deeper glyphs for this branch.
            RenderOptions render;
            render.fontPath = source.path;
            render.fontData = std::move(source.data);
            render.charset = source.charset;
            render.sizePx = *size.pixels;
            render.chars = chars;
            render.maxCell = largestCell(format, layout);
            if (m_cell.given()) {
                // The upper limit depends on the output, so a 20x20 cell is accepted for a sheet
                // or a layout and refused for the packing modes.
                const auto [width, height] = sizeOption("cell", m_cell.value, render.maxCell);
                render.cellWidth = width;
                render.cellHeight = height;
            }
            render.clip = m_clip.given();
            render.skipMissing = m_skipMissing.given();
            // Streaming works only for a plain sheet on standard output: a format and a preview
            // need the whole font at once, and a file given by --output is handled on the common
            // path below.
            if (!format && !m_preview.given() && !m_output.given())
                return streamSheet(context, render);
            RenderResult result = renderFont(render);
            summarise(context, result.missing, result.clipped);
            font.glyphs = std::move(result.glyphs);
            font.copyright = std::move(result.copyright);
        }
        // Can happen when --skip-missing has dropped every character, or when the options chose
        // none. An empty table is an error, not a result.
        if (font.glyphs.empty())
            throw InputError("no glyph is left to write: the font has none of the characters");

        // Checked before the preview or the output file is opened, so that a refusal leaves
        // nothing to undo.
        if (format)
            checkFont(*format, font, settings);
        // The picture waits in a scratch file until standard output has taken the whole
        // result: a run that fails leaves no preview behind.
        std::optional<PendingPreview> preview = pendingPreview(context, m_preview, font);
        // Optional because ResultFile opens its file on construction; it exists only when --output
        // is given.
        std::optional<ResultFile> file;
        if (m_output.given())
            file.emplace(context, m_output.value);
        TextSink &out = file ? static_cast<TextSink &>(*file) : context.out();
        if (format) {
            // Set only now, as the writer is the one that adds notes; the list lives in this
            // function and outlasts the write.
            settings.notes = &notes;
            format->write(font, settings, out);
        } else {
            writeFontSheet(font, out);
        }
        sayNotes(context, notes);
        // The result is put in place before the preview, so a run that fails at the result leaves
        // no new picture either.
        if (file)
            file->commit();
        commitPreview(context, preview);
        return ExitSuccess;
    }

private:
    // The sheet written glyph by glyph as the renderer places them, so that memory does not
    // grow with the font. A failure after the first megabyte of the sheet comes after that
    // much of it on standard output, and says so.
    static int streamSheet(Context &context, const RenderOptions &render)
    {
        // Holds back the first megabyte: a sheet smaller than that is written entirely or not at
        // all, and a longer one starts to stream once the limit is reached.
        HeldSink out(context.out(), SheetHoldBytes);
        std::size_t written = 0;
        RenderResult result;
        try {
            // One list of a single glyph is reused for every call, because writeSheet() takes a
            // list. The renderer hands over each glyph, and the next one replaces it.
            GlyphList one(1);
            result = renderFontEach(render, [&](Glyph &&glyph) {
                one.front() = std::move(glyph);
                writeSheet(one, out);
                // Counted after the write, so the number in the message below covers only glyphs
                // handed to the sink in full.
                ++written;
            });
        } catch (const InputError &) {
            // The note is needed only if part of the sheet has gone out. Before that the held text
            // is dropped with the sink, and the error alone tells the whole story.
            if (out.passing())
                context.note("the sheet on standard output is cut short: it holds the "
                             + (written == 1 ? std::string("1 glyph")
                                             : std::to_string(written) + " glyphs")
                             + " before the fault");
            // Rethrown unchanged, so the run still fails with the renderer's own message after the
            // note.
            throw;
        }
        summarise(context, result.missing, result.clipped);
        // The same rule as for an unstreamed font. It stands before the flush, while nothing has
        // been written.
        if (written == 0)
            throw InputError("no glyph is left to write: the font has none of the characters");
        // Without this, a sheet below the hold limit would never reach standard output.
        out.flush();
        return ExitSuccess;
    }

    // One line for the characters skipped and one for the glyphs clipped, each with the
    // count and the first few.
    static void summarise(Context &context, const std::vector<char32_t> &missing,
                          const std::vector<char32_t> &clipped)
    {
        // Chooses singular or plural by the count: 1 gives "1 glyph", 3 gives "3 glyphs".
        const auto count = [](std::size_t n, const char *one, const char *many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        // An empty list gives no line, so callers can pass their results without looking at them
        // first.
        if (!missing.empty())
            context.note("skipped " + count(missing.size(), "character", "characters")
                         + " the font lacks: " + firstFewGlyphs(missing));
        if (!clipped.empty())
            context.note("clipped the ink of " + count(clipped.size(), "glyph", "glyphs")
                         + " to the cell: " + firstFewGlyphs(clipped));
    }

    // Mandatory, unlike the other options here: run() refuses a command line without it.
    TextOption m_size;
    TextOption m_dpi;
    TextOption m_bpp;
    TextOption m_chars;
    TextOption m_charsFile;
    TextOption m_text;
    TextOption m_charset;
    TextOption m_encoding;
    TextOption m_cell;
    FlagOption m_clip;
    FlagOption m_skipMissing;
    TextOption m_mode;
    FlagOption m_symbol;
    TextOption m_layout;
    TextOption m_format;
    TextOption m_name;
    FlagOption m_art;
    FlagOption m_compress;
    FlagOption m_noPrefilter;
    FlagOption m_noKerning;
    TextOption m_preview;
    TextOption m_output;
    Operand m_font;
};

} // namespace

// The command classes are local to this source file, so these functions are the way to create
// them. The caller owns the result and uses it through the Subcommand interface.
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
