// SPDX-License-Identifier: MIT
#pragma once

#include "PixelMatrix.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The text for a packing mode index outside 0..4 (51 characters, blanks at both ends).
inline constexpr std::string_view InvalidModeText
        = " Заданы неверные парамерры - исправьте и повторите ";

inline constexpr int PackingModeCount = 5;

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

// Group packers: n consecutive cells of one line, the first cell as bit n - 1.
int Pack_Row_Byte(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first);
int Pack_Row_Rest(const TPixelMatrix &matrix, std::int32_t row, std::int32_t first, int count);
int Pack_Col_Byte(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first);
int Pack_Col_Rest(const TPixelMatrix &matrix, std::int32_t column, std::int32_t first, int count);

// Stream packing (modes 3 and 4): rows top to bottom, each row from its last column to
// its first, cut into elements of `bits` pixels, the first pixel of an element as bit 0.
// Each element goes to `emit` as soon as it is complete. Sizes below 1 give no element.
void Pack_Stream(int bits, std::int32_t W, std::int32_t H, const TPixelMatrix &matrix,
                 const std::function<void(int)> &emit);

// The number of elements a mode yields for a W x H matrix (0 for sizes below 1 and for
// an invalid mode).
std::int64_t Mass_Element_Count(std::int32_t W, std::int32_t H, std::int32_t mode);

// Writes the array text for the matrix, its size and the packing mode to the sink.
// Throws EConvertError when a cell inside W x H does not read as an integer.
void Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H, std::int32_t mode,
                     MassTextSink &sink);

// The finished text, for callers that need no partial text on failure.
std::string Build_Mass_Text(const TPixelMatrix &matrix, std::int32_t W, std::int32_t H,
                            std::int32_t mode);
