// SPDX-License-Identifier: MIT
#include "GlyphSheet.h"

#include "InputError.h"
#include "SourceText.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace rastercode {

namespace {

// Turns a text sheet of glyphs into a GlyphList and writes such a list back as text. readSheet
// gathers bytes from a ByteSource into whole lines and hands each to SheetParser::line, then calls
// finish once for the result. A header line closes the glyph before it and opens the next, while
// other lines add pixel rows to the open one. The first finished glyph fixes the cell size that
// the rest must match. Bad input ends the read with an InputError that carries a line and column,
// or just a message when the byte limit is passed.
constexpr std::string_view HeaderExample = "\"--- 'A' U+0041\"";

// No header or row comes near this; a longer line is refused before it is kept.
constexpr std::size_t MaxLineBytes = 1024;

// Reads a sheet one line at a time; each glyph becomes a Picture as soon as it ends.
class SheetParser
{
public:
    // `text` has to stay valid only during the call, since whatever is needed later is copied.
    // Blank lines before the first header are ignored.
    void line(std::string_view text, std::size_t number)
    {
        m_number = number;
        m_line = text;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        m_line = text;
        if (text.starts_with("---")) {
            // The open glyph must be stored first, because startGlyph resets the rows, size and
            // header that finishGlyph reads.
            finishGlyph();
            startGlyph();
            return;
        }
        if (text.empty()) {
            // A blank line may be an empty pixel row or mere spacing before the next header, so it
            // is only counted until a later line decides.
            if (m_open)
                ++m_pendingEmpty;
            return;
        }
        if (!m_open)
            fail(0,
                 "expected a glyph header such as " + std::string(HeaderExample)
                         + " before the first row");
        // A pixel row has followed, so the blank lines held back were rows of this glyph: a row,
        // two blank lines and a row give a height of 4.
        while (m_pendingEmpty > 0) {
            --m_pendingEmpty;
            addRow(0, std::string_view());
        }
        addRow(0, text);
    }

    // Closes the last glyph, which has no header after it to do so. Call it once, after the last
    // line, as it moves the list out of the parser.
    GlyphList finish(std::size_t lastLine)
    {
        m_number = lastLine;
        m_line = {};
        finishGlyph();
        if (m_glyphs.empty())
            throw InputError::atLine(lastLine, 1,
                                     "the sheet has no glyph; each glyph starts with a header "
                                     "such as "
                                             + std::string(HeaderExample));
        return std::move(m_glyphs);
    }

private:
    // Takes the line and its text explicitly, so that an error found when a glyph ends can still
    // point at its header. `offset` counts bytes, which positionOf turns into a column.
    [[noreturn]] void failAt(std::size_t line, std::string_view text, std::size_t offset,
                             const std::string &what) const
    {
        throw InputError::atLine(line, positionOf(text, offset).column, what);
    }
    [[noreturn]] void fail(std::size_t offset, const std::string &what) const
    {
        failAt(m_number, m_line, offset, what);
    }

    std::string cellText() const
    {
        return std::to_string(m_cellWidth) + "x" + std::to_string(m_cellHeight);
    }

    // Parses the header in m_line and resets the state of the current glyph. With "--- 'A'
    // U+0041", pos goes from 3 to the quote at 4, to 8 after the quoted part and to 14, the end,
    // after the code point. Either part may be left out, but not both.
    void startGlyph()
    {
        const std::string_view text = m_line;
        std::size_t pos = 3;
        const auto skipBlanks = [&] {
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
        };
        skipBlanks();
        std::optional<char32_t> quoted;
        std::size_t quotedAt = 0;
        std::optional<char32_t> written;
        if (pos < text.size() && text[pos] == '\'') {
            quotedAt = pos;
            char32_t c = 0;
            const std::size_t length = decodeUtf8(text, pos + 1, c);
            if (length == 0)
                fail(pos + 1,
                     "expected a character after the quote, found "
                             + describeCharacter(text, pos + 1));
            // Steps over the opening quote and all the bytes of the character, which can be more
            // than one in UTF-8.
            pos += 1 + length;
            if (pos >= text.size() || text[pos] != '\'')
                fail(pos,
                     "expected the closing quote after one character, found "
                             + describeCharacter(text, pos));
            ++pos;
            quoted = c;
            skipBlanks();
        }
        if (text.substr(pos, 2) == "U+") {
            const CodePointText code = readCodePointText(text, pos);
            if (!code.value)
                fail(pos,
                     "'" + std::string(text.substr(pos, std::max<std::size_t>(code.length, 2)))
                             + "' is no code point; write U+ and 4 to 6 hex digits, "
                             + std::string(CodePointRange));
            written = code.value;
            pos += code.length;
            skipBlanks();
        }
        if (pos < text.size())
            fail(pos,
                 "unexpected " + describeCharacter(text, pos)
                         + " in the glyph header; a header is '---', the character in "
                           "quotes and/or its code point, such as "
                         + std::string(HeaderExample));
        if (!quoted && !written)
            fail(pos,
                 "the glyph header names no character; write it in quotes and/or as a code "
                 "point, such as "
                         + std::string(HeaderExample));
        if (quoted && written && *quoted != *written)
            fail(quotedAt,
                 "the character '" + utf8(*quoted) + "' is " + codePointText(*quoted)
                         + ", but the header says " + codePointText(*written));
        const char32_t codePoint = written ? *written : *quoted;
        // emplace leaves an existing entry alone, so on a duplicate `seen` still holds the line of
        // the first header for the message.
        const auto [seen, inserted] = m_seen.emplace(codePoint, m_number);
        if (!inserted)
            fail(quoted ? quotedAt : 4,
                 glyphLabel(codePoint) + " is already in the sheet, at line "
                         + std::to_string(seen->second));
        m_open = true;
        m_codePoint = codePoint;
        m_headerLine = m_number;
        m_headerText.assign(text);
        m_rows = {};
        m_height = 0;
        m_width = 0;
        // Blank lines still pending here came after the last row of the previous glyph and are
        // dropped, so they don't add to its height.
        m_pendingEmpty = 0;
    }

    // Packs one row into bits and appends it to the open glyph. An empty `text` gives a row of no
    // pixels and leaves the width as it was.
    void addRow(std::size_t, std::string_view text)
    {
        // A cell size of 0 means that no glyph is finished yet, so only the general maximum
        // applies. Checking before the row is stored keeps the index into m_rows in range.
        const int maxHeight = m_cellHeight ? m_cellHeight : Picture::MaxSize;
        if (m_height == maxHeight)
            fail(0,
                 m_cellHeight ? glyphLabel(m_codePoint) + " has more rows than the sheet's cell "
                                 + cellText() + " (from its first glyph)"
                              : glyphLabel(m_codePoint) + " is taller than 16 rows");
        const int maxWidth = m_cellWidth ? m_cellWidth : Picture::MaxSize;
        int column = 0;
        std::uint16_t bits = 0;
        for (std::size_t i = 0; i < text.size(); ++i, ++column) {
            const std::optional<bool> on = pixelOf(text[i]);
            if (!on)
                fail(i,
                     "unexpected " + describeCharacter(text, i) + " in a glyph row; "
                             + std::string(PixelCharacters));
            if (column == maxWidth)
                fail(i,
                     m_cellWidth ? "this row of " + glyphLabel(m_codePoint)
                                     + " is wider than the sheet's cell " + cellText()
                                     + " (from its first glyph)"
                                 : "this row of " + glyphLabel(m_codePoint)
                                     + " is wider than 16 pixels");
            // Column 0 is the lowest bit: pixels on at columns 0 and 2 give 1 + 4 = 5.
            if (*on)
                bits |= std::uint16_t(1u << column);
        }
        m_rows[std::size_t(m_height++)] = bits;
        // The longest row sets the width. Shorter rows need no padding, as their missing columns
        // are already 0 bits.
        m_width = std::max(m_width, column);
    }

    // Checks the open glyph's size and stores it; does nothing when none is open, as at the first
    // header.
    void finishGlyph()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_height == 0 || m_width == 0)
            failAt(m_headerLine, m_headerText, 0,
                   glyphLabel(m_codePoint)
                           + " has no rows; its pixels follow its header, one "
                             "line a row");
        // The first glyph sets the cell. Later ones must match it exactly, so a glyph whose rows
        // all stop short of the cell's width is refused too.
        if (m_cellWidth == 0) {
            m_cellWidth = m_width;
            m_cellHeight = m_height;
        } else if (m_width != m_cellWidth || m_height != m_cellHeight) {
            failAt(m_headerLine, m_headerText, 0,
                   glyphLabel(m_codePoint) + " is " + std::to_string(m_width) + "x"
                           + std::to_string(m_height) + ", but the sheet's cell is " + cellText()
                           + " (from its first glyph); every glyph has the same size");
        }
        Picture picture(m_cellWidth, m_cellHeight);
        for (int row = 0; row < m_cellHeight; ++row)
            for (int column = 0; column < m_cellWidth; ++column)
                if ((m_rows[std::size_t(row)] >> column) & 1)
                    picture.setPixel(column, row, true);
        m_glyphs.push_back({ m_codePoint, picture });
    }

    GlyphList m_glyphs;
    // Code point to the line number of its header.
    std::unordered_map<char32_t, std::size_t> m_seen;
    // Both are 0 until the first glyph is finished, then stay fixed for the sheet.
    int m_cellWidth = 0;
    int m_cellHeight = 0;

    std::size_t m_number = 0;
    // A view into the caller's buffer, valid only while line() runs; finish() clears it before
    // reporting anything.
    std::string_view m_line;

    bool m_open = false;
    char32_t m_codePoint = 0;
    std::size_t m_headerLine = 0;
    // A copy, because the caller's line buffer has been reused by the time finishGlyph may need
    // the header for an error.
    std::string m_headerText;
    std::array<std::uint16_t, Picture::MaxSize> m_rows {};
    int m_height = 0;
    int m_width = 0;
    int m_pendingEmpty = 0;
};

// Lets text in memory go through the same reader as a stream. Each read drops what it handed out
// from the front of the view, so 0 is returned once nothing is left.
class TextSource : public ByteSource
{
public:
    explicit TextSource(std::string_view text) : m_text(text) { }
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_text.size());
        std::memcpy(buffer, m_text.data(), count);
        m_text.remove_prefix(count);
        return count;
    }

private:
    std::string_view m_text;
};

} // namespace

// Looks only at the first line that isn't empty, past any byte order mark. The rest of that header
// isn't checked, so a true result doesn't mean the sheet will parse.
bool looksLikeSheet(std::string_view text)
{
    text.remove_prefix(byteOrderMarkLength(text));
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    return text.starts_with("---");
}

// Memory for raw text stays bounded by the buffer and one pending line, whatever the input's size.
// `limit` is the largest total in bytes still accepted.
GlyphList readSheet(ByteSource &source, std::size_t limit)
{
    SheetParser parser;
    std::string pending; // the start of a line whose end is still to come
    std::size_t lineNumber = 0;
    std::size_t total = 0;
    char buffer[64 * 1024];
    bool first = true;
    for (;;) {
        const std::size_t got = source.read(buffer, sizeof buffer);
        if (got == 0)
            break;
        total += got;
        if (total > limit)
            throw InputError("the input is larger than " + std::to_string(limit)
                             + " bytes, more than the sheet of any font");
        std::string_view chunk(buffer, got);
        while (!chunk.empty()) {
            const std::size_t end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            // Tested before appending, so `pending` can't outgrow the limit: 1000 bytes held and a
            // piece of 25 make 1025 and are refused. The line isn't counted yet, hence lineNumber
            // + 1.
            if (pending.size() + piece.size() > MaxLineBytes)
                throw InputError::atLine(lineNumber + 1, MaxLineBytes + 1,
                                         "the line is longer than " + std::to_string(MaxLineBytes)
                                                 + " bytes; no glyph header or row is");
            if (end == std::string_view::npos) {
                pending.append(piece);
                break;
            }
            pending.append(piece);
            std::string_view line = pending;
            // A byte order mark can stand only at the start of the input, so later lines are
            // passed on untouched.
            if (first) {
                line.remove_prefix(byteOrderMarkLength(line));
                first = false;
            }
            // `line` views `pending`, so the parser must be done with it before the clear below.
            parser.line(line, ++lineNumber);
            pending.clear();
            chunk.remove_prefix(end + 1);
        }
    }
    // The last line may lack a newline. If `first` is still set, it is also the only line and may
    // carry the byte order mark.
    if (!pending.empty()) {
        std::string_view line = pending;
        if (first)
            line.remove_prefix(byteOrderMarkLength(line));
        parser.line(line, ++lineNumber);
    }
    // Empty input has counted no line, but errors need a line number of at least 1.
    return parser.finish(std::max<std::size_t>(lineNumber, 1));
}

// The text's own size is the limit, so the size check can't fail here.
GlyphList readSheet(std::string_view text)
{
    TextSource source(text);
    return readSheet(source, text.size());
}

// Sends one write per glyph, reusing the same string. An empty list writes nothing, which
// readSheet would refuse as a sheet without glyphs.
void writeSheet(const GlyphList &glyphs, TextSink &out)
{
    std::string text;
    for (const Glyph &glyph : glyphs) {
        text.clear();
        text += "--- " + glyphLabel(glyph.codePoint) + "\n";
        text += asciiArt(glyph.picture);
        out.write(text);
    }
}

std::string writeSheet(const GlyphList &glyphs)
{
    StringSink sink;
    writeSheet(glyphs, sink);
    // A member of a local isn't moved implicitly on return, so without std::move the whole text
    // would be copied.
    return std::move(sink.text);
}

} // namespace rastercode
