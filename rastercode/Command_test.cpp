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
        { { "symbol", "--help" }, "Usage: rastercode symbol encode [FILE]\n" },
        { { "symbol", "encode", "--help" }, "Usage: rastercode symbol encode [FILE]\n\n" },
        { { "symbol", "decode", "--help" }, "Usage: rastercode symbol decode [--pbm] [FILE]\n" },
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
