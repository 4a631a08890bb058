// SPDX-License-Identifier: MIT
#include "GlyphFormat.h"

#include "ArrayReader.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "MatrixCodec.h"
#include "SourceText.h"
#include "SymbolCodec.h"

#include <MassText.h>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace rastercode {

namespace {

// Turns a list of equally sized glyphs into source text (plain array lines, a C or Arduino header,
// a Python module or an HD44780 character bank) and reads array lines and C tables back into
// glyphs. Writing checks the glyph sizes first, then hands over to one builder per format. Reading
// runs in stages: TableScanner finds the braces, names and macros, glyphArrays picks and parses
// the lists, and readFont or readBank decodes each one and gives it a code point. Both directions
// share the naming scheme NAME_WIDTH, NAME_MODE, name_codes and so on, so a change to a suffix
// must be made on both sides.
constexpr int BankSize = 8;

// The mode is used directly as an index, so it must be 0 to 4; a new packing mode needs an entry
// at its own position.
const char *modeSummary(int mode)
{
    static constexpr const char *Summaries[] = {
        "rows, full bytes first",        "rows, remainder first",         "columns, left to right",
        "stream of 8 pixels an element", "stream of 7 pixels an element",
    };
    return Summaries[mode];
}

// Changes only ASCII letters, whatever the locale: font_5x7 becomes FONT_5X7, and bytes from 0x80
// up stay as they are. readFont derives macro names with this same function, so the names it looks
// up match those cHeader wrote.
std::string upper(std::string_view name)
{
    std::string text(name);
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// The separator goes before every value but the first, so there is no trailing comma and an empty
// list gives an empty string.
std::string joined(const std::vector<unsigned> &values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + hexByte(values[i]);
    return text;
}

std::string sizeText(const Picture &picture)
{
    return std::to_string(picture.width()) + "x" + std::to_string(picture.height());
}

// The picture's rows as comment lines: `lead` before each.
std::string artLines(const Picture &picture, std::string_view lead)
{
    std::string text;
    const std::string art = asciiArt(picture);
    std::size_t pos = 0;
    // Each turn steps past one newline, so the loop counts on asciiArt ending every row with one,
    // the last row included.
    while (pos < art.size()) {
        const std::size_t end = art.find('\n', pos);
        text += std::string(lead) + art.substr(pos, end - pos) + "\n";
        pos = end + 1;
    }
    return text;
}

// True when each glyph's code is the first code plus its index: 0x30, 0x31, 0x32 passes, while
// 0x30, 0x32 or a descending list does not. A single glyph passes. cHeader uses this to choose
// between one _FIRST macro and a table of codes.
bool contiguous(const GlyphList &glyphs)
{
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        if (glyphs[i].codePoint != glyphs[0].codePoint + i)
            return false;
    return true;
}

// Drops the two-character prefix that codePointText puts before the digits and puts C's 0x in its
// place.
std::string hexCode(char32_t c)
{
    std::string digits = codePointText(c).substr(2);
    return "0x" + digits;
}

// The elements a glyph packs into, as the matrix core counts them.
std::int64_t elementCount(const Picture &picture, int mode)
{
    return Mass_Element_Count(picture.width(), picture.height(), mode);
}

// The sentence that heads every table: what it holds and how it is packed.
std::string description(const GlyphList &glyphs, const FontWriting &w, std::int64_t bytes)
{
    return w.name + ": " + (w.single ? "one glyph" : std::to_string(glyphs.size()) + " glyphs")
            + " of " + sizeText(glyphs.front().picture) + " pixels, packing mode "
            + std::to_string(w.mode) + " (" + modeSummary(w.mode) + "), " + std::to_string(bytes)
            + " bytes a glyph. Written by rastercode.";
}

// Needs at least one glyph, all of one size, which writeFont checks: the first glyph alone
// supplies _WIDTH, _HEIGHT and _BYTES for the whole table. The Arduino form differs from plain C
// just in the pgmspace include and the PROGMEM attribute.
std::string cHeader(const GlyphList &glyphs, const FontWriting &w)
{
    const Picture &first = glyphs.front().picture;
    const std::string NAME = upper(w.name);
    const bool arduino = w.format == FontFormat::Arduino;
    const std::int64_t bytes = elementCount(first, w.mode);
    std::string text = "/* " + description(glyphs, w, bytes) + " */\n";
    text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n";
    if (arduino)
        text += "#include <avr/pgmspace.h>\n";
    text += "\n#define " + NAME + "_WIDTH " + std::to_string(first.width()) + "\n";
    text += "#define " + NAME + "_HEIGHT " + std::to_string(first.height()) + "\n";
    text += "#define " + NAME + "_MODE " + std::to_string(w.mode) + "\n";
    text += "#define " + NAME + "_BYTES " + std::to_string(bytes) + "\n";
    const std::string progmem = arduino ? " PROGMEM" : "";
    // A single glyph becomes a flat array with neither _COUNT nor any code point in a macro.
    // readFont takes such an array as a top-level list without rows.
    if (w.single) {
        const Glyph &glyph = glyphs.front();
        text += "\n";
        if (w.art)
            text += "/*\n" + artLines(glyph.picture, "   ") + " */\n";
        text += "static const uint8_t " + w.name + "[" + NAME + "_BYTES]" + progmem + " = { "
                + joined(matrixElements(glyph.picture, w.mode)) + " };\n";
    } else {
        // Consecutive codes need just the first one, since row i is then _FIRST + i. With gaps,
        // _FIRST is left out and the _codes array below gives each row its code; readFont would
        // prefer that array if both were there.
        const bool gapless = contiguous(glyphs);
        text += "#define " + NAME + "_COUNT " + std::to_string(glyphs.size()) + "\n";
        if (gapless)
            text += "#define " + NAME + "_FIRST " + hexCode(glyphs.front().codePoint) + "\n";
        text += "\nstatic const uint8_t " + w.name + "[" + NAME + "_COUNT][" + NAME + "_BYTES]"
                + progmem + " = {\n";
        for (const Glyph &glyph : glyphs) {
            if (w.art)
                text += "    /* " + glyphLabel(glyph.codePoint) + "\n"
                        + artLines(glyph.picture, "       ") + "     */\n";
            text += "    { " + joined(matrixElements(glyph.picture, w.mode)) + " }, /* "
                    + glyphLabel(glyph.codePoint) + " */\n";
        }
        text += "};\n";
        if (!gapless) {
            text += "\n/* The code point of each row of " + w.name + ". */\n";
            text += "static const uint32_t " + w.name + "_codes[" + NAME + "_COUNT]" + progmem
                    + " = {\n";
            // Eight codes to a line. A comma follows each code but the very last, and the space
            // after it is dropped at a line's end: ten codes give a line of eight ending in a
            // comma, then a line of two without one.
            for (std::size_t i = 0; i < glyphs.size(); i += 8) {
                text += "    ";
                for (std::size_t j = i; j < std::min(i + 8, glyphs.size()); ++j)
                    text += hexCode(glyphs[j].codePoint) + (j + 1 < glyphs.size() ? "," : "")
                            + (j + 1 < std::min(i + 8, glyphs.size()) ? " " : "");
                text += "\n";
            }
            text += "};\n";
        }
    }
    text += "\n#endif /* " + NAME + "_H */\n";
    return text;
}

std::string pythonKey(char32_t c)
{
    static constexpr char Digits[] = "0123456789abcdef";
    // Fills the digits from the right, so the zeros set at the start remain as padding: 0xE9 with
    // two digits is e9, with four it is 00e9.
    const auto hex = [&](unsigned long value, int digits) {
        std::string text(std::size_t(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value /= 16)
            text[std::size_t(i)] = Digits[value % 16];
        return text;
    };
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\')
        return "'" + std::string(1, char(c)) + "'";
    if (c < 0x100)
        return "'\\x" + hex(c, 2) + "'";
    if (c < 0x10000)
        return "'\\u" + hex(c, 4) + "'";
    return "'\\U" + hex(c, 8) + "'";
}

// Escapes every byte, printable ones too, so no value can end the literal or merge with its
// neighbour: 0x00, 0x41 gives b'\x00\x41'. Just the low eight bits of each value are written.
std::string pythonBytes(const std::vector<unsigned> &values)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text = "b'";
    for (const unsigned v : values) {
        text += "\\x";
        text += Digits[(v >> 4) & 0xF];
        text += Digits[v & 0xF];
    }
    return text + "'";
}

// One glyph becomes a plain bytes object; several become a dictionary from character to bytes, so
// gaps between codes need no separate table here. As in cHeader, the size macros' counterparts
// come from the first glyph.
std::string pythonModule(const GlyphList &glyphs, const FontWriting &w)
{
    const Picture &first = glyphs.front().picture;
    const std::string NAME = upper(w.name);
    const std::int64_t bytes = elementCount(first, w.mode);
    std::string text = "# " + description(glyphs, w, bytes) + "\n";
    text += NAME + "_WIDTH = " + std::to_string(first.width()) + "\n";
    text += NAME + "_HEIGHT = " + std::to_string(first.height()) + "\n";
    text += NAME + "_MODE = " + std::to_string(w.mode) + "\n";
    text += NAME + "_BYTES = " + std::to_string(bytes) + "\n";
    if (w.single) {
        if (w.art)
            text += artLines(glyphs.front().picture, "# ");
        return text + w.name + " = " + pythonBytes(matrixElements(first, w.mode)) + "\n";
    }
    text += w.name + " = {\n";
    for (const Glyph &glyph : glyphs) {
        if (w.art)
            text += artLines(glyph.picture, "    # ");
        text += "    " + pythonKey(glyph.codePoint) + ": "
                + pythonBytes(matrixElements(glyph.picture, w.mode)) + ",  # "
                + codePointText(glyph.codePoint) + "\n";
    }
    return text + "}\n";
}

// A single glyph is written bare, with neither art nor label. With several, the label stands
// behind its array on the same line, because that is where besideCodePoint looks for the code when
// the text is read.
std::string rasterimLines(const GlyphList &glyphs, const FontWriting &w)
{
    if (w.single)
        return encodeMatrix(glyphs.front().picture, w.mode) + "\n";
    std::string text;
    for (const Glyph &glyph : glyphs) {
        if (w.art)
            text += "// " + glyphLabel(glyph.codePoint) + "\n" + artLines(glyph.picture, "// ");
        text += encodeMatrix(glyph.picture, w.mode) + "  // " + glyphLabel(glyph.codePoint) + "\n";
    }
    return text;
}

// ---- reading ----

// One braced list: where its braces stand.
struct BracedList
{
    // Both are offsets of the brace characters themselves, so the text of the list ends at close +
    // 1.
    std::size_t open = 0;
    std::size_t close = 0;
};

// A list at the top level of the text, with the declaration before it.
struct Table
{
    std::size_t declaration = 0; // where the text that leads to it begins
    std::string_view name; // the name declared before its first '[', if any
    BracedList list;
    std::vector<BracedList> rows; // its inner lists, for a table of rows
};

// A #define with a number. The offset is that of the number in the whole text, so that a message
// about a wrong value can point at it.
struct Macro
{
    std::int64_t value = 0;
    std::size_t offset = 0;
};

// Bytes from 0x80 up count as part of a name, which keeps a UTF-8 name in one piece. This is wider
// than checkCIdentifier, which limits the names that may be chosen for writing.
bool isIdentifierCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || static_cast<unsigned char>(c) >= 0x80;
}

// Finds the lists, the declarations before them and the #define lines of a C header or of
// lines of array text; comments, strings and other preprocessor lines are passed over.
class TableScanner
{
public:
    explicit TableScanner(std::string_view text) : m_text(text) { }

    // Makes one pass, filling tables and macros in text order. Depth counts the open braces: 0 is
    // the top level, 1 inside a list, 2 inside a row. Just the structure is checked here; the
    // elements between the braces are left to readArray. Throws InputError on an unclosed comment,
    // literal or list, a stray closing brace, or a third level of braces.
    void scan()
    {
        std::size_t pos = byteOrderMarkLength(m_text);
        // Start of the text that belongs to the next top-level list. It moves on after each
        // directive, each top-level semicolon and each finished list, so a declaration never takes
        // in what came before it.
        std::size_t declaration = pos;
        bool lineStart = true;
        int depth = 0;
        Table table;
        while (pos < m_text.size()) {
            const char c = m_text[pos];
            if (c == '\n') {
                lineStart = true;
                ++pos;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
                continue;
            }
            // Comments are passed over before braces and quotes are looked at, so a brace or an
            // apostrophe in a comment or in glyph art has no effect. They also leave lineStart
            // alone, so a directive may follow a comment on its line.
            if (m_text.substr(pos, 2) == "//") {
                pos = std::min(m_text.find('\n', pos), m_text.size());
                continue;
            }
            if (m_text.substr(pos, 2) == "/*") {
                const std::size_t end = m_text.find("*/", pos + 2);
                if (end == std::string_view::npos)
                    fail(pos, "this comment is never closed with '*/'");
                pos = end + 2;
                continue;
            }
            // A '#' starts a directive just at the top level and as the first thing on its line.
            // The returned position is the line end itself, so the next turn sees the newline and
            // sets lineStart again.
            if (c == '#' && lineStart && depth == 0) {
                pos = directive(pos);
                declaration = pos;
                continue;
            }
            lineStart = false;
            // Skipping the whole literal keeps a brace inside quotes, such as '{', from changing
            // the depth.
            if (c == '"' || c == '\'') {
                pos = skipLiteral(pos);
                continue;
            }
            if (c == '{') {
                if (depth == 0) {
                    // Starts from an empty table so that rows of the previous list do not carry
                    // over.
                    table = Table {};
                    table.declaration = declaration;
                    table.name = declaredName(declaration, pos);
                    table.list.open = pos;
                } else if (depth == 1) {
                    // The closing offset is not known yet; the 0 is replaced when the depth falls
                    // back to 1.
                    table.rows.push_back({ pos, 0 });
                } else {
                    fail(pos, "nested braces go two levels deep at most: a table of rows");
                }
                ++depth;
            } else if (c == '}') {
                if (depth == 0)
                    fail(pos, "unexpected '}' with no '{' before it");
                // Lowered before the tests below, so that the depth left tells what was closed: 1
                // means a row ended, 0 means the whole list did and can be stored.
                --depth;
                if (depth == 1) {
                    table.rows.back().close = pos;
                } else if (depth == 0) {
                    table.list.close = pos;
                    tables.push_back(table);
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

    // In the order of the text; the first one decides the name under which readFont looks for
    // macros and codes.
    std::vector<Table> tables;
    // Keyed by the name exactly as written; a later definition of the same name replaces the
    // earlier one.
    std::map<std::string, Macro, std::less<>> macros;

private:
    [[noreturn]] void fail(std::size_t offset, const std::string &what) const
    {
        throw InputError(describePosition(m_text, offset) + ": " + what);
    }

    // Returns the offset just behind the closing quote. A backslash takes the next character with
    // it, so in '\'' the middle quote does not end the literal.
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
        // Finds the end of the logical line. Carriage returns and spaces before the newline are
        // ignored when looking for the backslash, so files with CRLF line ends continue too; a
        // line ending in a backslash sends the search on to the next newline.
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
            while (n < line.size() && isIdentifierCharacter(line[n]))
                ++n;
            const std::string name(line.substr(0, n));
            line.remove_prefix(n);
            skipBlanks();
            // Taken before a 0x prefix is removed, so that messages point at the start of the
            // number. The subtraction works because line is a view into m_text.
            const std::size_t valueOffset = std::size_t(line.data() - m_text.data());
            std::int64_t value = 0;
            int base = 10;
            if (line.starts_with("0x") || line.starts_with("0X"))
                base = 16, line.remove_prefix(2);
            std::size_t digits = 0;
            // Reads as many digits as fit the base and ignores what follows: 16u gives 16 and 0x20
            // gives 32. A letter counts as a digit just in base 16, where setting bit 0x20 makes
            // both cases equal.
            for (; digits < line.size(); ++digits) {
                const char c = line[digits];
                int d = c >= '0' && c <= '9' ? c - '0'
                        : base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f'
                        ? (c | 0x20) - 'a' + 10
                        : -1;
                if (d < 0)
                    break;
                // The cap keeps a long run of digits from overflowing: value never passes
                // 100000000 before the next multiplication. It is also far above any valid size,
                // count or code point, so a capped value still fails the later checks.
                value = std::min<std::int64_t>(value * base + d, 100000000);
            }
            // Without digits nothing is stored. This passes over include guards, macros with
            // parameters and values that are expressions in parentheses.
            if (!name.empty() && digits > 0)
                macros[name] = { value, valueOffset };
        }
        return end;
    }

    // Takes the identifier before the first '[', stepping back over blanks: "static const uint8_t
    // font [95][16] =" gives font. The result is empty when there is no bracket or no identifier
    // before it, and readFont then uses neither macros nor a code table.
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
        while (start > 0 && isIdentifierCharacter(declaration[start - 1]))
            --start;
        return declaration.substr(start, end - start);
    }

    // Not a copy: the table names are views into it as well, so the text must outlive the scanner
    // and its tables.
    std::string_view m_text;
};

// The code point in a comment beside the list that closes at `close`, on the same line.
std::optional<char32_t> besideCodePoint(std::string_view text, std::size_t close)
{
    std::size_t pos = close + 1;
    while (pos < text.size()
           && (text[pos] == ',' || text[pos] == ';' || text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (text.substr(pos, 2) != "//" && text.substr(pos, 2) != "/*")
        return std::nullopt;
    const std::size_t lineEnd = std::min(text.find('\n', pos), text.size());
    const std::string_view comment = text.substr(pos, lineEnd - pos);
    const std::size_t u = comment.find("U+");
    if (u == std::string_view::npos)
        return std::nullopt;
    char32_t value = 0;
    std::size_t digits = 0;
    // Up to seven digits are read although six is the most allowed, so that a longer number is
    // recognised as too long and refused rather than cut to its first six. Seven hex digits still
    // fit in char32_t.
    for (std::size_t i = u + 2; i < comment.size() && digits < 7; ++i, ++digits) {
        const char c = comment[i];
        if (c >= '0' && c <= '9')
            value = value * 16 + char32_t(c - '0');
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            value = value * 16 + char32_t((c | 0x20) - 'a' + 10);
        else
            break;
    }
    // Accepts four to six digits and nothing above the end of Unicode. Anything else counts as no
    // code point at all, not as an error, because the comment may be free text.
    if (digits < 4 || digits > 6 || value > 0x10FFFF)
        return std::nullopt;
    return value;
}

// Past blanks, line ends and comments.
std::size_t skipTrivia(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++pos;
        } else if (text.substr(pos, 2) == "//") {
            pos = std::min(text.find('\n', pos), text.size());
        } else if (text.substr(pos, 2) == "/*") {
            // A comment without an end takes the position to the end of the text. After a
            // successful scan this does not arise, since scan refuses such a comment.
            const std::size_t end = text.find("*/", pos + 2);
            pos = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return pos;
}

// One glyph's array: where it is read from, and the comment beside it.
struct GlyphArray
{
    ParsedArray array;
    // Where the array starts in the whole text, kept for messages about a wrong size, code or
    // duplicate.
    std::size_t offset = 0;
    std::optional<char32_t> besideCode;
};

// The glyph arrays of a text: the rows of its first table when it has rows, else every
// top-level list (lines of array text, or one flat C array).
std::vector<GlyphArray> glyphArrays(std::string_view text, const TableScanner &scanner,
                                    std::size_t maximum, const std::string &tooMany)
{
    std::vector<GlyphArray> arrays;
    // The limit is tested before the next array is parsed, so the message points at the first one
    // too many.
    const auto add = [&](std::size_t begin, std::size_t close) {
        if (arrays.size() == maximum)
            throw InputError(describePosition(text, begin) + ": " + tooMany);
        GlyphArray glyph;
        // The text is cut behind the closing brace so that parsing cannot run into the next list,
        // but it still starts at 0. Offsets in the parsed array therefore count from the start of
        // the whole text, as describePosition needs.
        glyph.array = readArray(text.substr(0, close + 1), begin);
        glyph.offset = begin;
        glyph.besideCode = besideCodePoint(text, close);
        arrays.push_back(std::move(glyph));
    };
    if (scanner.tables.empty())
        throw InputError(describePosition(text, text.size())
                         + ": expected a table or array text, found no '{' at all");
    const Table &first = scanner.tables.front();
    // When the first table has rows, later tables give no glyphs; that is how a _codes array
    // behind the font table is left for readFont to pick up.
    if (!first.rows.empty()) {
        for (const BracedList &row : first.rows)
            add(row.open, row.close);
    } else {
        for (const Table &table : scanner.tables) {
            if (!table.rows.empty())
                throw InputError(describePosition(text, table.list.open)
                                 + ": a table of rows after lines of single arrays");
            // Starting at the first thing that is not a blank or comment makes the offset point at
            // the array, not at the notes above it.
            add(skipTrivia(text, table.declaration), table.list.close);
        }
    }
    return arrays;
}

// Returns a copy, or nothing when the name was not defined with a number.
std::optional<Macro> macro(const TableScanner &scanner, const std::string &name)
{
    const auto found = scanner.macros.find(name);
    if (found == scanner.macros.end())
        return std::nullopt;
    return found->second;
}

} // namespace

// The match is exact and case-sensitive: "c" is a format, "C" is not and gives nullopt.
std::optional<FontFormat> fontFormatNamed(std::string_view name)
{
    if (name == "rasterim")
        return FontFormat::Rasterim;
    if (name == "c")
        return FontFormat::C;
    if (name == "arduino")
        return FontFormat::Arduino;
    if (name == "python")
        return FontFormat::Python;
    return std::nullopt;
}

// Throws UsageError unless the name can be used for both the C and the Python output, hence the
// three Python constants at the end of the list. The emptiness test has to come first because
// later ones read name[0].
void checkCIdentifier(std::string_view name)
{
    static constexpr std::string_view Keywords[] = {
        "auto",          "break",
        "case",          "char",
        "const",         "continue",
        "default",       "do",
        "double",        "else",
        "enum",          "extern",
        "float",         "for",
        "goto",          "if",
        "inline",        "int",
        "long",          "register",
        "restrict",      "return",
        "short",         "signed",
        "sizeof",        "static",
        "struct",        "switch",
        "typedef",       "union",
        "unsigned",      "void",
        "volatile",      "while",
        "bool",          "true",
        "false",         "class",
        "namespace",     "template",
        "this",          "new",
        "delete",        "public",
        "private",       "protected",
        "virtual",       "operator",
        "friend",        "using",
        "typename",      "nullptr",
        "constexpr",     "catch",
        "try",           "throw",
        "explicit",      "mutable",
        "asm",           "alignas",
        "alignof",       "decltype",
        "noexcept",      "static_assert",
        "thread_local",  "_Bool",
        "_Complex",      "_Imaginary",
        "_Alignas",      "_Alignof",
        "_Atomic",       "_Generic",
        "_Noreturn",     "_Static_assert",
        "_Thread_local", "None",
        "True",          "False",
    };
    // Only builds the exception; each caller throws it.
    const auto invalid = [&](const std::string &why) {
        return UsageError("--name '" + std::string(name) + "' is no C identifier: " + why);
    };
    if (name.empty())
        throw invalid("it is empty");
    if (name.size() > 63)
        throw invalid("it is longer than 63 characters");
    if (name[0] >= '0' && name[0] <= '9')
        throw invalid("it starts with a digit");
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
              || c == '_'))
            throw invalid("use only letters A to Z and a to z, digits and '_'");
    // "_font" passes, while "__font" and "_Font" do not. The length test guards the look at
    // name[1] for the name "_".
    if (name.starts_with("__")
        || (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z'))
        throw invalid("names starting with '__' or '_' and a capital are reserved");
    // Compares whole names with case, so "int" is refused but "Int" and "int_font" pass.
    if (std::find(std::begin(Keywords), std::end(Keywords), name) != std::end(Keywords))
        throw invalid("it is a keyword");
}

// All size checks sit in this loop, so the builders can take the first glyph's size for the whole
// font. Nothing is written when one glyph fails. Every glyph is checked, even when single is set
// and just the first is used.
std::string writeFont(const GlyphList &glyphs, const FontWriting &writing)
{
    for (const Glyph &glyph : glyphs) {
        if (glyph.picture.width() > PackingMaxSize || glyph.picture.height() > PackingMaxSize)
            throw InputError(
                    (writing.single ? std::string("the picture") : glyphLabel(glyph.codePoint))
                    + " is " + sizeText(glyph.picture) + " pixels, larger than the "
                    + std::to_string(PackingMaxSize) + "x" + std::to_string(PackingMaxSize)
                    + " the packing modes take");
        // A proportional font's glyphs each have their own size; a table has one.
        const Picture &cell = glyphs.front().picture;
        // The first glyph is compared with itself and passes the equality part, so the zero tests
        // are what catches an empty cell.
        if (glyph.picture.width() != cell.width() || glyph.picture.height() != cell.height()
            || cell.width() == 0 || cell.height() == 0)
            throw InputError(glyphLabel(glyph.codePoint) + " is " + sizeText(glyph.picture)
                             + " pixels, but the font's cell is " + sizeText(cell)
                             + " (from its first glyph); the packing modes take glyphs of one "
                               "size");
    }
    switch (writing.format) {
    case FontFormat::Rasterim:
        return rasterimLines(glyphs, writing);
    case FontFormat::C:
    case FontFormat::Arduino:
        return cHeader(glyphs, writing);
    case FontFormat::Python:
        return pythonModule(glyphs, writing);
    }
    return {};
}

// Macros, options and a code table are reconciled before any picture is decoded, so contradictions
// are reported against the header and not as a broken glyph. Width and height are optional: values
// from the macros fill them in, and what is still open is passed on empty to decodeMatrixArray.
GlyphList readFont(std::string_view text, int mode, std::optional<int> width,
                   std::optional<int> height)
{
    TableScanner scanner(text);
    scanner.scan();
    // 0x110000 is the number of code points from 0 to 0x10FFFF. A longer table could not have a
    // distinct code for each glyph.
    const std::vector<GlyphArray> arrays
            = glyphArrays(text, scanner, std::size_t(0x110000), "more glyphs than code points");
    // This must follow glyphArrays, which throws when there is no list; before that, front() could
    // have nothing to return.
    const Table &first = scanner.tables.front();
    const std::string NAME = upper(first.name);

    // The size and mode the macros give, checked against the options.
    if (const auto m = macro(scanner, NAME + "_MODE"); m && !first.name.empty() && m->value != mode)
        throw InputError(describePosition(text, m->offset) + ": " + NAME + "_MODE is "
                         + std::to_string(m->value) + ", but --mode is " + std::to_string(mode));
    // Each pair links a macro suffix to the parameter it fills, through a pointer, so the
    // assignment at the end of the loop changes width or height itself for the decoding below.
    for (auto [suffix, option] :
         { std::pair<std::string, std::optional<int> *>("_WIDTH", &width),
           std::pair<std::string, std::optional<int> *>("_HEIGHT", &height) }) {
        const auto m = first.name.empty() ? std::nullopt : macro(scanner, NAME + suffix);
        if (!m)
            continue;
        const std::string where = describePosition(text, m->offset) + ": ";
        if (m->value < 1 || m->value > PackingMaxSize)
            throw InputError(where + NAME + suffix + " " + std::to_string(m->value)
                             + " is outside 1..16");
        // An option that was given must agree with the macro; neither overrides the other. With
        // _WIDTH 8, a cell width of 8 or none at all is accepted, and 6 is an error.
        if (*option && **option != m->value)
            throw InputError(where + NAME + suffix + " is " + std::to_string(m->value)
                             + ", but --cell gives " + std::to_string(**option));
        *option = int(m->value);
    }

    // Stays empty when there is no _codes table, which is how the loop below knows to look for the
    // codes elsewhere.
    std::vector<std::uint64_t> codes;
    if (!first.name.empty()) {
        const std::string codesName = std::string(first.name) + "_codes";
        for (const Table &table : scanner.tables) {
            if (table.name != codesName)
                continue;
            const ParsedArray list = readArray(text.substr(0, table.list.close + 1),
                                               table.declaration, arrays.size() + 1);
            // Codes and glyphs are matched by index, so the counts must be equal; three codes for
            // four glyphs is an error, not a partial mapping.
            if (list.elements.size() != arrays.size())
                throw InputError(describePosition(text, table.list.open) + ": " + codesName
                                 + " has " + std::to_string(list.elements.size())
                                 + " code points, but the table has "
                                 + std::to_string(arrays.size()) + " glyphs");
            for (const ArrayElement &element : list.elements) {
                if (element.value > 0x10FFFF)
                    throw InputError(describePosition(text, element.offset) + ": "
                                     + quoted(text.substr(element.offset, element.length))
                                     + " is no code point; they end at 0x10FFFF");
                codes.push_back(element.value);
            }
        }
    }
    // Without a table name, NAME is empty and a bare _FIRST or _COUNT would be looked up; the test
    // on the name prevents that.
    const auto firstCode = first.name.empty() ? std::nullopt : macro(scanner, NAME + "_FIRST");
    if (const auto count = first.name.empty() ? std::nullopt : macro(scanner, NAME + "_COUNT");
        count && std::size_t(count->value) != arrays.size())
        throw InputError(describePosition(text, count->offset) + ": " + NAME + "_COUNT is "
                         + std::to_string(count->value) + ", but the table has "
                         + std::to_string(arrays.size()) + " glyphs");

    GlyphList glyphs;
    glyphs.reserve(arrays.size());
    // Maps each code point to the offset of the glyph that took it first, so that a duplicate's
    // message can name both places.
    std::unordered_map<char32_t, std::size_t> seen;
    // Set from the first decoded picture and not from the macros, so the rule of one common size
    // holds for text without macros too.
    std::optional<std::pair<int, int>> cell;
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        const GlyphArray &glyph = arrays[i];
        Glyph decoded;
        decoded.picture = decodeMatrixArray(text, glyph.array, mode, width, height);
        const std::pair size(decoded.picture.width(), decoded.picture.height());
        if (!cell)
            cell = size;
        else if (*cell != size)
            throw InputError(describePosition(text, glyph.offset) + ": this glyph is "
                             + sizeText(decoded.picture) + ", but the first one is "
                             + std::to_string(cell->first) + "x" + std::to_string(cell->second));
        // The sources in order of rank: the _codes table, _FIRST plus the index, the comment
        // beside the array, and last the code after the previous glyph, starting at the space,
        // 0x20. With _FIRST 0x20, glyph index 33 is 0x41. Without macros, an array marked U+0041
        // followed by an unmarked one gives 0x41 and 0x42.
        std::uint64_t code = 0;
        if (!codes.empty())
            code = codes[i];
        else if (firstCode)
            code = std::uint64_t(firstCode->value) + i;
        else if (glyph.besideCode)
            code = *glyph.besideCode;
        else
            code = glyphs.empty() ? 0x20 : glyphs.back().codePoint + 1;
        // The codes are checked here once for all sources. This also catches counting on past
        // 0xD7FF into the surrogates or past 0x10FFFF; the 64-bit type keeps a large _FIRST plus
        // index from wrapping before the test.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw InputError(describePosition(text, glyph.offset) + ": glyph "
                             + std::to_string(i + 1) + " would be character "
                             + codePointText(char32_t(code)) + ", which is no code point");
        decoded.codePoint = char32_t(code);
        if (const auto [at, inserted] = seen.emplace(decoded.codePoint, glyph.offset); !inserted)
            throw InputError(describePosition(text, glyph.offset) + ": this glyph is "
                             + glyphLabel(decoded.codePoint) + ", like the one at "
                             + describePosition(text, at->second));
        glyphs.push_back(std::move(decoded));
    }
    return glyphs;
}

// Writes array lines when pixlet is set, else a C header; name is used just for the header. The
// count and every glyph's size are checked before any text is built.
std::string writeBank(const GlyphList &glyphs, bool pixlet, const std::string &name, bool art)
{
    // The index in the message is valid because this branch has at least nine glyphs; with
    // BankSize 8 it names the ninth.
    if (glyphs.size() > std::size_t(BankSize))
        throw InputError("the sheet has " + std::to_string(glyphs.size())
                         + " glyphs, but an HD44780 holds 8 custom characters; "
                         + glyphLabel(glyphs[BankSize].codePoint) + " is the first one too many");
    // Parallel to glyphs: rows[i] holds the row values of glyphs[i] for the C table.
    std::vector<std::array<unsigned, SymbolHeight>> rows;
    for (const Glyph &glyph : glyphs) {
        if (glyph.picture.width() != SymbolWidth || glyph.picture.height() != SymbolHeight)
            throw InputError("an HD44780 custom character is 5x8 pixels, but the sheet's cell is "
                             + sizeText(glyph.picture));
        rows.push_back(symbolRows(glyph.picture));
    }
    std::string text;
    if (pixlet) {
        for (const Glyph &glyph : glyphs) {
            if (art)
                text += "// " + glyphLabel(glyph.codePoint) + "\n" + artLines(glyph.picture, "// ");
            text += encodeSymbol(glyph.picture) + " // " + glyphLabel(glyph.codePoint) + "\n";
        }
        return text;
    }
    const std::string NAME = upper(name);
    text = "/* " + name + ": " + std::to_string(glyphs.size())
            + (glyphs.size() == 1 ? " HD44780 custom character" : " HD44780 custom characters")
            + " of 5x8 pixels, eight row values each, top row "
              "first, bit 4 the leftmost pixel; character code k shows row k. Written by "
              "rastercode. */\n";
    text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n\n";
    text += "#define " + NAME + "_COUNT " + std::to_string(glyphs.size()) + "\n\n";
    text += "static const uint8_t " + name + "[" + NAME + "_COUNT][8] = {\n";
    // The index goes into the comments because on the display a character is addressed by its
    // place in the table, not by its Unicode code point.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (art)
            text += "    /* " + std::to_string(i) + ": " + glyphLabel(glyphs[i].codePoint) + "\n"
                    + artLines(glyphs[i].picture, "       ") + "     */\n";
        // Copied from the fixed-size array because joined takes a vector.
        std::vector<unsigned> values(rows[i].begin(), rows[i].end());
        text += "    { " + joined(values) + " }, /* " + std::to_string(i) + ": "
                + glyphLabel(glyphs[i].codePoint) + " */\n";
    }
    text += "};\n\n#endif /* " + NAME + "_H */\n";
    return text;
}

// Uses neither macros nor a _codes table: the element layout is fixed, so there is no mode or size
// to reconcile. A ninth array is an error.
GlyphList readBank(std::string_view text)
{
    TableScanner scanner(text);
    scanner.scan();
    const std::vector<GlyphArray> arrays = glyphArrays(
            text, scanner, std::size_t(BankSize),
            "a bank holds 8 custom characters, the most an HD44780 has; this is a ninth");
    GlyphList glyphs;
    std::unordered_map<char32_t, std::size_t> seen;
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        Glyph glyph;
        glyph.picture = decodeSymbolElements(text, arrays[i].array);
        // Without a code in the comment beside it, a glyph is numbered by its place, so the third
        // array becomes code 2. The two kinds can collide: if an earlier array is marked U+0002,
        // the test below refuses the third one.
        glyph.codePoint = arrays[i].besideCode.value_or(char32_t(i));
        if (const auto [at, inserted] = seen.emplace(glyph.codePoint, arrays[i].offset); !inserted)
            throw InputError(describePosition(text, arrays[i].offset) + ": this glyph is "
                             + glyphLabel(glyph.codePoint) + ", like the one at "
                             + describePosition(text, at->second));
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

// Judges by structure alone: several top-level lists, or one list with rows. One flat list or none
// gives false, as does text that does not scan. No element is read, so true does not mean readBank
// will accept the text; nine rows, for instance, still give true.
bool looksLikeBank(std::string_view text)
{
    TableScanner scanner(text);
    try {
        scanner.scan();
    } catch (const InputError &) {
        return false;
    }
    return scanner.tables.size() > 1
            || (scanner.tables.size() == 1 && !scanner.tables.front().rows.empty());
}

} // namespace rastercode
