// SPDX-License-Identifier: MIT
#pragma once

#include "SourceText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// The tokens of a C source as the readers of headers and array texts see them. This is the
// one place that knows C's lexical rules: blanks, both kinds of comment, line splices,
// string and character literals, numbers, identifiers, punctuation and preprocessor lines.

enum class CTokenKind : std::uint8_t {
    Identifier, // a name, keyword or macro ("PROGMEM", "uint8_t", "Simb_H_5x7")
    Number, // a digit, then digits, letters, '_' and '.': an integer constant or not
    String, // "..." with its quotes (a prefix such as u8 or, for Python, b included)
    Character, // '...' with its quotes
    Punctuation, // one character: { } [ ] ( ) , ; = and the rest
    Directive, // a whole preprocessor line from its '#', continued lines included
    Comment, // only when the scanner is asked for them
    End, // the end of the text, or of the part being read
};

struct CToken
{
    CTokenKind kind = CTokenKind::End;
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t line = 1; // from 1
    std::size_t column = 1; // from 1, in characters

    std::size_t end() const { return offset + length; }
    bool is(char punctuation) const
    {
        return kind == CTokenKind::Punctuation && length == 1 && lead == punctuation;
    }

    char lead = 0; // the token's first character, so that is() needs no text
};

enum class SourceLanguage : std::uint8_t {
    C,
    // '#' starts a comment to the end of the line, "//" and "/*" are operators, and a
    // string may carry a b, r or f prefix.
    Python,
};

// Reads tokens one at a time from `begin` to `end` of the text (offsets and places count
// from the start of the text). Throws InputError at the start of a comment or literal that
// is never closed.
class CScanner
{
public:
    explicit CScanner(std::string_view text, std::size_t begin = 0,
                      std::size_t end = std::string_view::npos,
                      SourceLanguage language = SourceLanguage::C);
    // The same when the caller knows the place of `begin` already: a reader that scans
    // the rows of a table one by one then counts each row's lines once, not from the top.
    // A place of line 0 counts nothing: every token's line and column are then 0, as for a
    // reader that needs no places (the condition of an #if, read again from a macro).
    CScanner(std::string_view text, std::size_t begin, std::size_t end, TextPosition beginPlace,
             SourceLanguage language = SourceLanguage::C);

    // The next token; End over and over once the text is read.
    CToken next();
    // The token next() gives next, without taking it.
    const CToken &peek();

    // Goes on reading from `offset` (which starts no token in the middle of one).
    void seek(std::size_t offset);

    // Comments are passed over unless kept.
    void keepComments(bool keep) { m_keepComments = keep; }
    // Inside a group that the preprocessor skips a quote need not be closed: a lone
    // apostrophe in a skipped block is no fault, as compilers let it pass.
    void setLenient(bool lenient) { m_lenient = lenient; }
    // Inside a directive's own text '#' is punctuation ("#" and "##" of a macro).
    void readDirectives(bool read) { m_directives = read; }

    std::string_view text() const { return m_text; }
    std::string_view spelling(const CToken &token) const
    {
        return m_text.substr(token.offset, token.length);
    }

private:
    CToken scan();
    void placeAt(CToken &token);
    std::size_t skipBlanks(std::size_t pos) const;
    std::size_t quotedEnd(std::size_t start, std::size_t pos) const;
    std::size_t directiveEnd(std::size_t pos) const;
    bool atLineStart(std::size_t pos) const;

    std::string_view m_text;
    std::size_t m_end = 0;
    std::size_t m_pos = 0;
    SourceLanguage m_language = SourceLanguage::C;
    bool m_keepComments = false;
    bool m_lenient = false;
    bool m_directives = true;
    std::optional<CToken> m_peeked;
    // The place of the last token placed: tokens come in order, so each place is counted
    // on from the one before.
    std::size_t m_placedOffset = 0;
    std::size_t m_placedLine = 1;
    std::size_t m_placedColumn = 1;
};

// The value of a Number token that is an integer constant (hex, octal, binary, decimal, u
// and l suffixes), saturated as readIntegerConstant does; nothing for any other number.
std::optional<std::int64_t> integerValue(std::string_view number);

// Throws InputError at the number naming why it is no integer constant ("'09' is not a
// valid integer constant: '9' is not an octal digit"); returns its value when it is one.
std::int64_t checkedIntegerValue(std::string_view text, std::size_t offset, std::size_t length);

// A #define: its value as written, and as a number when it is one integer constant, maybe
// in parentheses.
struct CMacro
{
    std::string_view name;
    std::string_view value; // the rest of the line, trimmed, comments left out
    std::optional<std::int64_t> number;
    std::size_t offset = 0; // of the name
    std::size_t valueOffset = 0;
    bool function = false; // NAME(args): never a number, never evaluated
};

// C tokens with the preprocessor's conditional groups decided as a compiler decides them:
// #if, #ifdef, #ifndef, #elif, #else and #endif are evaluated with the macros the text
// itself #defines (and #undefs) up to them, and the tokens of a group whose condition does
// not hold are passed over. Directive tokens are never handed on. Throws InputError at the
// directive for a condition it cannot evaluate, an #else or #endif without its #if, and an
// #if that is never closed.
class CPreprocessor
{
public:
    explicit CPreprocessor(std::string_view text, std::size_t begin = 0);

    CToken next();
    const CToken &peek();

    std::string_view spelling(const CToken &token) const { return m_scanner.spelling(token); }
    std::string_view text() const { return m_scanner.text(); }

    // The macros defined so far, in the order of their #define lines; a name defined again
    // comes again, an #undef removes every definition of it.
    const std::vector<CMacro> &macros() const { return m_macros; }
    const CMacro *macro(std::string_view name) const;

private:
    struct Group
    {
        std::size_t offset; // the #if, #ifdef or #ifndef that opens it, for messages
        bool taking; // the lines of the branch being read are kept
        bool taken; // some branch of the group was kept
        bool sawElse;
        bool outerTaking; // the lines around the group are kept
    };

    void directive(const CToken &token);
    bool condition(std::size_t offset, std::size_t begin, std::size_t end);
    bool taking() const { return m_groups.empty() || m_groups.back().taking; }
    CToken fetch();

    CScanner m_scanner;
    std::vector<CMacro> m_macros;
    std::vector<Group> m_groups;
    std::optional<CToken> m_peeked;
};

} // namespace glyph
