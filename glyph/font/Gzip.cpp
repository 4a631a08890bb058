// SPDX-License-Identifier: MIT
#include "Gzip.h"

#include "Counted.h"
#include "InputError.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace glyph {

// Recognises gzip data by its first two bytes and unpacks it through zlib into one string. The
// loop in gunzip hands zlib its input in pieces and collects the output through a fixed buffer
// until a member ends, then decides from the bytes left over whether to finish, go on to another
// member or refuse. The limit and the offsets in the error messages count over all members
// together.
bool looksLikeGzip(std::string_view bytes)
{
    // A plain char may be signed, and 0x8B would then compare as -117 without the cast.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F
            && static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::string gunzip(std::string_view bytes, std::size_t limit)
{
    z_stream stream {};
    // 16 + MAX_WBITS: gzip framing only, with its header and CRC checked.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw InputError("cannot start unpacking the gzip data");
    // Frees zlib's state on every way out, the throws below included.
    struct End
    {
        z_stream *stream;
        ~End() { inflateEnd(stream); }
    } end { &stream };

    // zlib counts in uInt: feed and take at most that much at a time.
    constexpr std::size_t Step = std::min<std::size_t>(std::numeric_limits<uInt>::max(), 1 << 20);
    std::string out;
    std::size_t used = 0; // input bytes handed to zlib
    std::size_t fed = 0; // of which zlib has taken
    char buffer[64 * 1024];
    for (;;) {
        if (stream.avail_in == 0 && used < bytes.size()) {
            const std::size_t piece = std::min(Step, bytes.size() - used);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data() + used));
            stream.avail_in = static_cast<uInt>(piece);
            used += piece;
        }
        const uInt before = stream.avail_in;
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_NO_FLUSH);
        fed += before - stream.avail_in;
        const std::size_t produced = sizeof buffer - stream.avail_out;
        // Checked before the append, so `out` never grows past the limit; the excess stays in
        // `buffer`.
        if (out.size() + produced > limit)
            throw InputError("the gzip data unpack to more than " + std::to_string(limit)
                             + " bytes, the most that is read of them");
        out.append(buffer, produced);

        if (status == Z_STREAM_END) {
            // Another member may follow; zero bytes pad some files to a block.
            const std::string_view rest = bytes.substr(fed);
            if (rest.find_first_not_of('\0') == std::string_view::npos)
                return out;
            if (!looksLikeGzip(rest))
                throw InputError("bytes that are not gzip data follow the gzip data, "
                                 + counted(fed, "byte") + " into the file");
            inflateReset(&stream);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data() + fed));
            stream.avail_in = 0;
            // Bytes after the member may already have been handed over, so `used` steps back to
            // `fed` and the next pass feeds them again.
            used = fed;
            continue;
        }
        // A lack of progress is an error only once all input was handed over; otherwise the next
        // pass supplies more.
        if (status == Z_BUF_ERROR || (status == Z_OK && produced == 0 && stream.avail_in == 0)) {
            if (used >= bytes.size())
                throw InputError("the gzip data end early, after "
                                 + counted(out.size(), "unpacked byte"));
            continue;
        }
        if (status != Z_OK) {
            const char *why = stream.msg ? stream.msg : "damaged data";
            throw InputError(std::string("the gzip data are damaged (") + why + "), "
                             + counted(fed, "byte") + " into the file");
        }
    }
}

} // namespace glyph
