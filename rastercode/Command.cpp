// SPDX-License-Identifier: MIT
#include "Command.h"

#include "Commands.h"
#include "InputError.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rastercode {

namespace {

// Turns the words of a command line into a call of one subcommand and an exit status. runCommand
// builds a Runner, whose run picks the subcommand by its first one or two words; leaf then has
// CLI11 parse the rest against the options that the subcommand declares, and runs it. Results go
// to the sink, while messages gather in the err string that is handed to both the Runner and its
// Context. Usage faults and bad input become statuses in the Runner, a failed output in
// runCommand.
constexpr std::string_view MainHelp = R"(Usage: rastercode COMMAND [OPTIONS] [FILE]

Turns a picture of up to 16x16 pixels into the C array text that Rasterim
writes, or a 5x8 HD44780 character into Pixlet's, and reads either array back
into the picture; does the same for whole fonts as glyph sheets and C headers,
and for pictures of any size as the bitmaps that graphics libraries draw.

Commands:
  encode --mode N [FILE]           picture to Rasterim's array text
  decode --mode N [--width W --height H] [--pbm] [FILE]
                                   Rasterim's array text or a C array to picture
  symbol encode [--format F] [FILE]
                                   5x8 picture to Pixlet's array text, or a
                                   sheet of up to 8 glyphs to an HD44780 bank
  symbol decode [--pbm] [FILE]     8 row values to 5x8 picture, or a bank to a
                                   sheet
  font encode [--mode N] [--format F] [--layout L] [SHEET]
                                   glyph sheet to Rasterim lines, a C, Arduino
                                   or Python table, a GFX, u8g2, u8x8, LVGL or
                                   TFT smooth font
  font decode [--mode N | --layout L | --format F] [FILE]
                                   any of those back to a sheet
  font render FONT --size SIZE [OPTIONS]
                                   characters of a font file to a sheet, table
                                   or font
  font info FONT                   what a font file holds: format, sizes, blocks
  image encode [OPTIONS] [PICTURE] picture (PNG, JPEG, GIF, BMP, WebP, SVG, PNM,
                                   ASCII art) to a display's bytes: 1 bit, grey,
                                   RGB or e-paper, in C, Arduino, Python, raw
  image decode [OPTIONS] [FILE]    such bytes back to ASCII art, PBM, PNM or PNG

  rastercode COMMAND --help        more about one command

Options:
  -h, --help     show this help
  --version      show the version

FILE absent or '-' means standard input. Results go to standard output, messages
to standard error. Exit status: 0 done, 1 bad input, 2 usage error.
)";

constexpr std::string_view SymbolHelp
        = R"(Usage: rastercode symbol encode [--format F] [--name NAME] [--art] [FILE]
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

constexpr std::string_view FontHelp
        = R"(Usage: rastercode font encode [--mode N] [--format F] [--layout L]
           [--name NAME] [--art] [--encoding NAME] [SHEET]
       rastercode font decode [--mode N | --layout L | --format F]
           [--cell WxH] [--name NAME] [--encoding NAME] [--preview FILE.png]
           [FILE]
       rastercode font render FONT --size SIZE [OPTIONS]
       rastercode font info FONT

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
No character comes twice, and every glyph has the first one's size. The sheet
of a proportional font gives every glyph's place and advance in its header
line, and its rows are the glyph's own box; a line before the first glyph may
give the font's line height:
  line-height 22
  --- 'A' U+0041 left=0 top=7 advance=6
The pen stands on the baseline where the glyph is drawn. left is the column
where the glyph's box starts, counted from the pen (negative: left of it); top
is how many of the box's rows lie above the baseline, so a glyph that stands on
it has its height as top, and one with a descender less; advance is how far
the pen then moves right, to where the next glyph is drawn:
  --- 'A' U+0041 left=2 top=7 advance=8
  x:    0 1 2 3 4 5 6 7 8
            . # # # .       ^
            # . . . #       |
            # . . . #       |
            # # # # #       |  top=7
            # . . . #       |
            # . . . #       |
            # . . . #       v
  ----------------------------- baseline
        ^   ^           ^
        |   left=2      advance=8
        pen

Commands:
  encode       sheet to Rasterim lines, a C or Arduino header, Python, or a
               GFX, u8g2 or u8x8 font
  decode       any of those back to the sheet
  render       characters of a TrueType, OpenType or bitmap font to a sheet,
               a table or a font
  info         what a font file holds: format, sizes, character map, blocks

  rastercode font COMMAND --help   more about one command

Options:
  -h, --help   show this help
)";

constexpr std::string_view ImageHelp
        = R"(Usage: rastercode image encode [--color C] [--layout L] [--format F]
           [--name NAME] [--fit WxH] [--stretch] [--crop X,Y,W,H] [--size WxH]
           [--background B] [--threshold N] [--invert] [--dither D]
           [--byte-order O] [--frames] [PICTURE]
       rastercode image decode [--color C] [--layout L] [--size WxH]
           [--byte-order O] [--pbm | --png OUT] [FILE]

Pictures as the bytes that displays take: 1 bit a pixel in rows with the
leftmost pixel in bit 7 or in bit 0 (drawBitmap, drawXBitmap, XBM) or in pages
of 8 rows (the SSD1306's buffer), grey levels, RGB332, RGB565, RGB888,
ARGB8888 or three-colour e-paper planes; fitted to the display, one picture or
every frame of an animation; in a C or Arduino header, a Python module, raw
bytes or an XBM file, and back.

Commands:
  encode       PNG, JPEG, GIF, BMP, WebP, SVG, PNM or ASCII art to the bytes
               of a display's pixel format
  decode       those bytes, an XBM file or a bare byte list back to the picture

  rastercode image COMMAND --help   more about one command

Options:
  -h, --help   show this help
)";

// Every subcommand of the command line, one line each, in the order the help lists them.
std::vector<std::unique_ptr<Subcommand>> makeSubcommands()
{
    // Each call builds new objects, and the order here is also the order in which a group's words
    // appear in a "missing ..." message.
    std::vector<std::unique_ptr<Subcommand>> all;
    all.push_back(encodeCommand());
    all.push_back(decodeCommand());
    all.push_back(symbolEncodeCommand());
    all.push_back(symbolDecodeCommand());
    all.push_back(fontEncodeCommand());
    all.push_back(fontDecodeCommand());
    all.push_back(fontRenderCommand());
    all.push_back(fontInfoCommand());
    all.push_back(imageEncodeCommand());
    all.push_back(imageDecodeCommand());
    return all;
}

std::string joined(const std::vector<std::string_view> &words)
{
    std::string text;
    // The separator goes in front of a word once text has something in it, so "font" and "render"
    // give "font render" with no space at either end.
    for (const std::string_view word : words)
        text += (text.empty() ? "" : " ") + std::string(word);
    return text;
}

// "missing 'encode', 'decode' or 'render'"
std::string choices(const std::vector<std::string> &words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // With three words, i = 1 puts ", " in front and i = 2, the last, " or "; with two words
        // only " or " is used, and a single word stands alone.
        if (i > 0)
            text += i + 1 == words.size() ? " or " : ", ";
        text += "'" + words[i] + "'";
    }
    return text;
}

// The option that names a setting of the library.
std::string_view optionOf(Setting setting)
{
    // Several settings map to one option, since an option can mean different things in different
    // commands: Mode and BuildMode are both --mode, and PictureSize, PixelSize and Canvas are all
    // --size. None gives an empty view.
    switch (setting) {
    case Setting::None:
        break;
    case Setting::Mode:
        return "--mode";
    case Setting::Width:
        return "--width";
    case Setting::Height:
        return "--height";
    case Setting::Size:
        return "--width and --height";
    case Setting::PictureSize:
        return "--size";
    case Setting::Cell:
        return "--cell";
    case Setting::Name:
        return "--name";
    case Setting::Characters:
        return "--chars";
    case Setting::PixelSize:
        return "--size";
    case Setting::Layout:
        return "--layout";
    case Setting::Format:
        return "--format";
    case Setting::Threshold:
        return "--threshold";
    case Setting::Tiles:
        return "--tiles";
    case Setting::BuildMode:
        return "--mode";
    case Setting::Charset:
        return "--charset";
    case Setting::Resolution:
        return "--dpi";
    case Setting::Depth:
        return "--bpp";
    case Setting::Text:
        return "--text";
    case Setting::CodePage:
        return "--encoding";
    case Setting::Color:
        return "--color";
    case Setting::Crop:
        return "--crop";
    case Setting::Fit:
        return "--fit";
    case Setting::Canvas:
        return "--size";
    }
    return {};
}

// What the user can do about a fault, in the options of this command line.
std::string hintFor(const InputError &error)
{
    // Each hint starts with its own "; " or " (" because callers append it straight to the end of
    // a message.
    switch (error.fault()) {
    case Fault::MissingSetting:
        // These options take both dimensions in one value, so a missing Cell gives "; give --cell
        // WxH", while a missing Mode gives just "; give --mode".
        if (error.setting() == Setting::Cell || error.setting() == Setting::PictureSize
            || error.setting() == Setting::Fit)
            return "; give " + std::string(optionOf(error.setting())) + " WxH";
        return "; give " + std::string(optionOf(error.setting()));
    case Fault::MissingCharacter:
        return " (--skip-missing leaves such characters out)";
    case Fault::InkOutsideCell:
        return " (--clip cuts it off, or choose a larger --cell)";
    case Fault::GlyphsTooLarge:
        return "; choose a smaller --size, or a --cell to cut the glyphs to";
    // Nothing general can be advised here; the empty result lets callers append it without a test.
    case Fault::Input:
    case Fault::Setting:
        break;
    }
    return {};
}

// The long name CLI11 gives an option in its messages, found in the message: "--mode",
// or "pbm" for a flag's override.
const CLI::Option *optionInMessage(const CLI::App &app, std::string_view message)
{
    for (const CLI::Option *option : app.get_options()) {
        for (const std::string &name : option->get_lnames()) {
            // The colon or space after the name makes it match as a whole, so a message about a
            // longer option that starts with the same letters is not taken for this one.
            if (message.starts_with("--" + name + ":") || message.starts_with(name + " "))
                return option;
        }
    }
    return nullptr;
}

// Handles one command line. Every path through it ends in an exit status, with results sent
// through m_context and messages appended to m_err, except that OutputFailed has no handler here
// and is left to runCommand.
class Runner
{
public:
    Runner(ByteSource &standardInput, TextSink &out, std::string &err)
        : m_context(standardInput, out, err), m_err(err), m_all(makeSubcommands())
    {
    }

    int run(std::span<const std::string_view> args)
    {
        // The words are matched from the left: a single-word command is run at once, while a group
        // needs a second word, which is looked up in a second pass over m_all.
        if (args.empty())
            return usage("rastercode", "missing command");
        const std::string_view first = args[0];
        if (first == "-h" || first == "--help")
            return print(mainHelp());
        if (first == "--version")
            return print(versionText());
        std::vector<std::string> words; // the second words of the group, if it is one
        for (const auto &command : m_all) {
            const auto path = command->path();
            if (path[0] != first)
                continue;
            // A single-word command gets everything after its name, --help and --version included,
            // since leaf declares those flags itself.
            if (path.size() == 1)
                return leaf(*command, args.subspan(1));
            words.emplace_back(path[1]);
        }
        // words stays empty only if no path begins with first, so a known group that lacks its
        // second word is told apart from an unknown command.
        if (words.empty())
            return usage("rastercode", "unknown command '" + std::string(first) + "'");
        const std::string group = "rastercode " + std::string(first);
        if (args.size() == 1)
            return usage(group, "missing " + choices(words));
        const std::string_view second = args[1];
        if (second == "-h" || second == "--help") {
            // The help is found by the group's word, so a new group needs an entry in
            // subcommandGroups too; without one, its --help would drop through to the "unknown
            // command" message below.
            for (const SubcommandGroup &g : subcommandGroups())
                if (g.word == first)
                    return print(g.help);
        }
        if (second == "--version")
            return print(versionText());
        for (const auto &command : m_all) {
            const auto path = command->path();
            // Both words must match here, and both are dropped from the arguments that leaf
            // parses.
            if (path.size() == 2 && path[0] == first && path[1] == second)
                return leaf(*command, args.subspan(2));
        }
        return usage(group, "unknown command '" + std::string(second) + "'");
    }

private:
    int leaf(Subcommand &command, std::span<const std::string_view> args)
    {
        // The parser is built anew for each call and lives only as long as it. The order of the
        // checks below decides what wins: help, then a parse refusal, then the version, then
        // leftover arguments, and only then does the command run.
        const std::string context = "rastercode " + joined(command.path());
        CLI::App app("", context);
        // Called without a name, this removes CLI11's built-in help flag, which would end the
        // parse with an exception and CLI11's own text. The two names are then free to be declared
        // as ordinary flags below.
        app.set_help_flag();
        // Unknown words are collected in remaining() instead of being refused by CLI11, so that
        // extraArguments can word the message.
        app.allow_extras();
        Declaration declaration(app);
        FlagOption help;
        FlagOption version;
        declaration.flag("-h,--help", help);
        declaration.flag("--version", version);
        command.declare(declaration);

        // CLI11 takes a vector of arguments last word first, because it consumes them from the
        // back.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        try {
            app.parse(reversed);
        } catch (const CLI::ParseError &error) {
            // Someone who asks for help gets it even when the rest of the line is faulty, provided
            // the flag counts as given by the time the parse stops.
            if (help.given())
                return print(command.help());
            return usage(context, parseProblem(app, error));
        }
        if (help.given())
            return print(command.help());
        if (version.given())
            return print(versionText());
        // This comes before the command runs, so a mistyped option is refused before the command
        // does any work.
        if (const std::string problem = extraArguments(app, args); !problem.empty())
            return usage(context, problem);

        try {
            return command.run(m_context);
        } catch (const UsageError &error) {
            // The status that usage returns is dropped here because the trailer has to follow the
            // "Try ..." line before leaving.
            usage(context, error.what());
            if (!error.trailer().empty())
                m_err += error.trailer() + "\n";
            return ExitUsage;
        } catch (const InputError &error) {
            const std::string message = error.message(optionOf(error.setting()));
            // A wrong or missing setting lies in the command line and not in the input, so it gets
            // the usage status and the "Try ..." line. The option's name is passed in because the
            // library knows only the Setting.
            if (error.fault() == Fault::Setting || error.fault() == Fault::MissingSetting)
                return usage(context, message + hintFor(error));
            // The caught error is const, so a copy receives the file name. A place that already
            // names a file is kept; otherwise the context's source is filled in.
            InputError placed = error;
            if (placed.place().file.empty())
                placed.inFile(m_context.source());
            m_err += "rastercode: " + placed.describe(optionOf(error.setting())) + hintFor(error)
                    + "\n";
            return ExitBadInput;
        }
    }

    // CLI11's refusals in the words of this command line.
    static std::string parseProblem(const CLI::App &app, const CLI::ParseError &error)
    {
        // The cases below look for pieces of CLI11's English wording. If a message has other
        // wording, or names no known long option, it is passed on as CLI11 wrote it.
        const std::string message = error.what();
        if (const CLI::Option *option = optionInMessage(app, message)) {
            const std::string name = option->get_name();
            if (message.find("At Most") != std::string::npos)
                return name + " is given more than once; give it once";
            if (message.find("disallowed flag override") != std::string::npos)
                return name + " takes no value";
            if (message.find("missing") != std::string::npos)
                return name + " needs a value";
        }
        return message;
    }

    // What CLI11 left over: an unknown option, or a second operand.
    static std::string extraArguments(const CLI::App &app, std::span<const std::string_view> args)
    {
        // Without a "--" this is args.end(), and then every argument counts as standing before it.
        const auto dashes = std::find(args.begin(), args.end(), "--");
        std::string operand;
        const CLI::Option *given = nullptr;
        for (const CLI::Option *option : app.get_options())
            if (option->get_positional()) {
                operand = option->get_name();
                // count() above zero means the operand already has its value, so a further word is
                // one too many rather than unexpected.
                if (option->count() > 0)
                    given = option;
            }
        for (const std::string &extra : app.remaining()) {
            if (extra == "--")
                continue;
            // The search goes by text, since remaining() does not tell where a word stood. For the
            // arguments "--" "-x" the range before the dashes is empty, so "-x" is treated as an
            // operand and not as an option.
            const bool beforeDashes = std::find(args.begin(), dashes, extra) != dashes;
            // A lone "-" has size 1 and so stays an operand; the help gives it the meaning of
            // standard input.
            if (extra.size() > 1 && extra[0] == '-' && beforeDashes)
                return "unknown option '" + extra + "'";
            // For an operand named FILE with the words a and b this gives "more than one FILE: 'a'
            // and 'b'".
            if (given)
                return "more than one " + operand + ": '" + given->as<std::string>() + "' and '"
                        + extra + "'";
            return "unexpected operand '" + extra + "'";
        }
        // An empty string means that nothing was left over; leaf tests for exactly that. Otherwise
        // only the first offending word is reported.
        return {};
    }

    int print(std::string_view text)
    {
        // Help and version go through the context, so they reach the same sink as a command's
        // results, and an OutputFailed thrown on the way is reported in the same manner.
        m_context.print(text);
        return ExitSuccess;
    }

    int usage(const std::string &context, const std::string &message)
    {
        // The context must be something that accepts --help, since the second line tells the user
        // to type it: "rastercode font" gives "Try 'rastercode font --help'." Returning the status
        // lets callers refuse in a single statement.
        m_err += context + ": " + message + "\nTry '" + context + " --help'.\n";
        return ExitUsage;
    }

    Context m_context;
    // This refers to the caller's string, which has to outlive the Runner.
    std::string &m_err;
    // Owns the subcommands; leaf only borrows one of them for the length of a call.
    std::vector<std::unique_ptr<Subcommand>> m_all;
};

} // namespace

std::vector<std::unique_ptr<Subcommand>> subcommands()
{
    // The caller owns this list, which shares no objects with the one inside a Runner.
    return makeSubcommands();
}

std::vector<SubcommandGroup> subcommandGroups()
{
    // Each word must equal the first word of the two-word paths it stands for, because run
    // compares them. The help texts are views of constants and stay valid for the whole program.
    return { { "symbol", SymbolHelp }, { "font", FontHelp }, { "image", ImageHelp } };
}

std::string_view mainHelp()
{
    return MainHelp;
}

int runCommand(std::span<const std::string_view> args, ByteSource &standardInput, TextSink &out,
               std::string &err)
{
    // Messages are only ever appended further down, so text from an earlier call has to go first.
    err.clear();
    try {
        return Runner(standardInput, out, err).run(args);
    } catch (const OutputFailed &failure) {
        // Appended rather than assigned, so messages gathered before the output failed are kept.
        // The sink may already have taken part of the result by then.
        err += "rastercode: " + std::string(failure.what()) + "\n";
        return ExitBadInput;
    }
}

int runCommand(std::span<const std::string_view> args, ByteSource &standardInput, std::string &out,
               std::string &err)
{
    // Collecting the output in memory makes the result all or nothing, unlike the overload that
    // writes straight to a sink.
    StringSink sink;
    const int code = runCommand(args, standardInput, sink, err);
    // On any other status, whatever the command had already printed is discarded and out becomes
    // empty, replacing its earlier contents; err still holds the reason.
    out = code == ExitSuccess ? std::move(sink.text) : std::string();
    return code;
}

} // namespace rastercode
