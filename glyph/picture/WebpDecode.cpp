// SPDX-License-Identifier: MIT
// WebP through libwebp: a still picture (lossy or lossless, alpha or not) decoded straight
// into the picture's pixels; an animation through libwebpdemux's frame decoder, which
// composes each frame onto the canvas.
#include "DecodeParts.h"

#include "InputError.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace glyph::decode {

namespace {

// Checks the size the header states, then decodes a still picture into one frame, or an animation
// into its first frame or all of them, as RGBA with straight alpha. decodeWebp is the entry; it
// hands the header's size to decodeAnimation, which insists that the demuxer reports the same
// canvas because its copies rest on that size. Failures that libwebp reports become InputError,
// with statusText wording those of the header.
std::string statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OK:
        return "no error";
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "an invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "its data are not valid";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "it uses a feature libwebp does not read";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_USER_ABORT:
        return "decoding stopped";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "it is cut short";
    }
    return "unknown error";
}

// Owns the decoder, so that a throw from within decodeAnimation's loop releases it too.
struct AnimationDecoder
{
    WebPAnimDecoder *decoder = nullptr;
    ~AnimationDecoder()
    {
        if (decoder)
            WebPAnimDecoderDelete(decoder);
    }
};

std::vector<ImageFrame> decodeAnimation(std::string_view bytes, const Job &job, Size canvas)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw InputError("the WebP cannot be read: libwebp is of another version");
    options.color_mode = MODE_RGBA; // straight alpha
    options.use_threads = 0;
    // Points into `bytes` without a copy: they must stay unchanged for as long as the decoder
    // lives.
    const WebPData data { reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size() };
    AnimationDecoder animation { WebPAnimDecoderNew(&data, &options) };
    if (!animation.decoder)
        throw InputError("the WebP animation cannot be read: its data are not valid");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(animation.decoder, &info))
        throw InputError("the WebP animation cannot be read: its data are not valid");
    // The memcpy below takes canvas.width * canvas.height pixels from a buffer that libwebpdemux
    // sized by its own canvas, so the two sizes must agree.
    if (int(info.canvas_width) != canvas.width || int(info.canvas_height) != canvas.height)
        throw InputError("the WebP animation's canvas is not the size its header states");
    const std::size_t pixels = std::size_t(canvas.width) * std::size_t(canvas.height);
    // The count matters only when each frame is kept; otherwise the loop stops after the first.
    if (job.request.allFrames)
        checkFrames("WebP", info.frame_count, pixels);
    std::vector<ImageFrame> frames;
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(animation.decoder)) {
        std::uint8_t *pixelsOut = nullptr;
        int timestamp = 0; // when the frame ends, in ms
        if (!WebPAnimDecoderGetNext(animation.decoder, &pixelsOut, &timestamp))
            throw InputError("the WebP animation cannot be read: frame "
                             + std::to_string(frames.size() + 1) + " is not valid");
        ColorImage image(canvas.width, canvas.height);
        // The buffer belongs to the decoder, which reuses it for the next frame, hence the copy.
        // One memcpy covers the picture because its rows follow each other without padding, 4
        // bytes a pixel.
        std::memcpy(image.row(0).data(), pixelsOut, pixels * 4);
        // Timestamps count from the start of the animation: ends at 100 and 250 ms give durations
        // of 100 and 150.
        frames.push_back({ std::move(image), timestamp - previous });
        previous = timestamp;
        if (!job.request.allFrames)
            break;
    }
    if (frames.empty())
        throw InputError("the WebP animation has no frame");
    return frames;
}

} // namespace

DecodedPicture decodeWebp(std::string_view bytes, const Job &job)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, bytes.size(), &features);
    if (status != VP8_STATUS_OK)
        throw InputError("the WebP cannot be read: " + statusText(status));
    // An animation's size is its canvas's.
    const Size size { features.width, features.height };
    // Comes before the pixels are allocated, since the size is only what the header claims.
    checkStated(job, "WebP", size.width, size.height);
    DecodedPicture picture { "WebP", size, {} };
    if (features.has_animation) {
        picture.frames = decodeAnimation(bytes, job, size);
        return picture;
    }
    ColorImage image(size.width, size.height);
    const std::size_t stride = std::size_t(size.width) * 4;
    if (!WebPDecodeRGBAInto(data, bytes.size(),
                            reinterpret_cast<std::uint8_t *>(image.row(0).data()),
                            stride * std::size_t(size.height), int(stride)))
        throw InputError("the WebP cannot be read: its data are not valid or cut short");
    picture.frames.push_back({ std::move(image), 0 });
    return picture;
}

} // namespace glyph::decode
