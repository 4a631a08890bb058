// SPDX-License-Identifier: MIT
#include "Command.h"

#include "InputError.h"
#include "MatrixCodec.h"
#include "Picture.h"
#include "SymbolCodec.h"

#include <MassText.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace rastercode {

namespace {

constexpr std::string_view Version = "rastercode " RASTERCODE_VERSION "\n";

constexpr std::string_view MainHelp = R"(Usage: rastercode COMMAND [OPTIONS] [FILE]

Turns a picture of up to 16x16 pixels into the C array text that Rasterim
writes, or a 5x8 HD44780 character into Pixlet's, and reads either array back
into the picture.

Commands:
  encode --mode N [FILE]           picture to Rasterim's array text
  decode --mode N [--width W --height H] [--pbm] [FILE]
                                   Rasterim's array text or a C array to picture
  symbol encode [FILE]             5x8 picture to Pixlet's array text
  symbol decode [--pbm] [FILE]     8 row values to 5x8 picture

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
ASCII art has one line per row: '#', 'X' or '1' is a set pixel, '.', '0' or a
blank a clear one. The longest line gives the width; shorter lines are padded with
clear pixels.

Options:
  --mode N     the packing mode, numbered as in Rasterim's list:
                 0  rows, full bytes first     (bits 76543210, then 3210)
                 1  rows, remainder first      (bits 3210, then 76543210)
                 2  columns from the bottom up (bits 01234567, then 0123)
                 3  stream of 8 pixels an element
                 4  stream of 7 pixels an element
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
top row first, bit 4 the leftmost pixel.

Commands:
  encode       5x8 picture to Pixlet's array text
  decode       array of 8 row values to the 5x8 picture

  rastercode symbol COMMAND --help   more about one command

Options:
  -h, --help   show this help
)";

constexpr std::string_view SymbolEncodeHelp = R"(Usage: rastercode symbol encode [FILE]

Reads a picture of exactly 5x8 pixels (ASCII art or PBM, as for 'rastercode
encode') and writes Pixlet's array text for it, such as
  Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} 
with its blank after the brace, then a newline.

Options:
  -h, --help   show this help
)";

constexpr std::string_view SymbolDecodeHelp = R"(Usage: rastercode symbol decode [--pbm] [FILE]

Reads an array of 8 row values 0..0x1F, top row first, bit 4 the leftmost pixel
(Pixlet's own text or a C initialiser, as for 'rastercode decode') and writes the
5x8 picture as ASCII art, or as plain PBM with --pbm.

Options:
  --pbm        write plain PBM (P1) instead of ASCII art
  -h, --help   show this help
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
    bool pbm = false;
    std::optional<std::string_view> file;
};

struct Accepted
{
    bool mode = false;
    bool size = false;
    bool pbm = false;
};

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

Options parseOptions(std::span<const std::string_view> args, Accepted accepted)
{
    Options options;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (operandsOnly || arg == "-" || !arg.starts_with("-")) {
            if (options.file)
                throw UsageError("more than one FILE: '" + std::string(*options.file) + "' and '"
                                 + std::string(arg) + "'");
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
        const bool valued = (accepted.mode && name == "mode")
                || (accepted.size && (name == "width" || name == "height"));
        if (!arg.starts_with("--") || (!valued && !(accepted.pbm && name == "pbm")))
            throw UsageError("unknown option '" + std::string(arg) + "'");
        if (!valued) {
            if (inlineValue)
                throw UsageError("--pbm takes no value");
            options.pbm = true;
            continue;
        }
        if (!inlineValue && i + 1 == args.size())
            throw UsageError("--" + std::string(name) + " needs a value");
        const std::string_view text = inlineValue ? *inlineValue : args[++i];
        const NumberOption number { wholeNumber(name, text), text };
        if (name == "mode")
            options.mode = number;
        else if (name == "width")
            options.width = number;
        else
            options.height = number;
    }
    return options;
}

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The whole input, bounded; `source` becomes its name for messages.
std::string readInput(const Options &options, ByteSource &standardInput, std::string &source)
{
    if (!options.file || *options.file == "-") {
        source = "standard input";
        return readBounded(standardInput);
    }
    source = std::string(*options.file);
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(source.c_str(), "rb"));
    if (!file)
        throw InputError(std::string("cannot open it: ") + std::strerror(errno));
    StreamSource stream(file.get());
    return readBounded(stream);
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

    int encode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args, { .mode = true });
        if (options.help || options.version)
            return print(options.help ? EncodeHelp : Version);
        if (const int code = checkMode(options); code != ExitSuccess)
            return code;
        const Picture picture = readPicture(read(options));
        return print(encodeMatrix(picture, int(options.mode->value)) + "\n");
    }

    int decode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args, { .mode = true, .size = true, .pbm = true });
        if (options.help || options.version)
            return print(options.help ? DecodeHelp : Version);
        if (const int code = checkMode(options); code != ExitSuccess)
            return code;
        for (const auto &[name, size] :
             { std::pair("width", options.width), std::pair("height", options.height) }) {
            if (size && (size->value < 1 || size->value > Picture::MaxSize)) {
                m_err = m_context + ": --" + name + " " + std::string(size->text)
                        + " is outside 1.." + std::to_string(Picture::MaxSize) + "\n";
                return ExitBadInput;
            }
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
        const Options options = parseOptions(args, {});
        if (options.help || options.version)
            return print(options.help ? SymbolEncodeHelp : Version);
        return print(encodeSymbol(readPicture(read(options))) + "\n");
    }

    int symbolDecode(std::span<const std::string_view> args)
    {
        const Options options = parseOptions(args, { .pbm = true });
        if (options.help || options.version)
            return print(options.help ? SymbolDecodeHelp : Version);
        const Picture picture = decodeSymbol(read(options));
        return print(options.pbm ? plainPbm(picture) : asciiArt(picture));
    }

    // A mode outside 0..4 gets the very text the window shows for it; no input is read.
    int checkMode(const Options &options)
    {
        if (!options.mode)
            throw UsageError("missing --mode");
        if (!isPackingMode(options.mode->value)) {
            m_err = std::string(InvalidModeText) + "\n";
            return ExitUsage;
        }
        return ExitSuccess;
    }

    std::string read(const Options &options) { return readInput(options, m_in, m_source); }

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
            m_err = "rastercode: " + (m_source.empty() ? std::string() : m_source + ": ")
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
