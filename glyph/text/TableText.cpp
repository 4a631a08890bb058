// SPDX-License-Identifier: MIT
#include "TableText.h"

#include "InputError.h"
#include "SourceText.h"
#include "Unicode.h"

#include <HexDigits.h>

#include <algorithm>

namespace glyph {

namespace {

class Scan
{
public:
    Scan(std::string_view text, std::vector<Table> &tables,
         std::map<std::string, Macro, std::less<>> &macros)
        : m_text(text), m_tables(tables), m_macros(macros)
    {
    }

    void run()
    {
        std::size_t pos = byteOrderMarkLength(m_text);
        std::size_t declaration = pos;
        bool lineStart = true;
        int depth = 0;
        Table table;
        // The first thing inside a table that is neither a row nor a comma between rows.
        constexpr std::size_t None = std::string_view::npos;
        std::size_t loose = None;
        while (pos < m_text.size()) {
            const char c = m_text[pos];
            if (c == '\n') {
                lineStart = true;
                ++pos;
                continue;
            }
            if (isCBlank(c)) {
                ++pos;
                continue;
            }
            if (c == '/') {
                if (const std::size_t end = commentEnd(m_text, pos); end != pos) {
                    pos = end;
                    continue;
                }
            }
            if (c == '#' && lineStart && depth == 0) {
                pos = directive(pos);
                declaration = pos;
                continue;
            }
            lineStart = false;
            if (depth == 1 && c != '{' && c != '}' && c != ',') {
                if (!table.rows.empty())
                    failBetweenRows(pos);
                if (loose == None)
                    loose = pos;
            }
            if (c == '"' || c == '\'') {
                pos = skipLiteral(pos);
                continue;
            }
            if (c == '{') {
                if (depth == 0) {
                    table = Table {};
                    loose = None;
                    table.declaration = declaration;
                    table.name = declaredName(declaration, pos);
                    table.list.open = pos;
                } else if (depth == 1) {
                    if (loose != None)
                        failBetweenRows(loose);
                    table.rows.push_back({ pos, 0 });
                } else {
                    fail(pos, "nested braces go two levels deep at most: a table of rows");
                }
                ++depth;
            } else if (c == '}') {
                if (depth == 0)
                    fail(pos, "unexpected '}' with no '{' before it");
                --depth;
                if (depth == 1) {
                    table.rows.back().close = pos;
                } else if (depth == 0) {
                    table.list.close = pos;
                    m_tables.push_back(std::move(table));
                    declaration = pos + 1;
                }
            } else if (c == ';' && depth == 0) {
                declaration = pos + 1;
            }
            ++pos;
        }
        if (depth > 0)
            fail(m_text.size(), "the list is not closed: expected '}', found the end of the input");
    }

private:
    [[noreturn]] void fail(std::size_t offset, const std::string &what) const
    {
        throw InputError::at(m_text, offset, what);
    }

    [[noreturn]] void failBetweenRows(std::size_t offset) const
    {
        fail(offset,
             "unexpected " + describeCharacter(m_text, offset)
                     + " among the rows of a table; its rows are braced lists joined by commas");
    }

    std::size_t skipLiteral(std::size_t pos) const
    {
        const char quote = m_text[pos];
        for (std::size_t i = pos + 1; i < m_text.size() && m_text[i] != '\n'; ++i) {
            if (m_text[i] == '\\')
                ++i;
            else if (m_text[i] == quote)
                return i + 1;
        }
        fail(pos, "this literal is never closed on its line");
    }

    // A preprocessor line, continued by backslashes; "#define NAME NUMBER" is kept.
    std::size_t directive(std::size_t pos)
    {
        std::size_t end = pos;
        for (;;) {
            end = std::min(m_text.find('\n', end), m_text.size());
            std::size_t last = end;
            while (last > pos && (m_text[last - 1] == '\r' || m_text[last - 1] == ' '))
                --last;
            if (end == m_text.size() || last == pos || m_text[last - 1] != '\\')
                break;
            ++end;
        }
        std::string_view line = m_text.substr(pos + 1, end - pos - 1);
        const auto skipBlanks = [&] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
        };
        skipBlanks();
        if (line.starts_with("define")) {
            line.remove_prefix(6);
            skipBlanks();
            std::size_t n = 0;
            while (n < line.size() && isCIdentifierCharacter(line[n]))
                ++n;
            const std::string name(line.substr(0, n));
            line.remove_prefix(n);
            skipBlanks();
            const std::size_t valueOffset = std::size_t(line.data() - m_text.data());
            std::int64_t value = 0;
            int base = 10;
            if (line.starts_with("0x") || line.starts_with("0X"))
                base = 16, line.remove_prefix(2);
            std::size_t digits = 0;
            for (; digits < line.size(); ++digits) {
                const int d = Hex_Digit_Value(line[digits]);
                if (d < 0 || d >= base)
                    break;
                value = std::min<std::int64_t>(value * base + d, 100000000);
            }
            if (!name.empty() && digits > 0)
                m_macros[name] = { value, valueOffset };
        }
        return end;
    }

    std::string_view declaredName(std::size_t from, std::size_t to) const
    {
        const std::string_view declaration = m_text.substr(from, to - from);
        const std::size_t bracket = declaration.find('[');
        if (bracket == std::string_view::npos)
            return {};
        std::size_t end = bracket;
        while (end > 0 && (declaration[end - 1] == ' ' || declaration[end - 1] == '\t'))
            --end;
        std::size_t start = end;
        while (start > 0 && isCIdentifierCharacter(declaration[start - 1]))
            --start;
        return declaration.substr(start, end - start);
    }

    std::string_view m_text;
    std::vector<Table> &m_tables;
    std::map<std::string, Macro, std::less<>> &m_macros;
};

// The code point in a comment beside the list that closes at `close`, on the same line:
// nothing when the comment names none; refused when it names one that breaks the rule.
std::optional<char32_t> besideCodePoint(std::string_view text, std::size_t close)
{
    std::size_t pos = close + 1;
    while (pos < text.size()
           && (text[pos] == ',' || text[pos] == ';' || text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (text.substr(pos, 2) != "//" && text.substr(pos, 2) != "/*")
        return std::nullopt;
    const std::size_t lineEnd = std::min(text.find('\n', pos), text.size());
    const std::size_t u = text.substr(0, lineEnd).find("U+", pos);
    if (u == std::string_view::npos)
        return std::nullopt;
    const CodePointText code = readCodePointText(text.substr(0, lineEnd), u);
    if (code.length == 0)
        return std::nullopt;
    if (!code.value)
        throw InputError::at(text, u,
                             "'" + std::string(text.substr(u, code.length))
                                     + "' in the comment beside this list is no code point: "
                                       "a character is U+ and 4 to 6 hex digits, "
                                     + std::string(CodePointRange));
    return code.value;
}

} // namespace

TableScanner::TableScanner(std::string_view text) : m_text(text)
{
    Scan(text, m_tables, m_macros).run();
}

std::optional<Macro> TableScanner::macro(const std::string &name) const
{
    const auto found = m_macros.find(name);
    if (found == m_macros.end())
        return std::nullopt;
    return found->second;
}

std::size_t glyphArrayCount(const TableScanner &scanner)
{
    if (scanner.tables().empty())
        return 0;
    const Table &first = scanner.tables().front();
    return first.rows.empty() ? scanner.tables().size() : first.rows.size();
}

std::size_t forEachGlyphArray(std::string_view text, const TableScanner &scanner,
                              std::size_t maximum, const std::string &tooMany,
                              const std::function<void(const GlyphArray &)> &glyph)
{
    std::size_t count = 0;
    GlyphArray array;
    const auto add = [&](std::size_t begin, std::size_t close) {
        if (count == maximum)
            throw InputError::at(text, begin, tooMany);
        readArray(text.substr(0, close + 1), begin, MaxArrayElements, array.array);
        array.offset = begin;
        array.besideCode = besideCodePoint(text, close);
        ++count;
        glyph(array);
    };
    if (scanner.tables().empty())
        throw InputError::at(text, text.size(),
                             "expected a table or array text, found no '{' at all");
    const Table &first = scanner.tables().front();
    if (!first.rows.empty()) {
        for (const BracedList &row : first.rows)
            add(row.open, row.close);
    } else {
        for (const Table &table : scanner.tables()) {
            if (!table.rows.empty())
                throw InputError::at(text, table.list.open,
                                     "a table of rows after lines of single arrays");
            add(skipBlanksAndComments(text, table.declaration), table.list.close);
        }
    }
    return count;
}

void CharactersSeen::add(char32_t codePoint, std::size_t offset)
{
    if (const auto [at, inserted] = m_at.emplace(codePoint, offset); !inserted)
        throw InputError::at(m_text, offset,
                             "this glyph is " + glyphLabel(codePoint) + ", like the one at "
                                     + describePosition(m_text, at->second));
}

bool looksLikeTable(std::string_view text)
{
    try {
        const TableScanner scanner(text);
        return scanner.tables().size() > 1
                || (scanner.tables().size() == 1 && !scanner.tables().front().rows.empty());
    } catch (const InputError &) {
        return false;
    }
}

} // namespace glyph
