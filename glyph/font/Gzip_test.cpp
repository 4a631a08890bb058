// SPDX-License-Identifier: MIT
#include "Gzip.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

using namespace glyph;

namespace {

// gzip data made by zlib itself, one member.
std::string gzip(const std::string &plain)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the worst case, so that one deflate call with Z_FINISH can reach Z_STREAM_END;
    // total_out then gives the size to cut back to.
    std::string out(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Turns the outcome into text to compare: the message of an InputError, or "no error" when gunzip
// returns. Other exceptions pass through and fail the test.
std::string errorOf(const std::string &bytes, std::size_t limit)
{
    try {
        gunzip(bytes, limit);
    } catch (const InputError &error) {
        return error.what();
    }
    return "no error";
}

TEST(Gzip, UnpacksWhatZlibPacks)
{
    std::string varied;
    // The 300000 bytes need at least five fills of gunzip's 65536-byte buffer. The largest
    // product, 299999 * 7919 = 2375692081, still fits 32 unsigned bits.
    for (unsigned i = 0; i < 300000; ++i)
        varied += static_cast<char>((i * 7919) >> 3);
    struct Case
    {
        const char *name;
        std::string packed;
        std::string plain;
    };
    const std::vector<Case> cases = {
        { "empty", gzip(""), "" },
        { "text", gzip("STARTFONT 2.1\n"), "STARTFONT 2.1\n" },
        { "more than one buffer", gzip(varied), varied },
        { "two members in a row", gzip("abc") + gzip("def"), "abcdef" },
        { "zero padding after it", gzip("abc") + std::string(100, '\0'), "abc" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(looksLikeGzip(c.packed));
        // The limit equals the unpacked size, so this also checks that reaching it exactly is
        // allowed: 6 for the two members together, 0 for the empty text.
        EXPECT_EQ(gunzip(c.packed, c.plain.size()), c.plain);
    }
    EXPECT_FALSE(looksLikeGzip("STARTFONT"));
    // The first byte matches but there is no second, so the length test has to decide.
    EXPECT_FALSE(looksLikeGzip("\x1F"));
}

TEST(Gzip, RefusesDamagedShortAndOverlongData)
{
    const std::string packed = gzip(std::string(5000, 'a') + "the end");
    std::string badCrc = packed;
    // The trailer is 8 bytes, the CRC and then the length, 4 each; the sixth byte from the end is
    // the third of the CRC.
    badCrc[badCrc.size() - 6] ^= 0x55; // in the CRC of the trailer
    std::string badDeflate = packed;
    badDeflate[10] = '\xFF'; // the first byte of the deflate stream: a reserved block type
    struct Case
    {
        const char *name;
        std::string bytes;
        std::size_t limit;
        std::string message;
    };
    // The offsets show how far zlib read: a wrong CRC is found after its 4 bytes, with the 4
    // length bytes unread, and the bad block type in byte 11, right after the 10-byte header.
    // Cutting off 4 bytes leaves the CRC whole, so all 5000 + 7 bytes come out before the end is
    // missed.
    const std::vector<Case> cases = {
        { "cut in the middle", packed.substr(0, packed.size() / 2), 1 << 20,
          "the gzip data end early, after 0 unpacked bytes" },
        { "cut before the trailer", packed.substr(0, packed.size() - 4), 1 << 20,
          "the gzip data end early, after 5007 unpacked bytes" },
        { "a wrong checksum", badCrc, 1 << 20,
          "the gzip data are damaged (incorrect data check), " + std::to_string(packed.size() - 4)
                  + " bytes into the file" },
        { "a broken deflate stream", badDeflate, 1 << 20,
          "the gzip data are damaged (invalid block type), 11 bytes into the file" },
        { "trailing bytes that are no member", packed + "junk", 1 << 20,
          "bytes that are not gzip data follow the gzip data, " + std::to_string(packed.size())
                  + " bytes into the file" },
        { "one byte over the limit", packed, 5006,
          "the gzip data unpack to more than 5006 bytes, the most that is read of them" },
        // A megabyte of zeros packs to about a kilobyte: refused once the limit is passed.
        { "a bomb", gzip(std::string(1 << 20, '\0')), 1000,
          "the gzip data unpack to more than 1000 bytes, the most that is read of them" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.bytes, c.limit), c.message);
    }
}

} // namespace
