// SPDX-License-Identifier: MIT
// JPEG through libjpeg (libjpeg-turbo): grey, YCbCr, RGB, CMYK and YCCK, baseline or
// progressive, decoded at a reduced scale (the scaled inverse DCT, M/8) when the picture is
// to be fitted to a smaller size. The EXIF orientation is not applied: the picture comes
// as it is stored, as ImageMagick's convert gives it.
#include "DecodeParts.h"

#include "InputError.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace glyph::decode {

namespace {

// A progressive JPEG's scans each go over the whole picture: a small file of many scans
// costs time out of proportion to its size. Encoders write about ten.
constexpr int MaxScans = 1000;

// The memory libjpeg may take for itself (the coefficients of a progressive picture); one
// that needs more is refused, as libjpeg has no files to spill to.
constexpr long MaxJpegMemory = 512L << 20;

struct JpegState
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    bool tooManyScans = false;
    bool created = false;
};

// libjpeg calls these from its C frames: they leave by longjmp to the stage that called
// libjpeg, skipping no C++ object.
void onJpegError(j_common_ptr common)
{
    // The error manager is the first member of JpegState's error, and the state's address
    // is kept in client_data.
    auto *state = static_cast<JpegState *>(common->client_data);
    (*common->err->format_message)(common, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings (corrupt data that libjpeg reads past, a picture cut short that it fills with
// grey) are not faults: the picture shows as a browser would show it.
void onJpegMessage(j_common_ptr, int) { }

void onJpegProgress(j_common_ptr common)
{
    auto *info = reinterpret_cast<j_decompress_ptr>(common);
    auto *state = static_cast<JpegState *>(common->client_data);
    if (info->input_scan_number > MaxScans) {
        state->tooManyScans = true;
        std::longjmp(state->jump, 1);
    }
}

// Each stage's libjpeg calls in a frame of plain data, as the PNG reader's.
bool readJpegHeader(JpegState &state, std::string_view bytes)
{
    if (setjmp(state.jump))
        return false;
    jpeg_create_decompress(&state.info);
    state.created = true;
    state.info.client_data = &state;
    state.info.mem->max_memory_to_use = MaxJpegMemory;
    state.progress.progress_monitor = onJpegProgress;
    state.info.progress = &state.progress;
    jpeg_mem_src(&state.info, reinterpret_cast<const unsigned char *>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&state.info, TRUE);
    return true;
}

// The output size at the scale `eighths`/8.
bool scaleJpeg(JpegState &state, int eighths, Size &output)
{
    if (setjmp(state.jump))
        return false;
    state.info.scale_num = unsigned(eighths);
    state.info.scale_denom = 8;
    jpeg_calc_output_dimensions(&state.info);
    output = { int(state.info.output_width), int(state.info.output_height) };
    return true;
}

// Decodes into the picture's rows: RGBA straight from libjpeg's colour conversion, or CMYK
// through `row` for conversion here.
bool readJpegRows(JpegState &state, ColorImage &image, std::vector<std::uint8_t> &row, bool cmyk,
                  bool invertedCmyk)
{
    if (setjmp(state.jump))
        return false;
    jpeg_start_decompress(&state.info);
    const int width = image.width();
    while (state.info.output_scanline < state.info.output_height) {
        const int y = int(state.info.output_scanline);
        if (!cmyk) {
            JSAMPROW rows[1] = { reinterpret_cast<JSAMPROW>(image.row(y).data()) };
            jpeg_read_scanlines(&state.info, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_read_scanlines(&state.info, rows, 1);
        Rgba *out = image.row(y).data();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t *p = row.data() + std::size_t(x) * 4;
            // Adobe's JPEGs store the inks inverted (255 no ink), others as they are.
            const unsigned c = invertedCmyk ? p[0] : 255u - p[0];
            const unsigned m = invertedCmyk ? p[1] : 255u - p[1];
            const unsigned yellow = invertedCmyk ? p[2] : 255u - p[2];
            const unsigned k = invertedCmyk ? p[3] : 255u - p[3];
            out[x] = { std::uint8_t((c * k + 127) / 255), std::uint8_t((m * k + 127) / 255),
                       std::uint8_t((yellow * k + 127) / 255), 255 };
        }
    }
    return true;
}

// Destroys libjpeg's structures however the reading ends.
struct JpegGuard
{
    JpegState &state;
    ~JpegGuard()
    {
        if (state.created)
            jpeg_destroy_decompress(&state.info);
    }
};

} // namespace

DecodedPicture decodeJpeg(std::string_view bytes, const Job &job)
{
    JpegState state;
    std::memset(&state.info, 0, sizeof state.info);
    state.info.err = jpeg_std_error(&state.error);
    state.error.error_exit = onJpegError;
    state.error.emit_message = onJpegMessage;
    std::memset(&state.progress, 0, sizeof state.progress);
    JpegGuard guard { state };
    const auto failed = [&]() -> InputError {
        if (state.tooManyScans)
            return InputError("the JPEG has more than " + std::to_string(MaxScans)
                              + " progressive scans");
        if (state.error.msg_code == JERR_NO_BACKING_STORE)
            return InputError("the JPEG needs more than " + std::to_string(MaxJpegMemory >> 20)
                              + " MiB to decode");
        return InputError(std::string("the JPEG cannot be read: ") + state.message);
    };
    // jpeg_create_decompress sets client_data to null: the error handlers need the state
    // from the start.
    state.info.client_data = &state;
    if (!readJpegHeader(state, bytes))
        throw failed();
    const Size stated { int(state.info.image_width), int(state.info.image_height) };
    checkStated(job, "JPEG", stated.width, stated.height, true);

    // The least scale whose picture is still at least the fitted size each way.
    Size output;
    int eighths = 8;
    if (job.fitting()) {
        const Size wanted = job.fitted(stated);
        for (eighths = 1; eighths < 8; ++eighths) {
            if (!scaleJpeg(state, eighths, output))
                throw failed();
            if (output.width >= wanted.width && output.height >= wanted.height)
                break;
        }
    }
    if (!scaleJpeg(state, eighths, output))
        throw failed();
    if (job.fitting())
        checkDecoded("JPEG", output.width, output.height, eighths < 8 ? " once reduced" : "");

    const J_COLOR_SPACE space = state.info.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    state.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    ColorImage image(output.width, output.height);
    std::vector<std::uint8_t> row(cmyk ? std::size_t(output.width) * 4 : 0);
    if (!readJpegRows(state, image, row, cmyk, state.info.saw_Adobe_marker))
        throw failed();
    DecodedPicture picture { "JPEG", stated, {} };
    picture.frames.push_back({ std::move(image), 0 });
    return picture;
}

} // namespace glyph::decode
