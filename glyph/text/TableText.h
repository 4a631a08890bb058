// SPDX-License-Identifier: MIT
#pragma once

#include "ArrayReader.h"
#include "SourceText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace glyph {

// The lists of a C header or of lines of array text, as the table readers of the formats
// find them.

// One braced list: where its braces stand.
struct BracedList
{
    std::size_t open = 0;
    std::size_t close = 0;
    TextPosition place; // of the '{'
};

// A list at the top level of the text, with the declaration before it.
struct Table
{
    std::size_t declaration = 0; // where the text that leads to it begins
    TextPosition declarationPlace;
    std::string_view name; // the name declared before its first '[', if any
    BracedList list;
    std::vector<BracedList> rows; // its inner lists, for a table of rows
};

// "#define NAME 12": its value and where that stands.
struct Macro
{
    std::int64_t value = 0;
    std::size_t offset = 0;
};

// Finds the lists, the declarations before them and the #define lines of a number, over
// the C scanner's tokens: comments and strings are passed over, and so are the groups of
// #if whose condition does not hold. A table's rows are braced lists
// joined by commas: anything else among them is refused. Throws InputError naming the line
// and column of a fault.
class TableScanner
{
public:
    explicit TableScanner(std::string_view text);

    const std::vector<Table> &tables() const { return m_tables; }
    std::optional<Macro> macro(const std::string &name) const;

private:
    std::string_view m_text;
    std::vector<Table> m_tables;
    std::map<std::string, Macro, std::less<>> m_macros;
};

// One glyph's array: where it is read from, and the code point of the comment beside it.
struct GlyphArray
{
    ParsedArray array;
    std::size_t offset = 0;
    std::optional<char32_t> besideCode;
};

// Reads the glyph arrays of a text one at a time, handing each to `glyph` (which may keep
// what it needs of it): the rows of its first table when it has rows, else every top-level
// list (lines of array text, or one flat C array). More than `maximum` is refused with
// `tooMany`. Returns how many there were.
std::size_t forEachGlyphArray(std::string_view text, const TableScanner &scanner,
                              std::size_t maximum, const std::string &tooMany,
                              const std::function<void(const GlyphArray &)> &glyph);

// How many glyph arrays forEachGlyphArray hands on, without reading them.
std::size_t glyphArrayCount(const TableScanner &scanner);

// The characters of the glyphs read so far: a second glyph of one is refused, naming
// where the first stands.
class CharactersSeen
{
public:
    explicit CharactersSeen(std::string_view text) : m_text(text) { }
    // Throws InputError at `offset` when a glyph of the character came before.
    void add(char32_t codePoint, std::size_t offset);

private:
    std::string_view m_text;
    std::unordered_map<char32_t, std::size_t> m_at;
};

// True when the text holds more than one flat array: a table of rows, or several lines
// of array text, rather than the one array of a single picture.
bool looksLikeTable(std::string_view text);

} // namespace glyph
