// SPDX-License-Identifier: MIT
#include "Command.h"

#include <MassText.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

using namespace rastercode;

namespace {

// Standard input for one run; remembers whether the command read it at all.
class TextSource : public ByteSource
{
public:
    explicit TextSource(std::string text) : m_text(std::move(text)) { }

    std::size_t read(char *buffer, std::size_t size) override
    {
        wasRead = true;
        const std::size_t count = std::min(size, m_text.size() - m_pos);
        std::memcpy(buffer, m_text.data() + m_pos, count);
        m_pos += count;
        return count;
    }

    bool wasRead = false;

private:
    std::string m_text;
    std::size_t m_pos = 0;
};

struct Result
{
    int code = -1;
    std::string out;
    std::string err;
    bool readInput = false;
};

Result run(std::vector<std::string_view> args, std::string input = {})
{
    TextSource source(std::move(input));
    Result result;
    result.code = runCommand(args, source, result.out, result.err);
    result.readInput = source.wasRead;
    return result;
}

// A mode outside 0..4 is named in English first, then with the window's own text.
std::string invalidMode(const std::string &command, const std::string &mode)
{
    return "rastercode " + command + ": --mode " + mode + " is outside 0..4\nTry 'rastercode "
            + command + " --help'.\n" + std::string(InvalidModeText) + "\n";
}

struct CommandCase
{
    const char *name;
    std::vector<std::string_view> args;
    std::string input;
    int code;
    std::string out;
    std::string err;
};

TEST(Command, RunsCommandLines)
{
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
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.args, c.input);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

std::string usageError(const std::string &command, const std::string &message)
{
    return "rastercode " + command + ": " + message + "\nTry 'rastercode " + command
            + " --help'.\n";
}

TEST(Command, RunsFontAndBankCommandLines)
{
    const std::string sheet = "--- 'A' U+0041\n.#.\n#.#\n--- 'B' U+0042\n##.\n##.\n";
    const std::string bank = "--- 'A'\n.###.\n#...#\n#...#\n#####\n#...#\n#...#\n#...#\n.....\n";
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
          usageError("font", "missing 'encode', 'decode' or 'render'") },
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
                     "--format rust is unknown; use rasterim, c, arduino or python") },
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
                     "--mode and --symbol exclude each other: a font table or an HD44780 bank") },
        { "render, format without mode",
          { "font", "render", "f.ttf", "--size", "8", "--format", "c" },
          "",
          2,
          "",
          usageError("font render",
                     "--format shapes an encoded table; give --mode N or --symbol, or pipe the "
                     "sheet to 'rastercode font encode'") },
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
          usageError("font render", "--cell 5x0: the height 0 is outside 1..16") },
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.args, c.input);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(Command, UsageErrorsAndInvalidModesLeaveStandardInputUnread)
{
    const std::vector<std::vector<std::string_view>> commandLines = {
        { "encode", "--mode", "7" },
        { "decode", "--mode", "-1" },
        { "encode" },
        { "decode", "--mode", "0", "--width", "40" },
        { "symbol", "encode", "--mode", "1" },
    };
    for (const auto &args : commandLines) {
        SCOPED_TRACE(std::string(args[0]) + " " + std::string(args.back()));
        const Result result = run(args, "#");
        EXPECT_NE(result.code, 0);
        EXPECT_FALSE(result.readInput);
    }
}

TEST(Command, HelpOnEveryLevel)
{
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
        { { "font", "--help" }, "Usage: rastercode font encode --mode N [--format F]" },
        { { "font", "encode", "--help" }, "Usage: rastercode font encode --mode N [--format F]" },
        { { "font", "decode", "-h" },
          "Usage: rastercode font decode --mode N [--cell WxH] [FILE]\n" },
        { { "font", "render", "--help" }, "Usage: rastercode font render FONT --size PX" },
    };
    for (const auto &[args, firstLine] : cases) {
        SCOPED_TRACE(std::string(firstLine));
        const Result result = run(args);
        EXPECT_EQ(result.code, 0);
        EXPECT_TRUE(result.out.starts_with(firstLine)) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(Command, VersionOnEveryLevel)
{
    for (const auto &args :
         std::vector<std::vector<std::string_view>> { { "--version" },
                                                      { "encode", "--version" },
                                                      { "symbol", "--version" },
                                                      { "symbol", "decode", "--version" } }) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.out, "rastercode " RASTERCODE_VERSION "\n");
    }
}

TEST(Command, ReadsANamedFile)
{
    const std::filesystem::path path
            = std::filesystem::path(testing::TempDir()) / "rastercode_command_test.txt";
    {
        std::FILE *file = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("#.\n.#\n", file);
        std::fclose(file);
    }
    const std::string name = path.string();
    const Result result = run({ "encode", "--mode", "2", name }, "not this");
    std::filesystem::remove(path);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "Simb_V_2x2  - {0x02, 0x01}\n");
    EXPECT_FALSE(result.readInput);
}

TEST(Command, AMissingFileIsBadInput)
{
    const Result result = run({ "symbol", "decode", "no/such/file.txt" });
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("rastercode: no/such/file.txt: cannot open it: "))
            << result.err;
}

} // namespace
