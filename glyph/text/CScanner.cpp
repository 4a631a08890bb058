// SPDX-License-Identifier: MIT
#include "CScanner.h"

#include "InputError.h"

#include <algorithm>
#include <array>

namespace glyph {

namespace {

// Cuts C or Python text into tokens that know their place, and runs enough of the C preprocessor
// to tell which of them count. CScanner::scan does the cutting, behind one token of look-ahead
// shared by next and peek. CPreprocessor draws from a scanner, uses up the directives to keep a
// stack of open blocks and a list of macros, and passes on the other tokens while the current
// block is taken. The condition of an #if is scanned once more into terms, with its macros
// expanded, and then evaluated. Offsets count from the start of the whole text throughout.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Blanks within a line; a line feed ends a directive, so it is told apart.
bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// True for the second and later bytes of a UTF-8 character, which have the form 10xxxxxx. The two
// bytes D0 A1 of a Cyrillic letter give C0 and 80 under the mask, so only the first counts as a
// column.
bool continuesSequence(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The prefixes a string or character literal may carry.
bool isLiteralPrefix(std::string_view name, SourceLanguage language)
{
    if (language == SourceLanguage::C)
        return name == "u8" || name == "u" || name == "U" || name == "L";
    if (name.empty() || name.size() > 2)
        return false;
    // Python allows its prefix letters in either case and order, as in rb or Rb, so the letters
    // are checked one by one and not as a list of names.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::string_view("bBrRfFuU").find(c) != std::string_view::npos;
    });
}

} // namespace

CScanner::CScanner(std::string_view text, std::size_t begin, std::size_t end,
                   SourceLanguage language)
    : CScanner(text, begin, end, positionOf(text, begin), language)
{
}

// `beginPlace` has to be the line and column of `begin`, as all later places are counted on from
// it. A line of 0 switches the counting off.
CScanner::CScanner(std::string_view text, std::size_t begin, std::size_t end,
                   TextPosition beginPlace, SourceLanguage language)
    : m_text(text), m_end(std::min(end, text.size())), m_language(language)
{
    m_pos = std::min(begin, m_end);
    // The byte order mark is looked for only at the very start of the text, and only within the
    // stretch to be scanned.
    if (m_pos == 0)
        m_pos = byteOrderMarkLength(m_text.substr(0, m_end));
    m_placedOffset = std::min(begin, m_end);
    m_placedLine = beginPlace.line;
    m_placedColumn = beginPlace.column;
}

// When a token was peeked, m_pos already lies behind it, so it is handed out without scanning. It
// is copied first because reset() destroys the stored one.
CToken CScanner::next()
{
    if (m_peeked) {
        const CToken token = *m_peeked;
        m_peeked.reset();
        return token;
    }
    return scan();
}

// The reference points into m_peeked and is dead after the next call of next() or seek(); copy the
// token to keep it. A mode changed after a peek does not alter the token already stored.
const CToken &CScanner::peek()
{
    if (!m_peeked)
        m_peeked = scan();
    return *m_peeked;
}

// The stored token belongs to the old position and has to go, or next() would return it after the
// jump. The running line and column are left alone; placeAt corrects them at the next token.
void CScanner::seek(std::size_t offset)
{
    m_peeked.reset();
    m_pos = std::min(offset, m_end);
}

// Carries a running line and column from the last token to this one, so a scan straight through
// the text passes each character once instead of counting from the top for every token.
void CScanner::placeAt(CToken &token)
{
    if (m_placedLine == 0) {
        token.line = 0;
        token.column = 0;
        return;
    }
    if (token.offset < m_placedOffset) {
        // Back after a seek: the lines in between are taken off, the column counted again
        // from the start of the token's line, so a reader that looks ahead and returns
        // does not count the text from its top again.
        for (std::size_t i = token.offset; i < m_placedOffset; ++i)
            if (m_text[i] == '\n')
                --m_placedLine;
        // Finds the line feed before the token. In "a\nbc" a token at offset 3 finds the one at
        // index 1, so counting restarts at offset 2 and gives column 2. Offset 0 is treated apart
        // because 0 - 1 would wrap around.
        const std::size_t lineStart = m_text.rfind('\n', token.offset == 0 ? 0 : token.offset - 1);
        m_placedOffset
                = lineStart == std::string_view::npos || token.offset == 0 ? 0 : lineStart + 1;
        m_placedColumn = 1;
    }
    for (std::size_t i = m_placedOffset; i < token.offset; ++i) {
        if (m_text[i] == '\n') {
            ++m_placedLine;
            m_placedColumn = 1;
        } else if (!continuesSequence(m_text[i])) {
            ++m_placedColumn;
        }
    }
    m_placedOffset = token.offset;
    token.line = m_placedLine;
    token.column = m_placedColumn;
}

// Looks back in the whole text, not just from where the scan began, so a scan started in the
// middle of a line does not take a '#' there for a directive.
bool CScanner::atLineStart(std::size_t pos) const
{
    while (pos > 0 && isLineBlank(m_text[pos - 1]))
        --pos;
    return pos == 0 || m_text[pos - 1] == '\n' || pos == byteOrderMarkLength(m_text);
}

// Past blanks and line splices, and past comments unless they are kept.
std::size_t CScanner::skipBlanks(std::size_t pos) const
{
    while (pos < m_end) {
        const char c = m_text[pos];
        if (isCBlank(c)) {
            ++pos;
        } else if (c == '\\' && m_language == SourceLanguage::C
                   && (m_text.substr(pos + 1, 1) == "\n" || m_text.substr(pos + 1, 2) == "\r\n")) {
            // A backslash with a line feed takes two characters, one with a carriage return and
            // line feed takes three.
            pos += m_text[pos + 1] == '\n' ? 2 : 3;
        } else if (m_keepComments) {
            // Stops in front of the comment so that scan() can make a token of it.
            break;
        } else if (m_language == SourceLanguage::Python && c == '#') {
            // On a last line without a line feed find() gives npos, which min turns into the end
            // of the stretch.
            pos = std::min(m_text.find('\n', pos), m_end);
        } else if (const std::size_t end = m_language == SourceLanguage::C
                           ? commentEnd(m_text.substr(0, m_end), pos)
                           : pos;
                   end != pos) {
            pos = end;
        } else {
            break;
        }
    }
    return pos;
}

// Past the closing quote of the literal whose opening quote is at `pos` (its prefix at
// `start`). A literal ends on
// its line; one that does not is refused, unless the scanner is lenient.
std::size_t CScanner::quotedEnd(std::size_t start, std::size_t pos) const
{
    const char quote = m_text[pos];
    std::size_t i = pos + 1;
    while (i < m_end && m_text[i] != quote && m_text[i] != '\n') {
        // A backslash takes the next character with it, so \" does not close the literal and a
        // spliced line feed does not end it. A backslash at the very end can push i one past
        // m_end, hence the bounds check and the min below.
        if (m_text[i] == '\\')
            ++i;
        ++i;
    }
    if (i < m_end && m_text[i] == quote)
        return i + 1;
    if (m_lenient)
        return std::min(i, m_end);
    // Python uses the single quote for strings too, so the message speaks of a character literal
    // only for C.
    const bool string = quote == '"' || m_language == SourceLanguage::Python;
    throw InputError::at(m_text, start,
                         std::string(string ? "this string" : "this character literal")
                                 + " is never closed on its line");
}

// The end of the preprocessor line at `pos`: its line feed, unless a backslash continues
// it or a comment runs on to the next line.
std::size_t CScanner::directiveEnd(std::size_t pos) const
{
    std::size_t i = pos;
    while (i < m_end) {
        const char c = m_text[i];
        if (c == '\n') {
            // `back` moves off a carriage return, so that CRLF text is tested for the backslash in
            // the same way and the returned end holds neither of the two characters.
            std::size_t back = i;
            if (back > pos && m_text[back - 1] == '\r')
                --back;
            if (back > pos && m_text[back - 1] == '\\') {
                ++i;
                continue;
            }
            return back;
        }
        if (c == '/') {
            const std::size_t end = commentEnd(m_text.substr(0, m_end), i);
            if (end != i && m_text[i + 1] == '*') {
                i = end;
                continue;
            }
            if (end != i) {
                i = end; // a "//" comment ends at the line feed, read next
                continue;
            }
        }
        ++i;
    }
    return m_end;
}

CToken CScanner::scan()
{
    const std::size_t pos = skipBlanks(m_pos);
    CToken token;
    token.offset = pos;
    // The token keeps the kind it was made with, which callers read as the end. m_pos stays at
    // m_end, so each further call gives the end again.
    if (pos >= m_end) {
        m_pos = m_end;
        placeAt(token);
        return token;
    }
    const char c = m_text[pos];
    token.lead = c;
    std::size_t end = pos + 1;
    // Tested before anything else, so that in Python a '#' becomes a comment and never reaches the
    // branches below.
    if (m_keepComments
        && (m_language == SourceLanguage::C ? commentEnd(m_text.substr(0, m_end), pos) != pos
                                            : c == '#')) {
        token.kind = CTokenKind::Comment;
        end = m_language == SourceLanguage::C ? commentEnd(m_text.substr(0, m_end), pos)
                                              : std::min(m_text.find('\n', pos), m_end);
    } else if (c == '#' && m_language == SourceLanguage::C && m_directives && atLineStart(pos)) {
        // The whole directive, continued lines included, becomes one token for the caller to scan
        // again. A '#' in the middle of a line ends up as punctuation instead.
        token.kind = CTokenKind::Directive;
        end = directiveEnd(pos);
    } else if (isDigit(c)) {
        // Takes every letter, digit and dot that follows, valid or not, so '0x1G' or '2.5' stays
        // one token and can be reported whole. A sign is never part of it.
        token.kind = CTokenKind::Number;
        while (end < m_end && (isCIdentifierCharacter(m_text[end]) || m_text[end] == '.'))
            ++end;
    } else if (isCIdentifierStart(c)) {
        token.kind = CTokenKind::Identifier;
        while (end < m_end && isCIdentifierCharacter(m_text[end]))
            ++end;
        // Only a quote that touches the name makes it a prefix: L"x" is one string token, while L
        // "x" is a name and a string.
        if (end < m_end && (m_text[end] == '"' || m_text[end] == '\'')
            && isLiteralPrefix(m_text.substr(pos, end - pos), m_language)) {
            token.kind = m_text[end] == '"' || m_language == SourceLanguage::Python
                    ? CTokenKind::String
                    : CTokenKind::Character;
            // The literal's start is passed along with the quote's position, so an error points at
            // the prefix.
            end = quotedEnd(pos, end);
        }
    } else if (c == '"' || c == '\'') {
        token.kind = c == '"' || m_language == SourceLanguage::Python ? CTokenKind::String
                                                                      : CTokenKind::Character;
        end = quotedEnd(pos, pos);
    } else {
        // Punctuation is one character per token, so '<<' arrives as two; a reader that needs the
        // pair has to join it, as Condition::read does.
        token.kind = CTokenKind::Punctuation;
    }
    token.length = end - pos;
    m_pos = end;
    placeAt(token);
    return token;
}

// Gives nothing for an empty text, one that does not begin with a digit (so no sign either), or a
// constant with any fault. checkedIntegerValue is the variant that explains the fault.
std::optional<std::int64_t> integerValue(std::string_view number)
{
    if (number.empty() || !isDigit(number[0]))
        return std::nullopt;
    const IntegerConstant constant = readIntegerConstant(number);
    if (constant.fault != IntegerConstant::Fault::None)
        return std::nullopt;
    return std::int64_t(constant.value);
}

// Throws at the start of the literal, whichever character is wrong. For '08' the fault is a bad
// digit at index 1 in base 8, giving "'8' is not an octal digit"; for '1lL' the suffix from index
// 1 is named.
std::int64_t checkedIntegerValue(std::string_view text, std::size_t offset, std::size_t length)
{
    const std::string_view literal = text.substr(offset, length);
    const IntegerConstant constant = readIntegerConstant(literal);
    const std::string invalid = quoted(literal) + " is not a valid integer constant";
    switch (constant.fault) {
    case IntegerConstant::Fault::None:
        break;
    case IntegerConstant::Fault::BadDigit:
        throw InputError::at(text, offset,
                             invalid + ": '" + std::string(1, literal[constant.end]) + "' is not "
                                     + (constant.base == 8 ? "an octal" : "a binary") + " digit");
    case IntegerConstant::Fault::NoDigits:
        throw InputError::at(text, offset,
                             invalid + ": no digits after " + quoted(literal.substr(0, 2)));
    case IntegerConstant::Fault::BadSuffix:
        // A dot stops the constant like an unknown suffix does, so '2.5' is told apart here to get
        // a message about whole numbers.
        throw InputError::at(
                text, offset,
                invalid
                        + (literal.find('.') != std::string_view::npos
                                   ? std::string(": elements are whole numbers")
                                   : ": unknown suffix " + quoted(literal.substr(constant.end))));
    }
    return std::int64_t(constant.value);
}

// ---- the preprocessor ----

namespace {

// A condition's tokens after macros are replaced: numbers, operators and parentheses.
struct Term
{
    // `value` counts only for Value and `op` only for Operator. End is the default so that an
    // empty Term can close the list.
    enum Kind : std::uint8_t { Value, Operator, End } kind = End;
    std::int64_t value = 0;
    std::string_view op; // "<<", "(", "?", ...
};

// Looked up before the single characters, or '<=' would be read as '<' followed by a '=' that no
// condition allows.
constexpr std::array<std::string_view, 8> TwoCharacterOperators
        = { "<<", ">>", "<=", ">=", "==", "!=", "&&", "||" };

// Reads a condition into terms, replacing defined(X), macros and unknown names as the
// preprocessor does, and evaluates it.
class Condition
{
public:
    // Keeps a reference to the macro list, which must outlive the object and stay unchanged
    // meanwhile. `at` is where errors are reported: the directive itself, even when the fault lies
    // in the value of a macro defined elsewhere.
    Condition(std::string_view text, const std::vector<CMacro> &macros, std::size_t at)
        : m_text(text), m_macros(macros), m_at(at)
    {
    }

    // Meant for one call per object, since terms and position are not reset. All terms are read
    // first, then evaluated.
    bool evaluate(std::size_t begin, std::size_t end)
    {
        read(begin, end, 0);
        if (m_terms.empty())
            fail("it is empty");
        // The End term lets the evaluation look at the next term without a bounds check: take()
        // matches only operators and unaryTerm() fails at End, so m_next never moves past it.
        m_terms.push_back({});
        const std::int64_t value = conditional(true);
        // Catches what is left over, as in '1 2' or '1)'.
        if (m_terms[m_next].kind != Term::End)
            fail("unexpected " + describe(m_terms[m_next]) + " after a whole expression");
        return value != 0;
    }

private:
    [[noreturn]] void fail(const std::string &why) const
    {
        throw InputError::at(m_text, m_at,
                             "the condition of this block cannot be evaluated: " + why);
    }

    std::string describe(const Term &term) const
    {
        if (term.kind == Term::End)
            return "the end of the condition";
        if (term.kind == Term::Value)
            return std::to_string(term.value);
        return "'" + std::string(term.op) + "'";
    }

    // Searched from the back because a redefinition is appended, so the latest one is found first.
    const CMacro *macro(std::string_view name) const
    {
        for (auto it = m_macros.rbegin(); it != m_macros.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    void read(std::size_t begin, std::size_t end, int depth)
    {
        if (depth > 32)
            fail("its macros expand too deep");
        CScanner scanner(m_text, begin, end, TextPosition { 0, 0 });
        scanner.readDirectives(false);
        for (CToken token = scanner.next(); token.kind != CTokenKind::End; token = scanner.next()) {
            const std::string_view spelling = scanner.spelling(token);
            // The depth limit alone is not enough: macros that each name the next one twice double
            // the terms at every level, 2^32 of them after 32 levels.
            if (m_terms.size() == MaxTerms)
                fail("its macros expand to more than " + std::to_string(MaxTerms) + " terms");
            switch (token.kind) {
            case CTokenKind::Number: {
                const std::optional<std::int64_t> value = integerValue(spelling);
                if (!value)
                    fail(quoted(spelling) + " is no integer constant");
                m_terms.push_back({ Term::Value, *value, {} });
                break;
            }
            case CTokenKind::Identifier:
                identifier(scanner, spelling, depth);
                break;
            case CTokenKind::Punctuation: {
                // Joins two characters that touch and moves the scanner past both; '< <' with a
                // blank between stays two operators.
                const std::string_view two = m_text.substr(token.offset, 2);
                if (std::find(TwoCharacterOperators.begin(), TwoCharacterOperators.end(), two)
                    != TwoCharacterOperators.end()) {
                    scanner.seek(token.offset + 2);
                    m_terms.push_back({ Term::Operator, 0, two });
                } else if (std::string_view("()!~-+*/%<>&^|?:").find(spelling)
                           != std::string_view::npos) {
                    m_terms.push_back({ Term::Operator, 0, spelling });
                } else {
                    fail(quoted(spelling) + " is no operator of a condition");
                }
                break;
            }
            // String and character literals end up here, so a condition such as 'a' == 97 is
            // refused and not evaluated.
            default:
                fail(quoted(spelling) + " is no part of a condition it reads");
            }
        }
    }

    void identifier(CScanner &scanner, std::string_view name, int depth)
    {
        // The operand is taken straight from the scanner, because expanding it would test the
        // macro's value instead of its name. Both 'defined X' and 'defined(X)' are read.
        if (name == "defined") {
            CToken operand = scanner.next();
            const bool parenthesised = operand.is('(');
            if (parenthesised)
                operand = scanner.next();
            if (operand.kind != CTokenKind::Identifier)
                fail("'defined' wants a macro name");
            if (parenthesised && !scanner.next().is(')'))
                fail("expected ')' after 'defined(" + std::string(scanner.spelling(operand)) + "'");
            m_terms.push_back({ Term::Value, macro(scanner.spelling(operand)) ? 1 : 0, {} });
            return;
        }
        const CMacro *found = macro(name);
        if (found && found->function)
            fail("'" + std::string(name) + "' is a macro with arguments");
        // A name met again within its own expansion is not expanded a second time, which would
        // never end; it counts as an unknown name. With '#define A A + 1' the condition A gives 0
        // + 1 = 1.
        const bool expanding
                = std::find(m_expanding.begin(), m_expanding.end(), name) != m_expanding.end();
        // Treating such a name as 0 would leave a stray '(' behind and a misleading message, so
        // the call is named as the cause.
        if (!found && scanner.peek().is('('))
            fail("'" + std::string(name) + "(' calls a macro that the text does not define");
        if (!found || expanding) {
            // An unknown name is 0, and so is "true" in C, not in C++: a header for both
            // would not write it.
            m_terms.push_back({ Term::Value, name == "true" ? 1 : 0, {} });
            return;
        }
        m_expanding.push_back(name);
        const std::size_t before = m_terms.size();
        // The value's terms are put in place as they stand, without parentheses, as the
        // preprocessor does it: with '#define S 1+1', 'S*2' is 1+1*2 = 3.
        read(found->valueOffset, found->valueOffset + found->value.size(), depth + 1);
        // A macro defined without a value adds no term, and the operators around it would then
        // take the wrong operands.
        if (m_terms.size() == before)
            fail("'" + std::string(name) + "' stands for nothing");
        m_expanding.pop_back();
    }

    const Term &peekTerm() const { return m_terms[m_next]; }
    // Moves on only when the operator matches, so callers can try one after another.
    bool take(std::string_view op)
    {
        if (m_terms[m_next].kind == Term::Operator && m_terms[m_next].op == op) {
            ++m_next;
            return true;
        }
        return false;
    }

    // c ? a : b; `live` is false in a branch that is not taken, where a division by zero
    // is no fault.
    std::int64_t conditional(bool live)
    {
        if (++m_depth > MaxDepth)
            fail("it nests deeper than " + std::to_string(MaxDepth) + " levels");
        const std::int64_t value = conditionalTerm(live);
        --m_depth;
        return value;
    }

    std::int64_t conditionalTerm(bool live)
    {
        // Both branches are always parsed, since m_next has to get past them; `live` only decides
        // whether a fault in them counts. The recursion for the last branch makes a ? b : c ? d :
        // e group to the right.
        const std::int64_t test = binary(0, live);
        if (!take("?"))
            return test;
        const std::int64_t yes = conditional(live && test != 0);
        if (!take(":"))
            fail("expected ':' after '?' and its value, found " + describe(peekTerm()));
        const std::int64_t no = conditional(live && test == 0);
        return test != 0 ? yes : no;
    }

    // A higher level binds tighter. Anything that is no binary operator, such as ')', '?' or ':',
    // gives 0, which ends the loop in binary().
    static int precedence(std::string_view op)
    {
        static constexpr std::pair<std::string_view, int> Levels[] = {
            { "||", 1 }, { "&&", 2 }, { "|", 3 },  { "^", 4 },  { "&", 5 },  { "==", 6 },
            { "!=", 6 }, { "<", 7 },  { "<=", 7 }, { ">", 7 },  { ">=", 7 }, { "<<", 8 },
            { ">>", 8 }, { "+", 9 },  { "-", 9 },  { "*", 10 }, { "/", 10 }, { "%", 10 },
        };
        for (const auto &[name, level] : Levels)
            if (name == op)
                return level;
        return 0;
    }

    // Takes operators that bind tighter than `minimum`. The right side is read with the operator's
    // own level, so an equal one returns to this loop and groups to the left: in 10 - 4 - 3 the
    // inner call returns 4 at the second '-', giving 6 and then 3.
    std::int64_t binary(int minimum, bool live)
    {
        std::int64_t left = unary(live);
        for (;;) {
            const Term &term = peekTerm();
            const int level = term.kind == Term::Operator ? precedence(term.op) : 0;
            if (level == 0 || level <= minimum)
                return left;
            const std::string_view op = term.op;
            ++m_next;
            // The right side of '&&' after 0 and of '||' after a true value is parsed but not
            // live, so 'X && 8 / X' with X unknown is 0 and no division by zero.
            const bool rightLive = live && !(op == "&&" && left == 0) && !(op == "||" && left != 0);
            const std::int64_t right = binary(level, rightLive);
            left = apply(op, left, right, rightLive);
        }
    }

    std::int64_t apply(std::string_view op, std::int64_t a, std::int64_t b, bool live) const
    {
        // Wrapping arithmetic, as the unsigned types do: never undefined, whatever the text.
        const auto ua = std::uint64_t(a);
        const auto ub = std::uint64_t(b);
        // Shifting a 64-bit value by a negative count or by 64 and more is undefined, so a count
        // of 70 becomes 63 and one of -1 becomes 0.
        const auto shift = int(std::clamp<std::int64_t>(b, 0, 63));
        if (op == "*")
            return std::int64_t(ua * ub);
        if (op == "/" || op == "%") {
            if (b == 0) {
                if (live)
                    fail("it divides by zero");
                return 0;
            }
            // The lowest 64-bit value divided by -1 does not fit and would be undefined; negating
            // it as unsigned wraps back to itself. The remainder by -1 is always 0.
            if (b == -1)
                return op == "/" ? std::int64_t(0 - ua) : 0;
            return op == "/" ? a / b : a % b;
        }
        if (op == "+")
            return std::int64_t(ua + ub);
        if (op == "-")
            return std::int64_t(ua - ub);
        if (op == "<<")
            return std::int64_t(ua << shift);
        if (op == ">>")
            return a >> shift;
        if (op == "<")
            return a < b;
        if (op == "<=")
            return a <= b;
        if (op == ">")
            return a > b;
        if (op == ">=")
            return a >= b;
        if (op == "==")
            return a == b;
        if (op == "!=")
            return a != b;
        if (op == "&")
            return a & b;
        if (op == "^")
            return a ^ b;
        if (op == "|")
            return a | b;
        if (op == "&&")
            return a != 0 && b != 0;
        return a != 0 || b != 0; // "||"
    }

    std::int64_t unary(bool live)
    {
        // Each '(', '?' and unary operator goes one call deeper; a hostile line of them
        // must not run the stack out.
        if (++m_depth > MaxDepth)
            fail("it nests deeper than " + std::to_string(MaxDepth) + " levels");
        const std::int64_t value = unaryTerm(live);
        --m_depth;
        return value;
    }

    // Recurses for each prefix operator, so they apply from right to left and before any binary
    // one: '-1 + 2' is (-1) + 2. A ')' or '*' where a value should be, as in '()', fails at the
    // end.
    std::int64_t unaryTerm(bool live)
    {
        const Term term = peekTerm();
        if (term.kind == Term::Value) {
            ++m_next;
            return term.value;
        }
        if (term.kind == Term::End)
            fail("it ends where a value should follow");
        ++m_next;
        if (term.op == "(") {
            const std::int64_t value = conditional(live);
            if (!take(")"))
                fail("expected ')', found " + describe(peekTerm()));
            return value;
        }
        if (term.op == "!")
            return unary(live) == 0;
        if (term.op == "~")
            return ~unary(live);
        if (term.op == "-")
            return std::int64_t(0 - std::uint64_t(unary(live)));
        if (term.op == "+")
            return unary(live);
        fail("unexpected " + describe(term) + " where a value should be");
    }

    std::string_view m_text;
    const std::vector<CMacro> &m_macros;
    std::size_t m_at;
    std::vector<Term> m_terms;
    std::size_t m_next = 0;
    // The macros being expanded right now, innermost last; identifier() looks here to stop a macro
    // that names itself.
    std::vector<std::string_view> m_expanding;
    // Shared by conditional() and unary(). It is not wound back on failure, as the exception ends
    // the use of the object.
    int m_depth = 0;
    static constexpr std::size_t MaxTerms = 100000;
    // A parenthesis costs two levels, one in unary() and one in conditional(). With the two of the
    // outermost call, 99 nested ones reach 2 * 99 + 2 = 200 and pass, and 100 do not.
    static constexpr int MaxDepth = 200;
};

} // namespace

// Directives before `begin` are not seen, so macros defined there are unknown, and an #endif for a
// block opened there is refused.
CPreprocessor::CPreprocessor(std::string_view text, std::size_t begin) : m_scanner(text, begin) { }

CToken CPreprocessor::next()
{
    if (m_peeked) {
        const CToken token = *m_peeked;
        m_peeked.reset();
        return token;
    }
    return fetch();
}

// Looking ahead can run directives, so after a peek macro() already reflects any #define or #undef
// in front of the peeked token.
const CToken &CPreprocessor::peek()
{
    if (!m_peeked)
        m_peeked = fetch();
    return *m_peeked;
}

// The pointer leads into m_macros, and a later #define or #undef, even one met while peeking, can
// leave it dangling.
const CMacro *CPreprocessor::macro(std::string_view name) const
{
    for (auto it = m_macros.rbegin(); it != m_macros.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

CToken CPreprocessor::fetch()
{
    for (;;) {
        const CToken token = m_scanner.next();
        if (token.kind == CTokenKind::Directive) {
            directive(token);
            // Skipped blocks may hold prose, where the apostrophe of "don't" opens a literal that
            // never closes. The mode is set after each directive because only a directive can
            // change whether tokens are taken.
            m_scanner.setLenient(!taking());
            continue;
        }
        if (token.kind == CTokenKind::End) {
            // Reports the innermost block still open, at its opening directive.
            if (!m_groups.empty())
                throw InputError::at(m_scanner.text(), m_groups.back().offset,
                                     "this block is never closed with #endif");
            return token;
        }
        if (taking())
            return token;
    }
}

void CPreprocessor::directive(const CToken &token)
{
    const std::string_view text = m_scanner.text();
    // Scans the directive's own text again, from just behind the '#', hence the column plus one.
    CScanner line(text, token.offset + 1, token.end(),
                  TextPosition { token.line, token.column + 1 });
    line.readDirectives(false);
    // An #error line may hold a lone apostrophe, which must not be refused as an unclosed literal.
    line.setLenient(true);
    const CToken nameToken = line.next();
    if (nameToken.kind != CTokenKind::Identifier)
        return; // "#" alone, or "# 12 file" line markers
    const std::string_view name = line.spelling(nameToken);
    const std::size_t rest = nameToken.end();
    const auto fail = [&](const std::string &why) {
        throw InputError::at(text, token.offset, why);
    };
    const auto macroName = [&]() {
        const CToken operand = line.next();
        if (operand.kind != CTokenKind::Identifier)
            fail("#" + std::string(name) + " wants a macro name");
        return line.spelling(operand);
    };
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        // Inside a skipped block the condition is not evaluated, so a fault in it does not matter,
        // but the block is still pushed so that its #endif finds its partner.
        const bool outer = taking();
        bool holds = false;
        if (outer) {
            if (name == "if")
                holds = condition(token.offset, rest, token.end());
            else
                holds = (macro(macroName()) != nullptr) == (name == "ifdef");
        }
        m_groups.push_back({ token.offset, outer && holds, holds, false, outer });
    } else if (name == "elif") {
        if (m_groups.empty())
            fail("#elif without #if before it");
        Group &group = m_groups.back();
        if (group.sawElse)
            fail("#elif after the #else of its block");
        // After a branch was taken the later conditions are not even read: '#elif 1 / 0' after
        // '#if 1' is no error.
        if (group.outerTaking && !group.taken) {
            const bool holds = condition(token.offset, rest, token.end());
            group.taking = holds;
            group.taken = holds;
        } else {
            group.taking = false;
        }
    } else if (name == "else") {
        if (m_groups.empty())
            fail("#else without #if before it");
        Group &group = m_groups.back();
        if (group.sawElse)
            fail("a second #else in one block");
        group.sawElse = true;
        group.taking = group.outerTaking && !group.taken;
        group.taken = true;
    } else if (name == "endif") {
        if (m_groups.empty())
            fail("#endif without #if before it");
        m_groups.pop_back();
    } else if (!taking()) {
        // Placed after the conditionals, which have to be followed even in skipped text, and
        // before #define and #undef, which must have no effect there.
        return;
    } else if (name == "define") {
        const CToken nameOf = line.next();
        if (nameOf.kind != CTokenKind::Identifier)
            return; // not a macro this reader keeps; the compiler will say more
        CMacro macro;
        macro.name = line.spelling(nameOf);
        macro.offset = nameOf.offset;
        // Only a '(' that touches the name starts parameters: '#define A(x)' has arguments, while
        // '#define A (1)' has the value '(1)'.
        macro.function = nameOf.end() < text.size() && text[nameOf.end()] == '(';
        if (macro.function) {
            for (CToken t = line.next(); t.kind != CTokenKind::End && !t.is(')');)
                t = line.next();
        }
        CToken first = line.next();
        // Without a value the offset falls just behind the name and the value is empty.
        macro.valueOffset = first.kind == CTokenKind::End ? nameOf.end() : first.offset;
        std::size_t valueEnd = macro.valueOffset;
        // Enough of the value to tell "12", "(12)" or "((12))"; a longer one is no number.
        std::vector<CToken> tokens;
        bool tooLong = false;
        // The value ends with its last token, so trailing blanks and comments stay out of it.
        for (CToken t = first; t.kind != CTokenKind::End; t = line.next()) {
            valueEnd = t.end();
            // Eight tokens are enough for '(((12)))', which has seven; '((((12))))' has nine and
            // gets no number.
            if (tokens.size() < 8)
                tokens.push_back(t);
            else
                tooLong = true;
        }
        macro.value = text.substr(macro.valueOffset, valueEnd - macro.valueOffset);
        std::size_t a = 0;
        std::size_t b = tokens.size();
        // Strips one pair of parentheses per turn while something remains between them: '(12)'
        // goes from 0..3 to 1..2, a single token. '()' is left as it is.
        while (b >= a + 3 && tokens[a].is('(') && tokens[b - 1].is(')'))
            ++a, --b;
        if (!macro.function && !tooLong && b == a + 1 && tokens[a].kind == CTokenKind::Number)
            macro.number = integerValue(line.spelling(tokens[a]));
        // Appended even when the name is already known; the older entry is hidden by the search
        // from the back.
        m_macros.push_back(macro);
    } else if (name == "undef") {
        const std::string_view undefined = macroName();
        // Removes every entry of that name, or an older definition would come back to light.
        std::erase_if(m_macros, [&](const CMacro &m) { return m.name == undefined; });
    }
}

bool CPreprocessor::condition(std::size_t offset, std::size_t begin, std::size_t end)
{
    return Condition(m_scanner.text(), m_macros, offset).evaluate(begin, end);
}

} // namespace glyph
