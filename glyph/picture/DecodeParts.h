// SPDX-License-Identifier: MIT
// What the picture decoders share, inside the library: the size rules, the bounded source,
// and one entry a kind. PictureDecode.cpp tells the kinds apart and calls them.
#pragma once

#include "PictureDecode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace glyph::decode {

// What a decoding is for.
struct Job
{
    DecodeRequest request;
    // For readImage: a 1-bit picture, at most Picture::MaxSide a side, refused in that
    // picture's words ("pictures are 1x1 to 4096x4096").
    bool mono = false;

    bool fitting() const { return request.fit.width > 0 && request.fit.height > 0; }
    // The size to decode at least, where a decoder reduces as it decodes.
    Size fitted(Size stated) const { return fittedSize(stated, request.fit, request.stretch); }
};

std::string sizeText(long long width, long long height);

// Throws unless a picture of width x height, as its file states it, may be decoded: at
// least 1x1, and at most MaxWholeSide a side without a fit. With a fit, one that the
// decoder does not reduce (`reducible` false) must be within checkDecoded's bounds too; a
// reducible one is checked at the size it decodes to.
void checkStated(const Job &job, std::string_view kind, long long width, long long height,
                 bool reducible = false);

// Throws unless a picture decoded at width x height is within MaxDecodedSide and
// ColorImage::MaxPixels. `how` says what size it is ("" for the stated one, " once reduced").
void checkDecoded(std::string_view kind, long long width, long long height,
                  std::string_view how = "");

// Throws unless an animation of `frames` frames of `pixels` each is within MaxFrames and
// MaxFramePixels.
void checkFrames(std::string_view kind, std::size_t frames, std::size_t pixels);

// The first bytes, already read to tell the kind, then the rest of the source; every byte
// counts against the limit.
class PrefixSource : public ReplaySource
{
public:
    PrefixSource(std::string prefix, ByteSource &rest, std::size_t limit)
        : ReplaySource(std::move(prefix), rest), m_limit(limit)
    {
    }
    std::size_t read(char *buffer, std::size_t size) override;

private:
    std::size_t m_limit;
    std::size_t m_total = 0;
};

// The decoders of the kinds that libraries (or this file's reader) decode from the whole
// file at once; GIF reads the source as giflib asks.
DecodedPicture decodeJpeg(std::string_view bytes, const Job &job);
DecodedPicture decodeGif(ByteSource &source, const Job &job);
DecodedPicture decodeBmp(std::string_view bytes, const Job &job);
DecodedPicture decodeWebp(std::string_view bytes, const Job &job);
DecodedPicture decodeSvg(std::string_view bytes, const Job &job);

// decodePicture, for a job of either kind (readImage's too).
DecodedPicture decodeAny(ByteSource &source, const Job &job, std::size_t limit);

} // namespace glyph::decode
