// SPDX-License-Identifier: MIT
#include "Picture.h"

#include "InputError.h"
#include "SourceText.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace glyph {

namespace {

// Reads pictures from ASCII art or PBM, checks them against a wanted size, converts them between
// depths and writes them as text. A leading 'P' and digit select PBM, of which kinds 1 and 4 are
// read; other text is taken as art. Both readers settle the size before they create the Picture
// and report bad input as InputError, while a bad size, depth, level or pixel place given to
// Picture raises a standard exception. The size check has the art reader record where its rows
// stand, so that it can point at the one that does not fit.
const std::string SizeLimitText = std::to_string(Picture::MaxSide);

// Being [[noreturn]], it lets callers use a value right after its check, and lets
// readPictureOfSize end on a call to it without a return.
[[noreturn]] void fail(std::string_view text, std::size_t offset, const std::string &what)
{
    throw InputError::at(text, offset, what);
}

// Where each row of ASCII art stands, for messages about the picture's size.
struct ArtLayout
{
    // Byte offsets in the whole text, a skipped byte order mark included, so start + column is the
    // offset of a pixel.
    std::vector<std::size_t> rowStart;
    // The pixels written in the row itself, which may be fewer than the picture's width; 0 for an
    // empty line.
    std::vector<int> rowWidth;
};

// Empty lines at the end (a final line feed, blank lines an editor leaves) add no rows;
// an empty line between rows is a row of clear pixels. A row past the bound either way
// ends the reading there, before the rest of the text is looked at.
Picture readAsciiArt(std::string_view text, std::size_t pos, ArtLayout *layout = nullptr)
{
    std::vector<std::size_t> rowStart;
    std::vector<int> rowWidth;
    int width = 0;
    int height = 0;
    // Starts of empty lines whose meaning is still open: a later row with pixels makes them rows,
    // and the end of the text drops them.
    std::vector<std::size_t> pendingEmpty;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // Worked out before end is moved back over a carriage return, so the next line starts past
        // the line feed. Without a line feed it is the text's size, which ends the loop.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        if (end > pos && text[end - 1] == '\r')
            --end;
        if (end == pos) {
            pendingEmpty.push_back(pos);
            pos = next;
            continue;
        }
        // The row joins the empty lines before it, so one loop checks the height and records them
        // all. In "#\n\n#\n" the last row is added with offsets 2 and 3 and brings the height from
        // 1 to 3.
        pendingEmpty.push_back(pos);
        for (const std::size_t start : pendingEmpty) {
            // Tested before the row is added: MaxSide rows pass, and the error stands at the start
            // of the first one beyond.
            if (height == Picture::MaxSide)
                fail(text, start, "the picture is taller than " + SizeLimitText + " rows");
            rowStart.push_back(start);
            rowWidth.push_back(0);
            ++height;
        }
        pendingEmpty.clear();
        const std::size_t row = std::size_t(height - 1);
        int column = 0;
        for (std::size_t i = pos; i < end; ++i, ++column) {
            const std::optional<bool> on = pixelOf(text[i]);
            if (!on)
                fail(text, i,
                     "unexpected " + describeCharacter(text, i) + " in the picture; "
                             + std::string(PixelCharacters));
            if (column == Picture::MaxSide)
                fail(text, i, "the picture is wider than " + SizeLimitText + " pixels");
        }
        rowWidth[row] = column;
        width = std::max(width, column);
        pos = next;
    }
    // A width of 0 means no line held a character, so no row was recorded either, and there is no
    // place to point at.
    if (width == 0)
        throw InputError("the picture is empty: it has no pixel, set or clear");

    // Every character was checked above; the rows are read again into the picture.
    Picture picture(width, height);
    // Goes only to each row's own width, so a shorter row is filled up with clear pixels on its
    // right: "##\n#\n" is 2x2 with the bottom right pixel clear.
    for (int row = 0; row < height; ++row) {
        const std::size_t start = rowStart[std::size_t(row)];
        for (int column = 0; column < rowWidth[std::size_t(row)]; ++column)
            if (*pixelOf(text[start + std::size_t(column)]))
                picture.setPixel(column, row, true);
    }
    // Moved out last, because the loop above still reads both vectors.
    if (layout) {
        layout->rowStart = std::move(rowStart);
        layout->rowWidth = std::move(rowWidth);
    }
    return picture;
}

std::string ordinal(int n)
{
    // 11 to 13 keep "th" in every hundred: 111 leaves 11 and gives "111th", while 21 gives "21st".
    const int tens = n % 100;
    const char *suffix = "th";
    if (tens < 11 || tens > 13) {
        if (n % 10 == 1)
            suffix = "st";
        else if (n % 10 == 2)
            suffix = "nd";
        else if (n % 10 == 3)
            suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

// Reads the text in one pass, m_pos being the next byte to look at. The text must have at least
// two characters, the second being '1' or '4'; readPicture checks that before it creates a reader,
// and read() takes anything but '1' as the raw kind.
class PbmReader
{
public:
    explicit PbmReader(std::string_view text) : m_text(text) { }

    Picture read()
    {
        const char kind = m_text[1];
        m_pos = 2;
        // A text that ends right after the magic number passes here and is reported by readSize as
        // a missing width.
        if (m_pos < m_text.size() && !isSpace(m_text[m_pos]))
            fail(m_text, m_pos, "expected a blank after the PBM magic number, found " + found());
        const int width = readSize("width");
        const int height = readSize("height");
        Picture picture(width, height);
        if (kind == '1')
            readPlainRaster(picture);
        else
            readRawRaster(picture);
        return picture;
    }

private:
    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    std::string found() const { return describeCharacter(m_text, m_pos); }

    // The header may hold comments from '#' to the end of the line.
    void skipHeaderSpace()
    {
        while (m_pos < m_text.size()) {
            if (isSpace(m_text[m_pos])) {
                ++m_pos;
            } else if (m_text[m_pos] == '#') {
                // Stops on the line end without taking it; the outer loop then skips it as a
                // blank.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != '\r')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    int readSize(const char *what)
    {
        skipHeaderSpace();
        if (m_pos >= m_text.size() || !isDigit(m_text[m_pos]))
            fail(m_text, m_pos, std::string("expected the PBM ") + what + ", found " + found());
        const std::size_t start = m_pos;
        // The cap of 1000000 in the loop keeps the next step at 10000009 or less, so even a 32-bit
        // long cannot overflow, however many digits follow.
        long value = 0;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
            // Past the limit the exact value no longer matters, only that it is too big.
            value = std::min(value * 10 + (m_text[m_pos] - '0'), 1000000L);
            ++m_pos;
        }
        // The message quotes at most 12 of the digits as written, since value may have been
        // capped.
        if (value < 1 || value > Picture::MaxSide)
            fail(m_text, start,
                 std::string("the PBM ") + what + " "
                         + std::string(
                                 m_text.substr(start, std::min<std::size_t>(m_pos - start, 12)))
                         + " is outside 1.." + SizeLimitText);
        // m_pos is left on the byte right after the digits. The raw raster depends on this to find
        // its single separating blank.
        return int(value);
    }

    void readPlainRaster(Picture &picture)
    {
        for (int row = 0; row < picture.height(); ++row) {
            for (int column = 0; column < picture.width(); ++column) {
                // Blanks may stand between pixels but need not, so "0110" and "0 1 1 0" read
                // alike, and line breaks need not match the rows.
                while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
                    ++m_pos;
                // The '\0' only avoids a read past the end; the condition below tests the position
                // again, so the end of the text is an error too.
                const char c = m_pos < m_text.size() ? m_text[m_pos] : '\0';
                if (m_pos >= m_text.size() || (c != '0' && c != '1'))
                    fail(m_text, m_pos,
                         "expected 0 or 1 for row " + std::to_string(row + 1) + ", column "
                                 + std::to_string(column + 1) + " of the PBM raster, found "
                                 + found());
                picture.setPixel(column, row, c == '1');
                ++m_pos;
            }
        }
        // Only blanks may follow the last pixel; a comment or a second picture is refused.
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
        if (m_pos < m_text.size())
            fail(m_text, m_pos, "unexpected " + found() + " after the PBM raster");
    }

    void readRawRaster(Picture &picture)
    {
        // Exactly one blank separates the height from the raster, whose first byte may
        // itself look like a blank.
        if (m_pos >= m_text.size() || !isSpace(m_text[m_pos]))
            fail(m_text, m_pos, "expected a blank after the PBM height, found " + found());
        ++m_pos;
        // Rounds up to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes, so 3 such rows need 6.
        const std::size_t rowBytes = std::size_t(picture.width() + 7) / 8;
        const std::size_t needed = rowBytes * std::size_t(picture.height());
        const std::size_t present = m_text.size() - m_pos;
        const std::string size
                = std::to_string(picture.width()) + "x" + std::to_string(picture.height());
        if (present < needed)
            throw InputError("the P4 raster ends after " + std::to_string(present) + " of the "
                             + std::to_string(needed) + " bytes a " + size + " picture needs");
        // Even a line feed added after the raster counts as an extra byte. Past this test exactly
        // the needed bytes remain, so the indexing below stays inside the text.
        if (present > needed)
            throw InputError("the P4 raster of a " + size + " picture is " + std::to_string(needed)
                             + " bytes, but " + std::to_string(present - needed)
                             + " more bytes follow it");
        // Rows start on a byte; the first pixel of a row is the top bit of its first byte.
        for (int row = 0; row < picture.height(); ++row) {
            for (int column = 0; column < picture.width(); ++column) {
                const auto byte = static_cast<unsigned char>(
                        m_text[m_pos + std::size_t(row) * rowBytes + std::size_t(column / 8)]);
                // Column 10 is in the row's byte 1, shifted by 7 - 2 = 5: the third bit from the
                // top.
                picture.setPixel(column, row, (byte >> (7 - column % 8)) & 1);
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

Picture::Picture(int width, int height, int depth)
    : m_width(width), m_height(height), m_depth(depth)
{
    // A side of 0 is allowed, so a blank glyph can have an empty picture.
    if (width < 0 || width > MaxSide || height < 0 || height > MaxSide)
        throw std::out_of_range("picture size " + std::to_string(width) + "x"
                                + std::to_string(height));
    if (!isDepth(depth))
        throw std::invalid_argument("picture depth " + std::to_string(depth));
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // Deeper pictures hold one entry a pixel. At depth 1 pixels are packed 64 to a word, and
    // m_heap is filled only beyond InlineWords words: 10000 pixels would take (10000 + 63) / 64 =
    // 157.
    if (depth > 1)
        m_levels.assign(pixels, 0);
    else if (pixels > InlineWords * 64)
        m_heap.assign((pixels + 63) / 64, 0);
}

void Picture::badLevel(int level) const
{
    throw std::out_of_range("level " + std::to_string(level) + " at a depth of "
                            + std::to_string(m_depth) + " bits");
}

Picture withDepth(const Picture &picture, int depth)
{
    if (picture.depth() == depth)
        return picture;
    Picture result(picture.width(), picture.height(), depth);
    for (int row = 0; row < picture.height(); ++row) {
        for (int column = 0; column < picture.width(); ++column) {
            const int level = picture.level(column, row);
            // Level 0 can be skipped because the new picture starts at 0. Other levels pass
            // through the 8-bit scale, the common ground between any two depths.
            if (level != 0)
                result.setLevel(column, row,
                                levelFrom8Bits(levelTo8Bits(level, picture.depth()), depth));
        }
    }
    return result;
}

Picture reduceToBlackAndWhite(const Picture &picture, int threshold)
{
    Picture result(picture.width(), picture.height());
    for (int row = 0; row < picture.height(); ++row) {
        for (int column = 0; column < picture.width(); ++column) {
            // The threshold is on the 8-bit scale whatever the picture's depth, and a level equal
            // to it counts as set.
            if (levelTo8Bits(picture.level(column, row), picture.depth()) >= threshold)
                result.setPixel(column, row, true);
        }
    }
    return result;
}

void Picture::outside(int column, int row)
{
    throw std::out_of_range("pixel " + std::to_string(column) + "," + std::to_string(row));
}

Picture readPictureOfSize(std::string_view text, int width, int height, const std::string &what)
{
    // Any digit counts here, so a kind such as P5 goes to readPicture and gets its message about
    // the file kind, not one about a bad art character.
    const bool pbm = text.size() >= 2 && text[0] == 'P' && text[1] >= '0' && text[1] <= '9';
    // Filled by the art reader only; the PBM case leaves through fail() before it is used.
    ArtLayout layout;
    const Picture picture
            = pbm ? readPicture(text) : readAsciiArt(text, byteOrderMarkLength(text), &layout);
    if (picture.width() == width && picture.height() == height)
        return picture;
    const std::string sizes = what + " is " + std::to_string(width) + "x" + std::to_string(height)
            + " pixels, but the picture is " + std::to_string(picture.width()) + "x"
            + std::to_string(picture.height());
    if (pbm)
        fail(text, 0, sizes + " by its PBM header");
    const auto &starts = layout.rowStart;
    const auto &widths = layout.rowWidth;
    // The checks run from too tall to too wide to too short, and each relies on those before it.
    // With 8 rows wanted and 10 present, the error stands at starts[8], the 9th row.
    if (picture.height() > height)
        fail(text, starts[std::size_t(height)], sizes + "; this row is its " + ordinal(height + 1));
    // Points at the first pixel too many: in a row of 7 where 5 are wanted, that is start + 5.
    for (std::size_t row = 0; row < widths.size(); ++row)
        if (widths[row] > width)
            fail(text, starts[row] + std::size_t(width),
                 sizes + "; this row is " + std::to_string(widths[row]) + " pixels wide");
    if (picture.height() < height)
        fail(text, starts.back(),
             sizes + "; it ends with this row, its " + ordinal(picture.height()));
    // Only a picture that is too narrow is left: its height matches and no row is too wide. Of
    // several equally wide rows the first is named.
    const auto widest = std::max_element(widths.begin(), widths.end()) - widths.begin();
    fail(text, starts[std::size_t(widest)],
         sizes + "; its widest row, this one, is " + std::to_string(picture.width())
                 + (picture.width() == 1 ? " pixel" : " pixels"));
}

Picture readPicture(std::string_view text)
{
    if (text.size() >= 2 && text[0] == 'P' && text[1] >= '0' && text[1] <= '9') {
        if (text[1] != '1' && text[1] != '4')
            throw InputError("this is a P" + std::string(1, text[1])
                             + " file; pictures are read as ASCII art or PBM (P1 or P4)");
        return PbmReader(text).read();
    }
    return readAsciiArt(text, byteOrderMarkLength(text));
}

std::string asciiArt(const Picture &picture)
{
    std::string text;
    // One more than the width for each row's line feed, which the last row has too.
    text.reserve(std::size_t(picture.width() + 1) * std::size_t(picture.height()));
    for (int row = 0; row < picture.height(); ++row) {
        for (int column = 0; column < picture.width(); ++column)
            text += picture.pixel(column, row) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// Pixels are written without blanks between them, a form that readPlainRaster accepts.
std::string plainPbm(const Picture &picture)
{
    std::string text = "P1\n" + std::to_string(picture.width()) + " "
            + std::to_string(picture.height()) + "\n";
    for (int row = 0; row < picture.height(); ++row) {
        for (int column = 0; column < picture.width(); ++column)
            text += picture.pixel(column, row) ? '1' : '0';
        text += '\n';
    }
    return text;
}

} // namespace glyph
