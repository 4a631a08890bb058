// SPDX-License-Identifier: MIT
#include "MatrixCodec.h"

#include "ArrayReader.h"
#include "Counted.h"
#include "InputError.h"
#include "SourceText.h"

#include <MassText.h>

#include <stdexcept>

namespace glyph {

namespace {

// A size as the messages quote it, width first: "5x7".
std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Takes a zero-based start and words it counting from one: first 4 and count 1 give "column 5",
// first 0 and count 8 give "columns 1 to 8".
std::string span(const char *one, const char *many, std::int64_t first, int count)
{
    if (count == 1)
        return std::string(one) + " " + std::to_string(first + 1);
    return std::string(many) + " " + std::to_string(first + 1) + " to "
            + std::to_string(first + count);
}

// Why an element may be no larger than its group's mask, in words.
std::string holds(const PackingLayout &layout, const PackedGroup &group, unsigned value)
{
    const int count = group.count;
    switch (group.order) {
    case PackingOrder::Rows:
    case PackingOrder::Columns: {
        const std::string pixels = group.order == PackingOrder::Rows
                ? "row " + std::to_string(group.row + 1) + ", "
                        + span("column", "columns", group.column, count)
                : "column " + std::to_string(group.column + 1) + ", "
                        + span("row", "rows", group.row, count);
        return (count == 1 ? "it holds the one pixel of "
                           : "it holds the " + std::to_string(count) + " pixels of ")
                + pixels;
    }
    case PackingOrder::Stream:
        // Two different faults can end up here. A bit at or above elementBits() is too high for
        // any element of the mode: with 7 bits, 0x80 >> 7 is 1. Without such a bit the value would
        // suit a full element, so the cause must be that the last one holds fewer pixels.
        if (value >> layout.elementBits())
            return "mode " + std::to_string(layout.mode()) + " packs "
                    + std::to_string(layout.elementBits()) + " pixels an element";
        return "the last element holds only the last " + std::to_string(count)
                + (count == 1 ? " pixel" : " pixels");
    }
    return {};
}

// Wording for the message decodeMatrixArray gives when headerFitsMode refuses; the two switches
// must name the same modes for each kind.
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

// A row header leaves two modes possible, so the mode cannot be derived from the header alone and
// has to be given by the caller.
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
    return false;
}

// One size of the header: in range, and equal to the setting when one is given.
int headerSize(std::string_view text, std::size_t offset, Setting setting, std::int64_t value,
               std::optional<int> given)
{
    const std::string name(setting == Setting::Width ? "width" : "height");
    // Tested on the 64-bit value, before the cast at the end narrows it to int; a huge number
    // would otherwise wrap and could pass as a small size.
    if (value < 1 || value > PackingMaxSize)
        throw InputError::at(text, offset,
                             "the header's " + name + " " + std::to_string(value)
                                     + " is outside 1.." + std::to_string(PackingMaxSize));
    // The setting is a cross-check and does not override the header: header 5 with setting 5
    // passes, header 5 with setting 6 is refused, and no setting accepts the header's value.
    if (given && *given != value)
        throw InputError::about(setting,
                                "the header's " + name + " is " + std::to_string(value) + ", but ",
                                " is " + std::to_string(*given), Fault::Input)
                .atText(text, offset);
    return int(value);
}

} // namespace

bool isPackingMode(std::int64_t mode)
{
    return PackingLayout::isMode(mode);
}

// Also false for a picture without width or height, which encodeMatrix does not refuse by its own
// size test.
bool fitsPackingModes(const Picture &picture)
{
    return picture.width() >= 1 && picture.width() <= PackingMaxSize && picture.height() >= 1
            && picture.height() <= PackingMaxSize;
}

// Gives the elements as numbers in packing order, where encodeMatrix gives them as text.
std::vector<unsigned> matrixElements(const Picture &picture, int mode)
{
    std::vector<unsigned> values;
    values.reserve(std::size_t(PackingMaxElements));
    packMatrix(picture, mode, [&](unsigned value) { values.push_back(value); });
    return values;
}

// Only the upper limit is tested here. The picture is not copied: the writer asks for each pixel
// through the callback, column first, and the text collects in the sink.
std::string encodeMatrix(const Picture &picture, int mode)
{
    if (picture.width() > PackingMaxSize || picture.height() > PackingMaxSize)
        throw InputError("the picture is " + sizeText(picture.width(), picture.height())
                         + " pixels, larger than the " + sizeText(PackingMaxSize, PackingMaxSize)
                         + " the packing modes take");
    MassTextString sink;
    Write_Mass_Text(
            picture.width(), picture.height(), mode,
            [&](std::int64_t column, std::int64_t row) {
                return picture.pixel(int(column), int(row));
            },
            sink);
    // The move is needed because sink.text is a member, not a local variable, and a plain return
    // would copy the whole text.
    return std::move(sink.text);
}

Picture decodeMatrix(std::string_view text, int mode, std::optional<int> width,
                     std::optional<int> height)
{
    return decodeMatrixArray(text, readArray(text), mode, width, height);
}

// Settles the size, then leaves the elements to decodeMatrixElements. With a header, the width and
// height arguments are optional and must agree with it; without one, they are the only source of
// the size and both are required.
Picture decodeMatrixArray(std::string_view text, const ParsedArray &array, int mode,
                          std::optional<int> width, std::optional<int> height)
{
    int W = 0;
    int H = 0;
    if (array.header) {
        const RasterimHeader &header = *array.header;
        // The mode is compared before the sizes, so a text with both faults reports the mode.
        if (!headerFitsMode(header.kind, mode))
            throw InputError::about(Setting::Mode,
                                    "the header '" + std::string(header.prefix) + "' is written in "
                                            + headerModes(header.kind) + ", but ",
                                    " is " + std::to_string(mode), Fault::Input)
                    .atText(text, header.offset);
        W = headerSize(text, header.widthOffset, Setting::Width, header.width, width);
        H = headerSize(text, header.heightOffset, Setting::Height, header.height, height);
    } else {
        // One of the two is not enough: the missing side is not worked out from the number of
        // elements.
        if (!width || !height)
            throw InputError::missing(Setting::Size,
                                      "the array has no Rasterim header to give its size");
        W = *width;
        H = *height;
    }

    return decodeMatrixElements(text, array, mode, W, H);
}

// Mode and size must already be valid, and breaking that is a caller's error, thrown as
// std::invalid_argument. Faults in the text are thrown as InputError with the place they were
// found. Either way no partly filled picture is returned.
Picture decodeMatrixElements(std::string_view text, const ParsedArray &array, int mode, int width,
                             int height)
{
    // Comes before the layout is built, since the layout is computed from these three numbers.
    if (!isPackingMode(mode) || width < 1 || width > PackingMaxSize || height < 1
        || height > PackingMaxSize)
        throw std::invalid_argument("decodeMatrixElements: mode " + std::to_string(mode) + ", size "
                                    + sizeText(width, height));
    const PackingLayout layout(mode, width, height);
    const auto expected = std::size_t(layout.elementCount());
    const std::size_t count = array.elements.size();
    const std::string takes = ", but a " + sizeText(width, height) + " picture in mode "
            + std::to_string(mode) + " takes " + std::to_string(expected);
    // The count is settled before any element is decoded. Indexing is from zero, so
    // elements[expected] is the first surplus one and exists whenever this test holds: with 5
    // expected and 7 given, the error points at elements[5] and calls it element 6.
    if (count > expected)
        throw InputError::at(text, array.elements[expected].offset,
                             "the array has " + counted(count, "element") + takes + "; element "
                                     + std::to_string(expected + 1)
                                     + " here is the first one too many");
    // There is no element to point at when some are missing, so the error is placed at the end of
    // the array.
    if (count < expected)
        throw InputError::at(text, array.end,
                             "the array ends after " + std::to_string(count)
                                     + (count == 1 ? " element" : " elements") + takes);

    Picture picture(width, height);
    for (std::size_t e = 0; e < count; ++e) {
        const ArrayElement &element = array.elements[e];
        // The layout says which pixels element e covers; at an edge of the picture that may be
        // fewer than a full element, with a smaller mask to match.
        const PackedGroup group = layout.group(std::int64_t(e));
        if (element.value > group.mask()) {
            // Capped, not cut off: 0x100000000 cast straight to unsigned would be 0, and the
            // shifts here and in holds() would then miss the high bits and explain the wrong
            // fault.
            const auto value = unsigned(std::min<std::uint64_t>(element.value, 0xFFFFFFFFu));
            // A stream element that sets a bit past the mode's is over its whole width.
            const unsigned maximum
                    = group.order == PackingOrder::Stream && (value >> layout.elementBits())
                    ? (1u << layout.elementBits()) - 1
                    : group.mask();
            throw InputError::at(text, element.offset,
                                 "element " + std::to_string(e + 1) + " of " + std::to_string(count)
                                         + " is "
                                         + quoted(text.substr(element.offset, element.length))
                                         + ", but " + holds(layout, group, value)
                                         + ", so it must be at most " + hexByte(maximum));
        }
        // The picture starts clear: only set pixels are written.
        if (element.value != 0)
            layout.forEachPixel(group, [&](std::int64_t column, std::int64_t row, int bit) {
                // The layout supplies the bit that belongs to each pixel, so the bit order of the
                // modes is not repeated here. The mask test above has already ruled out set bits
                // that belong to no pixel.
                if ((element.value >> bit) & 1)
                    picture.setPixel(int(column), int(row), true);
            });
    }
    return picture;
}

} // namespace glyph
