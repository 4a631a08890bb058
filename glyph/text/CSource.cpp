// SPDX-License-Identifier: MIT
#include "CSource.h"

#include "CScanner.h"
#include "InputError.h"
#include "SourceText.h"

#include <algorithm>
#include <array>
#include <deque>

namespace glyph {

namespace {

// Declarations name these after their brackets; they are never the name declared.
constexpr std::array<std::string_view, 4> Attributes
        = { "PROGMEM", "U8X8_PROGMEM", "U8G2_PROGMEM", "PROGMEM_LATE" };

// Declarations and lists over the preprocessor's tokens: groups of #if that do not hold
// are gone before a list is read.
class Reader
{
public:
    Reader(std::string_view text, std::size_t maxItems)
        : m_text(text), m_maxItems(maxItems), m_tokens(text)
    {
    }

    CSource scan()
    {
        for (;;) {
            const CToken &t = ahead(0);
            if (t.kind == CTokenKind::End)
                break;
            if (t.is('{') || numberAhead())
                bareList();
            else if (t.is(';'))
                take();
            else
                declaration();
        }
        for (const CMacro &macro : m_tokens.macros())
            m_result.defines.push_back(
                    { macro.name, macro.value, macro.number, macro.offset, macro.valueOffset });
        return std::move(m_result);
    }

private:
    // The token `k` places ahead; the preprocessor looks one ahead, a sign before a
    // number needs two.
    const CToken &ahead(std::size_t k)
    {
        while (m_ahead.size() <= k)
            m_ahead.push_back(m_tokens.next());
        return m_ahead[k];
    }
    CToken take()
    {
        const CToken t = ahead(0);
        m_ahead.pop_front();
        return t;
    }
    bool numberAhead()
    {
        const CToken &t = ahead(0);
        if (t.kind == CTokenKind::Number)
            return true;
        return (t.is('-') || t.is('+')) && ahead(1).kind == CTokenKind::Number;
    }
    std::string found(const CToken &t) const { return describeCharacter(m_text, t.offset); }

    [[noreturn]] void failAt(std::size_t offset, const std::string &what) const
    {
        throw InputError::at(m_text, offset, what);
    }

    // Up to '=' or ';' at the top level: the declared name on the way.
    void declaration()
    {
        CDeclaration declaration;
        declaration.offset = ahead(0).offset;
        std::string_view lastName;
        std::size_t lastNameOffset = 0;
        bool afterName = false; // the token before is lastName
        bool named = false;
        int depth = 0;
        for (;;) {
            const CToken t = ahead(0);
            if (t.kind == CTokenKind::End) {
                if (depth > 0)
                    failAt(declaration.offset, "this declaration is never closed");
                return; // a declaration cut short at the end: nothing to read in it
            }
            take();
            if (depth == 0 && t.is(';'))
                return; // no initialiser
            if (depth == 0 && t.is('='))
                break;
            const bool wasAfterName = afterName;
            afterName = false;
            if (t.kind == CTokenKind::Identifier) {
                const std::string_view name = m_text.substr(t.offset, t.length);
                if (depth == 0
                    && std::find(Attributes.begin(), Attributes.end(), name) == Attributes.end()) {
                    lastName = name;
                    lastNameOffset = t.offset;
                    afterName = true;
                }
            } else if (t.is('(') || t.is('[') || t.is('{')) {
                // A name right before '(' is a macro or function, not the one declared.
                if (t.is('(') && depth == 0 && wasAfterName)
                    lastName = {};
                if (t.is('[') && depth == 0 && !named && !lastName.empty()) {
                    declaration.name = lastName;
                    declaration.nameOffset = lastNameOffset;
                    named = true;
                }
                ++depth;
            } else if (t.is(')') || t.is(']') || t.is('}')) {
                if (depth == 0)
                    failAt(t.offset, "unexpected " + found(t) + " here");
                --depth;
                // A body of a function or a struct ends the declaration at its brace
                // when no ';' follows (a function) or is read on the next round.
            }
        }
        if (!named) {
            declaration.name = lastName;
            declaration.nameOffset = lastNameOffset;
        }
        initialiser(declaration);
    }

    void bareList()
    {
        CDeclaration declaration;
        declaration.offset = ahead(0).offset;
        initialiser(declaration);
    }

    void initialiser(CDeclaration &declaration)
    {
        if (ahead(0).is('{')) {
            list(declaration);
        } else {
            declaration.braced = false;
            unbracedList(declaration);
        }
        m_result.declarations.push_back(std::move(declaration));
    }

    void count(std::size_t offset)
    {
        if (++m_items > m_maxItems)
            failAt(offset,
                   "more than " + std::to_string(m_maxItems)
                           + " values in all; no picture or font this program reads takes that "
                             "many");
    }

    // Items separated by commas up to ';' or the end of the text, outside braces.
    void unbracedList(CDeclaration &declaration)
    {
        declaration.lists.emplace_back();
        declaration.lists[0].open = ahead(0).offset;
        for (;;) {
            if (ahead(0).kind == CTokenKind::End || ahead(0).is(';'))
                break;
            CItem it = item(declaration, false);
            declaration.lists[0].items.push_back(it);
            const CToken &t = ahead(0);
            if (t.is(',')) {
                take();
                continue;
            }
            if (t.kind != CTokenKind::End && !t.is(';'))
                failAt(t.offset,
                       "expected ',' after value "
                               + std::to_string(declaration.lists[0].items.size()) + ", found "
                               + found(t));
        }
        declaration.lists[0].close = ahead(0).offset;
        if (ahead(0).is(';'))
            take();
    }

    // A braced list at the '{', its nested lists included; returns its index.
    std::size_t list(CDeclaration &declaration)
    {
        // A list of lists of lists is as deep as any table goes; a text of nothing but
        // '{' must not run the stack out.
        if (++m_depth > MaxDepth)
            failAt(ahead(0).offset,
                   "braces nest deeper than " + std::to_string(MaxDepth) + " levels here");
        const std::size_t index = declaration.lists.size();
        declaration.lists.emplace_back();
        declaration.lists[index].open = take().offset;
        for (;;) {
            if (ahead(0).kind == CTokenKind::End)
                failAt(declaration.lists[index].open,
                       "this '{' is never closed: the text ends inside its list");
            if (ahead(0).is('}'))
                break;
            CItem it = item(declaration, true);
            declaration.lists[index].items.push_back(it);
            const CToken &t = ahead(0);
            if (t.is(',')) {
                take();
                continue;
            }
            if (t.kind != CTokenKind::End && !t.is('}'))
                failAt(t.offset,
                       "expected ',' or '}' after value "
                               + std::to_string(declaration.lists[index].items.size()) + ", found "
                               + found(t));
        }
        declaration.lists[index].close = take().offset;
        m_lastEnd = declaration.lists[index].close + 1;
        --m_depth;
        return index;
    }

    CItem item(CDeclaration &declaration, bool braced)
    {
        CItem it;
        it.offset = ahead(0).offset;
        count(it.offset);
        if (ahead(0).is('{')) {
            it.kind = CItemKind::List;
            it.list = list(declaration);
            it.length = m_lastEnd - it.offset;
            return it;
        }
        if (ahead(0).is(','))
            failAt(it.offset, "expected a value before ','");
        const auto ends = [&](const CToken &t) {
            return t.kind == CTokenKind::End || t.is(',') || t.is('}') || (!braced && t.is(';'));
        };
        std::size_t end = it.offset;
        if (numberAhead()) {
            const bool negative = ahead(0).is('-');
            if (ahead(0).kind != CTokenKind::Number)
                take();
            const CToken number = take();
            const std::int64_t value = checkedIntegerValue(m_text, number.offset, number.length);
            end = number.end();
            if (ends(ahead(0))) {
                it.value = negative ? -value : value;
                it.length = end - it.offset;
                return it;
            }
        }
        // Anything else runs to the next ',' or '}' outside parentheses.
        it.kind = CItemKind::Other;
        int depth = 0;
        for (;;) {
            const CToken &t = ahead(0);
            if (t.kind == CTokenKind::End || (depth == 0 && ends(t)))
                break;
            if (t.is('(') || t.is('[') || t.is('{'))
                ++depth;
            else if (t.is(')') || t.is(']') || t.is('}'))
                --depth;
            end = t.end();
            take();
        }
        it.length = end - it.offset;
        return it;
    }

    std::string_view m_text;
    std::size_t m_maxItems;
    std::size_t m_items = 0;
    CPreprocessor m_tokens;
    // A deque, so that a token a caller holds stays put while more are read ahead.
    std::deque<CToken> m_ahead;
    std::size_t m_lastEnd = 0;
    int m_depth = 0;
    static constexpr int MaxDepth = 64;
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
    return Reader(text, maxItems).scan();
}

} // namespace glyph
