// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "InputError.h"

#include <MassText.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace rastercode {

namespace {

// Deleter for a std::unique_ptr that owns a std::FILE. unique_ptr calls it only for a pointer that
// is not null, so a failed fopen does not reach fclose.
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The Throw policy makes a second occurrence a parse error instead of letting one value win
// silently. It counts occurrences, so repeating the same value is refused too.
CLI::Option *once(CLI::Option *option)
{
    return option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

} // namespace

// Asks the parser for a count instead of looking at the value, so an option typed with an empty
// value still counts as given. An option that was not declared has a null pointer and is not
// given.
bool TextOption::given() const
{
    return option && option->count() > 0;
}

std::optional<std::string> TextOption::get() const
{
    return given() ? std::optional<std::string>(value) : std::nullopt;
}

bool FlagOption::given() const
{
    return option && option->count() > 0;
}

bool Operand::given() const
{
    return option && option->count() > 0;
}

// CLI11 keeps a reference to target.value and fills it while parsing, so the target must stay in
// place until the parse is over.
void Declaration::option(const std::string &name, TextOption &target)
{
    target.option = once(m_app.add_option(name, target.value));
}

void Declaration::flag(const std::string &name, FlagOption &target)
{
    // Without disable_flag_override CLI11 would accept a value such as --pbm=yes.
    target.option = once(m_app.add_flag(name))->disable_flag_override();
}

void Declaration::operand(const std::string &name, Operand &target)
{
    // The name is kept because withInput quotes it when the argument is empty.
    target.name = name;
    target.option = m_app.add_option(name, target.value);
}

void Context::withInput(const Operand &file, const std::function<void(ByteSource &)> &body)
{
    if (!file.given() || file.value == "-") {
        // The source is named before the body runs, so an error thrown while reading is reported
        // under this name. The file branch does the same before fopen.
        m_source = "standard input";
        body(m_in);
        return;
    }
    if (file.value.empty())
        throw UsageError("the " + file.name
                         + " argument is empty (''); give a file name, or '-' for standard input");
    m_source = file.value;
    // "rb" keeps the bytes as they are. The stream is closed when the body returns and also when
    // it throws.
    const std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(m_source.c_str(), "rb"));
    if (!stream)
        throw InputError(std::string("cannot open it: ") + std::strerror(errno));
    StreamSource source(stream.get());
    body(source);
}

std::string Context::read(const Operand &file, std::size_t limit)
{
    // A file's size makes room for it at once.
    std::error_code unknown;
    // The size is only a hint. The error_code overload does not throw, so a file that cannot be
    // opened is reported by withInput with its own message.
    const std::uintmax_t size = file.given() && file.value != "-" && !file.value.empty()
            ? std::filesystem::file_size(file.value, unknown)
            : 0;
    std::string text;
    withInput(file, [&](ByteSource &source) {
        // An unknown size becomes 0, since file_size returns a huge value on error. A known one is
        // cut to the limit, so a large file cannot ask for more room than may be read.
        text = readBounded(source, limit,
                           unknown ? 0 : std::size_t(std::min<std::uintmax_t>(size, limit)));
    });
    return text;
}

void Context::note(const std::string &line)
{
    m_err += "rastercode: " + (m_source.empty() ? std::string() : m_source + ": ") + line + "\n";
}

NumberText wholeNumber(std::string_view option, std::string_view value)
{
    // Builds the exception without throwing it; each caller throws.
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
        // The cap keeps the arithmetic in range: the step before it is at most 1000000000 * 10 +
        // 9, which fits 64 bits however many digits follow.
        if (c < '0' || c > '9')
            throw refuse();
        // Far out of range is all that matters beyond this.
        number = std::min<std::int64_t>(number * 10 + (c - '0'), 1000000000);
    }
    return { negative ? -number : number, std::string(value) };
}

std::pair<int, int> sizeOption(std::string_view option, std::string_view text, int max)
{
    // Splits at the first x, so "5x7x9" leaves "7x9" as the height and fails the digit check
    // below.
    const std::size_t x = text.find_first_of("xX");
    const auto refuse = [&](const std::string &why) {
        return UsageError("--" + std::string(option) + " " + std::string(text) + ": " + why);
    };
    if (x == std::string_view::npos)
        throw refuse("expected the width, 'x' and the height, such as 5x7");
    const std::pair<std::string_view, std::string_view> parts[]
            = { { "width", text.substr(0, x) }, { "height", text.substr(x + 1) } };
    int values[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto [what, digits] = parts[i];
        // Stricter than wholeNumber, which would take a sign: "+5x7" is refused here.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            throw refuse("expected the width, 'x' and the height, such as 5x7");
        const std::int64_t value = wholeNumber(option, digits).value;
        if (value < 1 || value > max)
            throw refuse("the " + std::string(what) + " " + std::string(digits) + " is outside 1.."
                         + std::to_string(max));
        values[i] = int(value);
    }
    return { values[0], values[1] };
}

std::vector<std::string> usageLines(std::string_view help)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    bool inUsage = false;
    while (pos < help.size()) {
        std::size_t end = help.find('\n', pos);
        if (end == std::string_view::npos)
            end = help.size();
        std::string_view line = help.substr(pos, end - pos);
        pos = end + 1;
        if (line.starts_with("Usage: ")) {
            inUsage = true;
            line.remove_prefix(7);
        } else if (!inUsage) {
            continue;
        } else if (line.empty()) {
            break;
        }
        // A synopsis starts with the program's name; deeper indented lines continue it.
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            continue;
        const std::string_view words = line.substr(start);
        // A line that begins with the program's name opens a new synopsis; others join the last
        // one.
        if (words.starts_with("rastercode ") || lines.empty())
            lines.emplace_back();
        std::string &synopsis = lines.back();
        for (const char c : words) {
            if (c == ' ' && (synopsis.empty() || synopsis.back() == ' '))
                continue;
            synopsis += c;
        }
        if (!synopsis.empty() && synopsis.back() != ' ')
            synopsis += ' ';
    }
    for (std::string &synopsis : lines)
        while (!synopsis.empty() && synopsis.back() == ' ')
            synopsis.pop_back();
    return lines;
}

std::vector<std::string> optionNames(Subcommand &command)
{
    CLI::App app;
    // Called without a name, this removes CLI11's own help flag, so only declared options are
    // listed.
    app.set_help_flag();
    Declaration declaration(app);
    command.declare(declaration);
    std::vector<std::string> names;
    for (const CLI::Option *option : app.get_options())
        for (const std::string &name : option->get_lnames())
            names.push_back("--" + name);
    return names;
}

std::string_view versionText()
{
    return "rastercode " RASTERCODE_VERSION "\n";
}

} // namespace rastercode
