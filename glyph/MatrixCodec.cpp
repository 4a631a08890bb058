// SPDX-License-Identifier: MIT
#include "MatrixCodec.h"

#include "ArrayReader.h"
#include "InputError.h"
#include "SourceText.h"

#include <algorithm>
#include <stdexcept>

#include <MassText.h>
#include <PixelMatrix.h>

namespace rastercode {

namespace {

// A size as the messages quote it, width first: "5x7".
std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Turns a zero-based start and a count into the one-based words of a message: first 0 and count 5
// give "columns 1 to 5", first 4 and count 1 give "column 5".
std::string span(const char *one, const char *many, int first, int count)
{
    if (count == 1)
        return std::string(one) + " " + std::to_string(first + 1);
    return std::string(many) + " " + std::to_string(first + 1) + " to "
            + std::to_string(first + count);
}

// Places decoded elements into the picture, checking each against the pixels it holds.
class MatrixDecoder
{
public:
    // Keeps a view of the text and a reference to the array, so both must outlive the decoder. The
    // picture starts clear at its final size.
    MatrixDecoder(std::string_view text, const ParsedArray &array, int width, int height)
        : m_text(text), m_array(array), m_picture(width, height)
    {
    }

    // Takes the elements strictly in array order; the mode decides which pixels each one lands on.
    // It runs once per object, because m_index is not reset.
    Picture decode(int mode)
    {
        const int W = m_picture.width();
        const int H = m_picture.height();
        switch (mode) {
        case 0:
        case 1: {
            // Each row starts a new element. With W = 10, mode 0 reads columns 1 to 8 and then 9
            // to 10, while mode 1 reads the two left-over columns 1 to 2 first and then 3 to 10.
            const int groups = W / 8;
            const int rest = W % 8;
            for (int row = 0; row < H; ++row) {
                if (mode == 1 && rest > 0)
                    placeGroup(0, row, 1, 0, rest);
                const int start = mode == 1 ? rest : 0;
                for (int k = 0; k < groups; ++k)
                    placeGroup(start + 8 * k, row, 1, 0, 8);
                if (mode == 0 && rest > 0)
                    placeGroup(8 * groups, row, 1, 0, rest);
            }
            break;
        }
        case 2: {
            // Each column: its bottom rows in full groups, then the rest group at the top.
            const int groups = H / 8;
            // For H = 20 the rest is 4: a column's elements hold rows 5 to 12, then 13 to 20, and
            // last rows 1 to 4.
            const int rest = H % 8;
            for (int column = 0; column < W; ++column) {
                for (int k = 0; k < groups; ++k)
                    placeGroup(column, rest + 8 * k, 0, 1, 8);
                if (rest > 0)
                    placeGroup(column, 0, 0, 1, rest);
            }
            break;
        }
        default:
            // Mode 3 packs eight pixels an element, the remaining mode seven.
            placeStream(mode == 3 ? 8 : 7, mode);
            break;
        }
        return m_picture;
    }

private:
    // Has no bounds check: decodeMatrixElements compares the element count with the picture size
    // before decoding starts. After the call m_index is the one-based number of the element
    // returned, which reject() prints.
    const ArrayElement &next() { return m_array.elements[m_index++]; }

    // Must follow the next() that returned the element, or the number in the message is off. The
    // line and column are worked out only here, from the element's offset in the text.
    [[noreturn]] void reject(const ArrayElement &element, const std::string &reason,
                             unsigned maximum) const
    {
        throw InputError(describePosition(m_text, element.offset) + ": element "
                         + std::to_string(m_index) + " of "
                         + std::to_string(m_array.elements.size()) + " is "
                         + quoted(m_text.substr(element.offset, element.length)) + ", but " + reason
                         + ", so it must be at most " + hexByte(maximum));
    }

    // A group of `count` pixels from (column, row) along (dc, dr); its first pixel is the
    // element's bit count - 1, so a group narrower than 8 is right-aligned in its byte.
    void placeGroup(int column, int row, int dc, int dr, int count)
    {
        const ArrayElement &element = next();
        // The largest value that fits the group: 3 pixels allow up to 7, 8 pixels up to 255. A
        // larger value has bits that belong to no pixel, so it is refused rather than cut.
        const unsigned maximum = (1u << count) - 1;
        if (element.value > maximum) {
            const std::string pixels = dr == 0 ? "row " + std::to_string(row + 1) + ", "
                            + span("column", "columns", column, count)
                                               : "column " + std::to_string(column + 1) + ", "
                            + span("row", "rows", row, count);
            reject(element,
                   std::string(count == 1 ? "it holds the one pixel of "
                                          : "it holds the " + std::to_string(count) + " pixels of ")
                           + pixels,
                   maximum);
        }
        // The highest used bit comes first: with count 3 and value 6 (binary 110) the first two
        // pixels are set and the third is clear.
        for (int i = 0; i < count; ++i)
            m_picture.setPixel(column + i * dc, row + i * dr,
                               (element.value >> (count - 1 - i)) & 1);
    }

    // Pixels run along the rows from the top, each row from its last column to its first;
    // pixel n of an element is its bit n. The last element's unused top bits stay 0.
    void placeStream(int bits, int mode)
    {
        const int W = m_picture.width();
        // Elements ignore row ends, so one may cover the end of one row and the start of the next.
        // A 5x7 picture has 35 pixels: five elements of 8 bits with 3 pixels in the last, or five
        // full ones of 7 bits.
        const int total = W * m_picture.height();
        for (int first = 0; first < total; first += bits) {
            const ArrayElement &element = next();
            const unsigned full = (1u << bits) - 1;
            // Tested before the limit of the last element, so a value too large for the mode
            // itself gets the message about the mode, even in last place.
            if (element.value > full)
                reject(element,
                       "mode " + std::to_string(mode) + " packs " + std::to_string(bits)
                               + " pixels an element",
                       full);
            // Less than `bits` only for a last element that is not full: at first = 32 of 35
            // pixels, min(8, 3) = 3, which allows values up to 7.
            const int pixels = std::min(bits, total - first);
            const unsigned maximum = (1u << pixels) - 1;
            if (element.value > maximum)
                reject(element,
                       "the last element holds only the last " + std::to_string(pixels)
                               + (pixels == 1 ? " pixel" : " pixels"),
                       maximum);
            for (int n = 0; n < pixels; ++n) {
                // k counts pixels across the whole picture. For W = 5, k = 0 is column 4 of row 0,
                // and k = 7 is column 5 - 1 - 2 = 2 of row 1.
                const int k = first + n;
                m_picture.setPixel(W - 1 - k % W, k / W, (element.value >> n) & 1);
            }
        }
    }

    std::string_view m_text;
    // A reference, not a copy; the array belongs to the caller.
    const ParsedArray &m_array;
    Picture m_picture;
    std::size_t m_index = 0;
};

// A Rows header suits two modes, so the header alone cannot settle the mode and the caller has to
// name it. Keep the pairs in step with headerModes(), which words the same rule for messages.
bool headerFitsMode(HeaderKind kind, int mode)
{
    switch (kind) {
    case HeaderKind::Rows:
        return mode == 0 || mode == 1;
    case HeaderKind::Columns:
        return mode == 2;
    case HeaderKind::Stream8:
        return mode == 3;
    case HeaderKind::Stream7:
        return mode == 4;
    }
    // Reached only by a value outside the listed kinds; it then fits no mode. Leaving out a
    // default case lets compilers warn when a new kind is not handled.
    return false;
}

const char *headerModes(HeaderKind kind)
{
    switch (kind) {
    case HeaderKind::Rows:
        return "modes 0 and 1";
    case HeaderKind::Columns:
        return "mode 2";
    case HeaderKind::Stream8:
        return "mode 3";
    case HeaderKind::Stream7:
        return "mode 4";
    }
    return "";
}

// One size of the header: in range, and equal to the option when one is given.
int headerSize(std::string_view text, std::size_t offset, const char *name, std::int64_t value,
               std::optional<int> option)
{
    // The position is worked out only for a message: it costs a pass over the text before.
    const auto where = [&] {
        return describePosition(text, offset) + ": ";
    };
    // The range comes first, so a header size out of range is reported as such even when the
    // option differs too.
    if (value < 1 || value > PackingMaxSize)
        throw InputError(where() + "the header's " + name + " " + std::to_string(value)
                         + " is outside 1.." + std::to_string(PackingMaxSize));
    if (option && *option != value)
        throw InputError(where() + "the header's " + name + " is " + std::to_string(value)
                         + ", but --" + name + " is " + std::to_string(*option));
    // The value lies within 1..PackingMaxSize by now, so narrowing from 64 bits loses nothing.
    return int(value);
}

} // namespace

// Takes 64 bits so that a large number can be tested before it is narrowed to int.
bool isPackingMode(std::int64_t mode)
{
    return mode >= 0 && mode < PackingModeCount;
}

std::string encodeMatrix(const Picture &picture, int mode)
{
    // Only the upper limit is tested here; the message gives both sizes, width first.
    if (picture.width() > PackingMaxSize || picture.height() > PackingMaxSize)
        throw InputError("the picture is " + sizeText(picture.width(), picture.height())
                         + " pixels, larger than the " + sizeText(PackingMaxSize, PackingMaxSize)
                         + " the packing modes take");
    TPixelMatrix matrix;
    NoMatrixView view;
    matrix.Create_Matrix(std::to_string(picture.width()), std::to_string(picture.height()), view);
    // Toggling flips a cell, so this relies on a new matrix being clear and on visiting each pixel
    // once; a second visit would clear it again.
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            if (picture.pixel(column, row))
                matrix.Toggle_Cell(column, row);
    return Build_Mass_Text(matrix, matrix.W, matrix.H, mode);
}

std::vector<unsigned> matrixElements(const Picture &picture, int mode)
{
    // The values are read back from the core's own text, so no second packer exists.
    const std::string text = encodeMatrix(picture, mode);
    std::vector<unsigned> values;
    for (const ArrayElement &element : readArray(text).elements)
        values.push_back(unsigned(element.value));
    return values;
}

// The text goes along with the parsed array because the offsets in the array point into it and
// error positions are counted from it.
Picture decodeMatrix(std::string_view text, int mode, std::optional<int> width,
                     std::optional<int> height)
{
    return decodeMatrixArray(text, readArray(text), mode, width, height);
}

// Settles the size, then hands over to decodeMatrixElements. A header gives the size and the
// options may only confirm it; without a header both options are required.
Picture decodeMatrixArray(std::string_view text, const ParsedArray &array, int mode,
                          std::optional<int> width, std::optional<int> height)
{
    int W = 0;
    int H = 0;
    if (array.header) {
        const RasterimHeader &header = *array.header;
        // Checked before the sizes, so a wrong mode is reported ahead of a size that does not
        // match.
        if (!headerFitsMode(header.kind, mode))
            throw InputError(describePosition(text, header.offset) + ": the header '"
                             + std::string(header.prefix) + "' is written in "
                             + headerModes(header.kind) + ", but --mode is "
                             + std::to_string(mode));
        W = headerSize(text, header.widthOffset, "width", header.width, width);
        H = headerSize(text, header.heightOffset, "height", header.height, height);
    } else {
        // One of the two is not enough, and the missing size is not guessed from the element
        // count. This is a UsageError, since the command line is what has to change.
        if (!width || !height)
            throw UsageError("the array has no Rasterim header to give its size; "
                             "give --width and --height");
        W = *width;
        H = *height;
    }

    return decodeMatrixElements(text, array, mode, W, H);
}

Picture decodeMatrixElements(std::string_view text, const ParsedArray &array, int mode, int width,
                             int height)
{
    // A bad mode or size here is a mistake of the calling code, not of the input, hence
    // std::invalid_argument. It is tested before the values reach the element count and the
    // decoder.
    if (!isPackingMode(mode) || width < 1 || width > PackingMaxSize || height < 1
        || height > PackingMaxSize)
        throw std::invalid_argument("decodeMatrixElements: mode " + std::to_string(mode) + ", size "
                                    + sizeText(width, height));
    // Must equal the number of next() calls the decoder makes for this size and mode: a 10x10
    // picture in mode 0 takes two elements a row, 20 in all.
    const auto expected = std::size_t(Mass_Element_Count(width, height, mode));
    const std::size_t count = array.elements.size();
    const std::string takes = ", but a " + sizeText(width, height) + " picture in mode "
            + std::to_string(mode) + " takes " + std::to_string(expected);
    // With count above expected, the zero-based index `expected` exists and is the first surplus
    // element, numbered expected + 1 in the message.
    if (count > expected)
        throw InputError(describePosition(text, array.elements[expected].offset)
                         + ": the array has " + std::to_string(count) + " elements" + takes
                         + "; element " + std::to_string(expected + 1)
                         + " here is the first one too many");
    // There is no element to point at, so the position is where the array ends.
    if (count < expected)
        throw InputError(describePosition(text, array.end) + ": the array ends after "
                         + std::to_string(count) + (count == 1 ? " element" : " elements") + takes);
    // The count now matches exactly, so the decoder neither runs past the last element nor leaves
    // one unread.
    return MatrixDecoder(text, array, width, height).decode(mode);
}

} // namespace rastercode
