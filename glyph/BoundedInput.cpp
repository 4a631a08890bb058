// SPDX-License-Identifier: MIT
#include "BoundedInput.h"

#include "InputError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rastercode {

std::size_t StreamSource::read(char *buffer, std::size_t size)
{
    const std::size_t count = std::fread(buffer, 1, size, m_stream);
    if (count == 0 && std::ferror(m_stream))
        throw InputError(std::string("cannot read it: ") + std::strerror(errno));
    return count;
}

std::string readBounded(ByteSource &source, std::size_t limit, std::size_t expected)
{
    // A small buffer keeps a small input cheap: no large zero-filled string to grow.
    char buffer[16 * 1024];
    std::string text;
    text.reserve(std::min(expected, limit) + 1);
    for (;;) {
        // Ask for at most one byte past the limit: that byte is enough to refuse.
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - text.size());
        const std::size_t got = source.read(buffer, wanted);
        if (got == 0)
            return text;
        text.append(buffer, got);
        if (text.size() > limit)
            throw InputError("the input is larger than " + std::to_string(limit)
                             + " bytes, far more than any picture or array this program reads");
    }
}

} // namespace rastercode
