// SPDX-License-Identifier: MIT
#include "CSource.h"

#include "InputError.h"
#include "SourceText.h"

#include <algorithm>
#include <array>

namespace glyph {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The value of an integer constant as C reads it (hex, octal, binary, decimal, suffixes),
// or nothing when the literal is none.
std::optional<std::int64_t> integerValue(std::string_view literal)
{
    if (literal.empty() || !isDigit(literal[0]))
        return std::nullopt;
    const IntegerConstant constant = readIntegerConstant(literal);
    if (constant.fault != IntegerConstant::Fault::None)
        return std::nullopt;
    return std::int64_t(constant.value);
}

// Declarations name these after their brackets; they are never the name declared.
constexpr std::array<std::string_view, 4> Attributes
        = { "PROGMEM", "U8X8_PROGMEM", "U8G2_PROGMEM", "PROGMEM_LATE" };

class Scanner
{
public:
    Scanner(std::string_view text, std::size_t maxItems) : m_text(text), m_maxItems(maxItems) { }

    CSource scan()
    {
        m_pos = byteOrderMarkLength(m_text);
        for (;;) {
            skipSpace();
            if (atEnd())
                break;
            const char c = current();
            if (c == '{' || isDigit(c) || ((c == '-' || c == '+') && numberFollows()))
                bareList();
            else if (c == ';')
                ++m_pos;
            else
                declaration();
        }
        return std::move(m_result);
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char current() const { return m_text[m_pos]; }
    bool lookingAt(std::string_view s) const { return m_text.substr(m_pos, s.size()) == s; }
    std::string found() const { return describeCharacter(m_text, m_pos); }

    [[noreturn]] void failAt(std::size_t offset, const std::string &what) const
    {
        throw InputError(whereIn(m_text, offset) + what);
    }
    [[noreturn]] void fail(const std::string &what) const { failAt(m_pos, what); }

    bool atLineStart(std::size_t offset) const
    {
        while (offset > 0 && isBlank(m_text[offset - 1]))
            --offset;
        return offset == 0 || m_text[offset - 1] == '\n';
    }

    bool numberFollows() const
    {
        std::size_t i = m_pos + 1;
        while (i < m_text.size() && isBlank(m_text[i]))
            ++i;
        return i < m_text.size() && isDigit(m_text[i]);
    }

    // Blanks, line ends, both kinds of comment and preprocessor lines (#define kept).
    void skipSpace()
    {
        while (!atEnd()) {
            const char c = current();
            if (isBlank(c) || c == '\n') {
                ++m_pos;
            } else if (const std::size_t end = commentEnd(m_text, m_pos); end != m_pos) {
                m_pos = end;
            } else if (c == '#' && atLineStart(m_pos)) {
                directive();
            } else {
                break;
            }
        }
    }

    // One preprocessor line, continued lines included.
    void directive()
    {
        std::size_t end = m_pos;
        for (;;) {
            end = m_text.find('\n', end);
            if (end == std::string_view::npos) {
                end = m_text.size();
                break;
            }
            std::size_t back = end;
            if (back > m_pos && m_text[back - 1] == '\r')
                --back;
            if (back > m_pos && m_text[back - 1] == '\\') {
                ++end;
                continue;
            }
            break;
        }
        std::string_view line = m_text.substr(m_pos, end - m_pos);
        std::size_t i = 1;
        const auto blanks = [&] {
            while (i < line.size() && isBlank(line[i]))
                ++i;
        };
        blanks();
        if (line.substr(i, 6) == "define" && i + 6 < line.size() && isBlank(line[i + 6])) {
            i += 6;
            blanks();
            const std::size_t nameStart = i;
            while (i < line.size() && isCIdentifierCharacter(line[i]))
                ++i;
            CDefine define;
            define.name = line.substr(nameStart, i - nameStart);
            define.offset = m_pos + nameStart;
            blanks();
            std::string_view value = line.substr(i);
            // A comment after the value is no part of it.
            for (const std::string_view comment : { "//", "/*" })
                if (const std::size_t at = value.find(comment); at != std::string_view::npos)
                    value = value.substr(0, at);
            while (!value.empty() && isBlank(value.back()))
                value.remove_suffix(1);
            define.value = value;
            define.valueOffset = m_pos + i;
            std::string_view bare = value;
            while (bare.size() >= 2 && bare.front() == '(' && bare.back() == ')')
                bare = bare.substr(1, bare.size() - 2);
            define.number = integerValue(bare);
            if (!define.name.empty())
                m_result.defines.push_back(define);
        }
        m_pos = end;
    }

    // A string or character literal, from its opening quote past its closing one.
    void skipQuoted()
    {
        const char quote = current();
        const std::size_t start = m_pos++;
        while (!atEnd() && current() != quote && current() != '\n') {
            if (current() == '\\')
                ++m_pos;
            ++m_pos;
        }
        if (atEnd() || current() != quote)
            failAt(start,
                   std::string(quote == '"' ? "this string" : "this character literal")
                           + " is never closed");
        ++m_pos;
    }

    // Up to '=' or ';' at the top level: the declared name on the way.
    void declaration()
    {
        CDeclaration declaration;
        declaration.offset = m_pos;
        std::string_view lastName;
        std::size_t lastNameOffset = 0;
        bool named = false;
        int depth = 0;
        for (;;) {
            skipSpace();
            if (atEnd()) {
                if (depth > 0)
                    failAt(declaration.offset, "this declaration is never closed");
                return; // a declaration cut short at the end: nothing to read in it
            }
            const char c = current();
            if (depth == 0 && c == ';') {
                ++m_pos;
                return; // no initialiser
            }
            if (depth == 0 && c == '=') {
                ++m_pos;
                break;
            }
            if (c == '"' || c == '\'') {
                skipQuoted();
                continue;
            }
            if (isCIdentifierStart(c)) {
                const std::size_t start = m_pos;
                while (!atEnd() && isCIdentifierCharacter(current()))
                    ++m_pos;
                if (depth == 0) {
                    const std::string_view name = m_text.substr(start, m_pos - start);
                    if (std::find(Attributes.begin(), Attributes.end(), name) == Attributes.end()) {
                        lastName = name;
                        lastNameOffset = start;
                    }
                }
                continue;
            }
            if (c == '(' || c == '[' || c == '{') {
                // A name right before '(' is a macro or function, not the one declared.
                if (c == '(' && depth == 0 && lastNameOffset + lastName.size() == m_pos)
                    lastName = {};
                if (c == '[' && depth == 0 && !named && !lastName.empty()) {
                    declaration.name = lastName;
                    declaration.nameOffset = lastNameOffset;
                    named = true;
                }
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (depth == 0)
                    fail("unexpected " + found() + " here");
                --depth;
                // A body of a function or a struct ends the declaration at its brace
                // when no ';' follows (a function) or is read on the next round.
            }
            ++m_pos;
        }
        if (!named) {
            declaration.name = lastName;
            declaration.nameOffset = lastNameOffset;
        }
        skipSpace();
        if (!atEnd() && current() == '{') {
            list(declaration);
        } else {
            declaration.braced = false;
            unbracedList(declaration);
        }
        m_result.declarations.push_back(std::move(declaration));
    }

    void bareList()
    {
        CDeclaration declaration;
        declaration.offset = m_pos;
        if (current() == '{') {
            list(declaration);
        } else {
            declaration.braced = false;
            unbracedList(declaration);
        }
        m_result.declarations.push_back(std::move(declaration));
    }

    void count()
    {
        if (++m_items > m_maxItems)
            fail("more than " + std::to_string(m_maxItems)
                 + " values in all; no picture or font this program reads takes that many");
    }

    // Items separated by commas up to ';' or the end of the text, outside braces.
    void unbracedList(CDeclaration &declaration)
    {
        declaration.lists.emplace_back();
        declaration.lists[0].open = m_pos;
        for (;;) {
            skipSpace();
            if (atEnd() || current() == ';')
                break;
            CItem it = item(declaration, false);
            declaration.lists[0].items.push_back(it);
            skipSpace();
            if (!atEnd() && current() == ',') {
                ++m_pos;
                continue;
            }
            if (!atEnd() && current() != ';')
                fail("expected ',' after value " + std::to_string(declaration.lists[0].items.size())
                     + ", found " + found());
        }
        declaration.lists[0].close = m_pos;
        if (!atEnd())
            ++m_pos;
    }

    // A braced list at the '{', its nested lists included; returns its index.
    std::size_t list(CDeclaration &declaration)
    {
        const std::size_t index = declaration.lists.size();
        declaration.lists.emplace_back();
        declaration.lists[index].open = m_pos++;
        for (;;) {
            skipSpace();
            if (atEnd())
                failAt(declaration.lists[index].open,
                       "this '{' is never closed: the text ends inside its list");
            if (current() == '}')
                break;
            CItem it = item(declaration, true);
            declaration.lists[index].items.push_back(it);
            skipSpace();
            if (!atEnd() && current() == ',') {
                ++m_pos;
                continue;
            }
            if (!atEnd() && current() != '}')
                fail("expected ',' or '}' after value "
                     + std::to_string(declaration.lists[index].items.size()) + ", found "
                     + found());
        }
        declaration.lists[index].close = m_pos++;
        return index;
    }

    CItem item(CDeclaration &declaration, bool braced)
    {
        count();
        CItem it;
        it.offset = m_pos;
        const char c = current();
        if (c == '{') {
            it.kind = CItemKind::List;
            it.list = list(declaration);
            it.length = m_pos - it.offset;
            return it;
        }
        if (c == ',')
            fail("expected a value before ','");
        if (isDigit(c) || ((c == '-' || c == '+') && numberFollows())) {
            const bool negative = c == '-';
            if (!isDigit(c)) {
                ++m_pos;
                while (isBlank(current()))
                    ++m_pos;
            }
            const std::size_t start = m_pos;
            while (!atEnd() && (isCIdentifierCharacter(current()) || current() == '.'))
                ++m_pos;
            const std::string_view literal = m_text.substr(start, m_pos - start);
            const std::optional<std::int64_t> value = integerValue(literal);
            if (!value)
                failAt(start, quoted(literal) + " is not a valid integer constant");
            const std::size_t end = m_pos;
            skipSpace();
            if (atEnd() || current() == ',' || current() == '}' || (!braced && current() == ';')) {
                it.value = negative ? -*value : *value;
                it.length = end - it.offset;
                return it;
            }
        }
        // Anything else runs to the next ',' or '}' outside parentheses.
        it.kind = CItemKind::Other;
        int depth = 0;
        while (!atEnd()) {
            const char d = current();
            if (depth == 0 && (d == ',' || d == '}' || (!braced && d == ';')))
                break;
            if (d == '"' || d == '\'') {
                skipQuoted();
                continue;
            }
            if (lookingAt("//") || lookingAt("/*")) {
                skipSpace();
                continue;
            }
            if (d == '(' || d == '[' || d == '{')
                ++depth;
            else if (d == ')' || d == ']' || d == '}')
                --depth;
            ++m_pos;
        }
        std::size_t end = m_pos;
        while (end > it.offset && (isBlank(m_text[end - 1]) || m_text[end - 1] == '\n'))
            --end;
        it.length = end - it.offset;
        return it;
    }

    std::string_view m_text;
    std::size_t m_maxItems;
    std::size_t m_items = 0;
    std::size_t m_pos = 0;
    CSource m_result;
};

} // namespace

const CDefine *CSource::define(std::string_view name) const
{
    for (auto it = defines.rbegin(); it != defines.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

CSource scanCSource(std::string_view text, std::size_t maxItems)
{
    return Scanner(text, maxItems).scan();
}

std::string whereIn(std::string_view text, std::size_t offset)
{
    return describePosition(text, offset) + ": ";
}

} // namespace glyph
