// SPDX-License-Identifier: MIT
#pragma once

#include "Picture.h"

#include <PackingLayout.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

struct ParsedArray;

// True for the packing modes Rasterim offers, 0 to 4.
bool isPackingMode(std::int64_t mode);

// Pictures the packing modes take: 1 to PackingMaxSize pixels each way.
bool fitsPackingModes(const Picture &picture);

// The element values of a picture in a packing mode 0..4, in order, each to `emit` as the
// matrix core's layout packs it: what a table row holds. The picture must fit the modes.
template<typename Emit>
void packMatrix(const Picture &picture, int mode, Emit emit)
{
    PackingLayout(mode, picture.width(), picture.height())
            .packAll([&](std::int64_t column,
                         std::int64_t row) { return picture.pixel(int(column), int(row)); },
                     emit);
}

// The values packMatrix emits.
std::vector<unsigned> matrixElements(const Picture &picture, int mode);

// Rasterim's array text for the picture in a packing mode 0..4, written by the matrix core
// exactly as the window writes it (no newline). Throws InputError for a picture larger
// than PackingMaxSize either way.
std::string encodeMatrix(const Picture &picture, int mode);

// The inverse of encodeMatrix. The size comes from the header of Rasterim's own line
// and, where given, must agree with `width` and `height`; a list without that header
// needs both. Throws InputError: for a fault in the text, and with Fault::MissingSetting
// (Setting::Size) when the size is not known.
Picture decodeMatrix(std::string_view text, int mode, std::optional<int> width,
                     std::optional<int> height);

// decodeMatrix for an array already read from `text`.
Picture decodeMatrixArray(std::string_view text, const ParsedArray &array, int mode,
                          std::optional<int> width, std::optional<int> height);

// Decodes an array already read, for a size the packing modes take and a mode 0..4,
// whatever its header says: the element count and every element's bits are checked
// against the layout. `text` is what `array` was read from, for the positions in
// messages. Throws InputError.
Picture decodeMatrixElements(std::string_view text, const ParsedArray &array, int mode, int width,
                             int height);

} // namespace glyph
