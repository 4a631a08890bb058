// SPDX-License-Identifier: MIT
// image encode and image decode: pictures of any size as the bitmaps that graphics libraries
// draw, and back.
#include "Commands.h"

#include "BitmapLayout.h"
#include "ImageInput.h"
#include "InputError.h"
#include "Picture.h"

#include <optional>

namespace rastercode {

namespace {

constexpr std::string_view ImageEncodeHelp
        = R"(Usage: rastercode image encode [--layout L] [--format F] [--name NAME]
           [--threshold N] [--invert] [--dither D] [PICTURE]

Reads a picture of up to 4096x4096 pixels and writes its bytes in the layout a
graphics library draws from, as a C or Arduino header, a Python module or an
XBM file.

PICTURE is a PNG, JPEG, GIF (its first frame), BMP, WebP or SVG, a PBM, PGM
or PPM (plain or raw), or ASCII art as for 'rastercode encode'. A pixel is set
when its luminance (0 black to 255 white, a transparent pixel white) is below
the threshold.

Options:
  --layout L     how the pixels lie in the bytes:
                   rows-msb  rows from the top, each padded to a byte, the
                             leftmost pixel in bit 7 (drawBitmap; the default)
                   rows-lsb  the same with the leftmost pixel in bit 0
                             (drawXBitmap; XBM's, and the default for xbm)
                   pages     pages of 8 rows from the top, a byte per column,
                             the top pixel in bit 0 (the SSD1306's buffer)
  --format F     c (the default: a header with NAME_WIDTH, NAME_HEIGHT and
                 NAME_BYTES), arduino (the same with PROGMEM), python or xbm
                 (rows-lsb only): the X11 picture file that image tools read,
                 which puts the picture in RAM when compiled; firmware takes
                 the same bytes from --layout rows-lsb with --format c
                 (const) or arduino (PROGMEM, as drawXBitmap reads them)
  --name NAME    the array's name, a name of the format's language that the
                 header does not use already (default picture)
  --threshold N  the luminance, 0..256, below which a pixel is set (default
                 128): 0 sets no pixel, 256 every opaque one; it splits the
                 dithered picture too: ordered dithering varies it around N,
                 error diffusion weighs each pixel with the error it carries
                 against N, so a higher N sets more pixels either way
  --invert       flip the shades first, so that light pixels are set
  --dither D     none (the default), floyd-steinberg, atkinson or ordered
  -h, --help     show this help

Examples:
  rastercode image encode logo.png --layout pages --format arduino \
      --name logo > logo.h
  rastercode image encode --format xbm --name icon icon.png > icon.xbm
)";

constexpr std::string_view ImageDecodeHelp
        = R"(Usage: rastercode image decode [--layout L] [--size WxH] [--pbm | --png OUT]
           [FILE]

Reads the bytes of a picture and writes the picture as ASCII art ('#' set, '.'
clear): what 'rastercode image encode' writes in any format, an XBM file, or a
bare list of bytes ("0x3C, 0x42, ..." with or without braces and a
declaration) given its --size and --layout.

The layout comes from the header's first comment, or is XBM's rows-lsb; the
size from the NAME_WIDTH and NAME_HEIGHT macros, or XBM's name_width and
name_height. --layout and --size give them where the text does not, and must
agree with it where it does. There must be exactly the bytes the size takes.

Options:
  --layout L   rows-msb, rows-lsb or pages (see 'rastercode image encode
               --help')
  --size WxH   the picture's size in pixels, 1..4096 each way
  --pbm        write a raw PBM (P4) instead of ASCII art
  --png OUT    write the picture to the PNG file OUT instead, and nothing to
               standard output
  -h, --help   show this help

Examples:
  rastercode image decode logo.h
  rastercode image decode --png icon.png icon.xbm
  echo '0x3C, 0x42, 0x81, 0x81' | rastercode image decode --layout pages \
      --size 4x8
)";

// A picture whose every pixel came out the same is rarely what was meant (a white logo on
// a transparent background, a photo too light for the threshold): it is written, and
// standard error says so with what to try.
void sayWhenUniform(Context &context, const Picture &picture, const ImageReading &reading)
{
    bool set = false;
    bool clear = false;
    for (int y = 0; y < picture.height() && !(set && clear); ++y)
        for (int x = 0; x < picture.width() && !(set && clear); ++x)
            (picture.pixel(x, y) ? set : clear) = true;
    if (set && clear)
        return;
    const std::string threshold = std::to_string(reading.threshold);
    if (!set)
        context.note("every pixel of the picture is clear, so every byte is 0; "
                     + std::string(reading.invert ? "leave out --invert"
                                                  : "--invert sets the light pixels")
                     + ", or a --threshold above " + threshold + " sets lighter ones");
    else
        context.note("every pixel of the picture is set, so every bit is 1; "
                     + std::string(reading.invert ? "leave out --invert"
                                                  : "--invert sets the light pixels instead")
                     + ", or a --threshold below " + threshold + " sets fewer");
}

class ImageEncodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "image", "encode" }; }
    std::string help() const override { return std::string(ImageEncodeHelp); }
    void declare(Declaration &d) override
    {
        d.option("--layout", m_layout);
        d.option("--format", m_format);
        d.option("--name", m_name);
        d.option("--threshold", m_threshold);
        d.flag("--invert", m_invert);
        d.option("--dither", m_dither);
        d.operand("PICTURE", m_file);
    }
    int run(Context &context) override
    {
        // A picture is one glyph of no character, written by a format of pictures in a
        // layout: its own when it has one, else rows-msb.
        const std::string formatName = m_format.get().value_or("c");
        const GlyphFormat *format = findGlyphFormat(FormatFamily::Picture, formatName);
        if (!format)
            throw UsageError("--format " + formatName + " is unknown; use "
                             + formatNames(FormatFamily::Picture));
        WriteSettings settings;
        settings.single = true;
        settings.layout = m_layout.given()
                ? bitmapLayoutOf(m_layout)
                : format->defaultLayout().value_or(BitmapLayout::RowsMsb);
        settings.name = m_name.get().value_or("picture");
        ImageReading reading;
        if (m_threshold.given()) {
            const NumberText threshold = wholeNumber("threshold", m_threshold.value);
            if (threshold.value < MinThreshold || threshold.value > MaxThreshold)
                throw UsageError("--threshold " + threshold.text + " is outside "
                                 + std::to_string(MinThreshold) + ".."
                                 + std::to_string(MaxThreshold));
            reading.threshold = int(threshold.value);
        }
        reading.invert = m_invert.given();
        if (m_dither.given()) {
            const std::optional<Dither> dither = ditherNamed(m_dither.value);
            if (!dither)
                throw UsageError("--dither " + m_dither.value + " is unknown; use "
                                 + std::string(DitherNames));
            reading.dither = *dither;
        }
        // The name and an XBM's layout are checked before the picture is read.
        format->checkSettings(settings);

        Picture picture;
        context.withInput(m_file,
                          [&](ByteSource &source) { picture = readImage(source, reading); });
        sayWhenUniform(context, picture, reading);
        const Font font({ Glyph(0, std::move(picture)) });
        checkFont(*format, font, settings);
        format->write(font, settings, context.out());
        return ExitSuccess;
    }

private:
    TextOption m_layout;
    TextOption m_format;
    TextOption m_name;
    TextOption m_threshold;
    FlagOption m_invert;
    TextOption m_dither;
    Operand m_file;
};

class ImageDecodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "image", "decode" }; }
    std::string help() const override { return std::string(ImageDecodeHelp); }
    void declare(Declaration &d) override
    {
        d.option("--layout", m_layout);
        d.option("--size", m_size);
        d.flag("--pbm", m_pbm);
        d.option("--png", m_png);
        d.operand("FILE", m_file);
    }
    int run(Context &context) override
    {
        BitmapReading reading;
        if (m_layout.given())
            reading.layout = bitmapLayoutOf(m_layout);
        if (m_size.given()) {
            const auto [width, height] = sizeOption("size", m_size.value, Picture::MaxSide);
            reading.width = width;
            reading.height = height;
        }
        if (m_pbm.given() && m_png.given())
            throw UsageError("--pbm and --png exclude each other: the picture goes to standard "
                             "output or to a PNG file");
        if (m_png.given() && m_png.value.empty())
            throw UsageError("the --png argument is empty (''); give a file name for the "
                             "picture");

        const std::string text = context.read(m_file, MaxBitmapTextBytes);
        const Picture picture = readBitmap(text, reading);
        if (m_png.given()) {
            // Written aside and put in place whole (writePicturePng).
            writePicturePng(picture, m_png.value);
            return ExitSuccess;
        }
        context.print(m_pbm.given() ? rawPbm(picture) : asciiArt(picture));
        return ExitSuccess;
    }

private:
    TextOption m_layout;
    TextOption m_size;
    FlagOption m_pbm;
    TextOption m_png;
    Operand m_file;
};

} // namespace

BitmapLayout bitmapLayoutOf(const TextOption &option)
{
    const std::optional<BitmapLayout> layout = bitmapLayoutNamed(option.value);
    if (!layout)
        throw UsageError("--layout " + option.value + " is unknown; use "
                         + std::string(BitmapLayoutNames));
    return *layout;
}

std::unique_ptr<Subcommand> imageEncodeCommand()
{
    return std::make_unique<ImageEncodeCommand>();
}

std::unique_ptr<Subcommand> imageDecodeCommand()
{
    return std::make_unique<ImageDecodeCommand>();
}

} // namespace rastercode
