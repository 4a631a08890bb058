// SPDX-License-Identifier: MIT
// image encode and image decode: pictures of any size as the bitmaps that graphics libraries
// draw, and back.
#include "Commands.h"

#include "BitmapLayout.h"
#include "ColorOutput.h"
#include "ColorReduce.h"
#include "ImageInput.h"
#include "ImageShape.h"
#include "InputError.h"
#include "Picture.h"
#include "PictureArray.h"
#include "PictureDecode.h"

#include <algorithm>
#include <optional>

namespace rastercode {

namespace {

// Turns pictures into display bitmaps and bitmaps back into pictures, as two subcommands that the
// factories at the end hand out. Each one binds its options in declare, and run then checks them,
// reads the input, converts it and prints or saves the result. Both split early: a format with
// picture colors of its own goes to runOwnColors, while the rest share the display color modes, as
// one 1-bit picture or as an array of frames. The free helpers turn option text into values and
// throw UsageError for what they can't accept. Options are checked before input is read, except
// where a check needs the picture itself.
constexpr std::string_view ImageEncodeHelp
        = R"(Usage: rastercode image encode [--color C] [--layout L] [--format F]
           [--lvgl V] [--name NAME] [--fit WxH] [--stretch] [--crop X,Y,W,H]
           [--size WxH] [--background B] [--threshold N] [--invert]
           [--dither D] [--byte-order O] [--frames] [PICTURE]

Reads a picture, fits it to a display if asked, reduces it to the display's
pixel format and writes its bytes as a C or Arduino header, a Python module,
raw bytes, an XBM file or an LVGL image descriptor.

PICTURE is a PNG, JPEG, GIF, BMP, WebP, SVG, PBM, PGM or PPM, or ASCII art as
for 'rastercode encode'. A picture larger than 4096 pixels a side needs --fit;
a JPEG or SVG is then decoded at about the fitted size. Transparent pixels
take the background.

Options:
  --color C      the display's pixel format:
                   mono      1 bit, set where the picture is dark (the
                             default), in the layout of --layout
                   gray2, gray4, gray8
                             grey levels, 0 black, several pixels a byte
                             with the leftmost in the top bits, rows padded
                             to a byte (SSD1322, SSD1327, grey e-paper)
                   rgb332    a byte a pixel, RRRGGGBB
                   rgb565    R5 << 11 | G6 << 5 | B5: uint16_t values in c
                             and arduino (drawRGBBitmap; pushImage after
                             setSwapBytes(true)), bytes elsewhere
                   rgb888    bytes R, G, B
                   argb8888  bytes A, R, G, B; keeps transparency
                   bwr       three-colour e-paper: NAME_black and NAME_red,
                             1-bit planes with 0 for ink, red found by hue
                 with --format lvgl, LVGL's colour formats:
                   i1, i2, i4, i8
                             a palette of 2, 4, 16 or 256 colours (the
                             picture's own, or median cut) and indices
                   a1, a2, a4, a8
                             alpha only; LVGL draws it in the style's color
                   l8        a byte of luminance
                   rgb565    little-endian R5 G6 B5 (rgb565a8: then a plane
                             of alpha bytes)
                   rgb888    bytes B, G, R
                   argb8888  bytes B, G, R, A (xrgb8888: B, G, R, 0xFF)
                 where mono is i1 and gray8 is l8; LVGL 8 has i1..i8, a1..a8,
                 rgb565 (TRUE_COLOR) and argb8888 (TRUE_COLOR_ALPHA)
  --layout L     how a mono picture's pixels lie in the bytes:
                   rows-msb  rows from the top, each padded to a byte, the
                             leftmost pixel in bit 7 (drawBitmap; the default)
                   rows-lsb  the same with the leftmost pixel in bit 0
                             (drawXBitmap; XBM's, and the default for xbm)
                   pages     pages of 8 rows from the top, a byte per column,
                             the top pixel in bit 0 (the SSD1306's buffer)
  --format F     c (the default: a header with NAME_WIDTH, NAME_HEIGHT and
                 NAME_BYTES), arduino (the same with PROGMEM), python, bin
                 (the bytes and nothing else, for a file on the board) or
                 xbm (mono, rows-lsb only): the X11 picture file that image
                 tools read, which puts the picture in RAM when compiled;
                 firmware takes the same bytes from --layout rows-lsb with
                 --format c (const) or arduino (PROGMEM, as drawXBitmap
                 reads them); lvgl: the C source of an lv_image_dsc_t as
                 LVGL's image converter writes it
  --lvgl V       9 (the default) or 8: the LVGL version of --format lvgl's
                 source (8: an lv_img_dsc_t)
  --name NAME    the array's name, a name of the format's language that the
                 header does not use already (default picture)
  --fit WxH      scale the picture to fit inside W x H pixels, keeping its
                 proportions (larger or smaller)
  --stretch      with --fit: fill W x H exactly
  --crop X,Y,W,H keep only the W x H pixels from column X, row Y of the
                 picture as read, before it is fitted
  --size WxH     centre the picture on a W x H background, the display's
                 size; a picture larger than it is refused
  --background B white (the default), black or #RRGGBB: what transparent
                 pixels and the rest of --size become; lvgl keeps them
                 transparent in colors with alpha and blends the others on
                 black unless B is given, as LVGL's converter does
  --threshold N  mono: the luminance, 0..256, below which a pixel is set
                 (default 128): 0 sets no pixel, 256 every opaque one; it
                 splits the dithered picture too: ordered dithering varies
                 it around N, error diffusion weighs each pixel with the
                 error it carries against N, so a higher N sets more pixels
  --invert       mono: flip the shades first, so that light pixels are set
  --dither D     none (the default: each pixel the nearest level),
                 floyd-steinberg, atkinson or ordered, in every color
  --byte-order O big (the default: the 565 value's high byte first, the
                 order panels take; A, R, G, B) or little (reversed, as
                 values lie in a little-endian memory), for rgb565, rgb888
                 and argb8888; in c and arduino it writes rgb565 as bytes
  --frames       every frame of an animated GIF or WebP, as one array of
                 frames with NAME_FRAMES and NAME_delays (milliseconds)
  -h, --help     show this help

Examples:
  rastercode image encode logo.png --layout pages --format arduino \
      --name logo > logo.h
  rastercode image encode photo.jpg --fit 160x128 --size 160x128 \
      --color rgb565 --dither floyd-steinberg --format arduino \
      --name photo > photo.h
  rastercode image encode --format xbm --name icon icon.png > icon.xbm
  rastercode image encode --format lvgl --color argb8888 --name logo \
      logo.png > logo.c
)";

// The defaults and limits stand here as prose while the code holds them elsewhere, so a change to
// one needs the other: the largest side, for instance, comes from Picture::MaxSide in run.
constexpr std::string_view ImageDecodeHelp
        = R"(Usage: rastercode image decode [--color C] [--layout L] [--size WxH]
           [--byte-order O] [--format F] [--pbm | --png OUT] [FILE]

Reads the bytes of a picture and writes the picture they hold: what
'rastercode image encode' writes in any format and color, an XBM file, a bare
list of bytes ("0x3C, 0x42, ..." with or without braces and a declaration), or
raw bytes (--format bin) given their --color and --size. With --format lvgl,
an LVGL 8 or 9 image descriptor in C, as written here or by LVGL's converter.

The color or layout comes from the header's first comment, or is XBM's
rows-lsb; the size from the NAME_WIDTH and NAME_HEIGHT macros, or XBM's
name_width and name_height; the frames from NAME_FRAMES. The options give them
where the text does not, and must agree with it where it does. There must be
exactly the bytes the size takes.

A mono picture is written as ASCII art ('#' set, '.' clear), any other as a
PGM, PPM or PAM (with transparency) on standard output, or to a PNG file.

Options:
  --color C      mono, gray2, gray4, gray8, rgb332, rgb565, rgb888,
                 argb8888 or bwr (see 'rastercode image encode --help')
  --layout L     rows-msb, rows-lsb or pages, for mono
  --size WxH     the picture's size in pixels, 1..4096 each way
  --byte-order O big (the default) or little: how the bytes of an rgb565,
                 rgb888 or argb8888 pixel lie
  --format F     lvgl: the text is an LVGL image, which gives its color and
                 size; it comes out as LVGL draws it
  --pbm          write a mono picture as a raw PBM (P4) instead of ASCII art
  --png OUT      write the picture to the PNG file OUT instead, and nothing to
                 standard output; for several frames OUT holds %d, which each
                 frame's number from 0 replaces
  -h, --help     show this help

Examples:
  rastercode image decode logo.h
  rastercode image decode --png icon.png icon.xbm
  rastercode image decode --png frame%d.png animation.h
  rastercode image decode --format lvgl --png logo.png logo.c
  echo '0x3C, 0x42, 0x81, 0x81' | rastercode image decode --layout pages \
      --size 4x8
)";

// A picture whose every pixel came out the same is rarely what was meant (a white logo on
// a transparent background, a photo too light for the threshold): it is written, and
// standard error says so with what to try.
void sayWhenUniform(Context &context, const Picture &picture, const ImageReading &reading)
{
    // Two flags are enough, because only a picture that lacks one of the two values is worth a
    // note.
    bool set = false;
    bool clear = false;
    // Both loops stop as soon as each value has been seen, so a picture whose first two pixels
    // differ costs two reads, and only a uniform one is scanned to its end.
    for (int y = 0; y < picture.height() && !(set && clear); ++y)
        for (int x = 0; x < picture.width() && !(set && clear); ++x)
            (picture.pixel(x, y) ? set : clear) = true;
    if (set && clear)
        return;
    // The note quotes the threshold in force, given or default, so that the user knows which way
    // to move from it.
    const std::string threshold = std::to_string(reading.threshold);
    // At this point at most one flag is true, so a clear set flag means that every pixel is clear.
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

// Used by decode for a given --color. An unknown name is answered with the display colors alone,
// since decode takes no --color for formats that have their own.
ColorMode colorModeOf(const TextOption &option)
{
    const std::optional<ColorMode> mode = colorModeNamed(option.get().value_or("mono"));
    if (!mode)
        throw UsageError("--color " + option.value + " is unknown; use "
                         + std::string(ColorModeNames));
    return *mode;
}

// "a, b or c"
std::string listed(const std::vector<std::string_view> &names)
{
    std::string text;
    // The separator goes in front of each name but the first, and the last one gets " or ": 8 and
    // 9 become "8 or 9", while a single name stands alone. An empty list gives an empty text,
    // which runOwnColors relies on when it builds its choices before testing for none.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// The display's pixel format of --color, for a format that packs pictures in one; a color
// of a format that reduces pictures itself is named as such.
ColorMode displayColorOf(const TextOption &option, const std::string &formatName)
{
    // A known display color returns at once. The rest of the function only looks for the most
    // helpful error, so it always ends in a throw.
    const std::string color = option.get().value_or("mono");
    if (const std::optional<ColorMode> mode = colorModeNamed(color))
        return *mode;
    // Asks the formats with their own colors whether one of them takes this name, with no library
    // version fixed. If so, the color is real and only the format is wrong, and the message can
    // name the right one.
    const std::string owners
            = formatNamesWhere(FormatFamily::Picture, [&](const GlyphFormat &format) {
                  return format.writesOwnPictures() && format.takesPictureColor(color, {});
              });
    if (!owners.empty())
        throw UsageError("--color " + color + " is for --format " + owners + "; --format "
                         + formatName + " takes " + std::string(ColorModeNames));
    // No format knows the name, so the message lists what could have been meant: the display
    // colors first, then the colors of each format that writes its own pictures.
    std::string others;
    for (const GlyphFormat *format : glyphFormats(FormatFamily::Picture))
        if (format->writesOwnPictures())
            others += "; --format " + std::string(format->name()) + " takes "
                    + listed(format->pictureColors({}));
    throw UsageError("--color " + color + " is unknown; use " + std::string(ColorModeNames)
                     + others);
}

// An empty result means that the option was not given, which leaves the choice to the code that
// writes or reads the pixels. It is therefore not the same as Big, even where big is the default.
std::optional<ByteOrder> byteOrderOf(const TextOption &option, ColorMode mode)
{
    if (!option.given())
        return std::nullopt;
    if (option.value != "big" && option.value != "little")
        throw UsageError("--byte-order " + option.value + " is unknown; use big or little");
    // A pixel of 8 bits or fewer has no second byte to swap, so an order would have no meaning:
    // rgb332 with 8 bits is refused, rgb565 with 16 passes.
    if (bitsPerPixel(mode) <= 8)
        throw UsageError("--byte-order orders the bytes of a pixel of several (rgb565, "
                         "rgb888, argb8888); --color "
                         + std::string(colorModeName(mode)) + " has a byte or less a pixel");
    return option.value == "big" ? ByteOrder::Big : ByteOrder::Little;
}

// "white", "black" or "#RRGGBB".
Rgba backgroundOf(const TextOption &option)
{
    // The value is read without a fallback, so callers must test given() first and choose their
    // own default, which differs between colors.
    const std::string &text = option.value;
    if (text == "white")
        return White;
    if (text == "black")
        return Black;
    // Gives 0..15 for a hexadecimal digit in either case and -1 for any other character, so one
    // function serves both the check and the conversion.
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'    ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    };
    // The length is tested first and the loop stops once valid is false, so no index runs past the
    // end of a short text. Only after this check may byte read its digit pairs, because a -1 from
    // hex would otherwise enter the sum.
    bool valid = text.size() == 7 && text[0] == '#';
    for (std::size_t i = 1; valid && i < 7; ++i)
        valid = hex(text[i]) >= 0;
    if (!valid)
        throw UsageError("--background " + text + " is unknown; use white, black or #RRGGBB");
    // Joins the two digits at an index: in "#FF8000", byte(1) is 15 * 16 + 15 = 255, byte(3) is 8
    // * 16 + 0 = 128 and byte(5) is 0.
    const auto byte = [&](std::size_t at) {
        return std::uint8_t(hex(text[at]) * 16 + hex(text[at + 1]));
    };
    // Alpha is fixed at 255, so a color written as digits is always opaque; keeping transparency
    // is done by leaving the option out.
    return { byte(1), byte(3), byte(5), 255 };
}

// "X,Y,W,H": the rectangle from column X, row Y, W x H pixels.
Crop cropOf(const TextOption &option)
{
    const std::string &text = option.value;
    int values[4] = {};
    std::size_t pos = 0;
    // Each of the first three numbers must end at a comma, and the fourth takes all that remains.
    // For "10,20,64,48" the parts start at 0, 3, 6 and 9. A fifth number isn't cut off silently:
    // it stays in the last part with its comma and goes to wholeNumber.
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? text.find(',', pos) : text.size();
        if (end == std::string::npos)
            throw UsageError("--crop " + text
                             + " is not X,Y,W,H (four whole numbers: the "
                               "column and row of the top left pixel, the width and height)");
        // The start is never past the end of the text, since it follows a comma that was found.
        // After a trailing comma it equals the length, and the part is empty.
        const std::string part = text.substr(pos, end - pos);
        const NumberText number = wholeNumber("crop", part);
        // The column and row may be 0, but a width or height must be at least 1. The range is
        // tested before the value is narrowed to int. Whether the rectangle lies inside the
        // picture can't be told here, as no picture has been read yet.
        if (number.value < (i < 2 ? 0 : 1) || number.value > 65535)
            throw UsageError("--crop " + text + ": " + part + " is outside " + (i < 2 ? "0" : "1")
                             + "..65535");
        values[i] = int(number.value);
        pos = end + 1;
    }
    return { values[0], values[1], values[2], values[3] };
}

// Encodes one picture or the frames of an animation. The options are kept as typed and are
// interpreted in run, where the format and color decide which of them make sense together.
class ImageEncodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "image", "encode" }; }
    std::string help() const override { return std::string(ImageEncodeHelp); }
    // The members bound here are what run, shapingOf, ditherOf and decodeInput read later, so the
    // options must have been parsed before any of those is called.
    void declare(Declaration &d) override
    {
        d.option("--color", m_color);
        d.option("--layout", m_layout);
        d.option("--format", m_format);
        d.option("--lvgl", m_lvgl);
        d.option("--name", m_name);
        d.option("--fit", m_fit);
        d.flag("--stretch", m_stretch);
        d.option("--crop", m_crop);
        d.option("--size", m_size);
        d.option("--background", m_background);
        d.option("--threshold", m_threshold);
        d.flag("--invert", m_invert);
        d.option("--dither", m_dither);
        d.option("--byte-order", m_byteOrder);
        d.flag("--frames", m_frames);
        d.operand("PICTURE", m_file);
    }
    // Settles the format first, then the color, then the options that depend on both, and only
    // then decodes the picture. A single mono picture leaves from inside the frame loop through
    // the format's writer; everything else is packed frame by frame and written once at the end.
    int run(Context &context) override
    {
        // Everything is checked before the picture is read.
        const std::string formatName = m_format.get().value_or("c");
        const GlyphFormat *format = findGlyphFormat(FormatFamily::Picture, formatName);
        if (!format)
            throw UsageError("--format " + formatName + " is unknown; use "
                             + formatNames(FormatFamily::Picture));
        // This branch must come before the checks below, which fit only the shared display colors:
        // displayColorOf would refuse a color such as l8, and --lvgl would be rejected although it
        // belongs to such a format.
        if (format->writesOwnPictures())
            return runOwnColors(context, *format);
        // The message asks the formats which of them have library versions, so it stays right when
        // another one gains them.
        if (m_lvgl.given())
            throw UsageError("--lvgl is for --format "
                             + formatNamesWhere(FormatFamily::Picture,
                                                [](const GlyphFormat &f) {
                                                    return !f.libraryVersions().empty();
                                                })
                             + ": the version of the library its source is for");
        const ColorMode mode = displayColorOf(m_color, formatName);
        const bool mono = mode == ColorMode::Mono;
        // The two text options share one check through pointers to the members. --invert is a
        // FlagOption, a different type, and so is tested separately below.
        for (const auto &[option, name] :
             { std::pair(&m_layout, "--layout"), std::pair(&m_threshold, "--threshold") })
            if (!mono && option->given())
                throw UsageError(std::string(name) + " is for --color mono; --color "
                                 + std::string(colorModeName(mode))
                                 + " takes each pixel's nearest level");
        if (!mono && m_invert.given())
            throw UsageError("--invert is for --color mono; --color "
                             + std::string(colorModeName(mode))
                             + " keeps the picture's own shades");
        const std::optional<ByteOrder> byteOrder = byteOrderOf(m_byteOrder, mode);
        // A layout that was asked for wins, then the one the format prefers, as xbm prefers
        // rows-lsb, and rows-msb is the last resort.
        const BitmapLayout layout = m_layout.given()
                ? bitmapLayoutOf(m_layout)
                : format->defaultLayout().value_or(BitmapLayout::RowsMsb);
        const std::string name = m_name.get().value_or("picture");
        // A single 1-bit picture goes through the format's own writer; anything else is an
        // array of the display's pixel format, which the formats of a picture language
        // write.
        const bool array
                = !mono || m_frames.given() || format->pictureLanguage() == PictureLanguage::Binary;
        // A format without a picture language can't write arrays. With a mono color the cause must
        // be --frames, because the third condition for an array needs a language too; that is why
        // the message chooses its ending by mono alone.
        if (array && !format->pictureLanguage())
            throw UsageError("--format " + formatName + " holds one 1-bit picture; use "
                             + formatNamesWhere(FormatFamily::Picture,
                                                [](const GlyphFormat &f) {
                                                    return f.pictureLanguage().has_value();
                                                })
                             + (mono ? " for --frames"
                                     : " for --color " + std::string(colorModeName(mode))));
        // These settings serve the single 1-bit picture only; the array path has its own in
        // writing. Both are checked before the input is opened.
        WriteSettings settings;
        settings.single = true;
        settings.layout = layout;
        settings.name = name;
        PictureArrayWriting writing;
        if (array) {
            // The language can be dereferenced because the check above has turned away each array
            // format that has none.
            writing = { *format->pictureLanguage(), name, byteOrder };
            checkPictureArrayWriting(writing);
        } else {
            format->checkSettings(settings);
        }

        ImageReading reading;
        // Without the option, the default that ImageReading brings stays in place. Both limits are
        // allowed values, and the range test comes before the cast to int.
        if (m_threshold.given()) {
            const NumberText threshold = wholeNumber("threshold", m_threshold.value);
            if (threshold.value < MinThreshold || threshold.value > MaxThreshold)
                throw UsageError("--threshold " + threshold.text + " is outside "
                                 + std::to_string(MinThreshold) + ".."
                                 + std::to_string(MaxThreshold));
            reading.threshold = int(threshold.value);
        }
        reading.invert = m_invert.given();
        // Both helpers can throw UsageError, so they are called here, ahead of decodeInput, to
        // report a bad option without reading a file.
        reading.dither = ditherOf();
        Shaping shaping = shapingOf();
        // Transparency stays where the format keeps it, unless a background is asked for.
        if (m_background.given())
            shaping.background = backgroundOf(m_background);
        else if (mode == ColorMode::Argb8888)
            shaping.background = Transparent;
        // Mono has no transparency, so binarize needs an opaque color behind the picture: white
        // unless one was given. This is kept apart from the shaping background, which may be
        // transparent or left at its own default.
        reading.background = m_background.given() ? shaping.background : White;
        // With none of the three options there is nothing to fit, cut or center, and the loop can
        // move the decoded image on instead of reshaping it.
        const bool shaped = shaping.fit || shaping.crop || shaping.canvas;

        // The shaping goes along so that the decoder can aim at the fitted size; shapeImage still
        // does the exact work afterwards. Frames beyond the first are asked for only with
        // --frames.
        DecodedPicture decoded = decodeInput(context, shaping, m_frames.given());

        PictureArray out;
        out.mode = mode;
        out.layout = layout;
        out.animation = m_frames.given();
        // The frames are taken by non-const reference because an image that needs no shaping is
        // moved out of its frame. The decoded frames must not be used again after this loop.
        for (ImageFrame &frame : decoded.frames) {
            ColorImage image = shaped ? shapeImage(frame.image, shaping) : std::move(frame.image);
            PictureArray::Frame packed;
            // Keeps a delay within 0..MaxFrameDelayMs: a negative one becomes 0 and a longer one
            // is cut to the maximum, without an error.
            packed.delayMs = std::clamp(frame.delayMs, 0, MaxFrameDelayMs);
            // The array holds one size for all its frames, and each pass overwrites it. The frames
            // therefore have to come out of decoding and shaping equally large.
            out.width = image.width();
            out.height = image.height();
            if (mono) {
                Picture picture = binarize(image, reading);
                // The single picture is finished in the first pass and returns from here, so the
                // array gathered outside the loop stays unused for it.
                if (!array) {
                    // Has to run before the picture is moved into the glyph below, as the pixels
                    // are read here for the last time.
                    sayWhenUniform(context, picture, reading);
                    // The formats write fonts, so the picture is wrapped as a font of one glyph,
                    // and settings.single tells the writer that it is a lone picture. checkFont
                    // comes before write, so a refused picture leaves no partial output.
                    const Font font({ Glyph(0, std::move(picture)) });
                    checkFont(*format, font, settings);
                    format->write(font, settings, context.out());
                    return ExitSuccess;
                }
                // Array frames use the same layout that out records, which lets one description
                // serve for all of them.
                packed.bytes = packBitmap(picture, layout);
            } else {
                // The background passed on is the shaping one, so argb8888 gets Transparent here
                // unless --background was given. The red plane is carried separately from the
                // other bytes, for the color that has two planes.
                PackedImage reduced
                        = reduceImage(image, { mode, reading.dither, shaping.background });
                packed.bytes = std::move(reduced.bytes);
                packed.red = std::move(reduced.red);
            }
            out.frames.push_back(std::move(packed));
        }
        // Nothing is printed until each frame has been converted, so an error in a late frame
        // leaves standard output empty.
        context.print(writePictureArray(out, writing));
        return ExitSuccess;
    }

private:
    // Shared by both encoding paths. A missing option means no dithering, while an unknown name is
    // an error rather than a fallback to none.
    Dither ditherOf() const
    {
        if (!m_dither.given())
            return Dither::None;
        const std::optional<Dither> dither = ditherNamed(m_dither.value);
        if (!dither)
            throw UsageError("--dither " + m_dither.value + " is unknown; use "
                             + std::string(DitherNames));
        return *dither;
    }

    // --fit, --stretch, --crop and --size; the background is the caller's.
    Shaping shapingOf() const
    {
        Shaping shaping;
        // Stretching changes only how a fitted size is filled, so without --fit it would have no
        // effect; it is refused instead of being ignored.
        if (m_stretch.given() && !m_fit.given())
            throw UsageError("--stretch goes with --fit WxH, the size to fill");
        if (m_fit.given()) {
            // Both sides are bounded by Picture::MaxSide, as they are for --size, so the fitted
            // picture and the canvas obey the same limit.
            const auto [width, height] = sizeOption("fit", m_fit.value, Picture::MaxSide);
            shaping.fit = Size { width, height };
            shaping.stretch = m_stretch.given();
        }
        // An absent option leaves its field empty, and callers use that to see whether shapeImage
        // is needed at all.
        if (m_crop.given())
            shaping.crop = cropOf(m_crop);
        if (m_size.given()) {
            const auto [width, height] = sizeOption("size", m_size.value, Picture::MaxSide);
            shaping.canvas = Size { width, height };
        }
        return shaping;
    }

    DecodedPicture decodeInput(Context &context, const Shaping &shaping, bool allFrames) const
    {
        DecodeRequest request;
        // A crop is in the pixels of the picture as it is, so the reader may not reduce it.
        if (shaping.fit && !shaping.crop) {
            request.fit = *shaping.fit;
            request.stretch = shaping.stretch;
        }
        request.allFrames = allFrames;
        DecodedPicture picture;
        // The source is used only inside the callback, and the result is stored in a variable
        // outside it, so the picture outlives the open input.
        context.withInput(m_file,
                          [&](ByteSource &source) { picture = decodePicture(source, request); });
        return picture;
    }

    // A format that reduces the picture itself, in colors of its own: it is handed the
    // fitted picture, transparency and all.
    int runOwnColors(Context &context, const GlyphFormat &format)
    {
        // The name is copied into a string because the messages below join it with plain text.
        const std::string formatName(format.name());
        // Stays empty without --lvgl, which leaves the choice of version to the format and makes
        // the color checks ask without a fixed version.
        std::optional<int> version;
        if (m_lvgl.given()) {
            const std::span<const int> versions = format.libraryVersions();
            std::vector<std::string> names;
            for (const int v : versions)
                names.push_back(std::to_string(v));
            const std::string choices = listed({ names.begin(), names.end() });
            // A format without library versions refuses the option itself, before its number is
            // looked at, so the user isn't offered an empty list of choices.
            if (versions.empty())
                throw UsageError("--lvgl is not for --format " + formatName);
            const NumberText number = wholeNumber("lvgl", m_lvgl.value);
            // The parsed number is looked up in the format's own list, so a new version needs no
            // change here.
            if (std::find(versions.begin(), versions.end(), number.value) == versions.end())
                throw UsageError("--lvgl " + m_lvgl.value + " is unknown; use " + choices);
            version = int(number.value);
        }
        const std::string color = m_color.get().value_or("mono");
        // The version is part of the question, because a color may exist for one version of the
        // library and not for another. The three errors below go from the most specific cause to
        // the least.
        if (!format.takesPictureColor(color, version)) {
            const std::string colors = listed(format.pictureColors(version));
            // The color is refused for the chosen version but accepted when none is fixed, so the
            // version is what stands in the way, and the message says so.
            if (version && format.takesPictureColor(color, std::nullopt))
                throw UsageError("--lvgl " + m_lvgl.value + " has no --color " + color + "; it has "
                                 + colors);
            // The name is a valid display color that this format can't hold, so the user is
            // pointed to the formats with a picture language.
            if (colorModeNamed(color))
                throw UsageError("--format " + formatName + " does not hold --color " + color
                                 + "; it takes " + colors + ", and --format "
                                 + formatNamesWhere(FormatFamily::Picture,
                                                    [](const GlyphFormat &f) {
                                                        return f.pictureLanguage().has_value();
                                                    })
                                 + " take " + color);
            throw UsageError("--color " + color + " is unknown for --format " + formatName
                             + "; use " + colors);
        }
        // The pairs hold the result of given() rather than the options, since text options and
        // flags are different types and couldn't share one list.
        for (const auto &[given, option] : { std::pair(m_layout.given(), "--layout"),
                                             std::pair(m_threshold.given(), "--threshold"),
                                             std::pair(m_invert.given(), "--invert"),
                                             std::pair(m_byteOrder.given(), "--byte-order"),
                                             std::pair(m_frames.given(), "--frames") })
            if (given)
                throw UsageError(std::string(option) + " is not for --format " + formatName
                                 + ": it lays out one picture in its own colors");
        PictureSettings settings;
        settings.color = color;
        settings.name = m_name.get().value_or("picture");
        settings.dither = ditherOf();
        settings.version = version;
        // The format judges the name, dither and version before the picture is opened. The
        // background isn't set yet at this point, so this check can't depend on it.
        format.checkPictureSettings(settings);
        Shaping shaping = shapingOf();
        // The picture keeps its transparency for the format, which blends it where its
        // color has no alpha, unless a background is asked for.
        if (m_background.given())
            settings.background = shaping.background = backgroundOf(m_background);
        else
            shaping.background = Transparent;
        // False asks for no further frames; --frames was refused above, and only the front frame
        // is used.
        DecodedPicture picture = decodeInput(context, shaping, false);
        ColorImage image = std::move(picture.frames.front().image);
        // Tests the same three fields as run does: an image without fit, crop or canvas goes to
        // the format just as it was decoded.
        if (shaping.fit || shaping.crop || shaping.canvas)
            image = shapeImage(image, shaping);
        context.print(format.writePicture(image, settings));
        return ExitSuccess;
    }

    // The options stay as typed text, so the messages can quote exactly what the user wrote.
    TextOption m_color;
    TextOption m_layout;
    TextOption m_format;
    TextOption m_lvgl;
    TextOption m_name;
    TextOption m_fit;
    FlagOption m_stretch;
    TextOption m_crop;
    TextOption m_size;
    TextOption m_background;
    TextOption m_threshold;
    FlagOption m_invert;
    TextOption m_dither;
    TextOption m_byteOrder;
    FlagOption m_frames;
    Operand m_file;
};

// Whether the input is raw bytes rather than text: a control character, or a byte of no
// ASCII character, which no header holds.
bool rawBytes(std::string_view input)
{
    // A single such byte settles the matter and ends the scan. Tab, newline, carriage return, form
    // feed and vertical tab are let through, as they are ordinary white space in source text.
    for (const char c : input) {
        // Plain char may be signed, in which case a byte such as 0xFF would compare as -1 and
        // never reach 0x80; the cast gives it its value in 0..255.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80
            || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f'
                && byte != '\v'))
            return true;
    }
    // Empty input ends here as well and so goes to the text readers.
    return false;
}

// OUT with %d replaced by the frame's number; OUT itself for a single picture without %d.
std::string framePath(const std::string &pattern, std::size_t frame)
{
    // For "frame%d.png" and frame 2, the mark is found at 5, which gives "frame", "2" and the rest
    // from 7, ".png". Only the first %d is replaced, and the pattern never acts as a printf
    // format, so other percent signs stay as they are.
    const std::size_t at = pattern.find("%d");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + std::to_string(frame) + pattern.substr(at + 2);
}

// Reads back a bitmap and writes it as a picture. The color, layout and size may come from the
// options or from the text, so run collects what was given and leaves the comparison with the text
// to the readers.
class ImageDecodeCommand : public Subcommand
{
public:
    std::vector<std::string_view> path() const override { return { "image", "decode" }; }
    std::string help() const override { return std::string(ImageDecodeHelp); }
    void declare(Declaration &d) override
    {
        d.option("--color", m_color);
        d.option("--layout", m_layout);
        d.option("--size", m_size);
        d.option("--byte-order", m_byteOrder);
        d.option("--format", m_format);
        d.flag("--pbm", m_pbm);
        d.option("--png", m_png);
        d.operand("FILE", m_file);
    }
    // There are three ways through: a named format goes to runOwnColors, a plain mono bitmap to
    // readBitmap, and the rest to the array readers. Which of the last two applies is known only
    // once the input has been read.
    int run(Context &context) override
    {
        // Stands before the split by format, so an empty file name is caught on both routes.
        if (m_png.given() && m_png.value.empty())
            throw UsageError("the --png argument is empty (''); give a file name for the "
                             "picture");
        if (m_format.given())
            return runOwnColors(context);
        PictureArrayReading arrayReading;
        if (m_color.given())
            arrayReading.mode = colorModeOf(m_color);
        // Without --color the mode isn't known yet, and Rgb565 stands in for it only to get past
        // the check on pixel size. The mode in arrayReading itself stays empty, so the reader can
        // still find the color in the text.
        if (const std::optional<ByteOrder> order
            = byteOrderOf(m_byteOrder, arrayReading.mode.value_or(ColorMode::Rgb565)))
            arrayReading.byteOrder = *order;
        // The options are entered in two readings side by side, because either kind of reader may
        // turn out to be the right one. A new option that applies to both has to be set in both.
        BitmapReading reading;
        if (m_layout.given()) {
            // A layout without a color is accepted here, since the text may yet prove to be mono;
            // only a color known to be another one is refused.
            if (arrayReading.mode && *arrayReading.mode != ColorMode::Mono)
                throw UsageError("--layout is for --color mono");
            reading.layout = bitmapLayoutOf(m_layout);
            arrayReading.layout = reading.layout;
        }
        if (m_size.given()) {
            const auto [width, height] = sizeOption("size", m_size.value, Picture::MaxSide);
            reading.width = arrayReading.width = width;
            reading.height = arrayReading.height = height;
        }
        if (m_pbm.given() && m_png.given())
            throw UsageError("--pbm and --png exclude each other: the picture goes to standard "
                             "output or to a PNG file");
        if (m_png.given() && m_png.value.empty())
            throw UsageError("the --png argument is empty (''); give a file name for the "
                             "picture");
        // Covers a color that was named on the command line. One that comes from the text is
        // tested after reading, further down.
        if (m_pbm.given() && arrayReading.mode && *arrayReading.mode != ColorMode::Mono)
            throw UsageError("--pbm is for --color mono; a picture of --color "
                             + std::string(colorModeName(*arrayReading.mode))
                             + " goes to standard output as a PGM, PPM or PAM, or to --png OUT");

        // The input is read whole, up to a limit, because its kind is judged from the entire
        // content and the same text is then handed to a reader.
        const std::string text = context.read(m_file, MaxBitmapTextBytes);
        const bool raw = rawBytes(text);
        // The text up to the first newline. Without a newline, find gives npos and substr takes
        // everything.
        const std::string_view head = std::string_view(text).substr(0, text.find('\n'));
        // Selects the simple reader only if nothing points to an array: the input is text, no
        // other color was asked for, the first line doesn't name one, and no _FRAMES macro occurs.
        // The color is looked for in the first line only, but the macro in the whole text.
        const bool plainBitmap = !raw
                && (!arrayReading.mode || *arrayReading.mode == ColorMode::Mono)
                && head.find(" in color ") == std::string_view::npos
                && text.find("_FRAMES") == std::string::npos;
        if (plainBitmap) {
            const Picture picture = readBitmap(text, reading);
            if (m_png.given()) {
                // Written aside and put in place whole (writePicturePng).
                writePicturePng(picture, framePath(m_png.value, 0));
                return ExitSuccess;
            }
            context.print(m_pbm.given() ? rawPbm(picture) : asciiArt(picture));
            return ExitSuccess;
        }

        // Raw bytes carry no description, so for them the color and size in arrayReading are all
        // that the reader has, whereas a text can supply its own.
        const PictureArray array
                = raw ? readPictureBytes(text, arrayReading) : readPictureArray(text, arrayReading);
        // Without the mark, framePath would give each frame the same name, and the last would
        // replace the others. This is tested before the first file is written.
        if (m_png.given() && array.frames.size() > 1 && m_png.value.find("%d") == std::string::npos)
            throw UsageError("the picture has " + std::to_string(array.frames.size())
                             + " frames; give --png a name with %d, which each frame's number "
                               "replaces (frame%d.png)");
        if (m_pbm.given() && array.mode != ColorMode::Mono)
            throw UsageError("--pbm is for mono pictures; this one is in color "
                             + std::string(colorModeName(array.mode)));
        std::string output;
        // Text and netpbm output is gathered over all the frames, while PNG files are written one
        // by one as the loop goes. An error in a later frame therefore leaves the earlier PNG
        // files in place but prints nothing.
        for (std::size_t f = 0; f < array.frames.size(); ++f) {
            const PictureArray::Frame &frame = array.frames[f];
            if (array.mode == ColorMode::Mono) {
                // The layout is taken from the array, where the reader has put it, and not from
                // the option, which may be missing.
                const Picture picture
                        = unpackBitmap(frame.bytes, array.width, array.height, array.layout);
                // PNG comes first, then PBM, then ASCII art. Frames of ASCII art are set apart by
                // an extra newline in front of each but the first, while PBM frames follow one
                // another directly, as raw PBM data allows.
                if (m_png.given())
                    writePicturePng(picture, framePath(m_png.value, f));
                else if (m_pbm.given())
                    output += rawPbm(picture);
                else
                    output += (f > 0 ? "\n" : "") + asciiArt(picture);
                continue;
            }
            // Both planes are passed for each mode, and the mode tells unpackImage how to read
            // them.
            const ColorImage image = unpackImage(
                    { array.mode, array.width, array.height, frame.bytes, frame.red });
            // colorOutputKind picks the kind of output from the finished image, so PNG and netpbm
            // follow the same choice.
            if (m_png.given())
                writeColorPng(image, colorOutputKind(image), framePath(m_png.value, f));
            else
                output += netpbm(image, colorOutputKind(image));
        }
        // With --png the text is still empty here, so nothing appears on standard output.
        context.print(output);
        return ExitSuccess;
    }

private:
    // The picture of a format whose text says its colors and size itself.
    int runOwnColors(Context &context)
    {
        // Used only to list the suitable formats in the error below; the test itself asks the one
        // format that was named.
        const auto readers = [](const GlyphFormat &f) {
            return f.readsPictures();
        };
        // A format that exists but can't read pictures gets the same answer as an unknown one,
        // because the other formats are recognised without being named.
        const GlyphFormat *format = findGlyphFormat(FormatFamily::Picture, m_format.value);
        if (!format || !format->readsPictures())
            throw UsageError("--format " + m_format.value + " is not one to name; use "
                             + formatNamesWhere(FormatFamily::Picture, readers)
                             + ", or leave --format out for the other formats, which are "
                               "recognised");
        // The options that describe the picture would compete with what the text says, and --pbm
        // suits only mono pictures, so they are refused rather than ignored. This happens before
        // the input is read.
        for (const auto &[given, option] :
             { std::pair(m_color.given(), "--color"), std::pair(m_layout.given(), "--layout"),
               std::pair(m_size.given(), "--size"), std::pair(m_byteOrder.given(), "--byte-order"),
               std::pair(m_pbm.given(), "--pbm") })
            if (given)
                throw UsageError(std::string(option) + " is not for --format " + m_format.value
                                 + ": its text says the picture's colors and size");
        const ColorImage image = format->readPicture(context.read(m_file, MaxBitmapTextBytes));
        // There is just one picture, so it is named as frame 0, the same as on the plain bitmap
        // route.
        if (m_png.given())
            writeColorPng(image, colorOutputKind(image), framePath(m_png.value, 0));
        else
            context.print(netpbm(image, colorOutputKind(image)));
        return ExitSuccess;
    }

    // These repeat several of the encoder's options, but the two commands share no state.
    TextOption m_color;
    TextOption m_layout;
    TextOption m_size;
    TextOption m_byteOrder;
    TextOption m_format;
    FlagOption m_pbm;
    TextOption m_png;
    Operand m_file;
};

} // namespace

// Stands outside the unnamed namespace, so other source files can call it too, and the classes
// above rely on its declaration in a header. Both of them test given() first, since the value is
// read here without a default.
BitmapLayout bitmapLayoutOf(const TextOption &option)
{
    const std::optional<BitmapLayout> layout = bitmapLayoutNamed(option.value);
    if (!layout)
        throw UsageError("--layout " + option.value + " is unknown; use "
                         + std::string(BitmapLayoutNames));
    return *layout;
}

// The class is hidden in the unnamed namespace, so this function is the only way for other source
// files to create it. The caller owns the result.
std::unique_ptr<Subcommand> imageEncodeCommand()
{
    return std::make_unique<ImageEncodeCommand>();
}

std::unique_ptr<Subcommand> imageDecodeCommand()
{
    return std::make_unique<ImageDecodeCommand>();
}

} // namespace rastercode
