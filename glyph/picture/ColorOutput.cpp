// SPDX-License-Identifier: MIT
#include "ColorOutput.h"

#include "InputError.h"
#include "ScratchFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace glyph {

namespace {

// Encodes a decoded picture as an 8-bit PNG on disk or as a netpbm file in memory. Both ways share
// sampleRow, which lays out one row of samples for the chosen kind, so both carry the same bytes
// for a row. The kind comes from the caller and is not checked against the pixels; colorOutputKind
// finds the least one that loses nothing. In the PNG path, libpng reports a failure through
// onError, which stores the text in WriteState and jumps back into writePng; that returns false,
// and writeColorPng turns it into an InputError.
struct WriteState
{
    std::jmp_buf jump;
    char message[200] = "";
};

void onError(png_structp png, png_const_charp message)
{
    // The same pointer that writePng hands to png_create_write_struct, so text and jump target
    // belong to this one write.
    auto *state = static_cast<WriteState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    // libpng requires its error handler not to return, so control goes back to the setjmp in
    // writePng.
    std::longjmp(state->jump, 1);
}

// Given so that libpng does not use its default handler, which prints warnings to stderr.
void onWarning(png_structp, png_const_charp) { }

int channels(ColorOutputKind kind)
{
    return kind == ColorOutputKind::Grey ? 1 : kind == ColorOutputKind::Rgb ? 3 : 4;
}

// The samples of one row in the kind's channels.
void sampleRow(const ColorImage &image, int y, ColorOutputKind kind, std::uint8_t *out)
{
    for (const Rgba &p : image.row(y)) {
        *out++ = p.r;
        // Grey takes the red sample alone, which is the pixel's value only while r, g and b are
        // equal.
        if (kind == ColorOutputKind::Grey)
            continue;
        *out++ = p.g;
        *out++ = p.b;
        if (kind == ColorOutputKind::Rgba)
            *out++ = p.a;
    }
}

// No C++ object with a destructor lives between setjmp and longjmp: the row buffer is the
// caller's.
bool writePng(std::FILE *file, const ColorImage &image, ColorOutputKind kind,
              std::vector<std::uint8_t> &row, WriteState &state)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    // The direct call gives 0 and goes on; after onError's jump it gives 1 and cleans up here. png
    // and info are not changed after this point, so their values still hold after the jump.
    if (setjmp(state.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const int type = kind == ColorOutputKind::Grey ? PNG_COLOR_TYPE_GRAY
            : kind == ColorOutputKind::Rgb         ? PNG_COLOR_TYPE_RGB
                                                   : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        sampleRow(image, y, kind, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

ColorOutputKind colorOutputKind(const ColorImage &image)
{
    bool grey = true;
    for (const Rgba &p : image.pixels()) {
        if (p.a != 255)
            return ColorOutputKind::Rgba;
        // A coloured pixel cannot end the loop, since a later one may still be translucent and
        // need Rgba. A picture without pixels comes out as Grey.
        grey = grey && p.r == p.g && p.g == p.b;
    }
    return grey ? ColorOutputKind::Grey : ColorOutputKind::Rgb;
}

void writeColorPng(const ColorImage &image, ColorOutputKind kind, const std::string &path)
{
    const auto fail = [&](const std::string &message) {
        return InputError(message, InputPlace { path, 0, 0, std::nullopt });
    };
    if (image.empty())
        throw fail("a picture without pixels cannot be a PNG");
    // An InputError raised inside is caught below and thrown again with the path as its place,
    // keeping its message.
    try {
        ScratchFile file(path);
        std::vector<std::uint8_t> row(std::size_t(image.width()) * std::size_t(channels(kind)));
        WriteState state;
        if (!writePng(file.stream(), image, kind, row, state))
            throw InputError(std::string("cannot write the picture: ") + state.message);
        // Reached only after writePng succeeded; until then nothing takes the place of `path`.
        file.commit();
    } catch (const InputError &error) {
        throw fail(error.message());
    }
}

std::string netpbm(const ColorImage &image, ColorOutputKind kind)
{
    const std::string size = std::to_string(image.width()) + " " + std::to_string(image.height());
    std::string text;
    switch (kind) {
    case ColorOutputKind::Grey:
        text = "P5\n" + size + "\n255\n";
        break;
    case ColorOutputKind::Rgb:
        text = "P6\n" + size + "\n255\n";
        break;
    case ColorOutputKind::Rgba:
        text = "P7\nWIDTH " + std::to_string(image.width()) + "\nHEIGHT "
                + std::to_string(image.height())
                + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        break;
    }
    const std::size_t header = text.size();
    const std::size_t rowSize = std::size_t(image.width()) * std::size_t(channels(kind));
    // The rows are written straight into the string behind the header. A 2 x 1 Rgb picture has an
    // 11-byte header and 6 bytes of samples, 17 in all.
    text.resize(header + rowSize * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        sampleRow(
                image, y, kind,
                reinterpret_cast<std::uint8_t *>(text.data() + header + std::size_t(y) * rowSize));
    return text;
}

} // namespace glyph
