// SPDX-License-Identifier: MIT
// Pictures and animations in a display's pixel format as C, Arduino and Python arrays or raw
// bytes, and back.
#include "PictureArray.h"

#include "CSource.h"
#include "Counted.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"

#include <HexDigits.h>

#include <algorithm>
#include <array>

namespace glyph {

namespace {

// Turns a picture or animation into source text or raw bytes, and such text or bytes back into a
// picture. Writing checks the name, then builds C, Arduino or Python text, or plain bytes; the
// first line of the text is a comment stating size and mode. Reading takes mode, layout and byte
// order from that comment, sizes and frame count from the named numbers, then cuts the flattened
// values into frames. In memory a pixel of several bytes has its high byte first, and one
// reversing helper serves both directions. The wording of the comment and the suffixes of the
// names are thus a format shared by writer and reader.
constexpr std::size_t ValuesPerLine = 12;
constexpr std::size_t PythonBytesPerLine = 16;

// Gives sizes the form 16x8, width first, for the description and for the error about raw bytes.
std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// A pixel of several bytes: 2, 3 or 4; 1 for the modes of a byte or less.
std::size_t pixelBytes(ColorMode mode)
{
    // The division is exact for the modes above a byte: 16 bits give 2, 24 give 3 and 32 give 4.
    // Packed modes such as gray2 count as 1, which tells ordered() that there is nothing to swap.
    const int bits = bitsPerPixel(mode);
    return bits > 8 ? std::size_t(bits / 8) : 1;
}

// Whether C and Arduino write the picture as 16-bit values.
bool sixteenBitValues(const PictureArray &array, const PictureArrayWriting &w)
{
    // An explicit byte order, even Big, forces bytes, since a uint16_t initializer states a value
    // and not how it lies in memory. Rgb565 is the one mode whose pixel fits such a value.
    return array.mode == ColorMode::Rgb565 && !w.byteOrder
            && (w.language == PictureLanguage::C || w.language == PictureLanguage::Arduino);
}

// An unset order means Big, the order the planes already have. 16-bit output depends on this:
// appendValues joins each pair with the high byte first.
ByteOrder byteOrderOf(const PictureArrayWriting &w)
{
    return w.byteOrder.value_or(ByteOrder::Big);
}

// The plane's bytes in the order asked: Little reverses each pixel's bytes.
std::vector<std::uint8_t> ordered(const std::vector<std::uint8_t> &bytes, ColorMode mode,
                                  ByteOrder order)
{
    // Reversing is its own inverse, so the same call turns stored bytes into little-endian output
    // and little-endian input into stored bytes. With rgb888, the bytes 10 20 30 become 30 20 10,
    // and a second pass restores them.
    const std::size_t size = pixelBytes(mode);
    if (order == ByteOrder::Big || size == 1)
        return bytes;
    std::vector<std::uint8_t> out(bytes.size());
    // The bound i + size keeps the copy inside the buffer: a tail shorter than a pixel isn't
    // reversed, and its place in out stays zero.
    for (std::size_t i = 0; i + size <= bytes.size(); i += size)
        std::reverse_copy(bytes.begin() + std::ptrdiff_t(i),
                          bytes.begin() + std::ptrdiff_t(i + size),
                          out.begin() + std::ptrdiff_t(i));
    return out;
}

// Names the mode in words that namedMode() parses again. The name must follow "color " or "layout
// " directly and end at a space, comma or closing bracket, and " byte order little " must keep its
// spaces on both sides. The explanation in brackets is for people and may change more freely, as
// long as it stays on one line and repeats none of these phrases.
std::string modeSummary(const PictureArray &array, const PictureArrayWriting &w)
{
    const ByteOrder order = byteOrderOf(w);
    const bool little = order == ByteOrder::Little;
    switch (array.mode) {
    case ColorMode::Mono:
        return "layout " + std::string(bitmapLayoutName(array.layout));
    case ColorMode::Gray2:
    case ColorMode::Gray4:
    case ColorMode::Gray8:
        return "color " + std::string(colorModeName(array.mode)) + " (grey levels of "
                + std::to_string(bitsPerPixel(array.mode))
                + " bits, 0 black, rows from the top padded to a byte, the leftmost pixel in "
                  "the top bits)";
    case ColorMode::Rgb332:
        return "color rgb332 (a byte a pixel, RRRGGGBB)";
    case ColorMode::Rgb565:
        // Sixteen-bit values need no byte order in the comment: the reader splits them by
        // arithmetic, high byte first.
        if (sixteenBitValues(array, w))
            return "color rgb565 (16-bit values R5 << 11 | G6 << 5 | B5, for drawRGBBitmap, "
                   "and for pushImage after setSwapBytes(true))";
        return little ? "color rgb565 byte order little (the low byte of each R5 << 11 | G6 "
                        "<< 5 | B5 value first, as uint16_t values lie in a little-endian "
                        "memory)"
                      : "color rgb565 (the high byte of each R5 << 11 | G6 << 5 | B5 value "
                        "first, the order panels take: pushImage as it is)";
    case ColorMode::Rgb888:
        return little ? "color rgb888 byte order little (bytes B, G, R)"
                      : "color rgb888 (bytes R, G, B)";
    case ColorMode::Argb8888:
        return little ? "color argb8888 byte order little (bytes B, G, R, A)"
                      : "color argb8888 (bytes A, R, G, B)";
    case ColorMode::Bwr:
        return "color bwr (two planes of rows from the top padded to a byte, the leftmost "
               "pixel in bit 7: "
                + w.name + "_black, 0 black and 1 white, and " + w.name
                + "_red, 0 red and 1 no colour)";
    }
    // Reached just for a value outside the enumeration, as each case above returns.
    return {};
}

// Must stay one line, because the reader looks no further than the first line feed. The " in "
// before the mode summary is part of the phrase it searches for.
std::string description(const PictureArray &array, const PictureArrayWriting &w)
{
    // The byte count here covers both planes of a bwr frame, while the _BYTES constant covers one.
    // With planes of 4 bytes the comment says 8 and the constant says 4.
    const std::size_t planes = array.mode == ColorMode::Bwr ? 2 : 1;
    std::string text = w.name + ": ";
    if (array.animation)
        text += counted(array.frames.size(), "frame") + " of ";
    text += "a " + sizeText(array.width, array.height) + " picture in " + modeSummary(array, w)
            + ", " + counted(array.planeBytes() * planes, "byte");
    if (array.animation)
        text += " a frame";
    return text + ". Written by rastercode.";
}

// The values of one plane, 12 a line after `indent`, separated by ", ".
void appendValues(std::string &text, const std::vector<std::uint8_t> &bytes, bool sixteen,
                  std::string_view indent)
{
    // Sixteen-bit output takes two bytes a value, so F8 followed by 00 is written as the single
    // value F800. The caller must pass the bytes high byte first and in an even number, as a lone
    // last byte would be dropped.
    const std::size_t step = sixteen ? 2 : 1;
    const std::size_t count = bytes.size() / step;
    // A value takes 8 characters as "0x1234, " or 6 as "0x12, ", plus the indent of each line. The
    // reservation spares repeated growth; it is no limit.
    text.reserve(text.size() + count * (sixteen ? 8 : 6) + count / ValuesPerLine * indent.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i % ValuesPerLine == 0)
            text += indent;
        text += "0x";
        if (sixteen)
            Append_Hex(text, unsigned(bytes[2 * i]) << 8 | bytes[2 * i + 1], 4);
        else
            Append_Hex(text, bytes[i], 2);
        // The last value gets neither comma nor line feed, so the caller can close the list or
        // start another frame. After value 12 the separator breaks the line, and the next pass
        // adds the indent.
        if (i + 1 < count)
            text += (i + 1) % ValuesPerLine == 0 ? ",\n" : ", ";
    }
}

// Writes one literal for each 16 bytes on lines of their own. Python joins adjacent literals
// inside brackets, so 40 bytes become three literals of 16, 16 and 8 that form one bytes object.
// Empty input adds nothing at all.
void appendPythonBytes(std::string &text, const std::vector<std::uint8_t> &bytes,
                       std::string_view indent)
{
    static constexpr char Digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); i += PythonBytesPerLine) {
        if (i > 0)
            text += "\n";
        text += indent;
        text += "b'";
        for (std::size_t j = i; j < std::min(bytes.size(), i + PythonBytesPerLine); ++j) {
            // Each byte is escaped, printable or not, so a quote or backslash among the pixels
            // can't end or alter the literal.
            text += "\\x";
            text += Digits[bytes[j] >> 4];
            text += Digits[bytes[j] & 0xF];
        }
        text += "'";
    }
}

// The arrays of the picture: the name's own, or name_black and name_red.
std::vector<std::pair<std::string, bool>> arrayNames(const PictureArray &array,
                                                     const std::string &name)
{
    // The flag tells the writers which plane of a frame to take: false for bytes, true for red.
    // Black comes first, and the reader relies on that order when it halves Python bytes; in C it
    // finds the two arrays by these suffixes.
    if (array.mode == ColorMode::Bwr)
        return { { name + "_black", false }, { name + "_red", true } };
    return { { name, false } };
}

// Builds a header of its own: comment, include guard, size macros, delays for an animation, then
// one array per plane. The macros come before the arrays because the array bounds use them.
std::string cText(const PictureArray &array, const PictureArrayWriting &w)
{
    const bool arduino = w.language == PictureLanguage::Arduino;
    const std::string NAME = upperName(w.name);
    const std::string progmem = arduino ? " PROGMEM" : "";
    const bool sixteen = sixteenBitValues(array, w);
    const ByteOrder order = byteOrderOf(w);
    std::string text = "/* " + description(array, w) + " */\n";
    text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n";
    if (arduino)
        text += "#include <avr/pgmspace.h>\n";
    text += "\n#define " + NAME + "_WIDTH " + std::to_string(array.width) + "\n";
    text += "#define " + NAME + "_HEIGHT " + std::to_string(array.height) + "\n";
    text += "#define " + NAME + "_BYTES " + std::to_string(array.planeBytes()) + "\n";
    if (array.animation) {
        text += "#define " + NAME + "_FRAMES " + std::to_string(array.frames.size()) + "\n\n";
        text += "/* How long each frame shows, in milliseconds. */\n";
        // The reader skips arrays whose name ends in _delays, so this suffix keeps the delays from
        // being taken for pixels.
        text += "static const uint16_t " + w.name + "_delays[" + NAME + "_FRAMES]" + progmem
                + " = {\n";
        for (std::size_t i = 0; i < array.frames.size(); ++i) {
            if (i % ValuesPerLine == 0)
                text += "    ";
            text += std::to_string(array.frames[i].delayMs);
            if (i + 1 < array.frames.size())
                text += (i + 1) % ValuesPerLine == 0 ? ",\n" : ", ";
        }
        text += "\n};\n";
    }
    const std::string type = sixteen ? "uint16_t" : "uint8_t";
    // _BYTES counts bytes even when the array holds 16-bit values, hence the halving. A 10x10
    // rgb565 picture has 200 bytes and an array of NAME_BYTES / 2, that is 100 values.
    const std::string count = sixteen ? NAME + "_BYTES / 2" : NAME + "_BYTES";
    for (const auto &[arrayName, red] : arrayNames(array, w.name)) {
        text += "\nstatic const " + type + " " + arrayName;
        if (array.animation)
            text += "[" + NAME + "_FRAMES]";
        text += "[" + count + "]" + progmem + " = {\n";
        for (std::size_t f = 0; f < array.frames.size(); ++f) {
            const PictureArray::Frame &frame = array.frames[f];
            const std::vector<std::uint8_t> bytes
                    = ordered(red ? frame.red : frame.bytes, array.mode, order);
            // An animation gets an inner pair of braces for each frame, matching the [NAME_FRAMES]
            // dimension. The still branch puts no comma between frames, so a picture that isn't
            // marked as an animation must hold one frame.
            if (array.animation) {
                text += "    {\n";
                appendValues(text, bytes, sixteen, "        ");
                text += f + 1 < array.frames.size() ? "\n    },\n" : "\n    }\n";
            } else {
                appendValues(text, bytes, sixteen, "    ");
                text += "\n";
            }
        }
        text += "};\n";
    }
    text += "\n#endif /* " + NAME + "_H */\n";
    return text;
}

// Builds constants and bytes objects under the same suffixes as the C text, which lets one reader
// look up sizes and frame counts for both languages.
std::string pythonText(const PictureArray &array, const PictureArrayWriting &w)
{
    const std::string NAME = upperName(w.name);
    const ByteOrder order = byteOrderOf(w);
    std::string text = "# " + description(array, w) + "\n";
    text += NAME + "_WIDTH = " + std::to_string(array.width) + "\n";
    text += NAME + "_HEIGHT = " + std::to_string(array.height) + "\n";
    text += NAME + "_BYTES = " + std::to_string(array.planeBytes()) + "\n";
    if (array.animation)
        text += NAME + "_FRAMES = " + std::to_string(array.frames.size()) + "\n";
    for (const auto &[arrayName, red] : arrayNames(array, w.name)) {
        text += arrayName + " = (\n";
        for (std::size_t f = 0; f < array.frames.size(); ++f) {
            const PictureArray::Frame &frame = array.frames[f];
            appendPythonBytes(text, ordered(red ? frame.red : frame.bytes, array.mode, order),
                              "    ");
            // The comma after each frame makes the brackets a tuple of bytes objects, even with
            // one frame. Without it, as for a still, the brackets merely group the literals into a
            // single bytes object.
            text += array.animation ? ",\n" : "\n";
        }
        text += ")\n";
    }
    if (array.animation) {
        text += "# How long each frame shows, in milliseconds.\n";
        text += w.name + "_delays = (";
        // The last delay also gets a comma, because (100) is a number in Python and (100,) is a
        // tuple.
        for (std::size_t i = 0; i < array.frames.size(); ++i)
            text += std::to_string(array.frames[i].delayMs)
                    + (i + 1 < array.frames.size() ? ", " : ",");
        text += ")\n";
    }
    return text;
}

// Writes the planes back to back with no header, so size, mode and delays must travel by other
// means. A bwr animation runs black, red, black, red, frame by frame, unlike the texts, where all
// black planes precede the red ones. readPictureBytes() cuts its input the same way.
std::string binaryBytes(const PictureArray &array, const PictureArrayWriting &w)
{
    const ByteOrder order = byteOrderOf(w);
    std::string bytes;
    bytes.reserve(array.planeBytes() * array.frames.size()
                  * (array.mode == ColorMode::Bwr ? 2 : 1));
    for (const PictureArray::Frame &frame : array.frames) {
        for (const bool red : { false, true }) {
            // One-plane modes stop before the red pass, so their red vector is never read.
            if (red && array.mode != ColorMode::Bwr)
                break;
            const std::vector<std::uint8_t> plane
                    = ordered(red ? frame.red : frame.bytes, array.mode, order);
            bytes.append(plane.begin(), plane.end());
        }
    }
    return bytes;
}

// ---- reading ----

constexpr std::size_t MaxPictureValues = std::size_t(32) << 20;

// The common form of C and Python input, which lets the rest of the reading work the same for
// both. Offsets into the text go along with the values so that an error can point at the place.
// The names are views and own nothing, so the characters behind them must outlive this struct.
struct ValueText
{
    // Runs in step with numberOffsets: entry i of one belongs to entry i of the other, so both
    // must grow together.
    std::vector<std::pair<std::string_view, std::int64_t>> numbers;
    std::vector<std::size_t> numberOffsets;
    // Each array in order, its name and its values (flattened) with their offsets.
    struct Array
    {
        std::string_view name;
        // Values stay 64 bits wide and unchecked here. takeFrames() tests the range, so a negative
        // or too large constant is reported and not cut down to a byte.
        std::vector<std::int64_t> values;
        std::vector<std::size_t> offsets;
        // Where the values stop, used to place the error when there are too few.
        std::size_t end = 0;
    };
    std::vector<Array> arrays;
};

// Collects numbers depth first in text order, so { {1, 2}, {3, 4} } gives 1, 2, 3, 4 and the frame
// borders are dropped. takeFrames() sets them again by counting.
void flatten(std::string_view text, const CDeclaration &d, const CList &list, ValueText::Array &out,
             int depth)
{
    for (const CItem &item : list.items) {
        // Starting at depth 0, this allows three levels of braces with the outermost included. A
        // list nested deeper falls through to the error, as does an item that is neither a list
        // nor a number.
        if (item.kind == CItemKind::List && depth < 2) {
            flatten(text, d, d.lists[item.list], out, depth + 1);
        } else if (item.kind == CItemKind::Number) {
            out.values.push_back(item.value);
            out.offsets.push_back(item.offset);
        } else {
            throw InputError::at(text, item.offset,
                                 quoted(text.substr(item.offset, item.length))
                                         + " is no pixel value; a picture's arrays hold "
                                           "integer constants");
        }
    }
}

ValueText readCValues(std::string_view text)
{
    const CSource source = scanCSource(text, MaxPictureValues);
    ValueText t;
    // Macros without a number, such as an include guard, are passed over.
    for (const CDefine &define : source.defines)
        if (define.number) {
            t.numbers.emplace_back(define.name, *define.number);
            t.numberOffsets.push_back(define.valueOffset);
        }
    for (const CDeclaration &d : source.declarations) {
        if (d.name.ends_with("_delays"))
            continue;
        ValueText::Array array;
        array.name = d.name;
        // The first list is the outermost one; nested lists are reached from it by index. Its
        // closing place is kept for the error about missing values.
        array.end = d.lists.front().close;
        flatten(text, d, d.lists.front(), array, 0);
        t.arrays.push_back(std::move(array));
    }
    // Past this check callers can take arrays.front() without testing for an empty list.
    if (t.arrays.empty())
        throw InputError("the text holds no list of pixel values");
    return t;
}

// Yields exactly one nameless array with the bytes of the whole text in a row. Plane names are
// lost on the way, so bwr has to be split by position later.
ValueText readPythonValues(std::string_view text)
{
    PythonBytes python = readPythonBytes(text, MaxPictureValues);
    ValueText t;
    t.numbers = std::move(python.numbers);
    t.numberOffsets = std::move(python.numberOffsets);
    ValueText::Array array;
    array.values.assign(python.bytes.begin(), python.bytes.end());
    array.offsets = std::move(python.offsets);
    array.end = python.end;
    t.arrays.push_back(std::move(array));
    return t;
}

std::optional<std::int64_t> numberNamed(const ValueText &t, std::string_view suffix,
                                        std::size_t *offset = nullptr)
{
    // Searches from the back, so when several names share the suffix the last one in the list
    // wins. The decrement inside the condition lets the unsigned index stop after 0 without
    // wrapping into the body.
    for (std::size_t i = t.numbers.size(); i-- > 0;) {
        const std::string_view name = t.numbers[i].first;
        // Something must stand before the suffix: ICON_WIDTH matches "_WIDTH", a bare _WIDTH
        // doesn't.
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            if (offset)
                *offset = t.numberOffsets[i];
            return t.numbers[i].second;
        }
    }
    return std::nullopt;
}

// Settles one side from the number in the text and the caller's setting. The text's number is used
// when there is one, the setting fills in when there is none, and two that differ are an error,
// not a silent choice.
int sideFrom(std::string_view text, const ValueText &t, std::string_view suffix,
             std::optional<int> given, Setting setting)
{
    std::size_t offset = 0;
    const std::optional<std::int64_t> stated = numberNamed(t, suffix, &offset);
    if (!stated) {
        if (!given)
            throw InputError::missing(Setting::PictureSize,
                                      "the text gives no size (no NAME_WIDTH and NAME_HEIGHT)");
        return *given;
    }
    // The range is tested while the number still has 64 bits, so the cast to int at the end can't
    // change it. Dropping the first character of the suffix turns "_WIDTH" into WIDTH for the
    // message.
    if (*stated < 1 || *stated > Picture::MaxSide)
        throw InputError::at(text, offset,
                             std::string(suffix.substr(1)) + " " + std::to_string(*stated)
                                     + " is outside 1.." + std::to_string(Picture::MaxSide));
    if (given && *given != *stated)
        throw InputError::about(setting,
                                std::string(suffix.substr(1)) + " is " + std::to_string(*stated)
                                        + ", but ",
                                " gives " + std::to_string(*given), Fault::Input)
                .atText(text, offset);
    return int(*stated);
}

// The mode the first comment names, as writePictureArray names it.
std::optional<ColorMode> namedMode(std::string_view text, std::optional<BitmapLayout> &layout,
                                   bool &little)
{
    // Without a line feed, find() gives npos and the minimum makes the whole text the first line.
    const std::size_t lineEnd = std::min(text.find('\n'), text.size());
    const std::string_view head = text.substr(0, lineEnd);
    // The 10 skipped below is the length of " in color ", and the 11 further down that of " in
    // layout ". From "icon: a 8x8 picture in color rgb565 byte order little (the low" this cuts
    // out rgb565 and sets little. Both phrases must match the writer's wording to the space.
    if (const std::size_t at = head.find(" in color "); at != std::string_view::npos) {
        std::string_view rest = head.substr(at + 10);
        rest = rest.substr(0, rest.find_first_of(" ,)"));
        little = head.find(" byte order little ") != std::string_view::npos;
        return colorModeNamed(rest);
    }
    // Mono pictures are described by their layout and not by a color name, so finding this phrase
    // is itself what says Mono.
    if (const std::size_t at = head.find(" in layout "); at != std::string_view::npos) {
        std::string_view rest = head.substr(at + 11);
        layout = bitmapLayoutNamed(rest.substr(0, rest.find_first_of(" ,)")));
        return ColorMode::Mono;
    }
    return std::nullopt;
}

// Splits the values into frames of `frameValues`, each value no more than `maxValue`.
void takeFrames(std::string_view text, const ValueText::Array &values, std::size_t frameValues,
                std::int64_t maxValue, std::size_t frames, bool sixteen, bool little,
                std::vector<std::vector<std::uint8_t>> &out)
{
    // The count must fit exactly. With 4 values a frame and 2 frames, 8 are needed; a ninth is
    // reported at its own place, and 7 are reported at the end of the list.
    const std::size_t needed = frameValues * frames;
    const std::string takes = ", but " + counted(frames, "frame") + " of "
            + std::to_string(frameValues) + (sixteen ? " 16-bit values" : " bytes") + " take "
            + std::to_string(needed);
    // Both counts are checked before the loop, which then indexes values and offsets without
    // further tests.
    if (values.values.size() > needed)
        throw InputError::at(text, values.offsets[needed],
                             "there are " + std::to_string(values.values.size()) + " values" + takes
                                     + "; value " + std::to_string(needed + 1)
                                     + " here is the first one too many");
    if (values.values.size() < needed)
        throw InputError::at(text, values.end,
                             "the values end after " + std::to_string(values.values.size())
                                     + takes);
    for (std::size_t f = 0; f < frames; ++f) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(frameValues * (sixteen ? 2 : 1));
        for (std::size_t i = f * frameValues; i < (f + 1) * frameValues; ++i) {
            const std::int64_t value = values.values[i];
            if (value < 0 || value > maxValue)
                throw InputError::at(text, values.offsets[i],
                                     "value " + std::to_string(i + 1) + " is outside 0.."
                                             + (sixteen ? "0xFFFF" : "0xFF"));
            // Splitting by shifts puts the high byte first whatever the machine's own order:
            // 0xF800 becomes F8, 00. The result is already in stored order and must not go through
            // ordered() again.
            if (sixteen) {
                bytes.push_back(std::uint8_t(value >> 8));
                bytes.push_back(std::uint8_t(value));
            } else {
                bytes.push_back(std::uint8_t(value));
            }
        }
        (void)little;
        out.push_back(std::move(bytes));
    }
}

} // namespace

std::size_t PictureArray::planeBytes() const
{
    // Reads mode, width, height and, for Mono, layout, so these must be set before the call. For
    // bwr the result is the size of one plane, not of the pair.
    if (mode == ColorMode::Mono)
        return packedBytes(width, height, layout);
    return rowBytes(mode, width) * std::size_t(height);
}

void checkPictureArrayWriting(const PictureArrayWriting &w)
{
    // The endings cText() adds to the upper-case name, handed to the name check with the names of
    // the headers that the text includes. A macro added there belongs in this list too.
    static constexpr std::string_view Macros[] = { "_H", "_WIDTH", "_HEIGHT", "_BYTES", "_FRAMES" };
    switch (w.language) {
    case PictureLanguage::C:
        checkCName(w.name, { {}, "<stdint.h>", Macros });
        break;
    case PictureLanguage::Arduino:
        checkCName(w.name, { pgmspaceNames(), "<stdint.h> and <avr/pgmspace.h>", Macros });
        break;
    case PictureLanguage::Python:
        checkPythonName(w.name);
        break;
    // Raw bytes carry no name, so none is checked.
    case PictureLanguage::Binary:
        break;
    }
}

std::string writePictureArray(const PictureArray &array, const PictureArrayWriting &writing)
{
    // Comes first because the writers put the name into the text as it is.
    checkPictureArrayWriting(writing);
    switch (writing.language) {
    case PictureLanguage::C:
    case PictureLanguage::Arduino:
        return cText(array, writing);
    case PictureLanguage::Python:
        return pythonText(array, writing);
    case PictureLanguage::Binary:
        return binaryBytes(array, writing);
    }
    return {};
}

// Works in a fixed order: mode and layout, then the values, then the sides, then planes, frame
// count and frames. Each step needs the results before it. Delays are not read back, so delayMs
// keeps the value a new Frame has.
PictureArray readPictureArray(std::string_view text, const PictureArrayReading &reading)
{
    std::optional<BitmapLayout> namedLayout;
    bool little = false;
    const std::optional<ColorMode> named = namedMode(text, namedLayout, little);
    // A mode given by both text and caller must agree; with one of them missing, the other
    // decides.
    if (named && reading.mode && *named != *reading.mode)
        throw InputError::about(Setting::Color,
                                "the text holds a picture in color "
                                        + std::string(colorModeName(*named)) + ", but ",
                                " is " + std::string(colorModeName(*reading.mode)), Fault::Input);
    const std::optional<ColorMode> mode = named ? named : reading.mode;
    if (!mode)
        throw InputError::missing(Setting::Color,
                                  "the text names no color mode (one of "
                                          + std::string(ColorModeNames) + ")");
    PictureArray array;
    array.mode = *mode;
    if (array.mode == ColorMode::Mono) {
        if (namedLayout && reading.layout && *namedLayout != *reading.layout)
            throw InputError::about(
                    Setting::Layout,
                    "the text is in layout " + std::string(bitmapLayoutName(*namedLayout))
                            + ", but ",
                    " is " + std::string(bitmapLayoutName(*reading.layout)), Fault::Input);
        // The layout named in the text comes first, then the caller's, then RowsMsb. planeBytes()
        // depends on it, so it is settled before any size is computed.
        array.layout = namedLayout.value_or(reading.layout.value_or(BitmapLayout::RowsMsb));
    }

    // A C list needs a brace, so one anywhere in the text, even in a comment, selects the C
    // reader. Python needs the absence of braces and the start of a bytes literal.
    const bool python = text.find('{') == std::string_view::npos
            && (text.find("b'") != std::string_view::npos
                || text.find("b\"") != std::string_view::npos);
    const ValueText t = python ? readPythonValues(text) : readCValues(text);
    array.width = sideFrom(text, t, "_WIDTH", reading.width, Setting::PictureSize);
    array.height = sideFrom(text, t, "_HEIGHT", reading.height, Setting::PictureSize);
    const std::size_t plane = array.planeBytes();
    const bool bwr = array.mode == ColorMode::Bwr;

    // The planes: one array, or bwr's two (in one Python literal run, black first).
    std::vector<ValueText::Array> planes;
    if (bwr && !python) {
        for (const char *suffix : { "_black", "_red" }) {
            // Matches by suffix, so the arrays may stand in either order and other arrays may lie
            // between them. The first match for each suffix is used.
            const auto found = std::find_if(t.arrays.begin(), t.arrays.end(), [&](const auto &a) {
                return a.name.ends_with(suffix);
            });
            if (found == t.arrays.end())
                throw InputError(std::string("a bwr picture has two arrays, NAME_black and "
                                             "NAME_red; the text has no NAME")
                                 + suffix);
            planes.push_back(*found);
        }
    } else if (bwr) {
        const ValueText::Array &all = t.arrays.front();
        // All black frames come before all red ones, so the middle is the border. An odd count
        // leaves the extra value with red: 9 values split into 4 and 5, and takeFrames() then
        // reports the mismatch.
        const std::size_t half = all.values.size() / 2;
        ValueText::Array black;
        ValueText::Array red;
        black.values.assign(all.values.begin(), all.values.begin() + std::ptrdiff_t(half));
        black.offsets.assign(all.offsets.begin(), all.offsets.begin() + std::ptrdiff_t(half));
        // Black ends where red begins, so an error about too few black values points at the middle
        // of the data and not at its end.
        black.end = half < all.offsets.size() ? all.offsets[half] : all.end;
        red.values.assign(all.values.begin() + std::ptrdiff_t(half), all.values.end());
        red.offsets.assign(all.offsets.begin() + std::ptrdiff_t(half), all.offsets.end());
        red.end = all.end;
        planes = { black, red };
    } else {
        // Other modes have one plane, so the first array is taken and later ones are ignored.
        planes.push_back(t.arrays.front());
    }

    std::optional<std::size_t> statedFrames;
    std::size_t framesOffset = 0;
    // A stated frame count marks an animation even when it is 1, which keeps a one-frame animation
    // from turning into a still.
    if (const std::optional<std::int64_t> stated = numberNamed(t, "_FRAMES", &framesOffset)) {
        if (*stated < 1 || *stated > 100000)
            throw InputError::at(text, framesOffset,
                                 "FRAMES " + std::to_string(*stated) + " is outside 1..100000");
        statedFrames = std::size_t(*stated);
        array.animation = true;
    }
    // rgb565 in C as 16-bit values or as bytes: a value a pixel, or two.
    const std::size_t pixels = std::size_t(array.width) * std::size_t(array.height);
    const std::size_t count = planes.front().values.size();
    // Tells 16-bit values from bytes by their number. For 10x10 without a frame count, 100 values
    // are one 16-bit frame, 200 are one frame of bytes, and 300 are three 16-bit frames. An even
    // multiple is always read as bytes, so two 16-bit frames need NAME_FRAMES to be recognised.
    const bool sixteen = array.mode == ColorMode::Rgb565 && !python && count > 0
            && (statedFrames ? count == pixels * *statedFrames
                             : count % pixels == 0 && (count / pixels) % 2 == 1);
    const std::size_t frameValues = sixteen ? pixels : plane;
    std::size_t frames = statedFrames.value_or(1);
    // Without a stated count, a whole multiple means several frames: 600 values at 200 a frame
    // give 3. Any other number leaves one frame, and takeFrames() reports the surplus or shortage.
    if (!statedFrames && frameValues > 0 && count > frameValues && count % frameValues == 0) {
        frames = count / frameValues;
        array.animation = true;
    }
    // A comment that says little overrides the caller; otherwise the caller's order applies.
    const ByteOrder order = little ? ByteOrder::Little : reading.byteOrder;
    std::vector<std::vector<std::uint8_t>> black;
    std::vector<std::vector<std::uint8_t>> red;
    takeFrames(text, planes[0], frameValues, sixteen ? 0xFFFF : 0xFF, frames, sixteen, false,
               black);
    // The frame count came from the black plane, so this also makes sure that red has just as many
    // frames.
    if (bwr)
        takeFrames(text, planes[1], frameValues, 0xFF, frames, false, false, red);
    for (std::size_t f = 0; f < frames; ++f) {
        PictureArray::Frame frame;
        // 16-bit values were split high byte first and are final; bytes still have to be brought
        // from the text's order to the stored one. The red plane packs its pixels into bits and
        // has no byte order.
        frame.bytes = sixteen ? std::move(black[f]) : ordered(black[f], array.mode, order);
        if (bwr)
            frame.red = std::move(red[f]);
        array.frames.push_back(std::move(frame));
    }
    return array;
}

// The counterpart of binaryBytes(). Raw bytes describe nothing, so mode, width and height must
// come from the caller, while a missing layout falls back to RowsMsb.
PictureArray readPictureBytes(std::string_view bytes, const PictureArrayReading &reading)
{
    if (!reading.mode)
        throw InputError::missing(Setting::Color,
                                  "raw bytes name no color mode (one of "
                                          + std::string(ColorModeNames) + ")");
    if (!reading.width || !reading.height)
        throw InputError::missing(Setting::PictureSize, "raw bytes give no size");
    PictureArray array;
    array.mode = *reading.mode;
    array.layout = reading.layout.value_or(BitmapLayout::RowsMsb);
    array.width = *reading.width;
    array.height = *reading.height;
    const std::size_t plane = array.planeBytes();
    const std::size_t frameBytes = plane * (array.mode == ColorMode::Bwr ? 2 : 1);
    // Empty input is tested apart because 0 is a multiple of any frame size and would pass as a
    // picture without frames.
    if (bytes.empty() || bytes.size() % frameBytes != 0)
        throw InputError("a " + sizeText(array.width, array.height) + " picture in color "
                         + std::string(colorModeName(array.mode)) + " takes "
                         + counted(frameBytes, "byte") + " a frame; the input has "
                         + counted(bytes.size(), "byte"));
    const std::size_t frames = bytes.size() / frameBytes;
    // The frame count follows from the length alone: 600 bytes at 200 a frame are an animation of
    // 3. A single frame is read as a still, even if it was written from an animation.
    array.animation = frames > 1;
    for (std::size_t f = 0; f < frames; ++f) {
        const auto *start = reinterpret_cast<const std::uint8_t *>(bytes.data()) + f * frameBytes;
        PictureArray::Frame frame;
        frame.bytes = ordered(std::vector<std::uint8_t>(start, start + plane), array.mode,
                              reading.byteOrder);
        // The red plane follows the black one directly within the frame, which is why frameBytes
        // counts two planes for bwr.
        if (array.mode == ColorMode::Bwr)
            frame.red.assign(start + plane, start + 2 * plane);
        array.frames.push_back(std::move(frame));
    }
    return array;
}

} // namespace glyph
