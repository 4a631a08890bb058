// SPDX-License-Identifier: MIT
#include "ArrayReader.h"

#include "CScanner.h"
#include "InputError.h"
#include "SourceText.h"

#include <algorithm>
#include <array>
#include <string>

namespace glyph {

namespace {

// Turns a C-style array of integer constants into a ParsedArray that keeps each value together
// with its place in the text. The first token decides the form: a number starts a bare list, a
// brace a braced one, and a name either a Rasterim header or a C declaration before the brace. The
// header is tried first and the scanner is set back if it does not match, so the declaration
// reader sees the text from its start. The readArray overloads each run a fresh ArrayParser once,
// and the first fault ends it with an InputError.
struct HeaderPrefix
{
    std::string_view text; // after "Simb_"
    HeaderKind kind;
};

// The stream prefixes are written with the Cyrillic Es (U+0421); the Latin C of a
// retyped header is read as the same prefix.
constexpr std::array<HeaderPrefix, 6> HeaderPrefixes = { {
        { "H_", HeaderKind::Rows },
        { "V_", HeaderKind::Columns },
        { "Сompress_H_8_", HeaderKind::Stream8 },
        { "Сompress_H_7_", HeaderKind::Stream7 },
        { "Compress_H_8_", HeaderKind::Stream8 },
        { "Compress_H_7_", HeaderKind::Stream7 },
} };

// One more than the largest 32-bit value. Anything bigger is stored as this, so 0x1FFFFFFFF
// becomes 0x100000000 and can still be told from a value that fits in 32 bits.
constexpr std::uint64_t SaturatedValue = std::uint64_t(1) << 32;

// Compares with the ASCII digits directly. std::isdigit would be undefined for the negative char
// values that UTF-8 bytes can have.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Scans from `begin` but keeps the whole text, so offsets in the result and in errors count from
// the start of the text. It holds only a view and a reference, so text and result must outlive it.
class ArrayParser
{
public:
    ArrayParser(std::string_view text, std::size_t begin, TextPosition place, std::size_t maximum,
                ParsedArray &result)
        : m_text(text), m_tokens(text, begin, std::string_view::npos, place), m_maximum(maximum),
          m_result(result)
    {
        // Clears what an earlier read left in the caller's object, so a reused ParsedArray does
        // not mix two arrays.
        m_result.header.reset();
        m_result.elements.clear();
        m_result.end = 0;
    }

    void parse()
    {
        const CToken &t = m_tokens.peek();
        if (t.kind == CTokenKind::End)
            throw InputError("the input is empty; expected an array of integer constants");
        if (t.kind == CTokenKind::Number) {
            readList(false);
            if (m_tokens.peek().is(';'))
                m_tokens.next();
            if (m_tokens.peek().kind != CTokenKind::End)
                fail(m_tokens.peek(),
                     "unexpected " + found(m_tokens.peek()) + " after the last element");
        } else {
            if (!t.is('{')) {
                if (t.kind != CTokenKind::Identifier)
                    fail(t, "expected an array of integer constants, found " + found(t));
                // A false return has put the scanner back on the name, which skipDeclaration then
                // reads as its first token.
                if (!readHeader())
                    skipDeclaration();
            }
            // Whichever way was taken, the next token is now the '{' that readBracedList drops
            // unseen.
            readBracedList();
        }
    }

private:
    std::string found(const CToken &t) const { return describeCharacter(m_text, t.offset); }

    [[noreturn]] void failAt(std::size_t offset, const std::string &what) const
    {
        throw InputError::at(m_text, offset, what);
    }
    [[noreturn]] void fail(const CToken &t, const std::string &what) const
    {
        failAt(t.offset, what);
    }

    // Reads a decimal size with an optional minus sign at `pos`; false when there is none.
    bool readSize(std::size_t &pos, std::int64_t &value) const
    {
        const bool negative = pos < m_text.size() && m_text[pos] == '-';
        if (negative)
            ++pos;
        // On this return `pos` may already be past a minus sign; readHeader then drops it and goes
        // back to its saved start.
        if (pos >= m_text.size() || !isDigit(m_text[pos]))
            return false;
        value = 0;
        while (pos < m_text.size() && isDigit(m_text[pos])) {
            // Capping after each digit keeps a long run of digits from overflowing, while `pos`
            // still moves past all of them so that the 'x' is found.
            value = std::min<std::int64_t>(value * 10 + (m_text[pos] - '0'), 1000000);
            ++pos;
        }
        if (negative)
            value = -value;
        return true;
    }

    // Rasterim's header: a prefix, the width, "x", the height, then " - " and the brace.
    // Only the hyphen tells it from a declaration of that name ("Simb_H_5x7[] ="), so up
    // to the hyphen a mismatch gives the text back to the declaration reader. The prefix
    // and the size are read by character: "Simb_H_-5x7" is no C token.
    bool readHeader()
    {
        const std::size_t start = m_tokens.peek().offset;
        const std::string_view rest = m_text.substr(start);
        if (!rest.starts_with("Simb_"))
            return false;
        // "Simb_" is five bytes long and was just matched, so `pos` is at most the text's size and
        // the substr below cannot throw.
        std::size_t pos = start + 5;
        // None of the prefixes is the beginning of another, so their order in the table does not
        // matter.
        const auto prefix = std::find_if(
                HeaderPrefixes.begin(), HeaderPrefixes.end(),
                [&](const HeaderPrefix &p) { return m_text.substr(pos).starts_with(p.text); });
        RasterimHeader header;
        bool matched = prefix != HeaderPrefixes.end();
        if (matched) {
            pos += prefix->text.size();
            header.kind = prefix->kind;
            header.prefix = m_text.substr(start, pos - start);
            header.offset = start;
            header.widthOffset = pos;
            // readSize moves `pos`, so it has to run before the test for 'x'. In "Simb_H_5x7 - {"
            // the width is at offset 7, the 'x' at 8 and the height at 9.
            matched = readSize(pos, header.width) && pos < m_text.size() && m_text[pos] == 'x';
        }
        if (matched) {
            ++pos;
            header.heightOffset = pos;
            matched = readSize(pos, header.height);
        }
        if (matched) {
            m_tokens.seek(pos);
            matched = m_tokens.peek().is('-');
        }
        if (!matched) {
            // The scanner may already stand after the size, so it is set back; m_result.header has
            // not been touched yet.
            m_tokens.seek(start);
            return false;
        }
        m_tokens.next();
        // After the hyphen there is no way back to a declaration, so a missing brace is an error
        // here.
        if (!m_tokens.peek().is('{'))
            fail(m_tokens.peek(), "expected '{' after the header, found " + found(m_tokens.peek()));
        m_result.header = header;
        return true;
    }

    // Anything up to the brace that could be a C declaration: it must end in '=' or, for
    // a C++ brace initialiser, in a name or ']'.
    void skipDeclaration()
    {
        const std::size_t start = m_tokens.peek().offset;
        // Holds the token just before the brace. parse() only comes here with a name as the next
        // token, so the loop reads at least one before it can stop.
        CToken last = m_tokens.peek();
        for (;;) {
            const CToken &t = m_tokens.peek();
            if (t.kind == CTokenKind::End)
                fail(t, "expected '{' after the declaration, found the end of the input");
            if (t.is('{'))
                break;
            if (t.is('}') || t.is(';'))
                fail(t, "unexpected " + found(t) + " before the array's '{'");
            last = m_tokens.next();
        }
        // A number is accepted here too, besides '=', ']' and a name.
        if (!last.is('=') && !last.is(']') && last.kind != CTokenKind::Identifier
            && last.kind != CTokenKind::Number) {
            // "Simb_Q_5x7 - {" ends in '-' and starts like a header, so the message lists the
            // known prefixes instead of asking for '='.
            if (m_text.substr(start, 5) == "Simb_")
                failAt(start,
                       "unknown header; Rasterim writes 'Simb_H_', 'Simb_V_', "
                       "'Simb_Сompress_H_8_' or 'Simb_Сompress_H_7_', then the width, 'x', "
                       "the height and '  - {'");
            failAt(last.end() - 1,
                   "expected '=' before the array's '{', found "
                           + describeCharacter(m_text, last.end() - 1));
        }
    }

    void readBracedList()
    {
        m_tokens.next(); // the '{'
        readList(true);
        if (m_tokens.peek().is(';'))
            m_tokens.next();
        if (m_tokens.peek().kind != CTokenKind::End)
            fail(m_tokens.peek(),
                 "unexpected " + found(m_tokens.peek()) + " after the array's closing '}'");
    }

    // Elements separated by commas, a trailing comma allowed. A braced list ends at its
    // '}'; an unbraced one at the end of the input or a ';'.
    void readList(bool braced)
    {
        // The end of the input does not close a braced list; the loop goes on to readElement,
        // which reports the missing brace.
        const auto closes = [&] {
            const CToken &t = m_tokens.peek();
            if (braced)
                return t.is('}');
            return t.kind == CTokenKind::End || t.is(';');
        };
        // Testing before each element lets "{}" give no elements and "{1, 2,}" give two.
        while (!closes()) {
            readElement(braced);
            const CToken &t = m_tokens.peek();
            if (t.is(',')) {
                m_tokens.next();
            } else if (!closes()) {
                fail(t,
                     "expected ','" + std::string(braced ? " or '}'" : "") + " after element "
                             + std::to_string(m_result.elements.size()) + ", found " + found(t));
            }
        }
        // Taken before the closing token is consumed, so `end` is the offset of that token itself:
        // 5 for "{1, 2}".
        m_result.end = m_tokens.peek().offset;
        if (braced)
            m_tokens.next();
    }

    void readElement(bool braced)
    {
        const CToken &t = m_tokens.peek();
        if (t.kind == CTokenKind::End)
            fail(t,
                 "the array is not closed: expected an element or '}', found the end of the input");
        // These tests come before the general one for a number so that common mistakes get a
        // message of their own.
        if (t.is('{'))
            fail(t, "nested braces are not read; give the elements as one flat list");
        if (t.is(','))
            fail(t, "expected an element before ','");
        if (t.kind != CTokenKind::Number)
            fail(t,
                 "expected an integer constant" + std::string(braced ? " or '}'" : "") + ", found "
                         + found(t) + (t.is('-') ? "; element values are never negative" : ""));
        // Tested before the element is added: a maximum of 3 lets three through and reports the
        // fourth at its own place.
        if (m_result.elements.size() == m_maximum)
            fail(t,
                 "more than " + std::to_string(m_maximum)
                         + " elements; no picture takes that many");
        const std::int64_t value = checkedIntegerValue(m_text, t.offset, t.length);
        // The comparison is unsigned, so a negative value would count as huge and also end up as
        // SaturatedValue.
        m_result.elements.push_back(
                { std::min(std::uint64_t(value), SaturatedValue), t.offset, t.length });
        m_tokens.next();
    }

    std::string_view m_text;
    CScanner m_tokens;
    std::size_t m_maximum = MaxArrayElements;
    // Filled while parsing, so after an error it holds the elements read before the fault.
    ParsedArray &m_result;
};

} // namespace

ParsedArray readArray(std::string_view text)
{
    ParsedArray array;
    ArrayParser(text, 0, {}, MaxArrayElements, array).parse();
    return array;
}

ParsedArray readArray(std::string_view text, std::size_t begin, std::size_t maximum)
{
    ParsedArray array;
    readArray(text, begin, maximum, array);
    return array;
}

void readArray(std::string_view text, std::size_t begin, std::size_t maximum, ParsedArray &into)
{
    // A start beyond the end becomes the end, where the parser finds no token and reports empty
    // input.
    begin = std::min(begin, text.size());
    ArrayParser(text, begin, positionOf(text, begin), maximum, into).parse();
}

// For callers that already know the line and column of `begin`; `place` must belong to that
// offset, as nothing here compares the two.
void readArray(std::string_view text, std::size_t begin, TextPosition place, std::size_t maximum,
               ParsedArray &into)
{
    ArrayParser(text, std::min(begin, text.size()), place, maximum, into).parse();
}

} // namespace glyph
