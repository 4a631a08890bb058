// SPDX-License-Identifier: MIT
#include "FontArray.h"

#include "ArrayReader.h"
#include "GlyphFormat.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"

#include <HexDigits.h>

#include <algorithm>
#include <cstdio>

namespace glyph {

namespace {

// After this many bytes of literal the writer starts a new line.
constexpr std::size_t BytesPerLine = 32;
// Larger arrays need U8G2_USE_LARGE_FONTS: 16-bit compilers cannot hold them.
constexpr std::size_t LargeFontBytes = 32760;

// Digits are escaped because the writer's octal escapes have no fixed width: byte 1 followed by
// the character 2 would read as \12, a single byte 10, so it is written \1\62. Question marks are
// escaped so that two in a row cannot start a trigraph.
bool escaped(std::uint8_t byte)
{
    return byte < 32 || byte == '"' || byte == '\\' || byte == '?' || (byte >= '0' && byte <= '9')
            || byte >= 127;
}

[[noreturn]] void fail(std::string_view text, std::size_t offset, const std::string &what)
{
    throw InputError(describePosition(text, offset) + ": " + what);
}

enum class TokenKind { End, Identifier, Number, String, Character, Punctuation };

// A half-open range of offsets into the source. The text itself is not kept, so whoever reads a
// token needs the same source view the lexer was given.
struct Token
{
    TokenKind kind = TokenKind::End;
    std::size_t begin = 0;
    std::size_t end = 0;
};

bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Splits C source into the tokens a declaration is made of; comments, blanks and
// preprocessor lines fall away.
class Lexer
{
public:
    explicit Lexer(std::string_view text) : m_text(text), m_pos(byteOrderMarkLength(text)) { }

    // At the end of the text it returns End with an empty range, and does so again on further
    // calls.
    Token next()
    {
        skipBlank();
        Token token;
        token.begin = m_pos;
        if (m_pos >= m_text.size()) {
            token.end = m_pos;
            return token;
        }
        const char c = m_text[m_pos];
        if (isIdentifierStart(c)) {
            token.kind = TokenKind::Identifier;
            while (m_pos < m_text.size() && isIdentifierPart(m_text[m_pos]))
                ++m_pos;
        } else if (c >= '0' && c <= '9') {
            token.kind = TokenKind::Number;
            // Letters are taken along, so 0x1F and 32u are one token each; whether it is a valid
            // number is left to arrayLength.
            while (m_pos < m_text.size() && (isIdentifierPart(m_text[m_pos])))
                ++m_pos;
        } else if (c == '"' || c == '\'') {
            token.kind = c == '"' ? TokenKind::String : TokenKind::Character;
            ++m_pos;
            while (true) {
                if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                    fail(m_text, token.begin,
                         c == '"' ? "a string literal that does not end on its line"
                                  : "a character literal that does not end on its line");
                // A backslash takes the next character with it, so \" does not close the literal.
                // A backslash right before a line end is not paired, so the loop meets the line
                // end and refuses the literal.
                if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] != '\n')
                    m_pos += 2;
                else if (m_text[m_pos++] == c)
                    break;
            }
        } else {
            token.kind = TokenKind::Punctuation;
            ++m_pos;
        }
        token.end = m_pos;
        // A # later on this line is then punctuation and not the start of a directive.
        m_lineStart = false;
        return token;
    }

private:
    void skipBlank()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                m_lineStart = true;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                // Blanks leave m_lineStart alone, so an indented # still counts as a directive.
                ++m_pos;
            } else if (const std::size_t end = commentEnd(m_text, m_pos); end != m_pos) {
                m_pos = end;
            } else if (c == '#' && m_lineStart) {
                // A directive runs to the end of its line, and on where a backslash ends it.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
                    // Steps over the backslash here and the line end below, so the directive
                    // continues. A plain line end is left for the outer loop, which sets
                    // m_lineStart.
                    if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size()
                        && m_text[m_pos + 1] == '\n')
                        ++m_pos;
                    ++m_pos;
                }
            } else {
                return;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_lineStart = true;
};

// The bytes a string literal token stands for, without its terminating NUL.
void appendLiteral(std::string_view text, const Token &token, std::vector<std::uint8_t> &bytes)
{
    // Leaves out the two quotes. The lexer consumed backslashes in pairs with their next
    // character, so text[i + 1] after a backslash is still inside the literal.
    std::size_t i = token.begin + 1;
    const std::size_t end = token.end - 1;
    while (i < end) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            bytes.push_back(c);
            ++i;
            continue;
        }
        const std::size_t escape = i;
        const char kind = text[i + 1];
        i += 2;
        if (kind >= '0' && kind <= '7') {
            unsigned value = unsigned(kind - '0');
            // An octal escape ends after three digits at most: \1012 gives 65 and then the
            // character 2.
            for (int digits = 1; digits < 3 && i < end && text[i] >= '0' && text[i] <= '7';
                 ++digits)
                value = value * 8 + unsigned(text[i++] - '0');
            // Three octal digits reach 511, so \400 and above do not fit a byte.
            if (value > 0xFF)
                fail(text, escape, "the octal escape is more than a byte (\\377 at most)");
            bytes.push_back(std::uint8_t(value));
        } else if (kind == 'x') {
            unsigned value = 0;
            std::size_t digits = 0;
            // C sets no limit on the digits of a hex escape, so \x41B is one value and is refused,
            // not read as \x41 and a B. Testing after each digit also stops value before it can
            // overflow.
            while (i < end && Hex_Digit_Value(text[i]) >= 0) {
                value = value * 16 + unsigned(Hex_Digit_Value(text[i++]));
                if (value > 0xFF)
                    fail(text, escape, "the hex escape is more than a byte (\\xFF at most)");
                ++digits;
            }
            if (digits == 0)
                fail(text, escape, "\\x without hex digits");
            bytes.push_back(std::uint8_t(value));
        } else {
            static constexpr std::string_view Letters = "abfnrtv\\'\"?";
            // Runs parallel to Letters, so both must change together: n is at index 3 in one and
            // its value 10 at index 3 in the other.
            static constexpr std::uint8_t Values[]
                    = { 7, 8, 12, 10, 13, 9, 11, '\\', '\'', '"', '?' };
            const std::size_t at = Letters.find(kind);
            if (at == std::string_view::npos)
                fail(text, escape, "unknown escape \\" + std::string(1, kind) + " in the string");
            bytes.push_back(Values[at]);
        }
    }
}

// LEN as C reads it: decimal, hex or octal, with u/l suffixes.
std::size_t arrayLength(std::string_view text, const Token &token)
{
    std::string_view digits = text.substr(token.begin, token.end - token.begin);
    while (!digits.empty()
           && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l'
               || digits.back() == 'L'))
        digits.remove_suffix(1);
    // A lone 0 stays decimal because the octal branch asks for more than one digit. 0x20u gives 32
    // and 040 gives 32 as well.
    unsigned base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        digits.remove_prefix(1);
    }
    std::size_t value = 0;
    for (const char c : digits) {
        const int digit = Hex_Digit_Value(c);
        // The comparison with the base also refuses digits that are valid in a larger one, such as
        // the 8 in 08.
        if (digit < 0 || unsigned(digit) >= base)
            fail(text, token.begin, "the array length is not a number");
        value = value * base + unsigned(digit);
        // Tested after each digit, so value is at most 64 Mi before it is multiplied by 16 at
        // most, and cannot overflow even in 32 bits.
        if (value > MaxFontSourceBytes)
            fail(text, token.begin, "the array length is far larger than any font");
    }
    return value;
}

// The kind is tested first, since an End token may begin at text.size(), where there is no
// character to read.
bool isPunctuation(std::string_view text, const Token &token, char c)
{
    return token.kind == TokenKind::Punctuation && text[token.begin] == c;
}

} // namespace

std::string writeFontArray(const std::vector<std::uint8_t> &bytes, const FontArrayInfo &info)
{
    // The name goes into the source unchanged, as identifier and as macro argument, so it is
    // checked before anything is built.
    checkCName(info.name, { {}, "<stdint.h>", {} });
    if (bytes.empty())
        throw InputError("a font array needs at least one byte");

    // The literal's own NUL stands for a last byte of 0.
    const bool lastIsNul = bytes.back() == 0;
    // Bytes 5, 0 give one written byte and length 2; bytes 5, 7 give two written bytes and length
    // 3. A lone 0 becomes an empty literal with length 1.
    const std::size_t written = lastIsNul ? bytes.size() - 1 : bytes.size();
    const std::size_t length = lastIsNul ? bytes.size() : bytes.size() + 1;
    const bool large = written > LargeFontBytes;
    const char *section = info.mode == 3 ? "U8X8_FONT_SECTION" : "U8G2_FONT_SECTION";

    std::string out;
    out.reserve(200 + written * 3);
    out += "/*\n  Fontname: " + commentSafe(info.fontName.empty() ? info.name : info.fontName);
    const std::string copyright = commentSafe(info.copyright);
    out += "\n  Copyright: " + (copyright.empty() ? "(null)" : copyright);
    out += "\n  Glyphs: " + std::to_string(info.glyphs) + "/"
            + std::to_string(info.totalGlyphs.value_or(info.glyphs));
    out += "\n  BBX Build Mode: " + std::to_string(info.mode) + "\n*/\n";
    if (large)
        out += "#ifdef U8G2_USE_LARGE_FONTS\n";
    out += "const uint8_t " + info.name + "[" + std::to_string(length) + "] " + section + "(\""
            + info.name + "\") = \n  \"";
    for (std::size_t i = 0; i < written; ++i) {
        const std::uint8_t byte = bytes[i];
        if (escaped(byte)) {
            char octal[8];
            // The longest result, such as \310 for 200, takes five characters with its NUL and
            // fits the buffer.
            std::snprintf(octal, sizeof octal, "\\%o", unsigned(byte));
            out += octal;
        } else {
            out += char(byte);
        }
        // Closes the literal and opens the next; C joins the two. When written is a multiple of 32
        // the last literal is empty, which adds no byte.
        if ((i + 1) % BytesPerLine == 0)
            out += "\"\n  \"";
    }
    out += "\";\n";
    if (large)
        out += "#endif /* U8G2_USE_LARGE_FONTS */\n";
    return out;
}

FontArray readFontArray(std::string_view text, std::string_view name)
{
    if (text.size() >= MaxFontSourceBytes)
        throw InputError("the font source is larger than "
                         + std::to_string(MaxFontSourceBytes >> 20) + " MiB");
    Lexer lexer(text);
    Token previous;
    Token token = lexer.next();
    bool foundName = false;
    // previous is the token just before token. Each branch that gives up a candidate sets both
    // again before it continues, so the search resumes after what was already consumed.
    while (token.kind != TokenKind::End) {
        // "NAME [" starts a candidate; anything else moves on.
        if (!(previous.kind == TokenKind::Identifier && isPunctuation(text, token, '['))) {
            previous = token;
            token = lexer.next();
            continue;
        }
        const std::string_view declared
                = text.substr(previous.begin, previous.end - previous.begin);
        // Arrays that are not wanted are still walked to the end of their initialiser, but their
        // bytes are not decoded. foundName remembers that the name occurred, which selects the
        // error at the end.
        const bool wanted = name.empty() || declared == name;
        foundName = foundName || declared == name;

        // Stays unset for empty brackets. A length that is not a number token, such as a macro,
        // fails the test for the closing bracket and drops the candidate.
        std::optional<std::size_t> length;
        Token part = lexer.next();
        if (part.kind == TokenKind::Number) {
            length = arrayLength(text, part);
            part = lexer.next();
        }
        if (!isPunctuation(text, part, ']')) {
            previous = part;
            token = lexer.next();
            continue;
        }
        // Up to '=' there may be attributes and section macros with their own strings.
        part = lexer.next();
        // A second bracket means an array of more dimensions, which is not taken.
        if (isPunctuation(text, part, '[')) {
            previous = part;
            token = lexer.next();
            continue;
        }
        // Inside parentheses =, ; and { do not end the search, so macro and attribute arguments
        // are passed over. At depth 0 a ; or { means there is no initialiser to read.
        int depth = 0;
        while (part.kind != TokenKind::End
               && !(depth == 0
                    && (isPunctuation(text, part, '=') || isPunctuation(text, part, ';')
                        || isPunctuation(text, part, '{')))) {
            if (isPunctuation(text, part, '('))
                ++depth;
            else if (isPunctuation(text, part, ')') && depth > 0)
                --depth;
            part = lexer.next();
        }
        if (!isPunctuation(text, part, '=')) {
            previous = part;
            token = lexer.next();
            continue;
        }
        // The offset just behind the =, from which readArray starts on a brace list and at which
        // some errors are reported.
        const std::size_t initialiser = part.end;
        part = lexer.next();

        FontArray array;
        array.name = std::string(declared);
        const std::size_t initialiserStart = part.begin;
        // Where the bytes end: the last literal's closing quote, or the closing brace.
        std::size_t initialiserEnd = part.begin;
        if (part.kind == TokenKind::String) {
            // Adjacent literals go into one vector. Each is decoded on its own, so an escape at
            // the end of one cannot take in digits from the next.
            while (part.kind == TokenKind::String) {
                if (wanted)
                    appendLiteral(text, part, array.bytes);
                initialiserEnd = part.end - 1;
                part = lexer.next();
            }
            // C fills the rest of a longer array with zeros, but a font's declared length
            // is its bytes and the string's NUL: a string that holds fewer is a font cut
            // short, whose zeros would read as the end of its glyphs.
            if (wanted && length && array.bytes.size() + 1 < *length)
                fail(text, initialiserEnd,
                     array.name + " is declared [" + std::to_string(*length) + "] ("
                             + std::to_string(*length - 1)
                             + " bytes and the string's closing NUL), but its string holds "
                             + std::to_string(array.bytes.size())
                             + " bytes: the font is cut short");
            // With a length given, the check above leaves at most one byte missing, which is the
            // NUL. "abc" in [4] gains a 0, in [3] it stays three bytes, and with no length it
            // becomes four.
            if (wanted && (!length || array.bytes.size() < *length))
                array.bytes.push_back(0);
        } else if (isPunctuation(text, part, '{')) {
            // The integers between the braces, read as every C table here is read.
            int depth = 1;
            // These tokens serve to find the matching closing brace, on which part rests
            // afterwards. Braces in comments or literals are not counted, since the lexer does not
            // deliver them as punctuation.
            while (depth > 0) {
                part = lexer.next();
                if (part.kind == TokenKind::End)
                    fail(text, initialiser, "the brace list of " + array.name + " does not end");
                if (isPunctuation(text, part, '{'))
                    ++depth;
                else if (isPunctuation(text, part, '}'))
                    --depth;
            }
            if (wanted) {
                // The view is cut behind the closing brace but still starts at 0, so element
                // offsets hold for the whole text and can be passed to fail.
                const ParsedArray values
                        = readArray(text.substr(0, part.end), initialiser, MaxFontSourceBytes);
                for (const ArrayElement &element : values.elements) {
                    if (element.value > 0xFF)
                        fail(text, element.offset, "a font byte is more than 255");
                    array.bytes.push_back(std::uint8_t(element.value));
                }
                // One missing value is allowed: [4] with three values passes and resize adds the 0
                // below, while two values are refused.
                if (length && array.bytes.size() + 1 < *length)
                    fail(text, part.begin,
                         array.name + " is declared [" + std::to_string(*length)
                                 + "], but its brace list holds "
                                 + std::to_string(array.bytes.size())
                                 + " bytes: the font is cut short");
            }
            part = lexer.next();
        } else {
            previous = part;
            token = lexer.next();
            continue;
        }
        // part already is the token behind the initialiser, so the search goes on with the next
        // declaration.
        if (!wanted) {
            previous = part;
            token = lexer.next();
            continue;
        }
        if (length) {
            if (array.bytes.size() > *length)
                fail(text, initialiserStart,
                     "the initialiser of " + array.name + " holds "
                             + std::to_string(array.bytes.size()) + " bytes, more than its length "
                             + std::to_string(*length));
            // Adds at most one 0, as initialisers shorter by more were refused above and longer
            // ones just now.
            array.bytes.resize(*length, 0);
        }
        // Reached for instance by an empty string in [0], where no NUL is added.
        if (array.bytes.empty())
            fail(text, initialiser, array.name + " is empty");
        return array;
    }
    // Tells a name that occurred without a readable initialiser from one that was not seen before
    // a bracket at all.
    if (!name.empty())
        throw InputError(foundName ? "the array " + quoted(name) + " has no byte initialiser"
                                   : "no array named " + quoted(name) + " in the source");
    throw InputError("no byte array initialised by a string or a brace list in the source");
}

std::string fontArrayCopyright(std::string_view source)
{
    // The line break in the key ties the match to the start of a line, so the words elsewhere in a
    // line do not count.
    constexpr std::string_view Key = "\n  Copyright: ";
    const std::size_t at = source.find(Key);
    if (at == std::string_view::npos || source.find(Key, at + 1) != std::string_view::npos)
        return {};
    const std::size_t start = at + Key.size();
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos)
        return {};
    // Drops the carriage return of a CRLF source. The comparison with start keeps end from moving
    // in front of an empty text.
    if (end > start && source[end - 1] == '\r')
        --end;
    const std::string_view text = source.substr(start, end - start);
    return text == "(null)" ? std::string() : std::string(text);
}

} // namespace glyph
