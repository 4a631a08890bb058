// SPDX-License-Identifier: MIT
#include "TableText.h"

#include "CScanner.h"
#include "InputError.h"
#include "SourceText.h"
#include "Unicode.h"

#include <algorithm>

namespace glyph {

namespace {

// Finds the braced lists in a C header or in lines of array text and hands them on as glyph
// arrays. Scan walks the tokens once and fills the tables and macros its TableScanner owns,
// storing offsets rather than parsed values; a fault throws out of the constructor, so a
// half-filled scanner never exists. forEachGlyphArray needs that scanner and the same text it was
// built from, since the offsets index into it, and parses one array at a time with the code point
// from the comment beside it.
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
        CPreprocessor tokens(m_text);
        // The declaration before a list starts with the first token after a ';', a list or
        // a preprocessor line.
        bool fresh = true;
        std::size_t declaration = 0;
        TextPosition declarationPlace;
        std::string_view name; // the name before the declaration's first '['
        std::string_view lastName;
        bool bracketSeen = false;
        int depth = 0;
        Table table;
        // The first thing inside a table that is neither a row nor a comma between rows.
        constexpr std::size_t None = std::string_view::npos;
        std::size_t loose = None;
        for (CToken t = tokens.next(); t.kind != CTokenKind::End; t = tokens.next()) {
            if (fresh) {
                fresh = false;
                declaration = t.offset;
                declarationPlace = { t.line, t.column };
                name = lastName = {};
                bracketSeen = false;
            }
            // At depth 1 a plain token belongs to a flat list but not to a table. After a row it
            // fails here, as the 2 in {{1}, 2}; before any row it is only remembered, as the 1 in
            // {1, {2}}, and is refused when the inner '{' arrives.
            if (depth == 1 && !t.is('{') && !t.is('}') && !t.is(',')) {
                if (!table.rows.empty())
                    failBetweenRows(t.offset);
                if (loose == None)
                    loose = t.offset;
            }
            if (depth == 0 && t.kind == CTokenKind::Identifier)
                lastName = tokens.spelling(t);
            // Only the first '[' fixes the name: in `Font[COUNT][5] = {` it is Font, although
            // COUNT follows as an identifier at depth 0 too. A list with no '[' before it has an
            // empty name.
            if (t.is('[') && depth == 0 && !bracketSeen) {
                bracketSeen = true;
                name = lastName;
            }
            if (t.is('{')) {
                if (depth == 0) {
                    table = Table {};
                    loose = None;
                    table.declaration = declaration;
                    table.declarationPlace = declarationPlace;
                    table.name = name;
                    table.list.open = t.offset;
                    table.list.place = { t.line, t.column };
                } else if (depth == 1) {
                    if (loose != None)
                        failBetweenRows(loose);
                    // The close offset stays 0 until the matching '}' brings the depth back to 1.
                    // A third level is refused, so rows.back() is still this row then.
                    table.rows.push_back({ t.offset, 0, { t.line, t.column } });
                } else {
                    fail(t.offset, "nested braces go two levels deep at most: a table of rows");
                }
                ++depth;
            } else if (t.is('}')) {
                if (depth == 0)
                    fail(t.offset, "unexpected '}' with no '{' before it");
                --depth;
                if (depth == 1) {
                    table.rows.back().close = t.offset;
                } else if (depth == 0) {
                    table.list.close = t.offset;
                    m_tables.push_back(std::move(table));
                    // Array text may go on without a ';', so the closing brace starts a new
                    // declaration by itself. In `{1}; {2}` the ';' is taken as that start at
                    // first, then sets fresh again, and the second declaration begins at its '{'.
                    fresh = true;
                }
            } else if (t.is(';') && depth == 0) {
                fresh = true;
            }
        }
        if (depth > 0)
            fail(m_text.size(), "the list is not closed: expected '}', found the end of the input");
        for (const CMacro &macro : tokens.macros())
            if (macro.number)
                m_macros[std::string(macro.name)] = { *macro.number, macro.valueOffset };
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

    std::string_view m_text;
    std::vector<Table> &m_tables;
    std::map<std::string, Macro, std::less<>> &m_macros;
};

// The code point in a comment beside the list that closes at `close`, on the same line:
// nothing when the comment names none; refused when it names one that breaks the rule.
std::optional<char32_t> besideCodePoint(std::string_view text, std::size_t close)
{
    CScanner scanner(text, close + 1, std::string_view::npos, TextPosition { 0, 0 });
    scanner.keepComments(true);
    scanner.setLenient(true);
    CToken comment = scanner.next();
    // Lets both `}, // U+0041` and `}; // U+0041` match. The skip may run onto a later line, which
    // the check against lineEnd then rules out.
    while (comment.is(',') || comment.is(';'))
        comment = scanner.next();
    const std::size_t lineEnd = std::min(text.find('\n', close), text.size());
    if (comment.kind != CTokenKind::Comment || comment.offset >= lineEnd)
        return std::nullopt;
    const std::size_t pos = comment.offset;
    // Cutting the text at lineEnd without moving its start keeps u an offset into the whole text,
    // as the error position below needs.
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
    // A first table with rows hides the lists after it: 96 rows followed by a flat list of widths
    // count as 96.
    return first.rows.empty() ? scanner.tables().size() : first.rows.size();
}

std::size_t forEachGlyphArray(std::string_view text, const TableScanner &scanner,
                              std::size_t maximum, const std::string &tooMany,
                              const std::function<void(const GlyphArray &)> &glyph)
{
    std::size_t count = 0;
    GlyphArray array;
    const auto add = [&](std::size_t begin, TextPosition place, std::size_t close) {
        // Checked before reading, so exactly `maximum` glyphs have been handed on when the next
        // one is refused, and the error points at that one.
        if (count == maximum)
            throw InputError::at(text, begin, tooMany);
        // One GlyphArray serves all the calls, so a callback must copy what it wants to keep. The
        // view ends at the closing brace but still starts at 0, which keeps begin valid as an
        // offset.
        readArray(text.substr(0, close + 1), begin, place, MaxArrayElements, array.array);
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
            add(row.open, row.place, row.close);
    } else {
        for (const Table &table : scanner.tables()) {
            if (!table.rows.empty())
                throw InputError::at(text, table.list.open,
                                     "a table of rows after lines of single arrays");
            // Begins at the declaration and not at the '{', so readArray also gets the text that
            // leads to the list.
            add(table.declaration, table.declarationPlace, table.list.close);
        }
    }
    return count;
}

void CharactersSeen::add(char32_t codePoint, std::size_t offset)
{
    // emplace leaves an existing entry alone, so `at` leads to the earlier glyph, whose offset the
    // message names.
    if (const auto [at, inserted] = m_at.emplace(codePoint, offset); !inserted)
        throw InputError::at(m_text, offset,
                             "this glyph is " + glyphLabel(codePoint) + ", like the one at "
                                     + describePosition(m_text, at->second));
}

bool looksLikeTable(std::string_view text)
{
    try {
        const TableScanner scanner(text);
        // {1, 2} gives false; {{1, 2}} and {1}; {2} give true.
        return scanner.tables().size() > 1
                || (scanner.tables().size() == 1 && !scanner.tables().front().rows.empty());
    } catch (const InputError &) {
        return false;
    }
}

} // namespace glyph
