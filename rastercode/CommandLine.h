// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"
#include "TextSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace glyph {
}

namespace rastercode {

// The front end speaks the glyph library's types throughout.
using namespace glyph;

enum ExitCode : int { ExitSuccess = 0, ExitBadInput = 1, ExitUsage = 2 };

// The command line cannot be carried out as given: exit code 2, the message and a pointer to
// the command's help.
class UsageError : public std::runtime_error
{
public:
    // `trailer` is a line more after the pointer to the help.
    explicit UsageError(const std::string &message, std::string trailer = {})
        : std::runtime_error(message), m_trailer(std::move(trailer))
    {
    }
    const std::string &trailer() const { return m_trailer; }

private:
    std::string m_trailer;
};

// An option with a value, as typed.
struct TextOption
{
    CLI::Option *option = nullptr;
    std::string value;

    bool given() const;
    std::optional<std::string> get() const;
};

// A flag.
struct FlagOption
{
    CLI::Option *option = nullptr;
    bool given() const;
};

// The one operand (FILE, FONT, SHEET), as typed.
struct Operand
{
    std::string name; // "FILE"
    CLI::Option *option = nullptr;
    std::string value;

    bool given() const;
};

// A whole number as typed; the value saturates far outside any range it is checked
// against, so messages quote the text.
struct NumberText
{
    std::int64_t value = 0;
    std::string text;
};

// The options of one subcommand, declared on its CLI11 app with the conventions of the
// whole command line: long options with a value ("--mode N", "--mode=N"), flags that take
// no value, at most one operand, and every option at most once.
class Declaration
{
public:
    explicit Declaration(CLI::App &app) : m_app(app) { }

    void option(const std::string &name, TextOption &target);
    void flag(const std::string &name, FlagOption &target);
    void operand(const std::string &name, Operand &target);

private:
    CLI::App &m_app;
};

// What a running subcommand works with: its input, its output and its messages.
class Context
{
public:
    Context(ByteSource &standardInput, TextSink &out, std::string &err)
        : m_in(standardInput), m_out(out), m_err(err)
    {
    }

    // Opens FILE (or standard input for an absent operand or '-') and hands the source to
    // `body`; the input's name is then what messages name.
    void withInput(const Operand &file, const std::function<void(ByteSource &)> &body);
    // The whole input, at most `limit` bytes.
    std::string read(const Operand &file, std::size_t limit = MaxInputBytes);

    // The result, written as it is made. Call it only once every check has passed.
    TextSink &out() { return m_out; }
    void print(std::string_view text) { m_out.write(text); }
    // A line on standard error, after "rastercode: " and the input's name.
    void note(const std::string &line);

    // What messages call the input: "standard input", a file name, a font.
    const std::string &source() const { return m_source; }
    void setSource(std::string source) { m_source = std::move(source); }

    std::string &err() { return m_err; }

private:
    ByteSource &m_in;
    TextSink &m_out;
    std::string &m_err;
    std::string m_source;
};

// A whole number, or a UsageError naming the option.
NumberText wholeNumber(std::string_view option, std::string_view text);

// A size "WxH" given to --`option`, each 1..`max`; a UsageError naming the option
// otherwise.
std::pair<int, int> sizeOption(std::string_view option, std::string_view text, int max);

// One subcommand: its place in the command line ("font render"), its help, its options and
// what it does. A new subcommand is one class derived from this one and one line in the
// table of Command.cpp.
class Subcommand
{
public:
    virtual ~Subcommand() = default;

    // The words that call it: { "font", "render" }.
    virtual std::vector<std::string_view> path() const = 0;
    // Its whole help text, which starts with its "Usage:" lines.
    virtual std::string help() const = 0;
    // Its options, on the app the command line parses them with.
    virtual void declare(Declaration &declaration) = 0;
    // Runs it once the options are parsed; writes its result to context.out() only once
    // all is checked. Returns the exit code; throws UsageError or InputError.
    virtual int run(Context &context) = 0;
};

// The group of subcommands that share a first word ("symbol", "font"): its help.
struct SubcommandGroup
{
    std::string_view word;
    std::string_view help;
};

// Every subcommand and group of the command line.
std::vector<std::unique_ptr<Subcommand>> subcommands();
std::vector<SubcommandGroup> subcommandGroups();

// The long options a subcommand declares, as typed: "--mode", "--pbm".
std::vector<std::string> optionNames(Subcommand &command);

// The program's own help, the list of commands.
std::string_view mainHelp();

// The lines that a help text's "Usage:" section gives, each a whole synopsis with the
// lines it continues on joined and runs of blanks made one: "rastercode encode --mode N
// [FILE]".
std::vector<std::string> usageLines(std::string_view help);

// The version line, "rastercode 0.1.0\n".
std::string_view versionText();

} // namespace rastercode
