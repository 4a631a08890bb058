// SPDX-License-Identifier: MIT
#include "Command.h"

#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "ImageInput.h"
#include "Picture.h"

#include <MassText.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace rastercode;

namespace {

// Standard input for one run; remembers whether the command read it at all.
class StandardInput : public ByteSource
{
public:
    explicit StandardInput(std::string_view text) : m_text(text) { }

    // The flag is set by the call itself, before a byte is delivered. A command that asks for
    // input and finds it empty therefore still counts as having read, which is what the tests for
    // early refusals depend on.
    std::size_t read(char *buffer, std::size_t size) override
    {
        wasRead = true;
        return m_text.read(buffer, size);
    }

    bool wasRead = false;

private:
    TextSource m_text;
};

struct Result
{
    // No exit code of the program is -1, so a Result that was not filled in by a run cannot pass
    // for a success or for one of the expected failures.
    int code = -1;
    std::string out;
    std::string err;
    bool readInput = false;
};

// Runs one command line in the process, with a fresh source and fresh output strings, so runs
// share nothing through these. The input is taken by value and lives until the run is over, which
// keeps the view inside StandardInput valid. The overload that keeps the result in a string is the
// one used here; tests that care how the output arrives call runCommand with a sink of their own.
Result run(std::vector<std::string_view> args, std::string input = {})
{
    StandardInput source(input);
    Result result;
    result.code = runCommand(args, source, result.out, result.err);
    result.readInput = source.wasRead;
    return result;
}

// A mode outside 0..4 is named in English first, then with the window's own text.
std::string invalidMode(const std::string &command, const std::string &mode)
{
    // The three parts stand in the order they are printed: the message, the pointer to the help,
    // then InvalidModeText as a line of its own after it. The mode is passed as text because the
    // message quotes what was typed: 99999999999999999999 must come back digit for digit, although
    // its parsed value has long been capped.
    return "rastercode " + command + ": --mode " + mode + " is outside 0..4\nTry 'rastercode "
            + command + " --help'.\n" + std::string(InvalidModeText) + "\n";
}

// One row of a table of command lines: what is typed, what standard input holds, and the three
// things a run gives back. The arguments are views, so strings they point at, such as a font path,
// must outlive the table; string literals do so by themselves.
struct CommandCase
{
    const char *name;
    std::vector<std::string_view> args;
    std::string input;
    int code;
    std::string out;
    std::string err;
};

// Whether a run may read its standard input: a usage error is found before it is.
enum class Input { MayBeRead, Unread };

// Runs each command line, expecting its exit code, standard output and standard error.
template<std::size_t N>
void expectRuns(const CommandCase (&cases)[N], Input input = Input::MayBeRead)
{
    // The checks are EXPECT and not ASSERT, so a row that fails does not hide the rows after it.
    // The trace puts the row's name beside each failure, since the line number is the same for all
    // rows.
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.args, c.input);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // Only checked on request, because a table that mixes refusals with successful runs has
        // rows that must read their input.
        if (input == Input::Unread) {
            EXPECT_FALSE(result.readInput);
        }
    }
}

// Goes through the plain and the symbol commands in three groups: runs that succeed, command lines
// refused with exit code 2, and inputs refused with exit code 1. The two kinds of refusal look
// different. A usage error names the command and points to its help, while bad input names the
// source and, where it can, the line and column.
TEST(Command, RunsCommandLines)
{
    // The first rows can be checked by hand. In mode 0 a row is a byte with its leftmost pixel in
    // the highest bit used: "#...#" is 10001, or 0x11, and ".#.#." is 01010, or 0x0A. The mode 3
    // diagonal runs its rows together, three bits each from the lowest bit up, which sets bits 2,
    // 4 and 6: 0x54, with nothing left for the second byte. In mode 4 nine set pixels become 0x7F
    // and 0x03, seven bits and then two.
    const CommandCase cases[] = {
        { "encode from standard input",
          { "encode", "--mode", "0" },
          "#...#\n.#.#.\n..#..\n",
          0,
          "Simb_H_5x3  - {0x11, 0x0A, 0x04}\n",
          "" },
        { "encode, --mode=N and '-'",
          { "encode", "--mode=3", "-" },
          "#..\n.#.\n..#\n",
          0,
          "Simb_Сompress_H_8_3x3  - {0x54, 0x00}\n",
          "" },
        { "encode a PBM",
          { "encode", "--mode", "4" },
          "P1 3 3 111 111 111",
          0,
          "Simb_Сompress_H_7_3x3  - {0x7F, 0x03}\n",
          "" },
        { "decode a bare list",
          { "decode", "--mode", "0", "--width", "5", "--height=3" },
          "{0x11, 0x0A, 0x04}\n",
          0,
          "#...#\n.#.#.\n..#..\n",
          "" },
        { "decode Rasterim's line to PBM",
          { "decode", "--pbm", "--mode", "3" },
          "Simb_Сompress_H_8_3x3  - {0x54, 0x00}\n",
          0,
          "P1\n3 3\n100\n010\n001\n",
          "" },
        { "symbol encode",
          { "symbol", "encode" },
          ".###.\n#...#\n#...#\n#####\n#...#\n#...#\n#...#\n.....\n",
          0,
          "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} \n",
          "" },
        { "symbol decode to PBM",
          { "symbol", "decode", "--pbm" },
          "{16, 0, 0, 0, 0, 0, 0, 1}",
          0,
          "P1\n5 8\n10000\n00000\n00000\n00000\n00000\n00000\n00000\n00001\n",
          "" },

        { "mode 5", { "encode", "--mode", "5" }, "#", 2, "", invalidMode("encode", "5") },
        { "mode -1",
          { "decode", "--mode", "-1", "--width", "1", "--height", "1" },
          "{0}",
          2,
          "",
          invalidMode("decode", "-1") },
        { "a huge mode",
          { "encode", "--mode", "99999999999999999999" },
          "#",
          2,
          "",
          invalidMode("encode", "99999999999999999999") },

        { "no command", {}, "", 2, "", "rastercode: missing command\nTry 'rastercode --help'.\n" },
        { "unknown command",
          { "paint" },
          "",
          2,
          "",
          "rastercode: unknown command 'paint'\nTry 'rastercode --help'.\n" },
        { "symbol without command",
          { "symbol" },
          "",
          2,
          "",
          "rastercode symbol: missing 'encode' or 'decode'\nTry 'rastercode symbol --help'.\n" },
        { "unknown symbol command",
          { "symbol", "draw" },
          "",
          2,
          "",
          "rastercode symbol: unknown command 'draw'\nTry 'rastercode symbol --help'.\n" },
        { "missing mode",
          { "encode" },
          "#",
          2,
          "",
          "rastercode encode: missing --mode\nTry 'rastercode encode --help'.\n" },
        { "mode not a number",
          { "encode", "--mode", "three" },
          "#",
          2,
          "",
          "rastercode encode: --mode expects a whole number, got 'three'\nTry 'rastercode encode "
          "--help'.\n" },
        { "mode without value",
          { "decode", "--mode" },
          "",
          2,
          "",
          "rastercode decode: --mode needs a value\nTry 'rastercode decode --help'.\n" },
        { "option of another command",
          { "encode", "--mode", "0", "--pbm" },
          "#",
          2,
          "",
          "rastercode encode: unknown option '--pbm'\nTry 'rastercode encode --help'.\n" },
        { "short unknown option",
          { "symbol", "encode", "-x" },
          "",
          2,
          "",
          "rastercode symbol encode: unknown option '-x'\nTry 'rastercode symbol encode "
          "--help'.\n" },
        { "flag with a value",
          { "symbol", "decode", "--pbm=yes" },
          "",
          2,
          "",
          "rastercode symbol decode: --pbm takes no value\nTry 'rastercode symbol decode "
          "--help'.\n" },
        { "two files",
          { "encode", "--mode", "0", "a.txt", "b.txt" },
          "",
          2,
          "",
          "rastercode encode: more than one FILE: 'a.txt' and 'b.txt'\nTry 'rastercode encode "
          "--help'.\n" },
        { "bare list without size",
          { "decode", "--mode", "1" },
          "{0}",
          2,
          "",
          "rastercode decode: the array has no Rasterim header to give its size; give --width and "
          "--height\nTry 'rastercode decode --help'.\n" },

        { "width out of range",
          { "decode", "--mode", "0", "--width", "17", "--height", "1" },
          "{0}",
          2,
          "",
          "rastercode decode: --width 17 is outside 1..16\nTry 'rastercode decode --help'.\n" },
        { "height out of range",
          { "decode", "--mode", "0", "--width", "1", "--height", "0" },
          "{0}",
          2,
          "",
          "rastercode decode: --height 0 is outside 1..16\nTry 'rastercode decode --help'.\n" },
        { "a huge width is quoted as typed",
          { "decode", "--mode", "0", "--width=+099999999999999", "--height", "1" },
          "{0}",
          2,
          "",
          "rastercode decode: --width +099999999999999 is outside 1..16\nTry 'rastercode decode "
          "--help'.\n" },
        { "bad element",
          { "decode", "--mode", "0", "--width", "5", "--height", "1" },
          "{0x20}",
          1,
          "",
          "rastercode: standard input: line 1, column 2: element 1 of 1 is '0x20', but it holds "
          "the "
          "5 pixels of row 1, columns 1 to 5, so it must be at most 0x1F\n" },
        { "bad picture",
          { "encode", "--mode", "0" },
          "#?#\n",
          1,
          "",
          "rastercode: standard input: line 1, column 2: unexpected '?' in the picture; a set "
          "pixel "
          "is '#', 'X', 'x' or '1', a clear one '.', '0' or a blank\n" },
        { "symbol of the wrong size",
          { "symbol", "encode" },
          "#\n",
          1,
          "",
          "rastercode: standard input: line 1, column 1: a symbol is 5x8 pixels, but the picture "
          "is "
          "1x1; it ends with this row, its 1st\n" },
        { "symbol row too big",
          { "symbol", "decode" },
          "{32, 0, 0, 0, 0, 0, 0, 0}",
          1,
          "",
          "rastercode: standard input: line 1, column 2: element 1 of 8 is '32', but a symbol row "
          "holds 5 pixels, so it must be at most 0x1F\n" },
    };
    // Reading is left unchecked here, since the table holds successful runs as well. That usage
    // errors come before the input is read has a test of its own below.
    expectRuns(cases);
}

// Builds the text of a usage error from the command's words and the message. Errors that belong to
// no command, such as a missing one, have no words to put after the program's name and are spelled
// out in their rows instead. A trailer, where there is one, is appended by the caller.
std::string usageError(const std::string &command, const std::string &message)
{
    return "rastercode " + command + ": " + message + "\nTry 'rastercode " + command
            + " --help'.\n";
}

// Covers the commands that work on several glyphs at once: first round trips between sheets and
// tables, then the settings that each command refuses. The rows for font render name fonts like
// f.ttf only to fill the operand, since each of them is to fail on its settings.
TEST(Command, RunsFontAndBankCommandLines)
{
    // Two glyphs of 3x2 pixels. In mode 0 the rows of 'A' are 010 and 101, giving 0x02 and 0x05,
    // and both rows of 'B' are 110, giving 0x06 twice. The same numbers are expected when encoding
    // and given when decoding.
    const std::string sheet = "--- 'A' U+0041\n.#.\n#.#\n--- 'B' U+0042\n##.\n##.\n";
    // One glyph of the 5x8 pixels that a symbol needs. Its header carries no code point, yet the
    // output must show U+0041, derived from the quoted character.
    const std::string bank = "--- 'A'\n.###.\n#...#\n#...#\n#####\n#...#\n#...#\n#...#\n.....\n";
    // Several rows rest on how a glyph gets its character. A bare table starts at the blank,
    // U+0020, and counts up. In a bank a comment beside the list wins, and a list without one
    // takes its slot number: the second list is slot 1, hence U+0001. If the first list is already
    // commented U+0001, the two collide and the whole bank is refused. The --cell rows differ in
    // their upper limit, 16 pixels for the packing modes and 255 for layouts or a plain sheet.
    const CommandCase cases[] = {
        { "font encode a sheet",
          { "font", "encode", "--mode", "0" },
          sheet,
          0,
          "Simb_H_3x2  - {0x02, 0x05}  // 'A' U+0041\nSimb_H_3x2  - {0x06, 0x06}  // 'B' U+0042\n",
          "" },
        { "font encode a plain picture is today's line",
          { "font", "encode", "--mode=3" },
          "#..\n.#.\n..#\n\n\n",
          0,
          "Simb_Сompress_H_8_3x3  - {0x54, 0x00}\n",
          "" },
        { "font decode Rasterim lines",
          { "font", "decode", "--mode", "0" },
          "Simb_H_3x2  - {0x02, 0x05}  // 'A' U+0041\nSimb_H_3x2  - {0x06, 0x06}  // 'B' U+0042\n",
          0,
          "--- 'A' U+0041\n.#.\n#.#\n--- 'B' U+0042\n##.\n##.\n",
          "" },
        { "font decode a bare table with --cell",
          { "font", "decode", "--mode", "2", "--cell", "1x3" },
          "{ {0x04}, {0x01} }",
          0,
          "--- ' ' U+0020\n#\n.\n.\n--- '!' U+0021\n.\n.\n#\n",
          "" },
        { "symbol encode a sheet to Pixlet's lines",
          { "symbol", "encode", "--format", "pixlet" },
          bank,
          0,
          "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0}  // 'A' U+0041\n",
          "" },
        { "symbol decode a bank: the comment, else the slot, names the character",
          { "symbol", "decode" },
          "Symbol[8]={0x10, 0, 0, 0, 0, 0, 0, 0} // U+0041\nSymbol[8]={1, 0, 0, 0, 0, 0, 0, 0}\n",
          0,
          "--- 'A' U+0041\n#....\n.....\n.....\n.....\n.....\n.....\n.....\n.....\n"
          "--- U+0001\n....#\n.....\n.....\n.....\n.....\n.....\n.....\n.....\n",
          "" },
        { "symbol decode a bank whose slot repeats a character",
          { "symbol", "decode" },
          "Symbol[8]={0x10, 0, 0, 0, 0, 0, 0, 0} // U+0001\nSymbol[8]={1, 0, 0, 0, 0, 0, 0, 0}\n",
          1,
          "",
          "rastercode: standard input: line 2, column 1: this glyph is U+0001, like the one at "
          "line 1, column 1\n" },

        { "font without command",
          { "font" },
          "",
          2,
          "",
          usageError("font", "missing 'encode', 'decode', 'render' or 'info'") },
        { "font encode, mode 7",
          { "font", "encode", "--mode", "7" },
          sheet,
          2,
          "",
          usageError("font encode", "--mode 7 is outside 0..4") + std::string(InvalidModeText)
                  + "\n" },
        { "unknown format",
          { "font", "encode", "--mode", "0", "--format", "rust" },
          sheet,
          2,
          "",
          usageError("font encode",
                     "--format rust is unknown; use rasterim, c, arduino, python, gfx, lvgl, u8g2, "
                     "u8x8, vlw or vlw-array") },
        { "a name that is no identifier",
          { "font", "encode", "--mode", "0", "--name", "my-font" },
          sheet,
          2,
          "",
          usageError("font encode",
                     "--name 'my-font' is no C identifier: use only letters A to Z and a to z, "
                     "digits and '_'") },
        { "cell out of range",
          { "font", "decode", "--mode", "0", "--cell", "17x8" },
          "{0}",
          2,
          "",
          usageError("font decode", "--cell 17x8: the width 17 is outside 1..16") },
        { "cell without x",
          { "font", "decode", "--mode", "0", "--cell", "8" },
          "{0}",
          2,
          "",
          usageError("font decode",
                     "--cell 8: expected the width, 'x' and the height, such as "
                     "5x7") },
        { "a table without its size",
          { "font", "decode", "--mode", "0" },
          "{ {1}, {2} }",
          2,
          "",
          usageError("font decode",
                     "the text gives no cell size (no Rasterim header, no _WIDTH "
                     "and _HEIGHT macros); give --cell WxH") },
        { "a bad sheet",
          { "font", "encode", "--mode", "0" },
          "--- 'A'\n#\n--- 'A'\n#\n",
          1,
          "",
          "rastercode: standard input: line 3, column 5: 'A' U+0041 is already in the sheet, at "
          "line 1\n" },
        { "bank format for a font",
          { "symbol", "encode", "--format", "python" },
          bank,
          2,
          "",
          usageError("symbol encode", "--format python is unknown for a bank; use c or pixlet") },
        { "an empty FILE argument",
          { "encode", "--mode", "0", "" },
          "#",
          2,
          "",
          usageError("encode",
                     "the FILE argument is empty (''); give a file name, or '-' for "
                     "standard input") },

        { "render without FONT",
          { "font", "render", "--size", "12" },
          "",
          2,
          "",
          usageError("font render", "missing FONT") },
        { "render with an empty FONT",
          { "font", "render", "", "--size", "12" },
          "",
          2,
          "",
          usageError("font render", "the FONT argument is empty ('')") },
        { "render with an empty --preview",
          { "font", "render", "f.ttf", "--size", "12", "--preview", "" },
          "",
          2,
          "",
          usageError("font render",
                     "the --preview argument is empty (''); give a file name for the picture") },
        { "render without size",
          { "font", "render", "f.ttf" },
          "",
          2,
          "",
          usageError("font render", "missing --size") },
        { "render size 0",
          { "font", "render", "f.ttf", "--size", "0" },
          "",
          2,
          "",
          usageError("font render", "--size 0 is outside 1..1000") },
        { "render with two fonts",
          { "font", "render", "a.ttf", "b.ttf", "--size", "8" },
          "",
          2,
          "",
          usageError("font render", "more than one FONT: 'a.ttf' and 'b.ttf'") },
        { "render, mode and symbol",
          { "font", "render", "f.ttf", "--size", "8", "--mode", "0", "--symbol" },
          "",
          2,
          "",
          usageError("font render",
                     "--mode, --symbol and --layout exclude each other: a font table, an "
                     "HD44780 bank or a table of bitmaps") },
        { "render, format without mode",
          { "font", "render", "f.ttf", "--size", "8", "--format", "c" },
          "",
          2,
          "",
          usageError("font render", "missing --mode") },
        { "render, name without a format",
          { "font", "render", "f.ttf", "--size", "8", "--name", "x" },
          "",
          2,
          "",
          usageError("font render",
                     "--name shapes an encoded table; give --mode N, --symbol, --layout L or "
                     "--format F, or pipe the sheet to 'rastercode font encode'") },
        { "render, bad mode",
          { "font", "render", "f.ttf", "--size", "8", "--mode", "5" },
          "",
          2,
          "",
          usageError("font render", "--mode 5 is outside 0..4") + std::string(InvalidModeText)
                  + "\n" },
        { "render, clip takes no value",
          { "font", "render", "f.ttf", "--size", "8", "--clip=yes" },
          "",
          2,
          "",
          usageError("font render", "--clip takes no value") },
        { "render, cell out of range",
          { "font", "render", "f.ttf", "--size", "8", "--cell", "5x0" },
          "",
          2,
          "",
          usageError("font render", "--cell 5x0: the height 0 is outside 1..255") },
        { "render, cell beyond the packing modes",
          { "font", "render", "f.ttf", "--size", "32", "--cell", "24x32", "--mode", "0" },
          "",
          2,
          "",
          usageError("font render", "--cell 24x32: the width 24 is outside 1..16") },
        { "render, cell beyond any glyph",
          { "font", "render", "f.ttf", "--size", "32", "--cell", "24x256", "--layout", "pages" },
          "",
          2,
          "",
          usageError("font render", "--cell 24x256: the height 256 is outside 1..255") },
        { "decode, cell of a layout beyond any glyph",
          { "font", "decode", "--layout", "pages", "--cell", "256x8" },
          "",
          2,
          "",
          usageError("font decode", "--cell 256x8: the width 256 is outside 1..255") },
    };
    // These rows mix sheets that must be read with settings refused beforehand, so whether the
    // input was touched is not compared.
    expectRuns(cases);
}

// The order matters to a person at a terminal: a command that read first would sit waiting for
// input before it could say that its options are wrong.
TEST(Command, UsageErrorsAndInvalidModesLeaveStandardInputUnread)
{
    // Different reasons to refuse, found at different points: a mode out of range, a mode that is
    // missing, a width beyond 16, and an option that belongs to another command. The input "#" is
    // a valid picture for encode, so a command that went on to read it would have something to
    // work with.
    const std::vector<std::vector<std::string_view>> commandLines = {
        { "encode", "--mode", "7" },
        { "decode", "--mode", "-1" },
        { "encode" },
        { "decode", "--mode", "0", "--width", "40" },
        { "symbol", "encode", "--mode", "1" },
    };
    for (const auto &args : commandLines) {
        // Only the first and last words go into the trace, enough to tell these command lines
        // apart.
        SCOPED_TRACE(std::string(args[0]) + " " + std::string(args.back()));
        const Result result = run(args, "#");
        // Any failure will do here. The exact codes and messages are compared in the tables above;
        // this test is about the flag after it.
        EXPECT_NE(result.code, 0);
        EXPECT_FALSE(result.readInput);
    }
}

// Help has to win over whatever else is on the line. The row with --mode 9 shows it: the mode is
// outside 0..4, yet -h turns the run into a success with the help on standard output and nothing
// on standard error.
TEST(Command, HelpOnEveryLevel)
{
    // Each row gives the start of the expected help. Where a synopsis continues on further lines
    // the text stops early and has no newline; where it ends in one, the synopsis line must end
    // there too.
    const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
        { { "--help" }, "Usage: rastercode COMMAND [OPTIONS] [FILE]\n" },
        { { "-h" }, "Usage: rastercode COMMAND [OPTIONS] [FILE]\n" },
        { { "encode", "--help" }, "Usage: rastercode encode --mode N [FILE]\n" },
        { { "encode", "--mode", "9", "-h" }, "Usage: rastercode encode --mode N [FILE]\n" },
        { { "decode", "--help" },
          "Usage: rastercode decode --mode N [--width W --height H] [--pbm] [FILE]\n" },
        { { "symbol", "--help" }, "Usage: rastercode symbol encode [--format F] [--name NAME]" },
        { { "symbol", "encode", "--help" },
          "Usage: rastercode symbol encode [--format F] [--name NAME] [--art] [FILE]\n\n" },
        { { "symbol", "decode", "--help" }, "Usage: rastercode symbol decode [--pbm] [FILE]\n" },
        { { "font", "--help" }, "Usage: rastercode font encode [--mode N] [--format F]" },
        { { "font", "encode", "--help" }, "Usage: rastercode font encode [--mode N] [--format F]" },
        { { "font", "decode", "-h" },
          "Usage: rastercode font decode [--mode N | --layout L | --format F]\n" },
        { { "font", "render", "--help" }, "Usage: rastercode font render FONT --size SIZE" },
        { { "image", "--help" }, "Usage: rastercode image encode [--color C] [--layout L]" },
        { { "image", "decode", "-h" },
          "Usage: rastercode image decode [--color C] [--layout L] [--size WxH]\n" },
    };
    for (const auto &[args, firstLine] : cases) {
        SCOPED_TRACE(std::string(firstLine));
        const Result result = run(args);
        EXPECT_EQ(result.code, 0);
        // The output is streamed into the failure message, because a failed starts_with would
        // otherwise report only that it was false.
        EXPECT_TRUE(result.out.starts_with(firstLine)) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// The version is the program's and not a command's, so each level prints the same line. The row
// for encode also shows that --version works without the --mode that the command otherwise insists
// on.
TEST(Command, VersionOnEveryLevel)
{
    for (const auto &args :
         std::vector<std::vector<std::string_view>> { { "--version" },
                                                      { "encode", "--version" },
                                                      { "symbol", "--version" },
                                                      { "symbol", "decode", "--version" } }) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 0);
        // Adjacent string literals are joined by the compiler, so the version macro must expand to
        // a string literal. The comparison is for the whole output, with nothing before or after
        // the line.
        EXPECT_EQ(result.out, "rastercode " RASTERCODE_VERSION "\n");
    }
}

// Gives a file and standard input at once, with different contents, so the result shows which of
// them was used. Mode 2 packs columns with the top pixel in the higher bit: the left column is set
// above and clear below, 10 or 0x02, and the right one is the reverse, 0x01.
TEST(Command, ReadsANamedFile)
{
    const std::filesystem::path path
            = std::filesystem::path(testing::TempDir()) / "rastercode_command_test.txt";
    {
        // Written in binary mode so that the newlines reach the command as single bytes on any
        // platform.
        std::FILE *file = std::fopen(path.string().c_str(), "wb");
        // ASSERT ends the test here, since writing through a null stream would crash the whole
        // test program.
        ASSERT_NE(file, nullptr);
        std::fputs("#.\n.#\n", file);
        // Closing flushes the buffered bytes. The command opens the file by name on its own and
        // would find it empty if this came after the run.
        std::fclose(file);
    }
    // The argument list holds views, so the name is kept in a string that lives as long as they
    // do.
    const std::string name = path.string();
    const Result result = run({ "encode", "--mode", "2", name }, "not this");
    std::filesystem::remove(path);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "Simb_V_2x2  - {0x02, 0x01}\n");
    // Standard input held "not this", which is no picture; the flag proves that it was not even
    // looked at.
    EXPECT_FALSE(result.readInput);
}

// A file that cannot be opened counts as bad input, exit code 1, and not as a usage error: the
// command line itself is well formed. There is accordingly no pointer to the help.
TEST(Command, AMissingFileIsBadInput)
{
    const Result result = run({ "symbol", "decode", "no/such/file.txt" });
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    // Only the start is compared. What follows the colon is the system's own wording for the
    // error, which differs between platforms and locales.
    EXPECT_TRUE(result.err.starts_with("rastercode: no/such/file.txt: cannot open it: "))
            << result.err;
}

// Repetition is refused even where it would do no harm. "--mode 0 --mode=1" shows that both
// spellings count as the same option, the flag given twice could only mean one thing, and the name
// is the same both times. Accepting the harmless cases would leave the reader to guess which value
// wins in the others.
TEST(Command, AnOptionGivenTwiceIsAUsageError)
{
    const CommandCase cases[] = {
        { "a number twice",
          { "encode", "--mode", "0", "--mode=1" },
          "#",
          2,
          "",
          usageError("encode", "--mode is given more than once; give it once") },
        { "a flag twice",
          { "decode", "--mode", "0", "--pbm", "--width", "1", "--height", "1", "--pbm" },
          "{0}",
          2,
          "",
          usageError("decode", "--pbm is given more than once; give it once") },
        { "a name twice, the same both times",
          { "font", "encode", "--mode", "0", "--name", "a", "--name", "a" },
          "#",
          2,
          "",
          usageError("font encode", "--name is given more than once; give it once") },
    };
    // Each row of this table is refused while the command line is parsed, so here the stricter
    // check can be made for the whole table.
    expectRuns(cases, Input::Unread);
}

// Each format holds a name to its own language: C and C++ with what the header uses for
// the C headers, Python for Python.
TEST(Command, ChecksTheNameAgainstTheFormatsLanguage)
{
    // The smallest sheet that encodes, one glyph of one pixel. It is valid, so whether a row
    // passes depends on its name and format alone.
    const std::string sheet = "--- 'A'\n#\n";
    // The rows come in contrasting groups. "static" and "int" are fine for Python but "def" is
    // not, while C takes "def" and refuses "and", a keyword of C++. PROGMEM is free in the plain C
    // header and taken in the Arduino one, which includes <avr/pgmspace.h>. "int8" is no reserved
    // word, but its size macro would be INT8_WIDTH, a name <stdint.h> has already.
    const struct
    {
        const char *format;
        const char *name;
        // Holds the text that follows the quoted name in the message, so the expected error is put
        // together from the row.
        const char *why; // empty: accepted
    } cases[] = {
        { "python", "def", "is no Python name: it is a keyword of Python" },
        { "python", "True", "is no Python name: it is a keyword of Python" },
        { "python", "None", "is no Python name: it is a keyword of Python" },
        { "python", "static", "" },
        { "python", "int", "" },
        { "c", "and", "is no C identifier: it is a keyword of C or C++" },
        { "c", "char8_t", "is no C identifier: it is a keyword of C or C++" },
        { "c", "uint8_t", "is no C identifier: the header uses it already, from <stdint.h>" },
        { "c", "UINT32_MAX", "is no C identifier: the header uses it already, from <stdint.h>" },
        { "c", "int8",
          "is no C identifier: its macro INT8_WIDTH would clash with one of <stdint.h>" },
        { "c", "main",
          "is no C identifier: compilers take 'main' for the program's function and warn of a "
          "table" },
        { "c", "True", "" },
        { "c", "def", "" },
        { "c", "PROGMEM", "" },
        { "arduino", "PROGMEM",
          "is no C identifier: the header uses it already, from <stdint.h> and <avr/pgmspace.h>" },
        { "arduino", "memcpy_P",
          "is no C identifier: the header uses it already, from <stdint.h> and <avr/pgmspace.h>" },
        { "arduino", "uint32_t",
          "is no C identifier: the header uses it already, from <stdint.h> and <avr/pgmspace.h>" },
        { "arduino", "glyphs", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.name);
        const Result result = run(
                { "font", "encode", "--mode", "0", "--format", c.format, "--name", c.name }, sheet);
        // An empty reason marks a name that must be accepted. It is then enough that the name
        // occurs in the output as it was typed, whatever the format writes around it.
        if (*c.why == '\0') {
            EXPECT_EQ(result.code, 0) << result.err;
            EXPECT_NE(result.out.find(c.name), std::string::npos);
        } else {
            EXPECT_EQ(result.code, 2);
            EXPECT_EQ(result.err,
                      usageError("font encode", "--name '" + std::string(c.name) + "' " + c.why));
            // The name is checked against the format's language before the sheet is read, so a
            // refused name leaves standard input alone.
            EXPECT_FALSE(result.readInput);
        }
    }
}

// A parser that skipped what it did not understand between rows would return glyphs from a damaged
// table and shift nothing the user could notice. These rows fix that stray text is refused at its
// exact position, and that a declared row length must agree with the cell size.
TEST(Command, FontDecodeRefusesWhatDoesNotBelongToATable)
{
    const std::string macros = "#define F_WIDTH 5\n#define F_HEIGHT 1\n";
    // The columns can be counted: "static const uint8_t f[2][1] = { " is 33 characters, so the
    // stray 'g' stands in column 34, and the '7' after the nine characters of the first row and
    // its blank in column 43. In the third row the error points at the 2 in the macro and not at a
    // table row, since the macro is what disagrees. The last row is the same text with a matching
    // length, and its bytes 1 and 2 decode to the rightmost pixel and the one beside it.
    const CommandCase cases[] = {
        { "junk before a row",
          { "font", "decode", "--mode", "0" },
          macros + "static const uint8_t f[2][1] = { garbage { 0x01 }, { 0x02 } };\n",
          1,
          "",
          "rastercode: standard input: line 3, column 34: unexpected 'g' among the rows of a "
          "table; its rows are braced lists joined by commas\n" },
        { "junk after a row",
          { "font", "decode", "--mode", "0" },
          macros + "static const uint8_t f[2][1] = { { 0x01 } 7, { 0x02 } };\n",
          1,
          "",
          "rastercode: standard input: line 3, column 43: unexpected '7' among the rows of a "
          "table; its rows are braced lists joined by commas\n" },
        { "rows shorter than the table's _BYTES",
          { "font", "decode", "--mode", "0" },
          macros + "#define F_BYTES 2\nstatic const uint8_t f[2][F_BYTES] = { {1}, {2} };\n",
          1,
          "",
          "rastercode: standard input: line 3, column 17: F_BYTES is 2, but a 5x1 glyph in mode 0 "
          "takes 1\n" },
        { "rows of their _BYTES",
          { "font", "decode", "--mode", "0" },
          macros + "#define F_BYTES 1\nstatic const uint8_t f[2][F_BYTES] = { {1}, {2} };\n",
          0,
          "--- ' ' U+0020\n....#\n--- '!' U+0021\n...#.\n",
          "" },
    };
    expectRuns(cases);
}

// A font of another format, or one cut short, is refused for what it is rather than for
// the first byte that makes no sense in it.
TEST(Command, FontDecodeSaysWhatTheTextIs)
{
    // The font strings are escaped twice: the decoder receives a backslash and a digit and has to
    // read the escapes itself, as a C compiler would. "\1\0" is therefore two bytes. In the last
    // row the declared 30 elements are 29 bytes and the closing NUL, against the two that are
    // there, and column 51 is the quote that ends the string, the point where more data was due.
    const CommandCase cases[] = {
        { "a GFX header read as u8g2",
          { "font", "decode", "--format", "u8g2" },
          "const GFXglyph fGlyphs[] PROGMEM = { { 0, 1, 1, 2, 0, 0 } };\n",
          1,
          "",
          "rastercode: standard input: the text is a GFX font header, not a u8g2 font\n" },
        { "a u8g2 font read as GFX",
          { "font", "decode", "--format", "gfx" },
          "const uint8_t f[3] U8G2_FONT_SECTION(\"f\") = \"\\1\\0\";\n",
          1,
          "",
          "rastercode: standard input: the text is a u8g2 font, not a GFX font header\n" },
        { "a u8g2 font cut short",
          { "font", "decode", "--format", "u8g2" },
          "const uint8_t f[30] U8G2_FONT_SECTION(\"f\") = \"\\1\\0\";\n",
          1,
          "",
          "rastercode: standard input: line 1, column 51: f is declared [30] (29 bytes and the "
          "string's closing NUL), but its string holds 2 bytes: the font is cut short\n" },
    };
    expectRuns(cases);
}

// A comment that names no code point cannot give a glyph its character: what decodes must
// encode back.
TEST(Command, ABankCommentedWithASurrogateIsRefused)
{
    // U+D800 is a surrogate, one half of a UTF-16 pair and no character by itself. Falling back to
    // the slot number would hide the mistake, so the list is refused although its bytes are fine.
    // The second list is correct and shows that one bad comment refuses the whole bank.
    const Result result = run({ "symbol", "decode" },
                              "Symbol[8]={0x10, 0, 0, 0, 0, 0, 0, 0} // U+D800\n"
                              "Symbol[8]={1, 0, 0, 0, 0, 0, 0, 0} // U+0041\n");
    EXPECT_EQ(result.code, 1);
    // Column 42 is the U of the code: the list takes 37 characters, then come a blank, the two
    // slashes and another blank. The message states the rule in full, so the user can correct the
    // comment without looking it up.
    EXPECT_EQ(result.err,
              "rastercode: standard input: line 1, column 42: 'U+D800' in the comment beside this "
              "list is no code point: a character is U+ and 4 to 6 hex digits, U+0000 to U+10FFFF "
              "without the surrogates\n");
}

// Reads a whole file as bytes. Binary mode matters for the PNG files that pass through here, where
// translated line ends would spoil the data. A file that cannot be opened gives an empty string
// and no error, so callers that depend on the contents check for that themselves.
std::string fileText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Kept at namespace scope because the tables of several tests hold views into it. The directory
// comes from a macro set by the build, so the tests do not depend on where they are started.
const std::string TinyFont = std::string(GLYPH_TESTDATA) + "/tiny6x8.bdf";

// Characters left out and ink cut off are reported on standard error, one line for each kind,
// while the sheet still goes to standard output. The exit code stays 0 as long as a glyph is left
// to write.
TEST(Command, FontRenderSummarisesWhatItSkipsAndClips)
{
    // Messages name the font by the path given on the command line, as they do for a named input.
    const std::string prefix = "rastercode: " + TinyFont + ": ";
    // The second row shows how a long list is cut: 0x100 to 0x1FF are 256 characters, five are
    // named and 251 counted. With no glyph left there are two lines, the summary and then the
    // reason for exit code 1. In the last row "A-" has nothing after the hyphen, so it is no range
    // and the hyphen is a character of its own. The output column is left empty because the loop
    // below does not compare it.
    const CommandCase cases[] = {
        { "a range written with characters",
          { "font", "render", TinyFont, "--size", "8", "--chars", "A-C", "--skip-missing" },
          "",
          0,
          "",
          prefix + "skipped 2 characters the font lacks: 'B' U+0042 and 'C' U+0043\n" },
        { "more missing than are named",
          { "font", "render", TinyFont, "--size", "8", "--chars", "A,0x100-0x1FF",
            "--skip-missing" },
          "",
          0,
          "",
          prefix
                  + "skipped 256 characters the font lacks: 'Ā' U+0100, 'ā' U+0101, 'Ă' U+0102, "
                    "'ă' U+0103, 'Ą' U+0104 and 251 more\n" },
        { "none left",
          { "font", "render", TinyFont, "--size", "8", "--chars", "0x4E2D", "--skip-missing" },
          "",
          1,
          "",
          prefix + "skipped 1 character the font lacks: '中' U+4E2D\n" + prefix
                  + "no glyph is left to write: the font has none of the characters\n" },
        { "clipped",
          { "font", "render", TinyFont, "--size", "8", "--chars", "AÅ", "--cell", "6x8", "--clip" },
          "",
          0,
          "",
          prefix + "clipped the ink of 1 glyph to the cell: 'Å' U+00C5\n" },
        { "a literal '-' comes last",
          { "font", "render", TinyFont, "--size", "8", "--chars", "A-", "--skip-missing" },
          "",
          0,
          "",
          prefix + "skipped 1 character the font lacks: '-' U+002D\n" },
    };
    // Not expectRuns, since the output is a whole sheet of which only one thing matters here: that
    // 'A', which the font has, was written in spite of what was skipped.
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.args, c.input);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.err, c.err);
        // The row that ends with exit code 1 has no glyph to look for.
        if (c.code == 0) {
            EXPECT_NE(result.out.find("--- 'A' U+0041"), std::string::npos) << result.out;
        }
    }
}

// A u8g2 build mode of fixed boxes cuts the ink of many glyphs at once: one line counts
// them, as for --clip, instead of a line for each glyph.
TEST(Command, FontRenderSummarisesTheGlyphsABuildModeCuts)
{
    // A bitmap font installed on the system and not part of the test data.
    const std::string font = "/usr/share/fonts/X11/misc/6x13.pcf.gz";
    // Stops with a hint at the package list. Without this check a machine that lacks the font
    // would fail further down with a message about the command, which would mislead.
    ASSERT_TRUE(std::filesystem::exists(font)) << "see scripts/packages.txt";
    // A to H are eight glyphs, each cut by the box of build mode 3. The expected line names the
    // first five and counts the other three, the same limit that applies to skipped characters.
    const Result result = run({ "font", "render", font, "--size", "13", "--chars", "A-H",
                                "--format", "u8g2", "--mode", "3" });
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.err,
              "rastercode: " + font
                      + ": build mode 3 cut off ink of 8 glyphs: 'A' U+0041, 'B' U+0042, 'C' "
                        "U+0043, 'D' U+0044, 'E' U+0045 and 3 more\n");
}

// A GFX font holds codes up to 0xFF: Cyrillic goes in at its CP1251 codes and comes back
// as Cyrillic; without the code page it would be refused.
TEST(Command, AGfxFontStoresCharactersThroughACodePage)
{
    const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The shared part of two command lines, the second of which only adds the code page. The views
    // refer to the string above, which outlives both runs.
    const std::vector<std::string_view> render
            = { "font", "render", sans, "--size", "9pt", "--text", "AЖя", "--format", "gfx" };
    // First the refusal without a code page: U+0416 is above 0xFF, so it cannot be stored under
    // its own number. This shows that the option below is what makes the difference.
    const Result refused = run(render);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("'Ж' U+0416 is beyond U+00FF"), std::string::npos) << refused.err;

    std::vector<std::string_view> args = render;
    // Appended to a copy, so the command line without the code page stays as it was.
    args.insert(args.end(), { "--encoding", "CP1251" });
    const Result header = run(args);
    // ASSERT, because the header is the input of the runs that follow; going on with an empty one
    // would only add failures that say nothing new.
    ASSERT_EQ(header.code, 0) << header.err;
    // 'Ж' is CP1251's 0xC6 and 'я' its 0xFF: the font runs from 'A' to 0xFF.
    EXPECT_NE(header.out.find("  0x41, 0xFF, "), std::string::npos) << header.out;

    // The header stores bare codes and the decoder is told which page they belong to. With the
    // same page the characters come back as they went in.
    const Result sheet
            = run({ "font", "decode", "--format", "gfx", "--encoding", "CP1251" }, header.out);
    ASSERT_EQ(sheet.code, 0) << sheet.err;
    for (const char *label : { "--- 'A' U+0041 ", "--- 'Ж' U+0416 ", "--- 'я' U+044F " })
        EXPECT_NE(sheet.out.find(label), std::string::npos) << label;
    // 0xC6 has to turn into U+0416. Finding U+00C6 as well would mean that the code was also taken
    // as a code point.
    EXPECT_EQ(sheet.out.find("U+00C6"), std::string::npos);
    // "windows-1251" is another name of the same page. The result must be equal byte for byte to
    // the first header, so neither the alias nor the way through the sheet may leave a trace.
    const Result again
            = run({ "font", "encode", "--format", "gfx", "--encoding", "windows-1251" }, sheet.out);
    EXPECT_EQ(again.out, header.out);

    // Read without the code page, the codes are Latin-1's.
    const Result latin = run({ "font", "decode", "--format", "gfx" }, header.out);
    // The opposite check: the same bytes without the option give the Latin-1 character with code
    // 0xC6. The header therefore does not say which page it was made with, and the user has to.
    EXPECT_NE(latin.out.find("--- 'Æ' U+00C6 "), std::string::npos);
}

// The characters of a sheet's glyphs, its reference glyphs aside: "--- 'A' U+0041" each.
std::vector<std::string> sheetHeaders(const std::string &sheet)
{
    std::vector<std::string> headers;
    std::istringstream lines(sheet);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("--- ") && !line.ends_with(" reference"))
            headers.push_back(line.substr(0, line.find(' ', line.find("U+"))));
    return headers;
}

// --chars reads "ab-cd" as a range and a comma as the end of a piece; --text takes a
// string as it stands and --chars-file the characters of a file of strings, and the three
// join in one order whatever the order they are given in.
TEST(Command, FontRenderTakesCharactersFromTextAndFiles)
{
    const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const std::vector<std::string_view> render = { "font", "render", mono, "--size", "12" };
    // Returns the common command line with more arguments at its end. It copies, so each row of
    // the tables starts from the same beginning.
    const auto with = [&](std::vector<std::string_view> more) {
        std::vector<std::string_view> args = render;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Unlike CommandCase, a row here expects the list of glyphs in order and not the text of the
    // sheet, which would tie the test to the font's pixels.
    const struct
    {
        const char *name;
        std::vector<std::string_view> args;
        std::string input;
        // The order is part of the expectation. In the last row the options are given as --text,
        // --chars-file, --chars, yet the glyphs are a, b, c from --chars, then z from the file,
        // whose c is there already, then x and the comma from --text. In the row with the file,
        // "Start" and "Stop" share three letters, and neither the byte order mark nor the line
        // ends become glyphs.
        std::vector<std::string> headers;
    } cases[] = {
        { "a range in --chars",
          with({ "--chars", "ab-cd" }),
          "",
          { "--- 'a' U+0061", "--- 'b' U+0062", "--- 'c' U+0063", "--- 'd' U+0064" } },
        { "no range in --text",
          with({ "--text", "ab-cd" }),
          "",
          { "--- 'a' U+0061", "--- 'b' U+0062", "--- '-' U+002D", "--- 'c' U+0063",
            "--- 'd' U+0064" } },
        { "a comma in --text",
          with({ "--text", "Hi, you" }),
          "",
          { "--- 'H' U+0048", "--- 'i' U+0069", "--- ',' U+002C", "--- ' ' U+0020",
            "--- 'y' U+0079", "--- 'o' U+006F", "--- 'u' U+0075" } },
        { "the strings of a file, its line ends aside",
          with({ "--chars-file", "-" }),
          "\xEF\xBB\xBFStart\r\nStop\n",
          { "--- 'S' U+0053", "--- 't' U+0074", "--- 'a' U+0061", "--- 'r' U+0072",
            "--- 'o' U+006F", "--- 'p' U+0070" } },
        { "all three, in one order, each character once",
          with({ "--text", "x,", "--chars-file", "-", "--chars", "a-c" }),
          "cz\n",
          { "--- 'a' U+0061", "--- 'b' U+0062", "--- 'c' U+0063", "--- 'z' U+007A",
            "--- 'x' U+0078", "--- ',' U+002C" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.args, c.input);
        EXPECT_EQ(result.code, 0) << result.err;
        // Standard error must be empty, so a character that the font lacked or a glyph that was
        // cut would show up here even though the run succeeded.
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(sheetHeaders(result.out), c.headers);
    }

    const CommandCase refused[] = {
        { "a file that is no UTF-8", with({ "--chars-file", "-" }),
          "ok\nab\xFF"
          "c\n",
          1, "",
          "rastercode: standard input: line 2, column 3: byte 0xFF starts no valid UTF-8 "
          "character\n" },
        { "a file of line ends alone", with({ "--chars-file", "-" }), "\n\r\n", 1, "",
          "rastercode: standard input: the file holds no character, only line ends\n" },
        { "an empty text", with({ "--text", "" }), "", 2, "",
          usageError("font render", "--text is empty") },
        { "a range that runs backwards", with({ "--chars", "0x7E-0x20" }), "", 2, "",
          usageError("font render", "--chars: the range '0x7E-0x20' runs backwards") },
        { "the font and the file both standard input",
          { "font", "render", "-", "--size", "12", "--chars-file", "-" },
          "",
          2,
          "",
          usageError("font render", "FONT and --chars-file cannot both be standard input ('-')") },
    };
    // The rows with a file on standard input have to read it before they can refuse it, so the
    // default is used.
    expectRuns(refused);
}

// The font formats and layouts: what does not go together is a usage error found before
// the font is opened (f.ttf does not exist).
TEST(Command, FontFormatsAndLayoutsRefuseWhatDoesNotGoTogether)
{
    // One row for each pair of settings that contradict each other or mean nothing together. Most
    // messages also say what to do instead, and the rows hold that part too, so a change of the
    // advice has to be made here as well.
    const struct
    {
        const char *name;
        std::vector<std::string_view> args;
        // Part of the expected error, to be found anywhere in it. Some rows end in a newline: that
        // pins the end of the sentence, so the message must stop there and not go on with
        // "--format c takes none", for instance.
        std::string message;
    } cases[] = {
        { "points for a given cell",
          { "font", "render", "f.ttf", "--size", "9pt", "--cell", "8x8" },
          "--size 9pt: points are for glyphs in their own boxes; give the size in pixels with "
          "--cell" },
        { "points that are no number",
          { "font", "render", "f.ttf", "--size", "ninept", "--format", "gfx" },
          "--size ninept: expected points such as 9pt or 10.5pt" },
        { "a resolution without points",
          { "font", "render", "f.ttf", "--size", "12", "--dpi", "96", "--format", "gfx" },
          "--dpi sets the resolution of a size in points; give --size with a pt suffix, such "
          "as 9pt" },
        { "a cell for proportional glyphs",
          { "font", "render", "f.ttf", "--size", "12", "--format", "u8g2", "--cell", "8x8" },
          "--cell is for fixed cells; --format u8g2 keeps every glyph in its own box" },
        { "a build mode beyond u8g2's",
          { "font", "render", "f.ttf", "--size", "12", "--format", "u8g2", "--mode", "4" },
          "--mode 4 is outside 0..3 for --format u8g2" },
        { "a mode for a format without modes",
          { "font", "render", "f.ttf", "--size", "12", "--format", "gfx", "--mode", "0" },
          "--format gfx has no modes; leave out --mode" },
        { "a layout and a mode",
          { "font", "render", "f.ttf", "--size", "12", "--layout", "pages", "--mode", "0" },
          "--mode, --symbol and --layout exclude each other: a font table, an HD44780 bank or "
          "a table of bitmaps" },
        { "an unknown layout",
          { "font", "encode", "--layout", "columns" },
          "--layout columns is unknown; use rows-msb, rows-lsb or pages" },
        { "a layout in a font format",
          { "font", "encode", "--layout", "pages", "--format", "gfx" },
          "--format gfx does not take --layout; use c, arduino or python" },
        { "a GFX name the header uses",
          { "font", "encode", "--format", "gfx", "--name", "GFXfont" },
          "--name 'GFXfont' is no C identifier: the header uses it already, from <stdint.h> and "
          "the GFX library's font types" },
        { "decode two ways",
          { "font", "decode", "--mode", "0", "--format", "u8g2" },
          "--mode, --layout and --format exclude each other: give the one that says what the "
          "text is" },
        { "decode a format that is not read",
          { "font", "decode", "--format", "python" },
          "--format python is not one to read; use gfx, lvgl, u8g2, u8x8, vlw or vlw-array, "
          "or --mode N for the table formats" },
        { "decode a cell of a font that states its sizes",
          { "font", "decode", "--format", "gfx", "--cell", "8x8" },
          "--format gfx states every glyph's size; leave out --cell" },
        { "pick a font of a GFX header",
          { "font", "decode", "--format", "gfx", "--name", "x" },
          "--name picks one font of a file of u8g2 or u8x8 fonts; give --format u8g2 or u8x8" },
        { "a depth that is none",
          { "font", "render", "f.ttf", "--size", "12", "--bpp", "3" },
          "--bpp 3 is none of 1, 2, 4 or 8 bits a pixel" },
        { "grey for a format of black and white",
          { "font", "render", "f.ttf", "--size", "12", "--bpp", "4", "--format", "gfx" },
          "--format gfx holds 1 bit a pixel; leave out --bpp 4" },
        { "grey for a packing mode",
          { "font", "render", "f.ttf", "--size", "12", "--bpp", "2", "--mode", "0" },
          "--format rasterim holds 1 bit a pixel; leave out --bpp 2" },
        { "black and white for a format of grey alone",
          { "font", "render", "f.ttf", "--size", "12", "--bpp", "1", "--format", "vlw" },
          "--format vlw holds 8 bits a pixel; leave out --bpp 1" },
        { "fewer levels than a format of grey holds",
          { "font", "render", "f.ttf", "--size", "12", "--bpp", "4", "--format", "vlw-array" },
          "--format vlw-array holds 8 bits a pixel; leave out --bpp 4" },
        { "a cell for a smooth font",
          { "font", "render", "f.ttf", "--size", "12", "--format", "vlw", "--cell", "8x8" },
          "--cell is for fixed cells; --format vlw keeps every glyph in its own box" },
        { "a smooth font array's name that is no C identifier",
          { "font", "render", "f.ttf", "--size", "12", "--format", "vlw-array", "--name",
            "Final-Frontier28" },
          "--name 'Final-Frontier28' is no C identifier" },
        { "an empty output file",
          { "font", "encode", "--format", "vlw", "--output", "" },
          "the --output argument is empty (''); give a file name for the result" },
        { "grey for a layout",
          { "font", "render", "f.ttf", "--size", "12", "--bpp", "8", "--layout", "pages" },
          "--layout writes 1 bit a pixel; leave out --bpp 8" },
        { "grey for a bank",
          { "font", "render", "f.ttf", "--size", "8", "--bpp", "2", "--symbol" },
          "--symbol writes 1 bit a pixel; leave out --bpp 2" },
        { "a cell for a grey sheet",
          { "font", "render", "f.ttf", "--size", "12", "--bpp", "4", "--cell", "8x8" },
          "--cell is for fixed cells; a sheet of --bpp 4 keeps every glyph in its own box" },
        { "a threshold out of range",
          { "font", "encode", "--format", "gfx", "--threshold", "256" },
          "--threshold 256 is outside 1..255, the ink at which a grey pixel is set" },
        { "a code page for a table of code points",
          { "font", "encode", "--mode", "0", "--format", "c", "--encoding", "CP1251" },
          "--encoding is for the formats that store character codes in a code page, --format "
          "gfx; --format c takes none" },
        { "a code page for a layout",
          { "font", "render", "f.ttf", "--size", "12", "--layout", "pages", "--encoding",
            "CP1251" },
          "--encoding is for the formats that store character codes in a code page, --format "
          "gfx; --format c takes none\n" },
        { "a code page for a sheet",
          { "font", "render", "f.ttf", "--size", "12", "--encoding", "CP1251" },
          "--encoding is for the formats that store character codes in a code page, --format "
          "gfx\n" },
        { "a code page for a table read back",
          { "font", "decode", "--mode", "0", "--encoding", "CP1251" },
          "--encoding is for the formats that store character codes in a code page, --format "
          "gfx\n" },
        { "a code page of two bytes a character",
          { "font", "decode", "--format", "gfx", "--encoding", "GB2312" },
          "--encoding GB2312 is no character set of one byte a character; use ASCII, "
          "ISO8859-1," },
        { "a code page that does not exist",
          { "font", "render", "f.ttf", "--size", "9pt", "--format", "gfx", "--encoding", "CP9999" },
          "--encoding CP9999 is no character set of one byte a character" },
    };
    // The same four checks hold for each row, so exit code and output are not repeated in the
    // table.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.args);
        EXPECT_EQ(result.code, 2);
        // A command that began its header before it had checked everything would leave a fragment
        // here.
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Several rows are encode and decode commands, which would take a sheet or a table from
        // standard input; none of them may get that far.
        EXPECT_FALSE(result.readInput);
    }
}

// A grey sheet from the renderer: its own boxes at the depth asked, drawn in the preview;
// a format of black and white takes it only reduced at a threshold.
TEST(Command, GreyGlyphsGoIntoSheetsAndAreReducedOnlyWhenAsked)
{
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The comma in --chars separates pieces, so this asks for two glyphs, 'A' and 'o'. At 4 bits a
    // pixel has one of 16 levels of ink.
    const Result grey
            = run({ "font", "render", font, "--size", "16", "--bpp", "4", "--chars", "A,o" });
    ASSERT_EQ(grey.code, 0) << grey.err;
    EXPECT_TRUE(grey.out.starts_with("bpp 4\ncopyright Copyright (c) 2003 by Bitstream"));
    // The lines belong together: ascent 15 and descent 4 add up to the line height of 19.
    // advance16 is the advance in sixteenths of a pixel, and 175 / 16 is 10.94, which the whole
    // advance beside it rounds to 11. The kerning between the chosen characters is kept as a
    // fraction of a pixel.
    EXPECT_NE(grey.out.find("\nline-height 19\nascent 15\ndescent 4\nsize 16\n"
                            "underline-position 0\nunderline-thickness 1\n"
                            "kerning U+0041 U+0041 0.4453125\nkerning U+0041 U+006F -0.28125\n"
                            "--- 'A' U+0041 left=0 "
                            "top=12 advance=11 advance16=175\n"),
              std::string::npos)
            << grey.out;
    EXPECT_NE(grey.out.find_first_of("123456789ABCDE"), std::string::npos) << grey.out;

    // The sheet is well formed, but the format cannot hold it. The command asks for a threshold
    // and does not pick one itself, since the choice decides how the glyphs look. As this shows
    // only once the sheet has been read, the exit code is 1.
    const Result refused = run({ "font", "encode", "--format", "gfx" }, grey.out);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "rastercode: standard input: the sheet holds 4 bits a pixel, but --format gfx "
              "holds 1 bit a pixel; give --threshold N to set the pixels of at least N of 255 "
              "ink\n");
    // A layout of bitmaps has one bit a pixel too, so it refuses the grey sheet in the same way.
    // Only the code is compared, the wording having been checked above.
    const Result refusedLayout = run({ "font", "encode", "--layout", "rows-msb" }, grey.out);
    EXPECT_EQ(refusedLayout.code, 1);

    // Reduced at the threshold: the pixels of at least that much ink, and nothing else.
    const Result reduced
            = run({ "font", "encode", "--format", "gfx", "--threshold", "136" }, grey.out);
    ASSERT_EQ(reduced.code, 0) << reduced.err;
    const Result back = run({ "font", "decode", "--format", "gfx" }, reduced.out);
    ASSERT_EQ(back.code, 0) << back.err;
    // The expected glyphs are worked out without the command: the grey sheet is read by the
    // library and reduced with the same threshold. If level 15 stands for the full 255, a level is
    // worth 17, and 136 is 8 * 17, so levels 8 and up are set.
    Font expected = readFontSheet(grey.out);
    for (Glyph &glyph : expected.glyphs) {
        glyph.picture = reduceToBlackAndWhite(glyph.picture, 136);
        // The metrics are compared as a whole further down, so the fraction that the grey sheet
        // carries would make equal glyphs look different.
        glyph.metrics->fineAdvance.reset(); // GFX holds whole pixels
    }
    // The GFX font fills the codes between with empty glyphs; the two keep their boxes.
    const Font decoded = readFontSheet(back.out);
    // Goes through the expected glyphs and looks each one up by its code point. Comparing the two
    // lists by position would fail, because the decoded font has more glyphs.
    for (const Glyph &glyph : expected.glyphs) {
        const auto found
                = std::find_if(decoded.glyphs.begin(), decoded.glyphs.end(),
                               [&](const Glyph &g) { return g.codePoint == glyph.codePoint; });
        // Must come before the next lines, which use the iterator; at the end of the list it
        // points at no glyph.
        ASSERT_NE(found, decoded.glyphs.end());
        EXPECT_EQ(found->picture, glyph.picture);
        // Compares the box's position and the advance as well as the picture. A glyph with the
        // right pixels on the wrong baseline would pass the line above and fail here.
        EXPECT_EQ(found->metrics, glyph.metrics);
    }
}

// The sheet is the one editable form of a font: rendering to a sheet and encoding it gives
// the bytes of rendering straight, for the formats of own boxes and for the ones of fixed
// cells (which take the cell the renderer would give), whichever characters are chosen.
TEST(Command, RenderingThroughTheSheetGivesTheBytesOfRenderingStraight)
{
    const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const std::string serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    const std::string tiny = std::string(GLYPH_TESTDATA) + "/tiny6x8.bdf";
    // Fonts, sizes and characters are varied together with the output. The rows include a size in
    // points, a proportional and a monospaced font, characters beyond Latin and a small bitmap
    // font, so both ways of giving a glyph its box are used with more than one font.
    const struct
    {
        std::string font;
        std::vector<std::string_view> size; // and the characters
        // These arguments are put at the end of both font render and font encode, so a row may use
        // only options that the two commands share.
        std::vector<std::string_view> output;
    } cases[] = {
        { sans, { "--size", "9pt", "--chars", "0x20-0x7E" }, { "--format", "gfx" } },
        { serif, { "--size", "13", "--text", "Hello, world" }, { "--format", "gfx" } },
        { sans, { "--size", "12", "--chars", "0x30-0x39" }, { "--format", "u8g2" } },
        { serif, { "--size", "11", "--chars", "a-z" }, { "--format", "u8g2", "--mode", "1" } },
        { mono, { "--size", "10", "--chars", "0x20-0x7E" }, { "--format", "u8g2", "--mode", "2" } },
        { sans, { "--size", "8", "--chars", "A-D" }, { "--format", "u8x8" } },
        { mono, { "--size", "12", "--chars", "AgЖ" }, { "--mode", "0", "--format", "c" } },
        { tiny, { "--size", "8", "--chars", "AЖ" }, { "--mode", "3", "--format", "arduino" } },
        { mono, { "--size", "14", "--chars", "0-9" }, { "--layout", "pages" } },
        { sans,
          { "--size", "10", "--chars", "0x41-0x5A" },
          { "--layout", "rows-lsb", "--format", "python" } },
    };
    for (const auto &c : cases) {
        // Three command lines come from one row: render to a sheet, the same with the output
        // options for the direct way, and encode with the output options alone. Encode gets
        // neither size nor font, so whatever it needs of them has to be in the sheet.
        std::vector<std::string_view> render = { "font", "render", c.font };
        render.insert(render.end(), c.size.begin(), c.size.end());
        std::vector<std::string_view> straight = render;
        straight.insert(straight.end(), c.output.begin(), c.output.end());
        std::vector<std::string_view> encode = { "font", "encode" };
        encode.insert(encode.end(), c.output.begin(), c.output.end());
        // Position 1 of each list is the value of its first option, such as 9pt and gfx, enough to
        // recognise the row.
        SCOPED_TRACE(c.font + " " + std::string(c.size[1]) + " " + std::string(c.output[1]));

        const Result direct = run(straight);
        ASSERT_EQ(direct.code, 0) << direct.err;
        const Result sheet = run(render);
        ASSERT_EQ(sheet.code, 0) << sheet.err;
        const Result encoded = run(encode, sheet.out);
        ASSERT_EQ(encoded.code, 0) << encoded.err;
        // Compares the complete text and not the decoded glyphs, so a difference in a comment, a
        // name or a size field counts too. Each run before this was asserted to succeed, so two
        // empty outputs cannot pass as equal.
        EXPECT_EQ(encoded.out, direct.out);
    }
}

// A sheet of cells, written by hand or read from a table, goes to the formats of boxes too:
// each cell stands on the baseline and advances by its width, and comes back as the cells.
TEST(Command, ASheetOfCellsGoesToTheFormatsOfBoxesAndBack)
{
    // Cells whose ink reaches every edge: no format trims them.
    const std::string cells = "--- 'A'\n###\n#.#\n###\n--- 'B'\n#.#\n.#.\n#.#\n";
    // The reference for the way back: the cells encoded directly as a C table, before any format
    // of boxes has touched them.
    const Result table = run({ "font", "encode", "--mode", "0", "--format", "c" }, cells);
    ASSERT_EQ(table.code, 0) << table.err;
    for (const char *format : { "gfx", "u8g2", "u8x8" }) {
        SCOPED_TRACE(format);
        // The name is given to have a fixed identifier in the header. It plays no part in the
        // comparison, since the decoded sheet is encoded again without one, as the reference was.
        const Result boxes = run({ "font", "encode", "--format", format, "--name", "f" }, cells);
        ASSERT_EQ(boxes.code, 0) << boxes.err;
        const Result sheet = run({ "font", "decode", "--format", format }, boxes.out);
        ASSERT_EQ(sheet.code, 0) << sheet.err;
        // The decoding is still checked for this format, only the comparison is left out, as a 3x3
        // cell does not keep its size there.
        if (std::string(format) == "u8x8")
            continue; // its tiles are cells of 8 x 8
        const Result back = run({ "font", "encode", "--mode", "0", "--format", "c" }, sheet.out);
        ASSERT_EQ(back.code, 0) << back.err;
        // Equal tables mean that size, pixels and characters all survived, including the cell
        // size, which the second encoding has to work out from boxes and advances.
        EXPECT_EQ(back.out, table.out);
    }
}

// Proportional glyphs: the characters a font lacks are summed up in one line as for fixed
// cells, and a sheet with metrics goes to each font format and back.
TEST(Command, ProportionalFontsGoThroughEveryFontFormat)
{
    // The same 256 missing characters as in the test for sheets, now with a font format as the
    // output. The line on standard error must not change with the format.
    const Result missing = run({ "font", "render", TinyFont, "--size", "8", "--chars",
                                 "A,0x100-0x1FF", "--skip-missing", "--format", "gfx" });
    EXPECT_EQ(missing.code, 0) << missing.err;
    EXPECT_EQ(missing.err,
              "rastercode: " + TinyFont
                      + ": skipped 256 characters the font lacks: 'Ā' U+0100, 'ā' U+0101, 'Ă' "
                        "U+0102, 'ă' U+0103, 'Ą' U+0104 and 251 more\n");
    // The opposite of a missing character: the small font does have U+0416, but a GFX font cannot
    // hold its code. That is refused and not skipped, and nothing reaches standard output, not
    // even the part for 'A'.
    const Result beyond = run(
            { "font", "render", TinyFont, "--size", "8", "--chars", "AЖ", "--format", "gfx" });
    EXPECT_EQ(beyond.code, 1);
    EXPECT_EQ(beyond.out, "");
    EXPECT_NE(beyond.err.find("U+0416"), std::string::npos) << beyond.err;

    // The starting point for the rest of the test. The name "tiny" is used again further down to
    // find the declaration in the generated text.
    const Result sheet = run({ "font", "render", TinyFont, "--size", "8", "--chars", "A",
                               "--format", "u8g2", "--name", "tiny" });
    ASSERT_EQ(sheet.code, 0) << sheet.err;
    const Result decoded = run({ "font", "decode", "--format", "u8g2" }, sheet.out);
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    // A u8g2 font keeps no line height; its sheet gives the largest box's height, which a
    // GFX font needs.
    EXPECT_NE(decoded.out.find("line-height 7\n--- 'A' U+0041 left="), std::string::npos)
            << decoded.out;
    // The sheet decoded from u8g2 is passed to each format, u8g2 included, and read back. For GFX
    // this works only because the sheet has a line height, which the check above makes sure of.
    for (const char *format : { "gfx", "u8g2", "u8x8" }) {
        SCOPED_TRACE(format);
        const Result encoded
                = run({ "font", "encode", "--format", format, "--name", "tiny" }, decoded.out);
        ASSERT_EQ(encoded.code, 0) << encoded.err;
        const Result back = run({ "font", "decode", "--format", format }, encoded.out);
        ASSERT_EQ(back.code, 0) << back.err;
        // Only asks for some ink. The formats may draw different boxes around the glyph, so the
        // sheets are not compared as text.
        EXPECT_NE(back.out.find("#"), std::string::npos) << back.out;
    }

    // A font of three bytes, declared without a length, is refused with what is wrong, and
    // nothing is written.
    std::string broken = sheet.out;
    // The first character of the string data: the search starts at the section macro, so an
    // earlier "= " cannot be taken for it, and 2 skips the equals sign and the blank.
    const std::size_t literal = broken.find("= ", broken.find("U8G2_FONT_SECTION")) + 2;
    // Replaces everything up to the semicolon by three octal escapes, the bytes 1, 0 and 9. The
    // backslashes are doubled because the broken font is source text that the decoder has to read.
    broken.replace(literal, broken.find(';', literal) - literal, "\"\\1\\0\\11\"");
    // The offset 4 leaves the position on the bracket itself, so the replacement below covers both
    // brackets with the number between them. The length has to go: were it still there, the font
    // would be refused for holding fewer bytes than declared, and the check of the header would
    // not be reached.
    const std::size_t length = broken.find("tiny[") + 4;
    broken.replace(length, broken.find(']', length) + 1 - length, "[]");
    const Result refused = run({ "font", "decode", "--format", "u8g2" }, broken);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    // The message names the real reason, that three bytes cannot hold a header of 23.
    EXPECT_NE(refused.err.find("a u8g2 font has a header of 23 bytes"), std::string::npos)
            << refused.err;
}

TEST(Command, FontInfoDescribesAFontFromAFileOrStandardInput)
{
    // The numbers agree with each other: 4, 1 and 1 characters in the three blocks make the 6 in
    // the line above them. The family and the rest come from the font, and the file's name does
    // not appear, so the same text is expected for a file and for standard input.
    const std::string description = "family: Tiny\n"
                                    "style: Regular\n"
                                    "format: BDF\n"
                                    "outlines: no\n"
                                    "bitmap sizes: 8 px\n"
                                    "character map: Unicode\n"
                                    "characters: 6\n"
                                    "blocks:\n"
                                    "  U+0000..U+007F Basic Latin: 4 of 128\n"
                                    "  U+0080..U+00FF Latin-1 Supplement: 1 of 128\n"
                                    "  U+0400..U+04FF Cyrillic: 1 of 256\n";
    // In the second row the bytes of the font are passed in as a string, with '-' as the operand.
    // The row that has no font in its input leaves the error empty, because the loop compares that
    // one in its own way.
    const CommandCase cases[] = {
        { "a file", { "font", "info", TinyFont }, "", 0, description, "" },
        { "standard input", { "font", "info", "-" }, fileText(TinyFont), 0, description, "" },
        { "no font", { "font", "info", "-" }, "no font here\n", 1, "", "" },
        { "missing FONT", { "font", "info" }, "", 2, "", usageError("font info", "missing FONT") },
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.args, c.input);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        // For input that is no font only the start of the message is fixed: it must name the
        // source. The reason after it is left open, while the other rows compare the whole of
        // standard error.
        if (c.code == 1) {
            EXPECT_TRUE(result.err.starts_with("rastercode: standard input: ")) << result.err;
        } else {
            EXPECT_EQ(result.err, c.err);
        }
    }
}

TEST(Command, FontRenderReadsTheFontInTheCharacterSetGiven)
{
    // koi8r6x8.bdf states KOI8-R and holds Ж at byte 0xF6, where CP1251 has ц.
    const std::string font = std::string(GLYPH_TESTDATA) + "/koi8r6x8.bdf";
    // The reference run uses the character set that the font states itself. Its picture for U+0416
    // is compared with the second run's.
    const Result koi8 = run({ "font", "render", font, "--size", "8", "--chars", "Ж" });
    ASSERT_EQ(koi8.code, 0) << koi8.err;
    // Byte 0xF6 is looked at through another page, so the same glyph must be found under U+0446.
    // The option overrides what the font says about itself.
    const Result cp1251
            = run({ "font", "render", font, "--size", "8", "--chars", "ц", "--charset", "CP1251" });
    ASSERT_EQ(cp1251.code, 0) << cp1251.err;
    const std::size_t glyph = cp1251.out.find("--- 'ц' U+0446 ");
    // Has to hold before the comparison, which cuts the text at this position; substr throws when
    // it is given npos. Both texts are cut at the end of the header line, so only the character in
    // the header may differ.
    ASSERT_NE(glyph, std::string::npos) << cp1251.out;
    // The same picture under the other character.
    EXPECT_EQ(cp1251.out.substr(cp1251.out.find('\n', glyph)),
              koi8.out.substr(koi8.out.find('\n', koi8.out.find("--- 'Ж'"))));
    // Without --charset the font has no ц.
    EXPECT_EQ(run({ "font", "render", font, "--size", "8", "--chars", "ц" }).code, 1);
    const Result unknown
            = run({ "font", "render", font, "--size", "8", "--charset", "EBCDIC-MARS" });
    // An unknown name must fail and be quoted. Falling back to the font's own set would return
    // wrong characters without a word.
    EXPECT_NE(unknown.code, 0);
    EXPECT_NE(unknown.err.find("EBCDIC-MARS"), std::string::npos) << unknown.err;
}

// Records how the result arrives.
class RecordingSink : public TextSink
{
public:
    // Counts the calls as well as keeping the text, so a test can tell a result that was handed
    // over in one piece from one that was written as it was made. The parameter hides the member
    // of the same name, hence this-> below.
    void write(std::string_view text) override
    {
        ++writes;
        this->text.append(text);
    }
    int writes = 0;
    std::string text;
};

// Uses the overload of runCommand that takes a sink. With the one that fills a string the result
// is empty after a failure in any case, so a command that wrote too early would go unnoticed.
TEST(Command, WritesTheResultAsItIsMadeAndNothingOfARefusedOne)
{
    // Builds a sheet of nine glyphs, 'A' to 'I', each with a first row of five pixels and seven
    // shorter rows. The same sheet serves a format without a limit on the number of glyphs and a
    // bank that takes eight.
    std::string sheet;
    for (char c = 'A'; c <= 'I'; ++c)
        sheet += std::string("--- '") + c + "'\n#....\n.\n.\n.\n.\n.\n.\n.\n";
    std::string err;
    {
        RecordingSink out;
        TextSource in(sheet);
        const std::string_view args[] = { "font", "encode", "--mode", "0", "--format", "c" };
        EXPECT_EQ(runCommand(args, in, out, err), 0) << err;
        // More than nine calls for nine glyphs. A result gathered in memory and written at the end
        // would arrive in a single call.
        EXPECT_GT(out.writes, 9); // at least a piece a glyph
        EXPECT_NE(out.text.find("'I' U+0049"), std::string::npos);
    }
    {
        // Nine glyphs are one too many for a bank: refused before a byte is written.
        RecordingSink out;
        TextSource in(sheet);
        const std::string_view args[] = { "symbol", "encode" };
        EXPECT_EQ(runCommand(args, in, out, err), 1);
        // Checks calls and not text: even an empty piece would count as having started the output.
        EXPECT_EQ(out.writes, 0);
        // The message names the first glyph that does not fit, the ninth, so the user knows where
        // to cut the sheet.
        EXPECT_EQ(err,
                  "rastercode: standard input: the sheet has 9 glyphs, but an HD44780 holds 8 "
                  "custom characters; 'I' U+0049 is the first one too many\n");
    }
}

// A sink that fails, as standard output on a full disk does.
class FullSink : public TextSink
{
public:
    // Fails at the first piece, so the command is stopped in the middle of writing and not while
    // it closes its output.
    void write(std::string_view) override { throw OutputFailed(); }
};

// The input is a valid picture, and the only thing that can fail is the output. The exception must
// end as exit code 1 and not leave runCommand. The message names neither the source nor the
// command's help, since neither has anything to do with it.
TEST(Command, AnOutputThatFailsIsBadInputWithItsOwnMessage)
{
    FullSink out;
    TextSource in("#\n");
    std::string err;
    const std::string_view args[] = { "encode", "--mode", "0" };
    EXPECT_EQ(runCommand(args, in, out, err), 1);
    EXPECT_EQ(err, "rastercode: cannot write to standard output\n");
}

// Takes every piece but cannot hand them on, as standard output on a full disk buffers
// the result and fails only when flushed.
class UnflushableSink : public TextSink
{
public:
    void write(std::string_view) override { }
    // The counterpart of the sink above: here the failure shows only at the end, when the command
    // has already handed over everything.
    void flush() override { throw OutputFailed(); }
};

// A run with --preview has two results, the sheet and a picture. If the picture were written
// before the output was flushed, a failed run would leave a preview of a font that the user did
// not get.
TEST(Command, APreviewStaysAwayWhenTheResultCannotBeWritten)
{
    // A directory of its own, so that the check at the end can ask whether it is empty and does
    // not have to know which names might have been used.
    const std::filesystem::path dir
            = std::filesystem::temp_directory_path() / "rastercode_preview_unflushed";
    // Removes what an interrupted earlier run may have left, which would otherwise make the check
    // at the end fail for the wrong reason. remove_all is content with a path that does not exist.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "a.png").string();
    UnflushableSink out;
    TextSource in("");
    std::string err;
    const std::string font = std::string(GLYPH_TESTDATA) + "/tiny6x8.bdf";
    const std::string_view args[]
            = { "font", "render", font, "--size", "8", "--chars", "A", "--preview", png };
    // write() accepts everything, so this code can come only from flush(). A command that did not
    // flush before ending would return 0 here.
    EXPECT_EQ(runCommand(args, in, out, err), 1);
    EXPECT_EQ(err, "rastercode: cannot write to standard output\n");
    // Catches a temporary file left beside the target as well as the preview itself.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

// ---- image encode and image decode ----

// A picture whose frame, diagonal and dots show any mix-up of bits, bytes, rows or pages.
Picture imagePattern(int width, int height)
{
    Picture picture(width, height);
    // The last term is not symmetric in x and y: (3, 4) gives 21 + 12 = 33, a multiple of 11, and
    // is set, while (4, 3) gives 28 + 9 = 37 and is clear. Swapping the axes would leave the
    // diagonal where it is, so these dots are what shows it.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             x == 0 || y == 0 || x == width - 1 || y == height - 1 || x == y
                                     || (x * 7 + y * 3) % 11 == 0);
    return picture;
}

// The picture as a PNG file's bytes.
std::string pngOf(const Picture &picture)
{
    const std::filesystem::path path
            = std::filesystem::path(testing::TempDir()) / "rastercode_image_test.png";
    writePicturePng(picture, path.string());
    const std::string bytes = fileText(path.string());
    std::filesystem::remove(path);
    return bytes;
}

// The checksum that PNG chunks carry, the usual CRC-32 computed bit by bit with the reversed
// polynomial. It is slower than one with a table, but the only use here is over 17 bytes.
std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char byte : bytes) {
        // Each byte is mixed into the low end and then shifted out in eight steps. Subtracting the
        // low bit from zero gives a mask of all ones or all zeros, so the polynomial is applied
        // only when the bit shifted out was 1.
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion belongs to the definition, as does the start value of all ones. Without
    // either, the decoder would reject the header for its checksum before it looked at the size.
    return ~crc;
}

// The PNG with another size in its header, whose checksum is made right again: only the
// size lies.
std::string withPngSize(std::string png, std::uint32_t width, std::uint32_t height)
{
    // Writes four bytes with the highest first, as PNG stores its numbers. 4097 is 0x1001 and
    // becomes 00 00 10 01.
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            png[at + std::size_t(i)] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    // IHDR: its type at 12, the width at 16, the height at 20, the checksum at 29.
    put(16, width);
    put(20, height);
    // Has to come after both sizes, since it covers them. The checksum runs over the chunk's type
    // and data, 4 and 13 bytes from offset 12, and so ends just before offset 29, where it is
    // stored.
    put(29, crc32(std::string_view(png).substr(12, 17)));
    return png;
}

// Each of these can be decided from the command line alone, whatever the picture looks like, so
// the input must be left alone even though a good one is waiting.
TEST(Command, ImageCommandsRefuseBadSettingsBeforeReadingTheInput)
{
    // A valid picture for the encode rows: if a setting were wrongly accepted, the run would
    // succeed and the row would fail plainly.
    const std::string png = pngOf(imagePattern(37, 23));
    // Some values are close to valid ones. The threshold goes to 256 here, so 257 is the first one
    // refused, and "50%" fails at the percent sign although it begins with digits. "0x8" is the
    // width 0 and the height 8 and not a hexadecimal number. "8x4097" is one above the limit. XBM
    // has a fixed layout, so asking for pages is refused and not ignored.
    const CommandCase cases[] = {
        { "an unknown layout",
          { "image", "encode", "--layout", "columns" },
          png,
          2,
          "",
          usageError("image encode",
                     "--layout columns is unknown; use rows-msb, rows-lsb or pages") },
        { "XBM in pages",
          { "image", "encode", "--format", "xbm", "--layout", "pages" },
          png,
          2,
          "",
          usageError("image encode",
                     "XBM rows are rows-lsb, the leftmost pixel in bit 0; --layout pages would "
                     "write a file that no XBM reader shows right") },
        { "an unknown format",
          { "image", "encode", "--format", "bmp" },
          png,
          2,
          "",
          usageError("image encode",
                     "--format bmp is unknown; use c, arduino, python, xbm, bin or lvgl") },
        { "threshold 257",
          { "image", "encode", "--threshold", "257" },
          png,
          2,
          "",
          usageError("image encode", "--threshold 257 is outside 0..256") },
        { "threshold -1",
          { "image", "encode", "--threshold=-1" },
          png,
          2,
          "",
          usageError("image encode", "--threshold -1 is outside 0..256") },
        { "a threshold that is no number",
          { "image", "encode", "--threshold", "50%" },
          png,
          2,
          "",
          usageError("image encode", "--threshold expects a whole number, got '50%'") },
        { "an unknown dither",
          { "image", "encode", "--dither", "random" },
          png,
          2,
          "",
          usageError("image encode",
                     "--dither random is unknown; use none, floyd-steinberg, atkinson or "
                     "ordered") },
        { "a name that is no identifier",
          { "image", "encode", "--name", "my-logo" },
          png,
          2,
          "",
          usageError("image encode",
                     "--name 'my-logo' is no C identifier: use only letters A to Z and a to z, "
                     "digits and '_'") },
        { "a name whose macro clashes with <stdint.h>",
          { "image", "encode", "--name", "int8" },
          png,
          2,
          "",
          usageError("image encode",
                     "--name 'int8' is no C identifier: its macro INT8_WIDTH would clash with "
                     "one of <stdint.h>") },
        { "a name the Arduino header uses",
          { "image", "encode", "--format", "arduino", "--name", "PROGMEM" },
          png,
          2,
          "",
          usageError("image encode",
                     "--name 'PROGMEM' is no C identifier: the header uses it already, from "
                     "<stdint.h> and <avr/pgmspace.h>") },
        { "a Python keyword",
          { "image", "encode", "--format", "python", "--name", "None" },
          png,
          2,
          "",
          usageError("image encode",
                     "--name 'None' is no Python name: it is a keyword of Python") },
        { "a layout given twice",
          { "image", "encode", "--layout", "pages", "--layout", "pages" },
          png,
          2,
          "",
          usageError("image encode", "--layout is given more than once; give it once") },
        { "--pbm and --png",
          { "image", "decode", "--pbm", "--png", "x.png" },
          "",
          2,
          "",
          usageError("image decode",
                     "--pbm and --png exclude each other: the picture goes to standard output "
                     "or to a PNG file") },
        { "an empty --png",
          { "image", "decode", "--png", "" },
          "",
          2,
          "",
          usageError("image decode",
                     "the --png argument is empty (''); give a file name for the picture") },
        { "a size of no width",
          { "image", "decode", "--size", "0x8" },
          "",
          2,
          "",
          usageError("image decode", "--size 0x8: the width 0 is outside 1..4096") },
        { "a size beyond 4096",
          { "image", "decode", "--size", "8x4097" },
          "",
          2,
          "",
          usageError("image decode", "--size 8x4097: the height 4097 is outside 1..4096") },
    };
    expectRuns(cases, Input::Unread);
}

// A picture that comes out all clear or all set is written, and standard error says so
// with what to try: a white logo on a transparent background would be an array of zeros.
TEST(Command, AUniformPictureIsWrittenWithANote)
{
    // The note goes out under the input's name, like the messages about bad input, although the
    // run succeeds.
    const std::string prefix = "rastercode: standard input: ";
    // The advice depends on the options that were given, and the rows cover this. With a clear
    // picture it proposes --invert, unless --invert was what made it clear, and then to leave it
    // out. The number in the advice is the threshold in use: 200 where it was given, otherwise
    // 128. The last row has pixels of both kinds and must produce no note at all.
    const struct
    {
        std::vector<std::string_view> args;
        std::string picture;
        std::string note; // empty: none
    } cases[] = {
        { { "image", "encode" },
          "...\n...\n",
          prefix
                  + "every pixel of the picture is clear, so every byte is 0; --invert sets the "
                    "light pixels, or a --threshold above 128 sets lighter ones\n" },
        { { "image", "encode", "--threshold", "200" },
          "###\n###\n",
          prefix
                  + "every pixel of the picture is set, so every bit is 1; --invert sets the "
                    "light pixels instead, or a --threshold below 200 sets fewer\n" },
        { { "image", "encode", "--invert" },
          "###\n###\n",
          prefix
                  + "every pixel of the picture is clear, so every byte is 0; leave out --invert, "
                    "or a --threshold above 128 sets lighter ones\n" },
        { { "image", "encode" }, "#..\n..#\n", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        const Result result = run(c.args, c.picture);
        // A uniform picture may be just what the user wants, so it is no error: the code is 0 and
        // the array is written.
        EXPECT_EQ(result.code, 0);
        EXPECT_NE(result.out.find("static const uint8_t picture[PICTURE_BYTES]"),
                  std::string::npos);
        // The whole of standard error is compared, so in the last row even an unrelated message
        // would be noticed.
        EXPECT_EQ(result.err, c.note);
    }
}

TEST(Command, ImageCommandsRefuseBadInputAndWriteNothing)
{
    // Two rows cut or alter this picture, so their damage is the only thing wrong with it.
    const std::string png = pngOf(imagePattern(37, 23));
    const std::string xbm = "#define x_width 6\n#define x_height 2\n"
                            "static unsigned char x_bits[] = {\n   0x05, 0x32 };\n";
    // Made by the command itself, so the layout in it is worded as the encoder words it. Decoding
    // it with another layout must be refused, since the bytes alone cannot show which one is
    // right.
    const std::string pagesHeader = run({ "image", "encode", "--layout", "pages" }, "#.\n.#\n").out;
    const std::string prefix = "rastercode: standard input: ";
    // The binary inputs are built with an explicit length, because a string made from a literal
    // alone would end at its first zero byte. The exit code depends on what helps: damaged data
    // give 1, while a size or layout that an option can supply gives 2. A picture above 4096
    // pixels is of the second kind, as --fit would make it readable. The PBM of 4097 rows has no
    // pixel data at all and is refused for its size, so the size is checked before the data is
    // looked for.
    const CommandCase cases[] = {
        { "a JPEG cut short",
          { "image", "encode" },
          std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10),
          1,
          "",
          prefix + "the JPEG cannot be read: JPEG datastream contains no image\n" },
        { "a GIF cut short",
          { "image", "encode" },
          std::string("GIF89a\x01\x00\x01\x00", 10),
          1,
          "",
          prefix + "the GIF is cut short: its data end early\n" },
        { "a BMP cut short",
          { "image", "encode" },
          std::string("BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14),
          1,
          "",
          prefix
                  + "the BMP is cut short: its header ends at byte 18, but the file ends at byte "
                    "14\n" },
        { "a WebP cut short",
          { "image", "encode" },
          std::string("RIFF\x24\x00\x00\x00WEBPVP8 ", 16),
          1,
          "",
          prefix + "the WebP cannot be read: it is cut short\n" },
        { "a TIFF file",
          { "image", "encode" },
          std::string("II*\x00\x08\x00\x00\x00", 8),
          1,
          "",
          prefix
                  + "this is a TIFF picture; the pictures read are PNG, JPEG, GIF, BMP, WebP, SVG, "
                    "PBM, PGM, PPM and ASCII art\n" },
        { "an SVG of no size",
          { "image", "encode" },
          std::string("<?xml version=\"1.0\"?>\n<svg/>", 28),
          1,
          "",
          prefix
                  + "the SVG states no size: it has neither a width and height in absolute "
                    "units nor a viewBox\n" },
        { "a PNG cut short",
          { "image", "encode" },
          png.substr(0, png.size() / 2),
          1,
          "",
          prefix + "the PNG is cut short: its data ends early\n" },
        { "a PNG whose header gives more rows than its data holds",
          { "image", "encode" },
          withPngSize(png, 4000, 4000),
          1,
          "",
          prefix + "the PNG cannot be read: Not enough image data\n" },
        { "a PNG beyond 4096",
          { "image", "encode" },
          withPngSize(png, 4097, 1),
          2,
          "",
          "rastercode image encode: the PNG is 4097x1 pixels, larger than 4096 a side: a "
          "picture this large is read only to be fitted to a smaller size; give --fit WxH\n"
          "Try 'rastercode image encode --help'.\n" },
        { "a PBM beyond 4096",
          { "image", "encode", "--format", "xbm" },
          "P4\n1 4097\n",
          2,
          "",
          "rastercode image encode: the PBM is 1x4097 pixels, larger than 4096 a side: a "
          "picture this large is read only to be fitted to a smaller size; give --fit WxH\n"
          "Try 'rastercode image encode --help'.\n" },
        { "an XBM with too few bytes",
          { "image", "decode" },
          xbm.substr(0, xbm.find(", 0x32")) + " };\n",
          1,
          "",
          prefix
                  + "line 4, column 9: the bytes end after 1, but a 6x2 picture in layout "
                    "rows-lsb takes 2\n" },
        { "a size that disagrees with the XBM's",
          { "image", "decode", "--size", "6x3" },
          xbm,
          1,
          "",
          prefix + "line 2, column 18: x_height is 2, but --size gives 3\n" },
        { "a layout that disagrees with the header's",
          { "image", "decode", "--layout", "rows-msb" },
          pagesHeader,
          1,
          "",
          prefix + "the text says layout pages, but --layout is rows-msb\n" },
        { "a bare list without its size",
          { "image", "decode", "--layout", "pages" },
          "{ 0x3C, 0x42 }",
          2,
          "",
          usageError("image decode",
                     "the text gives no size (no _width and _height macros); give --size WxH") },
        { "a bare list without its layout",
          { "image", "decode", "--size", "2x8" },
          "{ 0x3C, 0x42 }",
          2,
          "",
          usageError("image decode",
                     "the text names no layout (one of rows-msb, rows-lsb or pages); give "
                     "--layout") },
    };
    // Most rows are refused because of what the input holds, so it must have been read.
    expectRuns(cases);
}

// Every layout in every format that can hold it, at a size whose rows end mid-byte and
// whose last page is cut short: what encode writes, decode reads back to the picture.
TEST(Command, ImagesComeBackThroughEveryLayoutAndFormat)
{
    // 37 pixels are four bytes and five bits, and 23 rows are two pages of eight and seven rows
    // more, so neither direction comes out even.
    const Picture picture = imagePattern(37, 23);
    const std::string png = pngOf(picture);
    // Twelve combinations, of which two are skipped because XBM exists in one layout only; ten
    // remain. Each starts again from the same PNG.
    for (const std::string_view layout : { "rows-msb", "rows-lsb", "pages" }) {
        for (const std::string_view format : { "c", "arduino", "python", "xbm" }) {
            if (format == "xbm" && layout != "rows-lsb")
                continue;
            SCOPED_TRACE(std::string(layout) + " " + std::string(format));
            // XBM's layout is its default.
            std::vector<std::string_view> args = { "image", "encode", "--format", format };
            if (format != "xbm")
                args.insert(args.end(), { "--layout", layout });
            const Result encoded = run(args, png);
            ASSERT_EQ(encoded.code, 0) << encoded.err;
            EXPECT_EQ(encoded.err, "");
            // No option tells decode what it is reading. Size and layout have to come from the
            // encoded text alone.
            const Result decoded = run({ "image", "decode" }, encoded.out);
            EXPECT_EQ(decoded.code, 0) << decoded.err;
            // Compares with the drawing of the original picture and not with another run, so an
            // error that encode and decode had in common in reading the PNG would show.
            EXPECT_EQ(decoded.out, asciiArt(picture));
            // The same text with its layout stated, which is allowed as long as the two agree. It
            // also goes through the second output format, where the packed bytes are compared.
            const Result pbm = run({ "image", "decode", "--layout", layout, "--pbm" }, encoded.out);
            EXPECT_EQ(pbm.code, 0) << pbm.err;
            EXPECT_EQ(pbm.out, rawPbm(picture));
        }
    }
}

// The SSD1306's buffer: pixel (x, y) is bit y % 8 of byte x + 128 * (y / 8).
TEST(Command, A128x64PictureIsTheSsd1306BufferPixelByPixel)
{
    // A full screen of the controller: eight pages of 128 bytes each.
    const Picture picture = imagePattern(128, 64);
    const Result encoded
            = run({ "image", "encode", "--layout", "pages", "--format", "c" }, pngOf(picture));
    ASSERT_EQ(encoded.code, 0) << encoded.err;
    std::vector<unsigned> bytes;
    // The text between "] = {" and "};" is the list of bytes. The first pattern is five characters
    // long, which is where the 5 below comes from, and it stays clear of the brackets in the
    // declaration's length.
    const std::size_t open = encoded.out.find("] = {");
    const std::size_t close = encoded.out.find("};", open);
    ASSERT_NE(close, std::string::npos) << encoded.out;
    std::istringstream list(encoded.out.substr(open + 5, close - open - 5));
    // std::stoul skips leading blanks and line breaks and takes the 0x prefix in base 16, so the
    // pieces between the commas need no trimming.
    for (std::string value; std::getline(list, value, ',');)
        bytes.push_back(unsigned(std::stoul(value, nullptr, 16)));
    // 128 * 64 / 8 is 1024. Asserted, because the loop below indexes the list without a check of
    // its own.
    ASSERT_EQ(bytes.size(), 1024u);
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // An example: pixel (3, 10) lies in the second page, so its byte is 3 + 128 * 1 = 131,
            // and its bit is 10 % 8 = 2. The formula is written out here and not taken from the
            // library, so the two check each other.
            const bool bit = (bytes[std::size_t(x + 128 * (y / 8))] >> (y % 8)) & 1;
            // The counter goes up only for a wrong pixel, because && stops before it otherwise.
            // Only the first one is reported with its position; a shifted picture would else print
            // thousands of lines.
            if (bit != picture.pixel(x, y) && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel: (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Makes runs of blanks one and drops those at both ends. A blank is skipped while the result is
// empty or already ends in one; what remains at the end is removed afterwards. usageLines treats
// the help's text in the same way, so synopses from different documents can be compared as plain
// strings.
std::string oneSpaced(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (c == ' ' && (result.empty() || result.back() == ' '))
            continue;
        result += c;
    }
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// The synopsis block of the README: its first code block, lines that start with blanks
// continuing the one before.
std::vector<std::string> readmeSynopses(const std::string &readme)
{
    const std::size_t start = readme.find("```\n") + 4;
    const std::size_t end = readme.find("```", start);
    std::vector<std::string> lines;
    std::istringstream block(readme.substr(start, end - start));
    for (std::string line; std::getline(block, line);) {
        // A continued line is joined with a blank; the additional indentation is removed by
        // oneSpaced below. An indented first line has nothing to continue and is taken as a line
        // of its own.
        if (line.starts_with(" ") && !lines.empty())
            lines.back() += " " + line;
        else
            lines.push_back(line);
    }
    for (std::string &line : lines)
        line = oneSpaced(line);
    return lines;
}

// The manual page's text in a section, its font macros and escapes read as man shows
// them; ".br" ends a line.
std::vector<std::string> manLines(const std::string &page, const std::string &section)
{
    const std::string heading = ".SH " + section + "\n";
    const std::size_t start = page.find(heading) + heading.size();
    // For the last section there is no further heading: the search gives npos, and substr then
    // takes everything to the end of the page.
    const std::size_t end = page.find("\n.SH ", start);
    std::istringstream body(page.substr(start, end - start));
    // Starts with one empty entry so that text before the first break has a place to go. Entries
    // that stay empty are dropped at the end.
    std::vector<std::string> lines(1);
    for (std::string line; std::getline(body, line);) {
        // These requests start a new entry: a line break, a tagged paragraph and a plain
        // paragraph. Other lines are added to the entry that is open, which is how wrapped text
        // becomes one line again.
        if (line == ".br" || line.starts_with(".TP") || line.starts_with(".PP")) {
            lines.emplace_back();
            continue;
        }
        std::string text;
        if (line.starts_with(".")) {
            // A macro that has no argument adds no text and is passed over.
            const std::size_t blank = line.find(' ');
            if (blank == std::string::npos)
                continue;
            const std::string macro = line.substr(1, blank - 1);
            // Macros of two letters, such as .BR, switch fonts between arguments and set them
            // without a blank: ".BR a ," reads "a,". Those of one letter, such as .B, keep the
            // blanks: ".B a b" reads "a b".
            const bool alternating = macro.size() == 2;
            // The arguments, quotes grouping blanks.
            std::vector<std::string> args(1);
            bool quoted = false;
            for (const char c : line.substr(blank + 1)) {
                // Quotes are dropped and only switch the meaning of a blank, so an argument may
                // contain blanks of its own.
                if (c == '"')
                    quoted = !quoted;
                else if (c == ' ' && !quoted)
                    args.emplace_back();
                else
                    args.back() += c;
            }
            for (const std::string &arg : args)
                text += (alternating || text.empty() ? "" : " ") + arg;
        } else {
            text = line;
        }
        // Each escape is replaced as often as it occurs. The loop searches from the start again
        // after each replacement, so a replacement must not contain the text it stands for, or the
        // loop would not end.
        for (const auto &[from, to] : { std::pair<std::string, std::string>("\\-", "-"),
                                        { "\\fB", "" },
                                        { "\\fI", "" },
                                        { "\\fR", "" },
                                        { "\\fP", "" },
                                        { "\\(aq", "'" },
                                        { "\\&", "" } })
            for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
        // The added blank separates lines of the source; doubles are removed in the last step.
        lines.back() += " " + text;
    }
    std::vector<std::string> result;
    for (const std::string &line : lines)
        if (const std::string spaced = oneSpaced(line); !spaced.empty())
            result.push_back(spaced.front() == ' ' ? spaced.substr(1) : spaced);
    return result;
}

// Help, README and manual page say the same: each subcommand's synopsis is its help's
// "Usage:" line, and stands as it is in the README's synopsis and the manual page's; every
// option it declares is in its synopsis, its help's options and the manual page's.
TEST(Command, HelpReadmeAndManualPageAgree)
{
    // The source tree's path is set by the build, as the documents are read from where they are
    // written and not from an installed copy.
    const std::string source = LCD_SOURCE_DIR;
    const std::string readme = fileText(source + "/rastercode/README.md");
    const std::string page = fileText(source + "/packaging/man/rastercode.1.in");
    // fileText gives an empty string for a file that it cannot open. Without these two checks a
    // wrong path would look like a document that lacks every synopsis.
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(page.empty());
    // Collected in the order in which subcommands() returns them. The comparisons at the end are
    // of whole lists, so the documents have to keep that order as well.
    std::vector<std::string> synopses;
    for (const auto &command : subcommands()) {
        const std::string help = command->help();
        const std::vector<std::string> usage = usageLines(help);
        // Exactly one synopsis for each command. Asserted, since the next line takes the first
        // one.
        ASSERT_EQ(usage.size(), 1u) << help;
        synopses.push_back(usage.front());
        // Cuts the help down to its options, so that an option mentioned only in the synopsis does
        // not count as described. If the heading is missing, substr throws and the test fails.
        const std::string options = help.substr(help.find("\nOptions:\n"));
        // The names come from the declarations that the parser uses, so an option added in the
        // code and forgotten in the texts is found here without this test being changed.
        for (const std::string &option : optionNames(*command)) {
            SCOPED_TRACE(usage.front() + ": " + option);
            EXPECT_NE(usage.front().find(option), std::string::npos);
            // The blank at the end keeps a longer name from standing in for a shorter one:
            // "--chars " is not found in "--chars-file FILE".
            EXPECT_NE(options.find("\n  " + option + " "), std::string::npos);
            bool inManual = false;
            for (const std::string &line : manLines(page, "OPTIONS"))
                inManual = inManual || line.find(option) != std::string::npos;
            EXPECT_TRUE(inManual);
        }
    }
    EXPECT_EQ(readmeSynopses(readme), synopses);
    // The manual page has two synopses more than there are subcommands, for the help and the
    // version, and they come last.
    std::vector<std::string> manual = synopses;
    manual.push_back("rastercode [COMMAND] --help");
    manual.push_back("rastercode --version");
    EXPECT_EQ(manLines(page, "SYNOPSIS"), manual);
}

// A new format shows in the help of the commands that write it, and its name in the
// manual page's --format and in the README.
TEST(Command, EveryFormatIsInTheHelpAndTheManualPage)
{
    const std::string source = LCD_SOURCE_DIR;
    const std::string page = fileText(source + "/packaging/man/rastercode.1.in");
    const std::string readme = fileText(source + "/rastercode/README.md");
    std::string manFormats;
    // Puts a blank at both ends of the entry, so that a name at its beginning or end can also be
    // found between two blanks.
    for (const std::string &entry : manLines(page, "OPTIONS"))
        if (entry.starts_with("--format "))
            manFormats = " " + entry + " ";
    // Punctuation becomes blanks for the same reason: in "use c, arduino" the name c is followed
    // by a comma. A search for the bare letter would succeed in nearly any sentence.
    for (char &c : manFormats)
        if (c == ',' || c == ';' || c == '.')
            c = ' ';
    std::string fontEncode;
    std::string fontRender;
    for (const auto &command : subcommands()) {
        // Finds the commands by their words. The vectors hold string views, and comparing them
        // compares the text and not the addresses.
        if (command->path() == std::vector<std::string_view> { "font", "encode" })
            fontEncode = command->help();
        if (command->path() == std::vector<std::string_view> { "font", "render" })
            fontRender = command->help();
    }
    for (const FormatFamily family : { FormatFamily::Font, FormatFamily::Bank }) {
        for (const GlyphFormat *format : glyphFormats(family)) {
            const std::string name(format->name());
            SCOPED_TRACE(name);
            // The formats of a bank are not written by font encode, so only the font formats are
            // looked for there. font render writes both kinds, and its help is checked for each
            // name.
            if (family == FormatFamily::Font) {
                EXPECT_NE(fontEncode.find("  " + name + " "), std::string::npos);
            }
            EXPECT_NE(fontRender.find(name), std::string::npos);
            EXPECT_NE(manFormats.find(" " + name + " "), std::string::npos) << manFormats;
            // The README may give the name by itself or together with the option, as suits the
            // sentence.
            EXPECT_TRUE(readme.find("`" + name + "`") != std::string::npos
                        || readme.find("`--format " + name + "`") != std::string::npos);
        }
    }
    // The picture formats, in image encode's help and the same places.
    std::string imageEncode;
    for (const auto &command : subcommands())
        if (command->path() == std::vector<std::string_view> { "image", "encode" })
            imageEncode = command->help();
    // Starts at the description of --format, so a name that appears only in the introduction or
    // the synopsis of the help does not count.
    const std::string formatHelp = imageEncode.substr(imageEncode.find("\n  --format "));
    // The picture formats have a loop of their own because another command writes them; the manual
    // page and the README are the same as above.
    for (const GlyphFormat *format : glyphFormats(FormatFamily::Picture)) {
        const std::string name(format->name());
        SCOPED_TRACE(name);
        EXPECT_NE(formatHelp.find(name), std::string::npos);
        EXPECT_NE(manFormats.find(" " + name + " "), std::string::npos) << manFormats;
        EXPECT_TRUE(readme.find("`" + name + "`") != std::string::npos
                    || readme.find("`--format " + name) != std::string::npos);
    }
}

// The README's example of pictures of any size is what the commands write: each "$ "
// line of its console block run (a pipe of rastercode commands, paths from the source
// tree), its output the lines up to the next command.
TEST(Command, TheReadmePictureExampleIsCurrent)
{
    const std::string source = LCD_SOURCE_DIR;
    const std::string readme = fileText(source + "/rastercode/README.md");
    const std::size_t section = readme.find("\n## Pictures of any size\n");
    // Asserted, since the search for the console block starts from here; a renamed heading is
    // reported as such.
    ASSERT_NE(section, std::string::npos);
    // 11 is the length of the opening fence with its language and line end, so the block begins at
    // its first command.
    const std::size_t start = readme.find("```console\n", section) + 11;
    const std::size_t end = readme.find("```\n", start);
    std::vector<std::pair<std::string, std::string>> commands; // command line, output
    std::istringstream block(readme.substr(start, end - start));
    for (std::string line; std::getline(block, line);) {
        // A line with a prompt opens a new command and loses its two leading characters. Other
        // lines are output of the last one and get their line end back, which getline removed.
        if (line.starts_with("$ "))
            commands.emplace_back(line.substr(2), "");
        else if (!commands.empty())
            commands.back().second += line + "\n";
    }
    // A block without a command would otherwise make the loop below pass without having run
    // anything.
    ASSERT_FALSE(commands.empty());
    for (const auto &[command, expected] : commands) {
        SCOPED_TRACE(command);
        // Carries the output of one stage to the next as its standard input, so a pipe runs
        // without a shell. The first stage gets an empty input.
        std::string output;
        std::istringstream stages(command);
        for (std::string stage; std::getline(stages, stage, '|');) {
            std::vector<std::string> words;
            std::istringstream split(stage);
            // Splits at blanks alone. The example can therefore use neither quotes nor a bar
            // inside an argument.
            for (std::string word; split >> word;)
                words.push_back(word.starts_with("docs/") ? source + "/" + word : word);
            ASSERT_EQ(words.front(), "rastercode");
            // Leaves out the program's name, which runCommand does not expect. The views refer to
            // the words above, which live until the stage has run.
            const std::vector<std::string_view> args(words.begin() + 1, words.end());
            const Result result = run(args, output);
            ASSERT_EQ(result.code, 0) << result.err;
            output = result.out;
        }
        // Only the last stage's output is shown in the README, and it must match to the last line
        // end.
        EXPECT_EQ(output, expected);
    }
}

// Every help fits a terminal of 80 columns, the lists made from the formats' own words too.
TEST(Command, HelpLinesFitEightyColumns)
{
    // Gathers the help of all levels: the program, the groups and the single commands.
    std::vector<std::string> helps = { std::string(mainHelp()) };
    for (const SubcommandGroup &group : subcommandGroups())
        helps.emplace_back(group.help);
    for (const auto &command : subcommands())
        helps.push_back(command->help());
    for (const std::string &help : helps) {
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            // Counts characters and not bytes. In UTF-8 the second and later bytes of a character
            // have 10 as their top bits, so they are left out: a Cyrillic letter of two bytes
            // counts as one column.
            std::size_t columns = 0;
            for (const char c : line)
                columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            EXPECT_LE(columns, 80u) << line;
        }
    }
}

// An LVGL font straight from DejaVu Sans carries its kerning, scaled to the size (A and V
// pull together by 131 of 2048 units, T and o by 348: at 16 px -1.0234 and -2.7188 px, 4.4
// fixed point -16 and -43); decoded and encoded again it is the same source, compressed
// or not. The format's own options are refused where they mean nothing.
TEST(Command, LvglFontsKeepTheirKerningThroughTheSheet)
{
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Runs the whole way once with plain and once with compressed bitmaps. The kerning expected is
    // the same, as compression concerns only the pixels.
    for (const bool compress : { false, true }) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        std::vector<std::string_view> args
                = { "font",    "render",  font,       "--size", "16",     "--bpp",    "4",
                    "--chars", "A,V,T,o", "--format", "lvgl",   "--name", "dejavu_16" };
        if (compress)
            args.push_back("--compress");
        const Result written = run(args);
        ASSERT_EQ(written.code, 0) << written.err;
        EXPECT_NE(written.out.find(".bitmap_format = " + std::string(compress ? "1" : "0")),
                  std::string::npos);
        // Four glyphs that all kern: classes, A, T and V on the left (o kerns with none to
        // its right), A T V o on the right, in code order.
        EXPECT_NE(written.out.find(".kern_classes = 1,"), std::string::npos);
        // Twelve values, broken after eight: three rows, for A, T and V on the left, of four
        // columns, for A, T, V and o on the right. The row for A is 7, -20, -16, -4, so A before V
        // is -16; the row for T ends in -43, its value before o.
        EXPECT_NE(written.out.find(
                          "{\n    7, -20, -16, -4, -20, -4, 0, -43,\n    -16, 0, 0, -20\n};"),
                  std::string::npos)
                << written.out;
        const Result sheet = run({ "font", "decode", "--format", "lvgl" }, written.out);
        ASSERT_EQ(sheet.code, 0) << sheet.err;
        // In the sheet kerning is given in pixels: the -16 of the table are sixteenths, so A and V
        // are one pixel closer.
        EXPECT_NE(sheet.out.find("kerning U+0041 U+0056 -1\n"), std::string::npos) << sheet.out;
        std::vector<std::string_view> encode
                = { "font", "encode", "--format", "lvgl", "--name", "dejavu_16" };
        if (compress)
            encode.push_back("--compress");
        const Result again = run(encode, sheet.out);
        ASSERT_EQ(again.code, 0) << again.err;
        // The second encoding starts from the sheet alone and has to arrive at the same classes,
        // values and bitmaps, in the same order.
        EXPECT_EQ(again.out, written.out);
    }
    // A sheet that names no depth, with a single pixel of 1 bit. The last refusal depends on it:
    // there --compress goes with the right format, but the bitmap's depth is not one of 2, 3 and
    // 4.
    const std::string sheet = "line-height 8\n--- 'A' U+0041 left=0 top=1 advance=2\n#\n";
    struct Refusal
    {
        std::vector<std::string_view> args;
        std::string message;
    };
    // The options fail for different reasons: given to a format that does not know them, or, for
    // --no-prefilter, without the --compress that it modifies.
    const Refusal refusals[] = {
        { { "font", "encode", "--format", "gfx", "--compress" }, "--compress is for" },
        { { "font", "encode", "--format", "lvgl", "--no-prefilter" }, "give --compress" },
        { { "font", "encode", "--format", "u8g2", "--no-kerning" }, "--no-kerning is for" },
        { { "font", "encode", "--format", "lvgl", "--compress" }, "decompresses 2, 3 and 4" },
    };
    for (const Refusal &r : refusals) {
        const Result refused = run(r.args, sheet);
        // The refusals may come from the command line or from the sheet, so the exit code is only
        // required not to be 0.
        EXPECT_NE(refused.code, 0);
        EXPECT_NE(refused.err.find(r.message), std::string::npos) << refused.err;
    }
}

} // namespace
