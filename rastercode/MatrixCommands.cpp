// SPDX-License-Identifier: MIT
// encode and decode: one picture to Rasterim's array text and back.
#include "Commands.h"

#include "InputError.h"
#include "MatrixCodec.h"
#include "Picture.h"

#include <MassText.h>

namespace rastercode {

namespace {

// Turns one small picture into array text and back, as two subcommands that share the mode check
// in packingMode. For each, declare ties the options to members, which must be filled before run
// reads them. run then checks the options, reads the input, passes it through the matrix codec and
// prints the result. A bad option or value ends in a UsageError before any input is read. The help
// texts are raw strings, so the \n in the encode example is shown as typed.
constexpr std::string_view EncodeHelp = R"(Usage: rastercode encode --mode N [FILE]

Reads a picture and writes the one line of array text that Rasterim writes for
it, then a newline.

The picture is ASCII art or a PBM file (P1 or P4) of 1 to 16 pixels each way.
ASCII art has one line per row: '#', 'X', 'x' or '1' is a set pixel, '.', '0' or
a blank a clear one. The longest line gives the width; shorter lines are padded
with clear pixels. Empty lines at the end add no rows.

Options:
  --mode N     the packing mode, numbered as in Rasterim's list:
                 0  rows, full bytes first     (bits 76543210, then 3210)
                 1  rows, remainder first      (bits 3210, then 76543210)
                 2  columns, left to right: a column's rows below its H mod 8
                    top rows first, in groups of 8 from the top down, then
                    those top rows; the top row of a group is its highest bit
                 3  stream of 8 pixels an element
                 4  stream of 7 pixels an element
               A stream runs along the rows from the top, each row from its
               last column to its first; its first pixel is bit 0.
               'man rastercode' pictures every mode.
  -h, --help   show this help

Example:
  printf '#...#\n.#.#.\n..#..\n' | rastercode encode --mode 0
)";

// The example holds the picture drawn in the encode help: #...# is 10001, 0x11, then 01010 is 0x0A
// and 00100 is 0x04. The 5 by 3 size has to be given there because a bare initialiser has no
// header.
constexpr std::string_view DecodeHelp
        = R"(Usage: rastercode decode --mode N [--width W --height H] [--pbm] [FILE]

Reads an array text and writes the picture it holds as ASCII art ('#' set, '.'
clear), or as plain PBM with --pbm: the exact inverse of 'rastercode encode'.

The array is Rasterim's own line, whose header gives the size (--width and
--height may then be left out, and must agree with it when given), or a C
initialiser: integer constants in hex, octal (leading 0), decimal or 0b binary,
optional u/l suffixes, separated by commas, with or without braces, after an
optional declaration, among comments, with an optional trailing comma.

The element count must fit the size and mode, and no element may set a bit
outside the pixels it holds (the top bits of a group narrower than 8, bit 7 in
mode 4, the unused bits of a stream's last element).

Options:
  --mode N     the packing mode 0..4 (see 'rastercode encode --help')
  --width W    the width in pixels, 1..16
  --height H   the height in pixels, 1..16
  --pbm        write plain PBM (P1) instead of ASCII art
  -h, --help   show this help

Example:
  echo '{0x11, 0x0A, 0x04}' | rastercode decode --mode 0 --width 5 --height 3
)";

// Holds the option values between declare and run, so one object serves one command line.
class EncodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "encode" }; }
    std::string help() const override { return std::string(EncodeHelp); }
    // Nothing here marks --mode as required; packingMode reports a missing one when run starts.
    void declare(Declaration &d) override
    {
        d.option("--mode", m_mode);
        d.operand("FILE", m_file);
    }
    int run(Context &context) override
    {
        // Comes before the read, so a wrong mode is reported without waiting for input from a pipe
        // or terminal.
        const int mode = packingMode(m_mode);
        const Picture picture = readPicture(context.read(m_file));
        // The newline is added here, as it is not part of the array text the codec returns.
        context.print(encodeMatrix(picture, mode) + "\n");
        return ExitSuccess;
    }

private:
    TextOption m_mode;
    Operand m_file;
};

// Works like EncodeCommand the other way round, with a size that may be left out.
class DecodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "decode" }; }
    std::string help() const override { return std::string(DecodeHelp); }
    void declare(Declaration &d) override
    {
        d.option("--mode", m_mode);
        d.option("--width", m_width);
        d.option("--height", m_height);
        d.flag("--pbm", m_pbm);
        d.operand("FILE", m_file);
    }
    int run(Context &context) override
    {
        const int mode = packingMode(m_mode);
        // An empty optional means that the option was not given, which decodeMatrix must tell
        // apart from a size: it then relies on the header of the array text.
        const std::optional<int> width = size("width", m_width);
        const std::optional<int> height = size("height", m_height);
        const Picture picture = decodeMatrix(context.read(m_file), mode, width, height);
        context.print(m_pbm.given() ? plainPbm(picture) : asciiArt(picture));
        return ExitSuccess;
    }

private:
    // Takes the option's name without its dashes and puts them back in the message, as in "--width
    // 17 is outside 1..16". An option that is given but out of range throws; it is not treated as
    // left out.
    static std::optional<int> size(const char *name, const TextOption &option)
    {
        if (!option.given())
            return std::nullopt;
        const NumberText number = wholeNumber(name, option.value);
        if (number.value < 1 || number.value > PackingMaxSize)
            throw UsageError("--" + std::string(name) + " " + number.text + " is outside 1.."
                             + std::to_string(PackingMaxSize));
        // The range check above makes this narrowing harmless, so it has to stay before it.
        return int(number.value);
    }

    TextOption m_mode;
    TextOption m_width;
    TextOption m_height;
    FlagOption m_pbm;
    Operand m_file;
};

} // namespace

// Gives the mode as a number that isPackingMode has accepted, so callers can pass it to the codec
// as it is. It stands outside the unnamed namespace, so other source files can hold their --mode
// to the same rule.
int packingMode(const TextOption &mode)
{
    if (!mode.given())
        throw UsageError("missing --mode");
    const NumberText number = wholeNumber("mode", mode.value);
    // The upper end of the range in the message comes from PackingModeCount, so it follows when a
    // mode is added: five modes give 0..4.
    if (!isPackingMode(number.value))
        throw UsageError("--mode " + number.text + " is outside 0.."
                                 + std::to_string(PackingModeCount - 1),
                         std::string(InvalidModeText));
    return int(number.value);
}

// Hands out the base type, so the class itself can stay private to this file; the caller owns the
// object.
std::unique_ptr<Subcommand> encodeCommand()
{
    return std::make_unique<EncodeCommand>();
}

std::unique_ptr<Subcommand> decodeCommand()
{
    return std::make_unique<DecodeCommand>();
}

} // namespace rastercode
