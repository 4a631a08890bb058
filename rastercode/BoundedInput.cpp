// SPDX-License-Identifier: MIT
#include "BoundedInput.h"

#include "InputError.h"

#include <algorithm>

namespace rastercode {

// Reads input in pieces and throws InputError on a failed read or on too much data. StreamSource
// reports an error only when fread gave nothing, so bytes read before a fault are still delivered.
// readBounded gathers pieces until a read returns zero.
std::size_t StreamSource::read(char *buffer, std::size_t size)
{
    const std::size_t count = std::fread(buffer, 1, size, m_stream);
    if (count == 0 && std::ferror(m_stream))
        throw InputError("cannot read " + m_name);
    return count;
}

std::string readBounded(ByteSource &source, std::size_t limit)
{
    constexpr std::size_t Chunk = 64 * 1024;
    std::string text;
    for (;;) {
        // Ask for at most one byte past the limit: that byte is enough to refuse.
        const std::size_t wanted = std::min(Chunk, limit + 1 - text.size());
        const std::size_t old = text.size();
        text.resize(old + wanted);
        const std::size_t got = source.read(text.data() + old, wanted);
        text.resize(old + got);
        if (got == 0)
            return text;
        // Throwing here keeps text.size() within limit whenever the subtraction above runs again.
        if (text.size() > limit)
            throw InputError("the input is larger than " + std::to_string(limit)
                             + " bytes, far more than any picture or array this program reads");
    }
}

} // namespace rastercode
