// SPDX-License-Identifier: MIT
// GIF through giflib's record by record reading: every frame composed onto the logical
// screen as the animation shows it, so that a frame is the whole picture at that moment.
#include "DecodeParts.h"

#include "InputError.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glyph::decode {

namespace {

// The source as giflib reads it. giflib is C that reports errors by return codes, so an
// exception of the source is caught here and its message kept for after.
struct GifInput
{
    ByteSource *source = nullptr;
    bool failed = false; // the source threw
    bool ended = false; // the source ended before giflib had what it asked for
    std::string message;
};

int readGifBytes(GifFileType *gif, GifByteType *buffer, int size)
{
    auto *input = static_cast<GifInput *>(gif->UserData);
    if (input->failed || size <= 0)
        return 0;
    std::size_t done = 0;
    try {
        while (done < std::size_t(size)) {
            const std::size_t got = input->source->read(reinterpret_cast<char *>(buffer) + done,
                                                        std::size_t(size) - done);
            if (got == 0)
                break;
            done += got;
        }
    } catch (const std::exception &error) {
        input->failed = true;
        input->message = error.what();
        return 0;
    }
    if (done < std::size_t(size))
        input->ended = true;
    return int(done);
}

struct GifCloser
{
    GifFileType *gif = nullptr;
    ~GifCloser()
    {
        if (gif)
            DGifCloseFile(gif, nullptr);
    }
};

InputError gifFailed(const GifInput &input, int code)
{
    if (input.failed)
        return InputError(input.message);
    if (input.ended || code == D_GIF_ERR_READ_FAILED)
        return InputError("the GIF is cut short: its data end early");
    const char *text = GifErrorString(code);
    return InputError(std::string("the GIF cannot be read: ") + (text ? text : "unknown error"));
}

// The rows of a frame in the order an interlaced GIF stores them: every 8th from 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    constexpr int Start[] = { 0, 4, 2, 1 };
    constexpr int Step[] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Start[pass]; y < height; y += Step[pass])
            order.push_back(y);
    return order;
}

// A frame's colours: its own table, or the global one. A GIF without either gets a grey of
// each index's value; an index beyond the table is opaque black, as browsers show it.
std::array<Rgba, 256> paletteOf(const ColorMapObject *map)
{
    std::array<Rgba, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[std::size_t(i)]
                = map ? Black : Rgba { std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255 };
    if (map && map->Colors)
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
            colours[std::size_t(i)]
                    = { map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255 };
    return colours;
}

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0; // past the last column
    int bottom = 0;
};

// A frame's rectangle, clipped to the screen.
Rect clipped(const GifImageDesc &desc, Size screen)
{
    const auto clamp = [](long long v, int most) {
        return int(std::clamp<long long>(v, 0, most));
    };
    return { clamp(desc.Left, screen.width), clamp(desc.Top, screen.height),
             clamp((long long)desc.Left + desc.Width, screen.width),
             clamp((long long)desc.Top + desc.Height, screen.height) };
}

// The pixels LZW may unpack for all frames together, those outside the screen included:
// more than the frames can show only by frames far off the screen.
constexpr std::size_t MaxUnpackedPixels = 4 * MaxFramePixels;

} // namespace

DecodedPicture decodeGif(ByteSource &source, const Job &job)
{
    GifInput input;
    input.source = &source;
    int code = 0;
    GifCloser file { DGifOpen(&input, readGifBytes, &code) };
    if (!file.gif)
        throw gifFailed(input, code);
    GifFileType *gif = file.gif;

    // The canvas starts transparent once the first frame tells its size, where the logical
    // screen has none.
    Size screen { gif->SWidth, gif->SHeight };
    if (screen.width > 0 && screen.height > 0)
        checkStated(job, "GIF", screen.width, screen.height);
    ColorImage canvas;
    ColorImage previous; // the canvas before a frame to be undone (disposal 3)
    std::vector<GifPixelType> line;
    std::vector<ImageFrame> frames;
    std::size_t unpacked = 0;
    const GraphicsControlBlock NoControl { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
    GraphicsControlBlock control = NoControl;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            // A GIF cut after a whole frame, or without its trailer, shows what it has.
            if (!frames.empty() && !input.failed)
                break;
            throw gifFailed(input, gif->Error);
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int extension = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &extension, &block) == GIF_ERROR)
                throw gifFailed(input, gif->Error);
            if (extension == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    throw gifFailed(input, gif->Error);
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            throw gifFailed(input, gif->Error);
        const GifImageDesc desc = gif->Image;
        if (canvas.empty()) {
            if (screen.width <= 0 || screen.height <= 0) {
                screen = { desc.Left + desc.Width, desc.Top + desc.Height };
                checkStated(job, "GIF", screen.width, screen.height);
            }
            canvas = ColorImage(screen.width, screen.height, Transparent);
        }
        const std::size_t pixels = std::size_t(screen.width) * std::size_t(screen.height);
        if (job.request.allFrames)
            checkFrames("GIF", frames.size() + 1, pixels);
        unpacked += std::size_t(std::max(desc.Width, 0)) * std::size_t(std::max(desc.Height, 0));
        if (unpacked > MaxUnpackedPixels)
            throw InputError("the GIF's frames unpack to more than "
                             + std::to_string(MaxUnpackedPixels) + " pixels");

        const std::array<Rgba, 256> colours
                = paletteOf(desc.ColorMap ? desc.ColorMap : gif->SColorMap);
        const int transparent = control.TransparentColor;
        const Rect rect = clipped(desc, screen);
        if (control.DisposalMode == DISPOSE_PREVIOUS)
            previous = canvas;
        if (desc.Width > 0 && desc.Height > 0) {
            line.resize(std::size_t(desc.Width));
            for (const int row : rowOrder(desc.Height, desc.Interlace)) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                    throw gifFailed(input, gif->Error);
                const int y = desc.Top + row;
                if (y < rect.top || y >= rect.bottom)
                    continue;
                Rgba *out = canvas.row(y).data();
                for (int x = rect.left; x < rect.right; ++x) {
                    const GifPixelType index = line[std::size_t(x - desc.Left)];
                    if (index != transparent)
                        out[x] = colours[index];
                }
            }
        } else {
            // No pixel to unpack: the frame's data are passed over.
            int codeSize = 0;
            GifByteType *block = nullptr;
            if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
                throw gifFailed(input, gif->Error);
            while (block)
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
                    throw gifFailed(input, gif->Error);
        }
        // GIF delays are hundredths of a second. Browsers show a delay of 0 or 1 as 100 ms;
        // the file's own value is kept here, for the caller to judge.
        frames.push_back({ canvas, control.DelayTime * 10 });
        if (!job.request.allFrames)
            break;
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            // Browsers and ImageMagick clear to transparent, not to the background colour.
            for (int y = rect.top; y < rect.bottom; ++y)
                std::fill(canvas.row(y).begin() + rect.left, canvas.row(y).begin() + rect.right,
                          Transparent);
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = previous;
        }
        control = NoControl;
    }
    if (frames.empty())
        throw InputError("the GIF holds no picture");
    DecodedPicture picture { "GIF", screen, std::move(frames) };
    return picture;
}

} // namespace glyph::decode
