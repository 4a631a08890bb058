// SPDX-License-Identifier: MIT
#include "GlyphSheet.h"

#include "InputError.h"
#include "SourceText.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace glyph {

namespace {

// Reads a text sheet of glyphs into a Font and writes a Font as such a sheet. readFontSheet cuts
// the input into lines and feeds them in order to a SheetParser, which tells them apart by how
// they start: lines about the whole font come before the first glyph, a "---" line ends the open
// glyph and begins the next, and what remains is rows of pixels. finish() ends the last glyph,
// makes the checks that need the whole sheet and hands over the Font. The writer uses the same
// keys in the same arrangement.
constexpr std::string_view HeaderExample = "\"--- 'A' U+0041\"";
constexpr std::string_view MetricsExample = "\"--- 'A' U+0041 left=0 top=7 advance=6\"";
constexpr std::string_view LineHeightKey = "line-height";
constexpr std::string_view DepthKey = "bpp";
constexpr std::string_view AscentKey = "ascent";
constexpr std::string_view DescentKey = "descent";
constexpr std::string_view CopyrightKey = "copyright";
constexpr std::string_view KerningKey = "kerning";
constexpr std::string_view KerningExample = "\"kerning U+0041 U+0056 -0.75\"";

// The font's numbers besides the line box, each on a line of its own before the first
// glyph: "size 16", "underline-position -2", ... (Font::size and the rest).
struct FontNumberKey
{
    std::string_view key;
    // The number's name in error messages; `key` is how the sheet spells it.
    std::string_view words;
    // Whether a minus sign is read: the range is -32767..32767 with it, 0..32767 without.
    bool sign;
    // The member that holds the number, so that the parser and the writer both work from this one
    // table.
    std::optional<int> Font::*field;
};
// An entry's index is also its index in SheetParser::m_numberLines, and the order is that in which
// writeFontSheet writes the lines.
constexpr FontNumberKey FontNumberKeys[] = {
    { "size", "size", false, &Font::size },
    { "underline-position", "underline position", true, &Font::underlinePosition },
    { "underline-thickness", "underline thickness", false, &Font::underlineThickness },
    { "cap-height", "cap height", true, &Font::capHeight },
    { "x-height", "x-height", true, &Font::xHeight },
};

// The level of a grey pixel's character: a hex digit, '.' for none; nothing for any other.
std::optional<int> hexLevel(char c)
{
    if (c == '.')
        return 0;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

// Metrics and the line height are numbers of pixels; no font comes near this.
constexpr long MaxMetric = 32767;

// No header or row comes near this; a longer line is refused before it is kept.
constexpr std::size_t MaxLineBytes = 1024;
// The widest row at one character a pixel has to pass the line limit, so that too wide a row gets
// addRow()'s message rather than the one about long lines.
static_assert(MaxLineBytes > GlyphMaxSize);

const std::string MaxSizeText = std::to_string(GlyphMaxSize);

// Reads a sheet one line at a time; each glyph becomes a Picture as soon as it ends.
class SheetParser
{
public:
    // Takes one line without its '\n', and its number counted from 1; lines must come in the order
    // of the sheet. The branches are tried from the top, and rows of pixels come last, so a line
    // that starts with "---" is a header even in the middle of a glyph.
    void line(std::string_view text, std::size_t number)
    {
        m_number = number;
        m_line = text;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // A view of the caller's buffer, good only until line() returns. The helpers parse it and
        // count error columns in it; what is needed later, such as the header's text, is copied.
        m_line = text;
        if (text.starts_with("---")) {
            // Has to come before startGlyph(), which overwrites the code point, the rows and the
            // size of the open glyph.
            finishGlyph();
            startGlyph();
            return;
        }
        // Matches without looking at what follows the key: readFontNumber() does that, so
        // "line-height14" is told that a blank is expected instead of being taken for a row.
        if (text.starts_with(LineHeightKey)) {
            readFontNumber(LineHeightKey, "line height", false, m_lineHeight, m_lineHeightLine);
            return;
        }
        if (text.starts_with(CopyrightKey)
            && (text.size() == CopyrightKey.size() || text[CopyrightKey.size()] == ' ')) {
            if (m_open || !m_glyphs.empty())
                fail(0, "the copyright belongs before the first glyph");
            if (!m_copyright.empty())
                fail(0, "the copyright comes twice");
            const std::size_t start = text.find_first_not_of(' ', CopyrightKey.size());
            m_copyright = start == std::string_view::npos ? std::string()
                                                          : std::string(text.substr(start));
            return;
        }
        if (text.starts_with(AscentKey)) {
            readFontNumber(AscentKey, AscentKey, true, m_ascent, m_ascentLine);
            return;
        }
        if (text.starts_with(DescentKey)) {
            readFontNumber(DescentKey, DescentKey, true, m_descent, m_descentLine);
            return;
        }
        if (text.starts_with(DepthKey)) {
            readDepth();
            return;
        }
        // The key must be a whole word: "size 16" matches, "sizes" does not and goes on to the
        // tests below. A key at the end of the line matches too, and readFontNumber() then reports
        // what is missing.
        for (std::size_t k = 0; k < std::size(FontNumberKeys); ++k) {
            const FontNumberKey &key = FontNumberKeys[k];
            if (text.starts_with(key.key)
                && (text.size() == key.key.size() || text[key.key.size()] == ' ')) {
                readFontNumber(key.key, key.words, key.sign, m_numbers.*key.field,
                               m_numberLines[k]);
                return;
            }
        }
        if (text.starts_with(KerningKey)
            && (text.size() == KerningKey.size() || text[KerningKey.size()] == ' ')) {
            readKerning();
            return;
        }
        if (text.empty()) {
            // An empty line is either a row without pixels or mere space before the next header,
            // and which one shows only later. It is counted here and becomes a row when a
            // non-empty row follows, so "#", "", "#" makes three rows. Otherwise startGlyph()
            // resets the count, and empty lines at the end of a glyph add nothing to its height.
            if (m_open)
                ++m_pendingEmpty;
            return;
        }
        if (!m_open)
            fail(0,
                 "expected a glyph header such as " + std::string(HeaderExample)
                         + " before the first row");
        while (m_pendingEmpty > 0) {
            --m_pendingEmpty;
            addRow(0, std::string_view());
        }
        addRow(0, text);
    }

    // Ends the sheet. Call it once, after the last line, because it moves the glyphs out of the
    // parser. `lastLine` places the error about a sheet without glyphs.
    Font finish(std::size_t lastLine)
    {
        m_number = lastLine;
        // The last line's buffer is no longer there to be read; finishGlyph() reports against the
        // copied header instead.
        m_line = {};
        finishGlyph();
        // Reference glyphs are kept in a list of their own, so a sheet that holds nothing else is
        // refused here.
        if (m_glyphs.empty())
            throw InputError::atLine(lastLine, 1,
                                     "the sheet has no glyph; each glyph starts with a header "
                                     "such as "
                                             + std::string(HeaderExample));
        // Exactly one of the two was given: the error points at the line of the one that is there.
        if (m_ascent.has_value() != m_descent.has_value())
            throw InputError::atLine(m_ascent ? m_ascentLine : m_descentLine, 1,
                                     "the line box needs both its ascent and its descent");
        // Kerning lines stand before the glyphs they name, so their code points can be looked up
        // only now. m_seen holds reference glyphs as well, so a pair may name one of those. The
        // map is sorted by pair, so with several faults the lowest pair is reported, not the
        // earliest line.
        for (const auto &[pair, line] : m_kerningLines)
            for (const char32_t c : { pair.first, pair.second })
                if (!m_seen.contains(c))
                    throw InputError::atLine(line, 1,
                                             "the kerning names " + glyphLabel(c)
                                                     + ", which is no glyph of the sheet");
        // m_numbers holds only the numbers of FontNumberKeys; the assignments below add what the
        // parser kept apart.
        Font font = std::move(m_numbers);
        font.glyphs = std::move(m_glyphs);
        font.lineHeight = m_lineHeight;
        font.ascent = m_ascent;
        font.descent = m_descent;
        font.reference = std::move(m_referenceGlyphs);
        font.copyright = std::move(m_copyright);
        font.kerning.reserve(m_kerning.size());
        // An ordered map: the pairs come out sorted by left, then right code point, whatever their
        // order in the sheet.
        for (const auto &[pair, pixels] : m_kerning)
            font.kerning.push_back({ pair.first, pair.second, pixels });
        return font;
    }

private:
    // Throws with the column that byte `offset` of `text` falls in. The line is passed in because
    // a fault may concern an earlier one: finishGlyph() blames the header after the rows have been
    // read.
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

    // Reads the header from left to right with `pos`: the quoted character, the code point, the
    // fields, then "reference". Each part may be absent, but the character or the code point has
    // to be there. The state that addRow() builds on is reset at the end, once the header has
    // passed its checks.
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
            // Kept so that a later error about the character, a mismatch or a duplicate, can point
            // back at it.
            quotedAt = pos;
            char32_t c = 0;
            // The length is in bytes, 0 when no character could be read. The byte after the
            // opening quote is taken as the character whatever it is, so ''' names the quote
            // itself, U+0027.
            const std::size_t length = decodeUtf8(text, pos + 1, c);
            if (length == 0)
                fail(pos + 1,
                     "expected a character after the quote, found "
                             + describeCharacter(text, pos + 1));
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
            // A failed read may cover fewer than two bytes, so the message quotes at least the
            // "U+" that led here.
            if (!code.value)
                fail(pos,
                     "'" + std::string(text.substr(pos, std::max<std::size_t>(code.length, 2)))
                             + "' is no code point; write U+ and 4 to 6 hex digits, "
                             + std::string(CodePointRange));
            written = code.value;
            pos += code.length;
            skipBlanks();
        }
        // Where the metrics stand, or should: errors about missing or unwanted ones point here.
        const std::size_t fieldsAt = pos;
        const GlyphFields fields = readFields(pos);
        // Only the whole word counts. "references" leaves `pos` where it is and is reported below
        // as unexpected text.
        const bool reference = text.substr(pos) == "reference"
                || text.substr(pos).starts_with("reference ")
                || text.substr(pos).starts_with("reference\t");
        if (reference) {
            // The 9 letters of "reference".
            pos += 9;
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
            if (!fields.metrics)
                fail(fieldsAt,
                     glyphLabel(written ? *written : *quoted)
                             + " is a reference glyph, which gives its place and advance, such "
                               "as "
                             + std::string(MetricsExample) + " reference");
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
        // Remembers the line of each code point. emplace() leaves an existing entry as it is, so
        // the message can name the earlier line. Reference glyphs go into the same map, so one
        // code point cannot be both a glyph and a reference glyph.
        const auto [seen, inserted] = m_seen.emplace(codePoint, m_number);
        if (!inserted)
            fail(quoted ? quotedAt : 4,
                 glyphLabel(codePoint) + " is already in the sheet, at line "
                         + std::to_string(seen->second));
        // Giving the metrics is what makes a glyph proportional; size= alone does not.
        const bool proportional = fields.metrics.has_value();
        m_reference = reference;
        if (reference) {
            // Measures only: they do not decide the sheet's kind.
        } else if (!m_glyphs.empty() && proportional != m_proportional)
            fail(fieldsAt,
                 proportional ? glyphLabel(codePoint)
                                 + " gives its place and advance, but the sheet's first glyph "
                                   "does not; in a sheet of one cell size no glyph gives them"
                              : glyphLabel(codePoint)
                                 + " gives no place and advance, but the sheet's first glyph "
                                   "does; every glyph of a proportional sheet gives them, such "
                                   "as "
                                 + std::string(MetricsExample));
        // The first ordinary glyph settles the sheet's kind here; for later ones this repeats the
        // value compared above. A reference glyph has metrics even in a sheet of one cell size, so
        // it must not change it.
        if (!reference)
            m_proportional = proportional;
        m_metrics = fields.metrics;
        m_box = fields.box;
        m_open = true;
        m_codePoint = codePoint;
        m_headerLine = m_number;
        // Copied, because finishGlyph() may need it for an error when the line's buffer has long
        // been reused.
        m_headerText.assign(text);
        m_rows.clear();
        m_levelRows.clear();
        m_height = 0;
        m_width = 0;
        // Forgets the empty lines that stood before this header: they separated glyphs and were no
        // rows.
        m_pendingEmpty = 0;
    }

    // Adds one row to the open glyph. The limits come from its own size= when given, else from the
    // cell once that is known, else from GlyphMaxSize. Rows may differ in length: the longest sets
    // m_width, and picture() leaves the rest of the shorter ones clear.
    void addRow(std::size_t, std::string_view text)
    {
        // m_cellHeight is 0 until the first glyph of a cell sheet has ended, so that glyph is held
        // to GlyphMaxSize alone.
        const bool cell = m_cellHeight && !m_proportional;
        const int maxHeight = m_box ? m_box->second : cell ? m_cellHeight : GlyphMaxSize;
        // The height grows by one row at a time, so equality catches the first row too many. Under
        // size=3x0 that is the very first row.
        if (m_height == maxHeight)
            fail(0,
                 m_box ? glyphLabel(m_codePoint) + " has more rows than its " + boxText()
                         : cell
                         ? glyphLabel(m_codePoint) + " has more rows than the sheet's cell "
                                 + cellText() + " (from its first glyph)"
                         : glyphLabel(m_codePoint) + " is taller than " + MaxSizeText + " rows");
        const int maxWidth = m_box ? m_box->first : cell ? m_cellWidth : GlyphMaxSize;
        if (m_depth > 1) {
            addLevelRow(text, maxWidth);
            return;
        }
        int column = 0;
        RowBits bits {};
        for (std::size_t i = 0; i < text.size(); ++i, ++column) {
            const std::optional<bool> on = pixelOf(text[i]);
            if (!on)
                fail(i,
                     "unexpected " + describeCharacter(text, i) + " in a glyph row; "
                             + std::string(PixelCharacters));
            // Tested before the bit is set: maxWidth is at most GlyphMaxSize, which keeps column /
            // 64 inside RowBits.
            if (column == maxWidth)
                fail(i,
                     m_box ? "this row of " + glyphLabel(m_codePoint) + " is wider than its "
                                     + boxText()
                             : cell ? "this row of " + glyphLabel(m_codePoint)
                                     + " is wider than the sheet's cell " + cellText()
                                     + " (from its first glyph)"
                                    : "this row of " + glyphLabel(m_codePoint) + " is wider than "
                                     + MaxSizeText + " pixels");
            // Column 70, for example, is bit 6 of word 1.
            if (*on)
                bits[std::size_t(column / 64)] |= std::uint64_t(1) << (column % 64);
        }
        m_rows.push_back(bits);
        ++m_height;
        // After the loop `column` is the number of pixels in the row, clear ones at its end
        // included.
        m_width = std::max(m_width, column);
    }

    // A row of a grey sheet: a hex digit a pixel, two at 8 bits; '.' (or '..') for none.
    void addLevelRow(std::string_view text, int maxWidth)
    {
        // Characters a pixel.
        const std::size_t step = m_depth == 8 ? 2 : 1;
        // 3 at 2 bits, 15 at 4 and 255 at 8. Only at 2 bits can the characters spell more than
        // that: '5' is a hex digit but above 3, and is refused below.
        const int maxLevel = (1 << m_depth) - 1;
        std::vector<std::uint8_t> levels;
        for (std::size_t i = 0; i < text.size(); i += step) {
            if (text[i] == ' ' && text.find_first_not_of(' ', i) == std::string_view::npos)
                break; // blanks at the end of a row, as editors leave them
            // Happens only at 8 bits, in a row with an odd number of characters: in "FF8" the
            // second pixel starts at 2, and 2 + 2 is past the end at 3. The test also keeps text[i
            // + k] below within the row.
            if (i + step > text.size())
                fail(i,
                     "this row of " + glyphLabel(m_codePoint)
                             + " ends in half a pixel; at 8 bits a pixel is two hex digits");
            int level = 0;
            for (std::size_t k = 0; k < step; ++k) {
                const std::optional<int> digit = hexLevel(text[i + k]);
                if (!digit)
                    fail(i + k,
                         "unexpected " + describeCharacter(text, i + k) + " in a glyph row of "
                                 + std::to_string(m_depth) + " bits a pixel; a pixel is "
                                 + (step == 2 ? "two hex digits, 00 to FF" : "a hex digit")
                                 + ", '.' for no ink");
                // The high digit comes first: "A5" is 10 * 16 + 5 = 165. A '.' counts as 0 in
                // either place, so ".8" is the level 8.
                level = level * 16 + *digit;
            }
            if (level > maxLevel)
                fail(i,
                     "the level " + std::string(text.substr(i, step)) + " is above "
                             + std::to_string(maxLevel) + ", the most ink at "
                             + std::to_string(m_depth) + " bits a pixel");
            if (int(levels.size()) == maxWidth)
                fail(i,
                     "this row of " + glyphLabel(m_codePoint) + " is wider than "
                             + (m_box ? "its " + boxText() : std::to_string(maxWidth) + " pixels"));
            levels.push_back(std::uint8_t(level));
        }
        m_width = std::max(m_width, int(levels.size()));
        // Kept at the length written; picture() stops at each row's own end.
        m_levelRows.push_back(std::move(levels));
        ++m_height;
    }

    // Turns the rows gathered since the header into a Picture and stores the glyph. Without an
    // open glyph it does nothing, as at the first header of a sheet. A proportional or reference
    // glyph may have any size up to the maximum, even an empty one; a glyph of a cell sheet must
    // match the cell.
    void finishGlyph()
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_proportional || m_reference) {
            // A glyph of its own size: its rows give the size, or its size= does, which
            // also holds a glyph without rows or with empty ones.
            const int width = m_box ? m_box->first : m_width;
            // size=3x0 without rows gives an empty picture 3 wide; size=5x7 with three rows of two
            // pixels gives 5 x 7, clear beyond them.
            const int height = m_box ? m_box->second : m_height;
            (m_reference ? m_referenceGlyphs : m_glyphs)
                    .push_back({ m_codePoint, picture(width, height), m_metrics });
            return;
        }
        if (m_height == 0 || m_width == 0)
            failAt(m_headerLine, m_headerText, 0,
                   glyphLabel(m_codePoint)
                           + " has no rows; its pixels follow its header, one "
                             "line a row");
        // In a cell sheet size= only states what the rows must amount to. It does not pad them, as
        // it does for a proportional glyph.
        if (m_box && (m_box->first != m_width || m_box->second != m_height))
            failAt(m_headerLine, m_headerText, 0,
                   glyphLabel(m_codePoint) + " is " + std::to_string(m_width) + "x"
                           + std::to_string(m_height) + ", but its header says " + boxText());
        // A width of 0 means that no cell is set yet; the check above keeps a real cell from being
        // 0. After a first glyph of 8x16, a glyph whose longest row has 7 pixels is refused, while
        // single shorter rows pass as long as one row has 8.
        if (m_cellWidth == 0) {
            m_cellWidth = m_width;
            m_cellHeight = m_height;
        } else if (m_width != m_cellWidth || m_height != m_cellHeight) {
            failAt(m_headerLine, m_headerText, 0,
                   glyphLabel(m_codePoint) + " is " + std::to_string(m_width) + "x"
                           + std::to_string(m_height) + ", but the sheet's cell is " + cellText()
                           + " (from its first glyph); every glyph has the same size");
        }
        m_glyphs.push_back({ m_codePoint, picture(m_cellWidth, m_cellHeight) });
    }

    // The rows read so far in a picture of the size given, clear where no row reaches.
    Picture picture(int width, int height) const
    {
        Picture picture(width, height, m_depth);
        if (m_depth > 1) {
            // m_height cannot exceed `height`: addRow() stopped at the same size=, or the height
            // was taken from the rows themselves.
            for (int row = 0; row < m_height; ++row) {
                const std::vector<std::uint8_t> &levels = m_levelRows[std::size_t(row)];
                for (int column = 0; column < width && column < int(levels.size()); ++column)
                    picture.setLevel(column, row, levels[std::size_t(column)]);
            }
            return picture;
        }
        // RowBits starts out as zeros, so columns past the end of a short row read as clear and no
        // length has to be kept.
        for (int row = 0; row < m_height; ++row)
            for (int column = 0; column < width; ++column)
                if ((m_rows[std::size_t(row)][std::size_t(column / 64)] >> (column % 64)) & 1)
                    picture.setPixel(column, row, true);
        return picture;
    }

    // Call it only for a glyph with size=: m_box is dereferenced without a test.
    std::string boxText() const
    {
        return "size=" + std::to_string(m_box->first) + "x" + std::to_string(m_box->second);
    }

    // A whole number at pos, with a minus sign where `sign` allows it; nothing (and pos
    // unmoved) when no digit follows.
    std::optional<long> number(std::size_t &pos, bool sign) const
    {
        const std::string_view text = m_line;
        const std::size_t start = pos;
        if (sign && pos < text.size() && text[pos] == '-')
            ++pos;
        // Set after the minus sign, so that a lone '-' counts as no number. `pos` then goes back
        // before the sign, where the caller's message points.
        const std::size_t digitsAt = pos;
        long value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Past the bound the exact value no longer matters, only that it is too big.
            value = std::min(value * 10 + (text[pos] - '0'), 1000000000L);
            ++pos;
        }
        if (pos == digitsAt) {
            pos = start;
            return std::nullopt;
        }
        // At least one digit was read, so text[start] exists. Without `sign`, a '-' there has
        // already returned nothing.
        return text[start] == '-' ? -value : value;
    }

    // "left=N top=N advance=N" and "size=WxH" after the character, in any order.
    struct GlyphFields
    {
        // Set only when left=, top= and advance= are all given.
        std::optional<GlyphMetrics> metrics;
        // Width, then height; either may be 0.
        std::optional<std::pair<int, int>> box;
    };
    // Reads fields until the text at `pos` starts with none of the keys, and leaves `pos` there:
    // startGlyph() goes on with "reference" or reports the rest.
    GlyphFields readFields(std::size_t &pos) const
    {
        const std::string_view text = m_line;
        // The order matters: 0 to 2 are the metrics and index `values`, 3 is size= and 4 is
        // advance16=.
        static constexpr std::string_view Keys[]
                = { "left", "top", "advance", "size", "advance16" };
        std::optional<long> values[3];
        std::size_t keyAt[5] = {};
        bool seen[5] = {};
        std::optional<long> fine;
        GlyphFields fields;
        while (pos < text.size()) {
            std::size_t k = 0;
            // The '=' is part of the comparison, so "advance16=" is not mistaken for "advance=",
            // although one key begins with the other.
            while (k < 5 && !text.substr(pos).starts_with(std::string(Keys[k]) + "="))
                ++k;
            if (k == 5)
                break;
            if (seen[k])
                fail(pos, std::string(Keys[k]) + "= comes twice in the glyph header");
            seen[k] = true;
            keyAt[k] = pos;
            pos += Keys[k].size() + 1;
            const std::size_t valueAt = pos;
            if (k < 3) {
                const std::optional<long> value = number(pos, true);
                if (!value)
                    fail(pos,
                         "expected a whole number after " + std::string(Keys[k]) + "=, found "
                                 + describeCharacter(text, pos));
                // -32768..32767. The message quotes the header's own digits, because number()
                // stops counting at 1000000000.
                if (*value < -MaxMetric - 1 || *value > MaxMetric)
                    fail(valueAt,
                         std::string(Keys[k]) + "="
                                 + std::string(text.substr(valueAt, pos - valueAt)) + " is outside "
                                 + std::to_string(-MaxMetric - 1) + ".."
                                 + std::to_string(MaxMetric));
                values[k] = value;
            } else if (k == 4) {
                // The advance in 1/16 pixel: a pixel's worth of sixteenths more than any
                // whole advance the sheet holds.
                fine = number(pos, true);
                if (!fine)
                    fail(pos,
                         "expected a whole number of sixteenths after advance16=, found "
                                 + describeCharacter(text, pos));
                // 32767 * 16 = 524272 either way. For scale, advance16=92 is 92 / 16 = 5.75
                // pixels.
                if (*fine < -MaxMetric * 16 || *fine > MaxMetric * 16)
                    fail(valueAt,
                         "advance16=" + std::string(text.substr(valueAt, pos - valueAt))
                                 + " is outside " + std::to_string(-MaxMetric * 16) + ".."
                                 + std::to_string(MaxMetric * 16));
            } else {
                const std::optional<long> width = number(pos, false);
                const bool by = width && pos < text.size() && text[pos] == 'x';
                // The comma expression steps over the 'x' before it reads the height. When the
                // width or the 'x' is missing, `pos` stays where that was expected and the message
                // points there.
                const std::optional<long> height = by ? (++pos, number(pos, false)) : std::nullopt;
                if (!height)
                    fail(pos,
                         "expected the width, 'x' and the height after size=, such as size=3x0, "
                         "found " + describeCharacter(text, pos));
                // Only the upper bound needs a test: number() took no minus sign, and 0 is a valid
                // width or height.
                if (*width > GlyphMaxSize || *height > GlyphMaxSize)
                    fail(valueAt,
                         "size=" + std::string(text.substr(valueAt, pos - valueAt))
                                 + " is larger than a glyph can be, " + MaxSizeText + "x"
                                 + MaxSizeText);
                fields.box = std::pair(int(*width), int(*height));
            }
            // Keeps "left=0top=7" from being read as two fields.
            if (pos < text.size() && text[pos] != ' ' && text[pos] != '\t')
                fail(pos,
                     "expected a blank after " + std::string(Keys[k]) + "=, found "
                             + describeCharacter(text, pos));
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
        }
        // The three metrics are given together or not at all; size= may stand without them.
        const int given = int(seen[0]) + int(seen[1]) + int(seen[2]);
        if (given > 0 && given < 3) {
            std::string missing;
            for (std::size_t k = 0; k < 3; ++k)
                if (!seen[k])
                    missing += (missing.empty() ? "" : " and ") + std::string(Keys[k]) + "=";
            // Points at the first field that is there, in the order left, top, advance: "left=0
            // advance=6" is told at left= that it lacks top=.
            fail(keyAt[seen[0]           ? 0
                               : seen[1] ? 1
                                         : 2],
                 "the glyph header lacks " + missing
                         + "; a glyph of its own size gives its place and advance, such as "
                         + std::string(MetricsExample));
        }
        if (seen[4] && given != 3)
            fail(keyAt[4],
                 "advance16= refines the advance of a glyph that gives its place and advance, "
                 "such as "
                         + std::string(MetricsExample) + " advance16=92");
        if (given == 3)
            fields.metrics = GlyphMetrics { int(*values[0]), int(*values[1]), int(*values[2]),
                                            fine ? std::optional<int>(int(*fine)) : std::nullopt };
        return fields;
    }

    // "line-height N", "ascent N" or "descent N", each once, before the first glyph: the
    // font's line height and line box. `words` name the number in messages; `sign` allows a
    // negative one (the line box may lie wholly above or below the baseline).
    void readFontNumber(std::string_view key, std::string_view words, bool sign,
                        std::optional<int> &value, std::size_t &line)
    {
        const std::string_view text = m_line;
        const std::string name(words);
        if (m_open || !m_glyphs.empty())
            fail(0, "the " + name + " belongs before the first glyph, where it holds for all");
        // Whether the optional is set tells if the line came before; `line` only serves the
        // messages, here and in finish().
        if (value)
            fail(0, "the " + name + " comes twice, here and at line " + std::to_string(line));
        std::size_t pos = key.size();
        // Refuses a longer word that merely starts with the key, since the callers for the line
        // height, the ascent and the descent did not look past it.
        if (pos >= text.size() || text[pos] != ' ')
            fail(pos,
                 "expected a blank after '" + std::string(key) + "', found "
                         + describeCharacter(text, pos));
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        const std::size_t valueAt = pos;
        const std::optional<long> number = this->number(pos, sign);
        if (!number)
            fail(pos, "expected the " + name + " in rows, found " + describeCharacter(text, pos));
        const long low = sign ? -MaxMetric : 0;
        if (*number < low || *number > MaxMetric)
            fail(valueAt,
                 "the " + name + " " + std::string(text.substr(valueAt, pos - valueAt))
                         + " is outside " + std::to_string(low) + ".." + std::to_string(MaxMetric));
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos < text.size())
            fail(pos, "unexpected " + describeCharacter(text, pos) + " after the " + name);
        value = int(*number);
        line = m_number;
    }

    // "kerning U+0041 U+0056 -0.75", before the first glyph: how far the pen moves beyond
    // the left glyph's advance when the right one follows, in pixels.
    void readKerning()
    {
        const std::string_view text = m_line;
        if (m_open || !m_glyphs.empty())
            fail(0, "the kerning belongs before the first glyph, where the font's lines stand");
        std::size_t pos = KerningKey.size();
        // The left glyph, then the right one.
        char32_t codes[2] = {};
        for (char32_t &code : codes) {
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            // Without "U+" an empty result is used, which has no value, so both kinds of failure
            // share the message below.
            const CodePointText read
                    = text.substr(pos, 2) == "U+" ? readCodePointText(text, pos) : CodePointText {};
            if (!read.value)
                fail(pos,
                     "expected two code points and the pixels, such as "
                             + std::string(KerningExample) + ", found "
                             + describeCharacter(text, pos));
            code = *read.value;
            pos += read.length;
        }
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        const std::size_t valueAt = pos;
        // find_first_of() gives npos when the number runs to the end of the line; min() turns that
        // into the line's size.
        const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
        double pixels = 0;
        const std::string_view number = text.substr(pos, end - pos);
        // from_chars() reads a '.' as the decimal point whatever the locale, and takes an exponent
        // as well, so 1e1 means 10.
        const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(),
                                                   pixels, std::chars_format::general);
        // `stop` has to be the end of the number, so "0.5px" is refused. The bound is written as
        // !(... <= ...) because from_chars() also reads "nan", for which the comparison is false;
        // this form refuses it, where a plain > would let it through.
        if (number.empty() || error != std::errc() || stop != number.data() + number.size()
            || !(std::abs(pixels) <= MaxMetric))
            fail(valueAt,
                 "expected the kerning in pixels, such as -0.75, found "
                         + describeCharacter(text, valueAt));
        pos = end;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos < text.size())
            fail(pos, "unexpected " + describeCharacter(text, pos) + " after the kerning");
        // The order counts: A before V and V before A are two different pairs, and each may be
        // given once.
        const std::pair key(codes[0], codes[1]);
        if (const auto seen = m_kerningLines.find(key); seen != m_kerningLines.end())
            fail(0,
                 "the kerning of " + glyphLabel(codes[0]) + " and " + glyphLabel(codes[1])
                         + " comes twice, here and at line " + std::to_string(seen->second));
        m_kerning.emplace(key, pixels);
        // The lines are kept beside the values for the message above and for finish(), which
        // blames a kerning line once the glyphs are known.
        m_kerningLines.emplace(key, m_number);
    }

    // "bpp N", once, before the first glyph: a grey sheet.
    void readDepth()
    {
        const std::string_view text = m_line;
        if (m_open || !m_glyphs.empty())
            fail(0, "the depth belongs before the first glyph, where it holds for all");
        // Lines count from 1, so 0 means that no depth was read.
        if (m_depthLine)
            fail(0, "the depth comes twice, here and at line " + std::to_string(m_depthLine));
        std::size_t pos = DepthKey.size();
        if (pos >= text.size() || text[pos] != ' ')
            fail(pos, "expected a blank after 'bpp', found " + describeCharacter(text, pos));
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        const std::size_t valueAt = pos;
        const std::optional<long> value = number(pos, false);
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        // `!value` comes first and guards the dereference in isDepth(). All faults point at the
        // value, since the message names the only ones allowed.
        if (!value || pos < text.size() || !isDepth(int(*value)))
            fail(valueAt, "expected the bits a pixel after 'bpp': 1, 2, 4 or 8");
        // From here on addRow() sends rows to addLevelRow() if the depth is above 1; "bpp 1"
        // leaves the sheet as it is without the line.
        m_depth = int(*value);
        m_depthLine = m_number;
    }

    // The finished ordinary glyphs; the open one joins them in finishGlyph().
    GlyphList m_glyphs;
    std::optional<int> m_lineHeight;
    // Bits a pixel, 1 for a sheet without a bpp line. It also decides which of m_rows and
    // m_levelRows is in use.
    int m_depth = 1;
    std::size_t m_depthLine = 0;
    std::optional<int> m_ascent;
    std::optional<int> m_descent;
    GlyphList m_referenceGlyphs;
    std::string m_copyright;
    Font m_numbers; // the font's numbers of FontNumberKeys, nothing else
    // Indexed as FontNumberKeys; an entry means something only once its number in m_numbers is
    // set.
    std::size_t m_numberLines[std::size(FontNumberKeys)] = {};
    std::map<std::pair<char32_t, char32_t>, double> m_kerning;
    std::map<std::pair<char32_t, char32_t>, std::size_t> m_kerningLines;
    bool m_reference = false; // the open glyph is a reference glyph
    std::size_t m_ascentLine = 0;
    std::size_t m_descentLine = 0;
    std::size_t m_lineHeightLine = 0;
    bool m_proportional = false; // the glyphs give their metrics (as the first one does)
    // The header line of each code point, reference glyphs included.
    std::unordered_map<char32_t, std::size_t> m_seen;
    // 0 until the first glyph of a cell sheet has ended; a proportional sheet leaves both at 0.
    int m_cellWidth = 0;
    int m_cellHeight = 0;

    std::size_t m_number = 0;
    std::string_view m_line;

    // A header was read and its glyph is not stored yet. The fields below describe that glyph, and
    // startGlyph() sets them anew.
    bool m_open = false;
    char32_t m_codePoint = 0;
    std::size_t m_headerLine = 0;
    std::string m_headerText;
    std::optional<GlyphMetrics> m_metrics;
    std::optional<std::pair<int, int>> m_box; // size=WxH
    // Bit c % 64 of word c / 64 is column c.
    using RowBits = std::array<std::uint64_t, (GlyphMaxSize + 63) / 64>;
    // One bit a pixel. Either this or m_levelRows is filled, and m_height counts the rows of
    // whichever it is.
    std::vector<RowBits> m_rows;
    std::vector<std::vector<std::uint8_t>> m_levelRows; // a grey sheet's rows
    int m_height = 0;
    // The longest row so far, in pixels.
    int m_width = 0;
    // Empty lines since the last row that may still turn out to be rows.
    int m_pendingEmpty = 0;
};

} // namespace

// Judges by the start of the first line that is not empty, after a byte order mark. It parses
// nothing, so readFontSheet() may still refuse a text that passes.
bool looksLikeSheet(std::string_view text)
{
    text.remove_prefix(byteOrderMarkLength(text));
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    // Wants a blank after the key, so that a text starting with a word such as "ascents" does not
    // pass for a sheet.
    const auto keyed = [&](std::string_view key) {
        return text.starts_with(key) && text.size() > key.size() && text[key.size()] == ' ';
    };
    return text.starts_with("---") || text.starts_with(LineHeightKey) || keyed(AscentKey)
            || keyed(CopyrightKey) || keyed(DescentKey)
            || (text.starts_with(DepthKey) && text.size() > DepthKey.size()
                && text[DepthKey.size()] == ' ');
}

// Reads blocks of 64 KiB and parses each line as soon as it is whole, so the text is never held
// entirely and an error ends the reading early. `limit` is in bytes, and an input of exactly that
// size is accepted.
Font readFontSheet(ByteSource &source, std::size_t limit)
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
            // Without a newline `end` is npos, and substr() takes the rest of the block.
            const std::string_view piece = chunk.substr(0, end);
            // Tested before anything is appended, so `pending` stays within 1024 bytes however
            // long the line is. A '\r' at its end counts too.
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
            // A byte order mark can stand only at the start of the input, so it is removed from
            // the first line alone, before the parser looks for a key there.
            if (first) {
                line.remove_prefix(byteOrderMarkLength(line));
                first = false;
            }
            // `line` is a view of `pending`, and the parser's m_line becomes one too, so `pending`
            // may be cleared only after the call.
            parser.line(line, ++lineNumber);
            pending.clear();
            chunk.remove_prefix(end + 1);
        }
    }
    // A last line without a newline. An input that ends with one leaves `pending` empty, and no
    // extra line is parsed. `first` is still true here when the input has a single line.
    if (!pending.empty()) {
        std::string_view line = pending;
        if (first)
            line.remove_prefix(byteOrderMarkLength(line));
        parser.line(line, ++lineNumber);
    }
    return parser.finish(std::max<std::size_t>(lineNumber, 1));
}

Font readFontSheet(std::string_view text)
{
    TextSource source(text);
    // The limit is the text's own size, so it cannot be exceeded.
    return readFontSheet(source, text.size());
}

GlyphList readSheet(ByteSource &source, std::size_t limit)
{
    return readFontSheet(source, limit).glyphs;
}

GlyphList readSheet(std::string_view text)
{
    return readFontSheet(text).glyphs;
}

// Goes by the first glyph; a font without glyphs counts as one bit a pixel.
int fontDepth(const Font &font)
{
    return font.glyphs.empty() ? 1 : font.glyphs.front().picture.depth();
}

// Writes rows in the form addLevelRow() reads. At 8 bits level 165 is "A5", 8 is "08" and 0 is
// ".."; at 2 and 4 bits a level is one digit, or '.' for 0.
std::string levelArt(const Picture &picture)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const bool two = picture.depth() == 8;
    std::string text;
    // The exact length: the characters of a row and its newline, times the rows.
    text.reserve(std::size_t(picture.width() * (two ? 2 : 1) + 1) * std::size_t(picture.height()));
    for (int row = 0; row < picture.height(); ++row) {
        for (int column = 0; column < picture.width(); ++column) {
            const int level = picture.level(column, row);
            if (two) {
                text += level == 0 ? '.' : Digits[level >> 4];
                text += level == 0 ? '.' : Digits[level & 15];
            } else {
                text += level == 0 ? '.' : Digits[level];
            }
        }
        text += '\n';
    }
    return text;
}

// The lines about the font come first, since the parser refuses them after a header. Each glyph
// then goes to `out` on its own, with `text` reused, so the whole sheet is not built up in memory
// here.
void writeFontSheet(const Font &font, TextSink &out)
{
    std::string text;
    const int depth = fontDepth(font);
    // One bit is what the parser assumes without a bpp line, so none is written for it.
    if (depth > 1)
        out.write(std::string(DepthKey) + " " + std::to_string(depth) + "\n");
    if (!font.copyright.empty()) {
        // One line: whatever would break it becomes a blank.
        std::string copyright = font.copyright;
        std::replace_if(
                copyright.begin(), copyright.end(), [](char c) { return c == '\n' || c == '\r'; },
                ' ');
        out.write(std::string(CopyrightKey) + " " + copyright + "\n");
    }
    if (font.lineHeight)
        out.write(std::string(LineHeightKey) + " " + std::to_string(*font.lineHeight) + "\n");
    // Both or neither: finish() refuses a sheet that has only one of them.
    if (font.ascent && font.descent)
        out.write(std::string(AscentKey) + " " + std::to_string(*font.ascent) + "\n"
                  + std::string(DescentKey) + " " + std::to_string(*font.descent) + "\n");
    for (const FontNumberKey &key : FontNumberKeys)
        if (const std::optional<int> &value = font.*key.field)
            out.write(std::string(key.key) + " " + std::to_string(*value) + "\n");
    for (const PixelKerning &pair : font.kerning) {
        // The shortest text that reads back as the same number.
        char number[32];
        // Uses '.' whatever the locale, as from_chars() expects. It writes no terminating zero, so
        // the length is taken from written.ptr.
        const auto written = std::to_chars(number, number + sizeof number, pair.pixels);
        out.write(std::string(KerningKey) + " " + codePointText(pair.left) + " "
                  + codePointText(pair.right) + " "
                  + std::string(number, std::size_t(written.ptr - number)) + "\n");
    }
    const auto writeGlyph = [&](const Glyph &glyph, bool reference) {
        text.clear();
        text += "--- " + glyphLabel(glyph.codePoint);
        if (const auto &m = glyph.metrics) {
            text += " left=" + std::to_string(m->left) + " top=" + std::to_string(m->top)
                    + " advance=" + std::to_string(m->advance);
            if (m->fineAdvance)
                text += " advance16=" + std::to_string(*m->fineAdvance);
            // A picture of 3 x 0 has no rows to show its width, and one of 0 x 7 only empty ones,
            // which would not be counted; both need size=. One of 0 x 0 does not, as a
            // proportional header without rows already means that.
            const Picture &picture = glyph.picture;
            // Rows show the size, except where there are none or they are empty.
            if ((picture.width() == 0) != (picture.height() == 0))
                text += " size=" + std::to_string(picture.width()) + "x"
                        + std::to_string(picture.height());
        }
        if (reference)
            text += " reference";
        text += "\n";
        // Without a width there is no pixel to write. The sheet states one depth, the first
        // glyph's, so in a grey sheet each picture goes through withDepth() to match it.
        if (glyph.picture.width() > 0)
            text += depth > 1 ? levelArt(withDepth(glyph.picture, depth)) : asciiArt(glyph.picture);
        out.write(text);
    };
    for (const Glyph &glyph : font.glyphs)
        writeGlyph(glyph, false);
    // Only glyphs with their place can be measured.
    for (const Glyph &glyph : font.reference)
        if (glyph.metrics)
            writeGlyph(glyph, true);
}

std::string writeFontSheet(const Font &font)
{
    StringSink sink;
    writeFontSheet(font, sink);
    // `text` is a member of the local sink, so without std::move it would be copied on return.
    return std::move(sink.text);
}

void writeSheet(const GlyphList &glyphs, TextSink &out)
{
    // A Font with no line height or line box: only the glyphs, and the depth they carry, reach the
    // sheet.
    writeFontSheet({ glyphs, std::nullopt, std::nullopt, std::nullopt }, out);
}

std::string writeSheet(const GlyphList &glyphs)
{
    StringSink sink;
    writeSheet(glyphs, sink);
    return std::move(sink.text);
}

} // namespace glyph
