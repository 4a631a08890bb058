// SPDX-License-Identifier: MIT
#include "ArrayReader.h"

#include "InputError.h"
#include "SourceText.h"

#include <HexDigits.h>

#include <algorithm>
#include <array>
#include <string>

namespace glyph {

namespace {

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

constexpr std::uint64_t SaturatedValue = std::uint64_t(1) << 32;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class ArrayParser
{
public:
    ArrayParser(std::string_view text, std::size_t begin, std::size_t maximum, ParsedArray &result)
        : m_text(text), m_begin(begin), m_maximum(maximum), m_result(result)
    {
        m_result.header.reset();
        m_result.elements.clear();
        m_result.end = 0;
    }

    void parse()
    {
        m_pos = m_begin == 0 ? byteOrderMarkLength(m_text) : m_begin;
        skipSpace();
        if (atEnd())
            throw InputError("the input is empty; expected an array of integer constants");
        const char c = current();
        if (isDigit(c)) {
            readList(false);
            if (!atEnd() && current() == ';') {
                ++m_pos;
                skipSpace();
            }
            if (!atEnd())
                fail("unexpected " + found() + " after the last element");
        } else {
            if (c != '{') {
                if (!isCIdentifierStart(c))
                    fail("expected an array of integer constants, found " + found());
                if (!readHeader())
                    skipDeclaration();
            }
            readBracedList();
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char current() const { return m_text[m_pos]; }
    bool lookingAt(std::string_view s) const { return m_text.substr(m_pos, s.size()) == s; }
    std::string found() const { return describeCharacter(m_text, m_pos); }

    [[noreturn]] void failAt(std::size_t offset, const std::string &what) const
    {
        throw InputError::at(m_text, offset, what);
    }
    [[noreturn]] void fail(const std::string &what) const { failAt(m_pos, what); }

    void skipSpace() { m_pos = skipBlanksAndComments(m_text, m_pos); }

    // Reads a decimal size with an optional minus sign; false when there is none.
    bool readSize(std::int64_t &value)
    {
        const bool negative = !atEnd() && current() == '-';
        if (negative)
            ++m_pos;
        if (atEnd() || !isDigit(current()))
            return false;
        value = 0;
        while (!atEnd() && isDigit(current())) {
            value = std::min<std::int64_t>(value * 10 + (current() - '0'), 1000000);
            ++m_pos;
        }
        if (negative)
            value = -value;
        return true;
    }

    // Rasterim's header: a prefix, the width, "x", the height, then " - " and the brace.
    // Only the hyphen tells it from a declaration of that name ("Simb_H_5x7[] ="), so up
    // to the hyphen a mismatch gives the text back to the declaration reader.
    bool readHeader()
    {
        const std::size_t start = m_pos;
        if (!lookingAt("Simb_"))
            return false;
        m_pos += 5;
        const auto prefix = std::find_if(HeaderPrefixes.begin(), HeaderPrefixes.end(),
                                         [&](const HeaderPrefix &p) { return lookingAt(p.text); });
        RasterimHeader header;
        bool matched = prefix != HeaderPrefixes.end();
        if (matched) {
            m_pos += prefix->text.size();
            header.kind = prefix->kind;
            header.prefix = m_text.substr(start, m_pos - start);
            header.offset = start;
            header.widthOffset = m_pos;
            matched = readSize(header.width) && !atEnd() && current() == 'x';
        }
        if (matched) {
            ++m_pos;
            header.heightOffset = m_pos;
            matched = readSize(header.height);
        }
        if (matched) {
            skipSpace();
            matched = !atEnd() && current() == '-';
        }
        if (!matched) {
            m_pos = start;
            return false;
        }
        ++m_pos;
        skipSpace();
        if (atEnd() || current() != '{')
            fail("expected '{' after the header, found " + found());
        m_result.header = header;
        return true;
    }

    // Anything up to the brace that could be a C declaration: it must end in '=' or, for
    // a C++ brace initialiser, in a name or ']'.
    void skipDeclaration()
    {
        const std::size_t start = m_pos;
        std::size_t last = m_pos;
        for (;;) {
            skipSpace();
            if (atEnd())
                fail("expected '{' after the declaration, found the end of the input");
            const char c = current();
            if (c == '{')
                break;
            if (c == '}' || c == ';')
                fail("unexpected " + found() + " before the array's '{'");
            last = m_pos++;
        }
        const char c = m_text[last];
        if (c != '=' && c != ']' && !isCIdentifierCharacter(c)) {
            if (m_text.substr(start, 5) == "Simb_")
                failAt(start,
                       "unknown header; Rasterim writes 'Simb_H_', 'Simb_V_', "
                       "'Simb_Сompress_H_8_' or 'Simb_Сompress_H_7_', then the width, 'x', "
                       "the height and '  - {'");
            failAt(last,
                   "expected '=' before the array's '{', found " + describeCharacter(m_text, last));
        }
    }

    void readBracedList()
    {
        ++m_pos; // the '{'
        readList(true);
        skipSpace();
        if (!atEnd() && current() == ';') {
            ++m_pos;
            skipSpace();
        }
        if (!atEnd())
            fail("unexpected " + found() + " after the array's closing '}'");
    }

    // Elements separated by commas, a trailing comma allowed. A braced list ends at its
    // '}'; an unbraced one at the end of the input or a ';'.
    void readList(bool braced)
    {
        const auto closes = [&] {
            if (braced)
                return !atEnd() && current() == '}';
            return atEnd() || current() == ';';
        };
        skipSpace();
        while (!closes()) {
            readElement(braced);
            skipSpace();
            if (!atEnd() && current() == ',') {
                ++m_pos;
                skipSpace();
            } else if (!closes()) {
                fail("expected ','" + std::string(braced ? " or '}'" : "") + " after element "
                     + std::to_string(m_result.elements.size()) + ", found " + found());
            }
        }
        m_result.end = m_pos;
        if (braced)
            ++m_pos;
    }

    void readElement(bool braced)
    {
        if (atEnd())
            fail("the array is not closed: expected an element or '}', found the end of the input");
        const char c = current();
        if (c == '{')
            fail("nested braces are not read; give the elements as one flat list");
        if (c == ',')
            fail("expected an element before ','");
        if (!isDigit(c))
            fail("expected an integer constant" + std::string(braced ? " or '}'" : "") + ", found "
                 + found() + (c == '-' ? "; element values are never negative" : ""));
        if (m_result.elements.size() == m_maximum)
            fail("more than " + std::to_string(m_maximum)
                 + " elements; no picture takes that many");
        const std::size_t start = m_pos;
        while (!atEnd() && (isCIdentifierCharacter(current()) || current() == '.'))
            ++m_pos;
        m_result.elements.push_back(
                { integerValue(start, m_text.substr(start, m_pos - start)), start, m_pos - start });
    }

    std::uint64_t integerValue(std::size_t offset, std::string_view literal) const
    {
        const IntegerConstant constant = readIntegerConstant(literal);
        const std::string invalid = quoted(literal) + " is not a valid integer constant";
        switch (constant.fault) {
        case IntegerConstant::Fault::None:
            break;
        case IntegerConstant::Fault::BadDigit:
            failAt(offset,
                   invalid + ": '" + std::string(1, literal[constant.end]) + "' is not "
                           + (constant.base == 8 ? "an octal" : "a binary") + " digit");
        case IntegerConstant::Fault::NoDigits:
            failAt(offset, invalid + ": no digits after " + quoted(literal.substr(0, 2)));
        case IntegerConstant::Fault::BadSuffix:
            failAt(offset,
                   invalid
                           + (literal.find('.') != std::string_view::npos
                                      ? std::string(": elements are whole numbers")
                                      : ": unknown suffix "
                                              + quoted(literal.substr(constant.end))));
        }
        return std::min(constant.value, SaturatedValue);
    }

    std::string_view m_text;
    std::size_t m_begin = 0;
    std::size_t m_maximum = MaxArrayElements;
    std::size_t m_pos = 0;
    ParsedArray &m_result;
};

} // namespace

ParsedArray readArray(std::string_view text)
{
    ParsedArray array;
    ArrayParser(text, 0, MaxArrayElements, array).parse();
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
    ArrayParser(text, std::min(begin, text.size()), maximum, into).parse();
}

} // namespace glyph
