// SPDX-License-Identifier: MIT
#pragma once

#include "HexDigits.h"
#include "PackingLayout.h"
#include "PixelMatrix.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The text for a packing mode index outside 0..4 (51 characters, blanks at both ends).
inline constexpr std::string_view InvalidModeText
        = " Заданы неверные парамерры - исправьте и повторите ";

// Receives the array text front to back: replace() once with the header (or the
// invalid-mode text), then append() for each element with the separator that follows
// it, then the closing brace. A conversion error stops the pieces where it happens, so
// whatever the sink holds then is the text up to the failing element.
class MassTextSink
{
public:
    virtual ~MassTextSink() = default;
    virtual void replace(std::string_view text) = 0;
    virtual void append(std::string_view text) = 0;
};

// Keeps the text as it arrives, so that after a failure it holds the partial text.
class MassTextString : public MassTextSink
{
public:
    std::string text;
    void replace(std::string_view piece) override { text.assign(piece); }
    void append(std::string_view piece) override { text.append(piece); }
};

// Group packers: n consecutive cells of one line, the first cell as bit n - 1 (the groups
// of modes 0 to 2, see PackingLayout.h).
int Pack_Row_Byte(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first);
int Pack_Row_Rest(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first, int count);
int Pack_Col_Byte(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first);
int Pack_Col_Rest(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first, int count);

// Stream packing (modes 3 and 4): rows top to bottom, each row from its last column to
// its first, cut into elements of `bits` pixels (8 or 7), the first pixel of an element as bit 0.
// Each element goes to `emit` as soon as it is complete. Sizes below 1 give no element.
void Pack_Stream(int bits, std::int32_t W, std::int32_t H, const TPixelMatrix &matrix,
                 const std::function<void(int)> &emit);

// The number of elements a mode yields for a W x H matrix (0 for sizes below 1 and for
// an invalid mode).
std::int64_t Mass_Element_Count(std::int32_t W, std::int32_t H, std::int32_t mode);

// The text before the first element: "Simb_H_5x7  - {".
std::string Mass_Text_Header(std::int32_t W, std::int32_t H, std::int32_t mode);

// One element as the array text writes it, "0x1F", appended to `text`.
inline void Append_Mass_Element(std::string &text, unsigned value)
{
    text += "0x";
    Append_Hex(text, value, 2);
}

// The array text of any W x H picture in a packing mode: isSet(column, row) tells a set
// pixel and may throw, which stops the text after the last whole element. The header (or
// the invalid-mode text) goes to the sink with replace(), then each element with the
// separator that follows it, then the closing brace.
template<typename IsSet>
void Write_Mass_Text(std::int32_t W, std::int32_t H, std::int32_t mode, IsSet isSet,
                     MassTextSink &sink)
{
    if (!PackingLayout::isMode(mode)) {
        sink.replace(InvalidModeText);
        return;
    }
    sink.replace(Mass_Text_Header(W, H, mode));
    const PackingLayout layout(mode, W, H);
    std::int64_t left = layout.elementCount();
    std::string element;
    layout.packAll(isSet, [&](unsigned value) {
        element.clear();
        Append_Mass_Element(element, value);
        // The count is known in advance, so the last element goes out without a separator.
        if (--left > 0)
            element += ", ";
        sink.append(element);
    });
    sink.append("}");
}

// Writes the array text for the matrix, its size and the packing mode to the sink: a cell
// is set when its text reads as the integer 1. Throws EConvertError when a cell inside
// W x H does not read as an integer.
void Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H, std::int32_t mode,
                     MassTextSink &sink);

// The finished text, for callers that need no partial text on failure.
std::string Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H,
                            std::int32_t mode);
