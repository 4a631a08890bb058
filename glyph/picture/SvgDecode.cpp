// SPDX-License-Identifier: MIT
// SVG through librsvg, rendered by cairo into a picture of the size asked: the fitted size
// when there is a fit, else the SVG's own size.
#include "DecodeParts.h"

#include "InputError.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace glyph::decode {

namespace {

// The owners of the GLib and cairo objects, released however the rendering ends.
struct SvgObjects
{
    GInputStream *stream = nullptr;
    RsvgHandle *handle = nullptr;
    cairo_surface_t *surface = nullptr;
    cairo_t *cairo = nullptr;
    GError *error = nullptr;
    ~SvgObjects()
    {
        if (cairo)
            cairo_destroy(cairo);
        if (surface)
            cairo_surface_destroy(surface);
        if (handle)
            g_object_unref(handle);
        if (stream)
            g_object_unref(stream);
        if (error)
            g_error_free(error);
    }
    std::string errorText() const { return error && error->message ? error->message : "unknown"; }
};

// The SVG's size in pixels at 96 dots an inch: its width and height, or else its viewBox's.
bool intrinsicSize(RsvgHandle *handle, double &width, double &height)
{
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
        return width > 0 && height > 0;
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength lengthWidth;
    RsvgLength lengthHeight;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lengthWidth, &hasHeight, &lengthHeight,
                                         &hasViewBox, &viewBox);
    if (!hasViewBox || !(viewBox.width > 0) || !(viewBox.height > 0))
        return false;
    width = viewBox.width;
    height = viewBox.height;
    return true;
}

} // namespace

DecodedPicture decodeSvg(std::string_view bytes, const Job &job)
{
    SvgObjects svg;
    // From the bytes alone, with no base file: librsvg then resolves no reference to another
    // file (an image, a style sheet, an xlink), so that an SVG cannot make this read any file
    // or reach the network. The default flags keep libxml2's limits against huge documents.
    svg.stream = g_memory_input_stream_new_from_data(bytes.data(), gssize(bytes.size()), nullptr);
    svg.handle = rsvg_handle_new_from_stream_sync(svg.stream, nullptr, RSVG_HANDLE_FLAGS_NONE,
                                                  nullptr, &svg.error);
    if (!svg.handle)
        throw InputError("the SVG cannot be read: " + svg.errorText());
    rsvg_handle_set_dpi(svg.handle, 96.0);
    double width = 0;
    double height = 0;
    if (!intrinsicSize(svg.handle, width, height))
        throw InputError("the SVG states no size: it has neither a width and height in "
                         "absolute units nor a viewBox");
    const double most = 1 << 30;
    const Size stated { int(std::ceil(std::min(width, most))),
                        int(std::ceil(std::min(height, most))) };
    checkStated(job, "SVG", stated.width, stated.height, true);
    const Size size = job.fitting() ? job.fitted(stated) : stated;
    if (job.fitting())
        checkDecoded("SVG", size.width, size.height, " fitted");

    svg.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    if (cairo_surface_status(svg.surface) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    svg.cairo = cairo_create(svg.surface);
    // The document's own size is stretched over the picture's: each way by its own scale, so
    // that a stretched fit fills the picture.
    cairo_scale(svg.cairo, size.width / width, size.height / height);
    const RsvgRectangle viewport { 0, 0, width, height };
    if (!rsvg_handle_render_document(svg.handle, svg.cairo, &viewport, &svg.error))
        throw InputError("the SVG cannot be rendered: " + svg.errorText());
    cairo_surface_flush(svg.surface);

    // cairo's ARGB32: a native 32-bit word of premultiplied samples, alpha in the top byte.
    ColorImage image(size.width, size.height);
    const unsigned char *data = cairo_image_surface_get_data(svg.surface);
    const int stride = cairo_image_surface_get_stride(svg.surface);
    for (int y = 0; y < size.height; ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(data + std::size_t(y) * stride);
        Rgba *out = image.row(y).data();
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t word = row[x];
            const std::uint32_t alpha = word >> 24;
            if (alpha == 0) {
                out[x] = Transparent;
                continue;
            }
            // Rounded as cairo's own PNG writer unpremultiplies.
            const auto unpremultiply = [&](int shift) {
                return std::uint8_t((((word >> shift) & 0xFF) * 255 + alpha / 2) / alpha);
            };
            out[x] = { unpremultiply(16), unpremultiply(8), unpremultiply(0), std::uint8_t(alpha) };
        }
    }
    DecodedPicture picture { "SVG", stated, {} };
    picture.frames.push_back({ std::move(image), 0 });
    return picture;
}

} // namespace glyph::decode
