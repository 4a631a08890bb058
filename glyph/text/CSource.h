// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// What the readers of bitmap and font headers need of a C or C++ file: its #define lines
// and its initialised declarations, each initialiser as a tree of braced lists, read over
// the tokens of CScanner.h. The text is read as the compiler reads it: the groups of #if,
// #ifdef and the rest whose condition does not hold are left out, with the macros the text
// defines. Comments, strings and other preprocessor lines are passed over, and so are
// declarations without an initialiser (typedefs, prototypes).

enum class CItemKind : std::uint8_t {
    Number, // an integer constant, with an optional sign
    List, // a braced list: CItem::list indexes CDeclaration::lists
    Other, // anything else up to the next ',' or '}': a cast, a name, an expression
};

struct CItem
{
    CItemKind kind = CItemKind::Number;
    std::int64_t value = 0; // a Number's value; saturates at +-2^40
    std::size_t offset = 0; // where the item starts in the text
    std::size_t length = 0;
    std::size_t list = 0; // a List's index
};

struct CList
{
    std::size_t open = 0; // the '{'
    std::size_t close = 0; // the '}'
    std::vector<CItem> items;
};

struct CDeclaration
{
    // The declared name: the identifier before the first '[', else the last one before
    // '=' that is no attribute (PROGMEM and the like).
    std::string_view name;
    std::size_t offset = 0; // where the declaration starts
    std::size_t nameOffset = 0;
    // lists[0] is the initialiser; for an unbraced list (a bare list of numbers, or a
    // scalar initialiser) its braces' offsets are those of its first and last item.
    std::vector<CList> lists;
    bool braced = true;
};

struct CDefine
{
    std::string_view name;
    std::string_view value; // the rest of the line, trimmed
    std::optional<std::int64_t> number; // when the value is one integer constant
    std::size_t offset = 0; // of the name
    std::size_t valueOffset = 0;
};

struct CSource
{
    std::vector<CDefine> defines;
    std::vector<CDeclaration> declarations;

    // The last #define of that name, or null.
    const CDefine *define(std::string_view name) const;
};

// Reads the text; more than `maxItems` items in all is refused. A bare list of numbers
// outside any declaration ("0x3C, 0x42, ...", braced or not) becomes a declaration
// without a name. Throws InputError naming the line and column of a fault.
CSource scanCSource(std::string_view text, std::size_t maxItems);

} // namespace glyph
