// SPDX-License-Identifier: MIT
#include "BitmapLayout.h"

#include "CSource.h"
#include "GlyphFormat.h"
#include "InputError.h"
#include "SourceText.h"

#include <algorithm>
#include <array>

namespace rastercode {

namespace {

// Used by valueLines for both the C headers and the XBM text; readers take values in any line
// arrangement, so it affects only how the output looks.
constexpr std::size_t ValuesPerLine = 12;
constexpr std::size_t PythonBytesPerLine = 16;

// Ties a layout to the word used for it on input and output, and to the explanation put in the
// written comment. The views point at string literals, so they stay valid for the whole run.
struct LayoutName
{
    BitmapLayout layout;
    std::string_view name;
    std::string_view summary;
};

// The one table behind name lookup, name output and the layout search in readBitmap. A new
// BitmapLayout value needs a row here, and the array's count raised, before any function below is
// called with it.
constexpr std::array<LayoutName, 3> LayoutNames = { {
        { BitmapLayout::RowsMsb, "rows-msb",
          "rows from the top, each padded to a byte, the leftmost pixel in bit 7" },
        { BitmapLayout::RowsLsb, "rows-lsb",
          "rows from the top, each padded to a byte, the leftmost pixel in bit 0" },
        { BitmapLayout::Pages, "pages",
          "pages of 8 rows from the top, a byte per column, the top pixel in bit 0" },
} };

// Dereferences the search result without comparing it with end(), so the precondition is that the
// layout has a row in LayoutNames.
const LayoutName &entry(BitmapLayout layout)
{
    return *std::find_if(LayoutNames.begin(), LayoutNames.end(),
                         [&](const LayoutName &e) { return e.layout == layout; });
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Changes only the ASCII letters a to z, whatever the locale; digits and underscores pass through,
// so "logo_2" becomes "LOGO_2".
std::string upper(std::string_view name)
{
    std::string text(name);
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Writes the low eight bits as exactly two digits: 0x1A gives "0x1a" and 5 gives "0x05". Higher
// bits are dropped, which loses nothing for the byte values valueLines passes.
std::string lowerHex(unsigned value)
{
    static constexpr char Digits[] = "0123456789abcdef";
    return std::string("0x") + Digits[(value >> 4) & 0xF] + Digits[value & 0xF];
}

// The values, `perLine` a line, each line after `indent`, separated by ", " and with ","
// at the end of every line but the last.
std::string valueLines(const std::vector<std::uint8_t> &bytes, std::string_view indent,
                       std::string (*format)(unsigned))
{
    std::string text;
    // Six characters a value is the length of "0x00, "; the second term allows for the indents.
    // This is only a capacity hint, so being slightly off does not change the text.
    text.reserve(bytes.size() * 6 + bytes.size() / ValuesPerLine * indent.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % ValuesPerLine == 0)
            text += indent;
        text += format(bytes[i]);
        // With 13 values, the 12th is followed by ",\n" and the 13th, after a fresh indent, by
        // nothing. The closing newline or brace is left to the caller, because the C and XBM forms
        // end differently.
        if (i + 1 < bytes.size())
            text += (i + 1) % ValuesPerLine == 0 ? ",\n" : ", ";
    }
    return text;
}

// Wraps hexByte in the exact signature that valueLines takes as its formatter, the same one
// lowerHex has.
std::string upperHex(unsigned value)
{
    return hexByte(value);
}

// The words "layout NAME " followed by the bracket are more than prose: readBitmap searches for
// them to recover the layout. Rewording this sentence would make written C and Python files
// unreadable without --layout.
std::string description(const Picture &picture, const BitmapWriting &w, std::size_t bytes)
{
    const LayoutName &layout = entry(w.layout);
    return w.name + ": a " + sizeText(picture.width(), picture.height()) + " picture in layout "
            + std::string(layout.name) + " (" + std::string(layout.summary) + "), "
            + std::to_string(bytes) + " bytes. Written by rastercode.";
}

// Builds a header around one array. For the name "logo" the macros are LOGO_H, LOGO_WIDTH,
// LOGO_HEIGHT and LOGO_BYTES, while the array keeps the name as given. sizeFrom looks for the
// upper-case _WIDTH and _HEIGHT forms when the header is read back, so these suffixes must stay in
// step with it.
std::string cHeader(const Picture &picture, const BitmapWriting &w,
                    const std::vector<std::uint8_t> &bytes)
{
    const std::string NAME = upper(w.name);
    const bool arduino = w.format == BitmapFormat::Arduino;
    std::string text = "/* " + description(picture, w, bytes.size()) + " */\n";
    text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n";
    // The PROGMEM attribute on the array below is declared by this AVR header, so the include and
    // the attribute are written under the same condition.
    if (arduino)
        text += "#include <avr/pgmspace.h>\n";
    text += "\n#define " + NAME + "_WIDTH " + std::to_string(picture.width()) + "\n";
    text += "#define " + NAME + "_HEIGHT " + std::to_string(picture.height()) + "\n";
    text += "#define " + NAME + "_BYTES " + std::to_string(bytes.size()) + "\n\n";
    text += "static const uint8_t " + w.name + "[" + NAME + "_BYTES]" + (arduino ? " PROGMEM" : "")
            + " = {\n";
    text += valueLines(bytes, "    ", upperHex) + "\n};\n";
    text += "\n#endif /* " + NAME + "_H */\n";
    return text;
}

// Writes the bytes as a run of adjacent literals inside parentheses, which Python joins into a
// single bytes object. The size lines come first in the NAME = N form that readPython collects.
std::string pythonModule(const Picture &picture, const BitmapWriting &w,
                         const std::vector<std::uint8_t> &bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    const std::string NAME = upper(w.name);
    std::string text = "# " + description(picture, w, bytes.size()) + "\n";
    text += NAME + "_WIDTH = " + std::to_string(picture.width()) + "\n";
    text += NAME + "_HEIGHT = " + std::to_string(picture.height()) + "\n";
    text += NAME + "_BYTES = " + std::to_string(bytes.size()) + "\n";
    text += w.name + " = (\n";
    for (std::size_t i = 0; i < bytes.size(); i += PythonBytesPerLine) {
        text += "    b'";
        for (std::size_t j = i; j < std::min(bytes.size(), i + PythonBytesPerLine); ++j) {
            // Each byte is written as an \x escape, even a printable one, so quotes and
            // backslashes among the data need no special case. A line carries at most 16 bytes;
            // the last may be shorter.
            text += "\\x";
            text += Digits[bytes[j] >> 4];
            text += Digits[bytes[j] & 0xF];
        }
        text += "'\n";
    }
    return text + ")\n";
}

// Uses the XBM naming pattern: lower-case _width and _height, and _bits on the array. No comment
// is written, so the layout is not spelled out; readBitmap infers rows-lsb from the _bits ending
// instead.
std::string xbm(const Picture &picture, const BitmapWriting &w,
                const std::vector<std::uint8_t> &bytes)
{
    std::string text = "#define " + w.name + "_width " + std::to_string(picture.width()) + "\n";
    text += "#define " + w.name + "_height " + std::to_string(picture.height()) + "\n";
    text += "static unsigned char " + w.name + "_bits[] = {\n";
    return text + valueLines(bytes, "   ", lowerHex) + " };\n";
}

// ---- reading ----

// What a text holds, whatever its language: its named numbers and its bytes.
struct BitmapText
{
    // A view, not a copy: readPython points it into the text being read, so that text has to
    // outlive the BitmapText.
    std::string_view arrayName; // the array's name as declared ("logo", "logo_bits")
    std::vector<std::pair<std::string_view, std::int64_t>> numbers; // #define or NAME = N
    // Runs parallel to numbers: the same index holds the same name, here with the offset of its
    // value in the text. The two must be appended together, since number() reads both with one
    // index.
    std::vector<std::pair<std::string_view, std::size_t>> numberOffsets;
    std::vector<std::uint8_t> bytes;
    std::size_t end = 0; // where the bytes end, for messages about too few
    // Parallel to bytes, one entry for each, so that readBitmap can point at the first surplus
    // byte.
    std::vector<std::size_t> offsets; // of each byte, for messages about too many
};

// Returns the value and its offset. The search runs from the back, so when a name is defined twice
// the later definition wins. An unknown name gives nullopt.
std::optional<std::pair<std::int64_t, std::size_t>> number(const BitmapText &t,
                                                           std::string_view name)
{
    for (std::size_t i = t.numbers.size(); i-- > 0;)
        if (t.numbers[i].first == name)
            return std::pair(t.numbers[i].second, t.numberOffsets[i].second);
    return std::nullopt;
}

// One bit for each pixel of the largest square picture. readPython refuses to collect more than
// this, which bounds the memory a long text can take.
constexpr std::size_t MaxBitmapBytes = std::size_t(Picture::MaxSide) * Picture::MaxSide / 8;

// Takes the first declaration whose first list is non-empty and purely numeric as the bitmap, and
// every define with a numeric value as a possible size. Later numeric arrays are ignored.
BitmapText readC(std::string_view text)
{
    const CSource source = scanCSource(text, MaxBitmapBytes + 64);
    // The emptiness test matters because all_of is true for an empty list, which would otherwise
    // be chosen as the bitmap. Only the first list of a declaration is looked at, so each
    // declaration must have one.
    const auto numeric = [](const CDeclaration &d) {
        const CList &list = d.lists.front();
        return !list.items.empty()
                && std::all_of(list.items.begin(), list.items.end(),
                               [](const CItem &item) { return item.kind == CItemKind::Number; });
    };
    const auto chosen
            = std::find_if(source.declarations.begin(), source.declarations.end(), numeric);
    if (chosen == source.declarations.end()) {
        // The first list that holds something else is the one to blame.
        for (const CDeclaration &d : source.declarations)
            for (const CItem &item : d.lists.front().items)
                if (item.kind != CItemKind::Number)
                    throw InputError(whereIn(text, item.offset)
                                     + quoted(text.substr(item.offset, item.length))
                                     + " is no byte value; the bitmap is one flat list of "
                                       "integer constants");
        // Reached when there is no declaration at all, or when the first lists are all empty and
        // so offer no item to blame.
        throw InputError("the text holds no list of bytes");
    }
    BitmapText t;
    t.arrayName = chosen->name;
    for (const CDefine &define : source.defines)
        if (define.number) {
            t.numbers.emplace_back(define.name, *define.number);
            t.numberOffsets.emplace_back(define.name, define.valueOffset);
        }
    const CList &list = chosen->lists.front();
    t.end = list.close;
    t.bytes.reserve(list.items.size());
    t.offsets.reserve(list.items.size());
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const CItem &item = list.items[i];
        // Tested on the wide value before the cast below, which would otherwise quietly turn 256
        // into 0 and -1 into 255. The message counts values from 1.
        if (item.value < 0 || item.value > 0xFF)
            throw InputError(whereIn(text, item.offset) + "value " + std::to_string(i + 1) + ", "
                             + quoted(text.substr(item.offset, item.length))
                             + ", is no byte: bytes are 0 to 0xFF");
        t.bytes.push_back(std::uint8_t(item.value));
        t.offsets.push_back(item.offset);
    }
    return t;
}

// Our Python module: NAME = N lines and bytes literals, joined in order.
BitmapText readPython(std::string_view text)
{
    // One pass over the characters, not a Python parser: comments are skipped, bytes literals are
    // decoded wherever they stand, and names are read only at the very start of a line. Other
    // characters are stepped over, which is how the parentheses and indents of our module pass.
    BitmapText t;
    std::size_t pos = byteOrderMarkLength(text);
    const auto fail = [&](std::size_t at, const std::string &what) {
        throw InputError(whereIn(text, at) + what);
    };
    const auto isName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
                || (c >= '0' && c <= '9');
    };
    bool lineStart = true;
    while (pos < text.size()) {
        const char c = text[pos];
        // Stops on the newline rather than after it, so the next round sees it and sets lineStart
        // again. Skipping comments also keeps a quote inside one from being taken for a literal.
        if (c == '#') {
            const std::size_t end = text.find('\n', pos);
            pos = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            ++pos;
            continue;
        }
        // Tested before the name branch, because the b of a literal is itself a name character and
        // would be consumed as a name at the start of a line.
        if ((c == 'b' || c == 'B') && pos + 1 < text.size()
            && (text[pos + 1] == '\'' || text[pos + 1] == '"')) {
            const char quote = text[pos + 1];
            pos += 2;
            for (;;) {
                // A literal must close on its own line, so a forgotten quote is reported there
                // instead of swallowing the lines that follow.
                if (pos >= text.size() || text[pos] == '\n')
                    fail(pos, "this bytes literal is never closed");
                const char d = text[pos];
                if (d == quote) {
                    ++pos;
                    break;
                }
                // Remembers where the byte begins, because pos moves past the whole escape before
                // the byte is stored or an error is reported.
                const std::size_t at = pos;
                unsigned value = static_cast<unsigned char>(d);
                if (d == '\\') {
                    // A backslash at the very end of the text yields '\0', which matches no escape
                    // and ends in the failure branch below.
                    const char e = pos + 1 < text.size() ? text[pos + 1] : '\0';
                    pos += 2;
                    // Simple and Values are matched by index: the letter n, at index 6 in one,
                    // gives the newline at index 6 in the other. An addition must go at the same
                    // place in both.
                    static constexpr std::string_view Simple = "\\'\"abfnrtv";
                    static constexpr std::string_view Values = "\\'\"\a\b\f\n\r\t\v";
                    if (const std::size_t k = Simple.find(e); k != std::string_view::npos && e) {
                        value = static_cast<unsigned char>(Values[k]);
                    } else if (e == 'x') {
                        // Gives -1 for anything that is not a hex digit, including a position past
                        // the end, so both digits can be tested without a separate length check.
                        // For \x41 the value is 4 * 16 + 1 = 65.
                        const auto hex = [&](std::size_t i) {
                            const char h = i < text.size() ? text[i] : '\0';
                            return h >= '0' && h <= '9'    ? h - '0'
                                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                           : -1;
                        };
                        if (hex(pos) < 0 || hex(pos + 1) < 0)
                            fail(at, "\\x needs two hex digits");
                        value = unsigned(hex(pos) * 16 + hex(pos + 1));
                        pos += 2;
                    } else if (e >= '0' && e <= '7') {
                        // One octal digit is already read and up to two more follow, so \101 goes
                        // 1, 8, 65. Three digits can reach 0777, hence the range check: \400 is
                        // 256 and is refused.
                        value = unsigned(e - '0');
                        for (int n = 0;
                             n < 2 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7';
                             ++n)
                            value = value * 8 + unsigned(text[pos++] - '0');
                        if (value > 0xFF)
                            fail(at, "this octal escape is beyond a byte");
                    } else {
                        fail(at,
                             "unknown escape in a bytes literal: "
                                     + describeCharacter(text, at + 1));
                    }
                } else {
                    if (value >= 0x80)
                        fail(at,
                             "a bytes literal holds ASCII only, found "
                                     + describeCharacter(text, at));
                    ++pos;
                }
                // Checked before storing, so exactly MaxBitmapBytes bytes are still accepted and
                // the error points at the first one beyond.
                if (t.bytes.size() == MaxBitmapBytes)
                    fail(at,
                         "more bytes than a picture of " + std::to_string(Picture::MaxSide) + "x"
                                 + std::to_string(Picture::MaxSide) + " takes");
                t.bytes.push_back(std::uint8_t(value));
                t.offsets.push_back(at);
            }
            // Overwritten by each literal, so it ends up just after the last one, where a message
            // about too few bytes should point.
            t.end = pos;
            lineStart = false;
            continue;
        }
        // Needs column one: an indent clears lineStart, so indented names are not taken for sizes
        // or for the array.
        if (lineStart && isName(c) && !(c >= '0' && c <= '9')) {
            // NAME = N, or the name of the bytes.
            const std::size_t start = pos;
            while (pos < text.size() && isName(text[pos]))
                ++pos;
            const std::string_view name = text.substr(start, pos - start);
            std::size_t i = pos;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i < text.size() && text[i] == '=') {
                ++i;
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                    ++i;
                std::size_t j = i;
                std::int64_t value = 0;
                // The value is held at 1 << 30 however many digits follow, so a long number cannot
                // overflow. One more step from there is about 10^10, which still fits 64 bits.
                while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                    value = std::min<std::int64_t>(value * 10 + (text[j++] - '0'), 1 << 30);
                // Digits after the sign make a named number. Otherwise the first such name is
                // taken as the bytes' name, as in "logo = (", and later ones do not replace it.
                if (j > i) {
                    t.numbers.emplace_back(name, value);
                    t.numberOffsets.emplace_back(name, i);
                } else if (t.arrayName.empty()) {
                    t.arrayName = name;
                }
                // Without digits, continues at the value itself rather than after it, so that a
                // literal on the same line, as in logo = b'...', is still decoded.
                pos = j > i ? j : i;
            }
            lineStart = false;
            continue;
        }
        lineStart = false;
        ++pos;
    }
    // An empty literal such as b'' stores no byte and so counts as none.
    if (t.offsets.empty())
        throw InputError("the text holds no bytes literal");
    return t;
}

// The size one macro gives, checked against the option.
std::optional<int> sizeFrom(std::string_view text, const BitmapText &t, std::string_view what,
                            std::optional<int> option)
{
    // NAME_width of XBM (name_bits), NAME_WIDTH of our headers, else the one such macro.
    std::string stem(t.arrayName);
    // Reduces "logo_bits" to "logo", so that an XBM array finds logo_width; a name without the
    // ending is used whole.
    if (stem.ends_with("_bits"))
        stem.resize(stem.size() - 5);
    // For the array "logo" and "width" these are "logo_width" and "LOGO_WIDTH", tried in that
    // order.
    std::vector<std::string> names
            = { stem + "_" + std::string(what), upper(stem) + "_" + upper(what) };
    std::optional<std::pair<std::int64_t, std::size_t>> found;
    std::string foundName;
    for (const std::string &name : names)
        if (!found && !stem.empty() && (found = number(t, name)))
            foundName = name;
    // The array's own name led nowhere, so any number ending in _width or _height, in either case,
    // will do, provided there is exactly one. With two candidates the choice would be a guess, so
    // none is taken and the option decides.
    if (!found) {
        int matches = 0;
        for (const auto &[name, value] : t.numbers) {
            const std::string lower = [&] {
                std::string l(name);
                for (char &c : l)
                    c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                return l;
            }();
            if (lower.ends_with("_" + std::string(what))) {
                ++matches;
                foundName = name;
            }
        }
        if (matches == 1)
            found = number(t, foundName);
    }
    // May itself be empty; readBitmap then asks for --size.
    if (!found)
        return option;
    const auto [value, offset] = *found;
    // Done on the 64-bit value, before it is narrowed to int on return. Only numbers from the text
    // are checked here, not the option.
    if (value < 1 || value > Picture::MaxSide)
        throw InputError(whereIn(text, offset) + foundName + " " + std::to_string(value)
                         + " is outside 1.." + std::to_string(Picture::MaxSide));
    // A contradiction is an error rather than a matter of precedence, because a wrong size would
    // shear the picture or misreport the byte count.
    if (option && *option != value)
        throw InputError(whereIn(text, offset) + foundName + " is " + std::to_string(value)
                         + ", but --size gives " + std::to_string(*option));
    return int(value);
}

} // namespace

// An exact, case-sensitive match; an unknown word gives nullopt, leaving the message to the
// caller.
std::optional<BitmapLayout> bitmapLayoutNamed(std::string_view name)
{
    for (const LayoutName &e : LayoutNames)
        if (e.name == name)
            return e.layout;
    return std::nullopt;
}

std::string_view bitmapLayoutName(BitmapLayout layout)
{
    return entry(layout).name;
}

// Rounds the packed direction up to whole bytes. A 10 x 12 picture takes 2 * 12 = 24 bytes in
// either row layout, but 10 * 2 = 20 in pages. The readers, the packer and the unpacker all size
// their data by this.
std::size_t packedBytes(int width, int height, BitmapLayout layout)
{
    if (layout == BitmapLayout::Pages)
        return std::size_t(width) * ((std::size_t(height) + 7) / 8);
    return (std::size_t(width) + 7) / 8 * std::size_t(height);
}

// Starts from zeroed bytes and only sets bits for lit pixels, so the padding bits at the end of a
// row or page stay 0.
std::vector<std::uint8_t> packBitmap(const Picture &picture, BitmapLayout layout)
{
    const int width = picture.width();
    const int height = picture.height();
    std::vector<std::uint8_t> bytes(packedBytes(width, height, layout), 0);
    const std::size_t stride = (std::size_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!picture.pixel(x, y))
                continue;
            switch (layout) {
            // In a picture 12 wide the stride is 2, so pixel (10, 1) falls in byte 1 * 2 + 1 = 3,
            // with bit 0x80 >> 2 = 0x20. In rows-lsb it is the same byte with bit 1 << 2 = 0x04.
            case BitmapLayout::RowsMsb:
                bytes[std::size_t(y) * stride + std::size_t(x / 8)]
                        |= std::uint8_t(0x80 >> (x % 8));
                break;
            case BitmapLayout::RowsLsb:
                bytes[std::size_t(y) * stride + std::size_t(x / 8)] |= std::uint8_t(1 << (x % 8));
                break;
            // Each page holds width bytes. With width 12, pixel (3, 10) is in byte 3 + 12 * 1 =
            // 15, at bit 10 % 8 = 2.
            case BitmapLayout::Pages:
                bytes[std::size_t(x) + std::size_t(width) * std::size_t(y / 8)]
                        |= std::uint8_t(1 << (y % 8));
                break;
            }
        }
    }
    return bytes;
}

// The inverse of packBitmap, using the same byte index and bit for each pixel; a change to one
// must be made in the other. Padding bits are never looked at, so their value does not matter.
Picture unpackBitmap(std::span<const std::uint8_t> bytes, int width, int height,
                     BitmapLayout layout)
{
    const std::size_t needed = packedBytes(width, height, layout);
    // Demands the exact count, which also keeps each index in the loops below within the span.
    if (bytes.size() != needed)
        throw InputError("there are " + std::to_string(bytes.size()) + " bytes, but a "
                         + sizeText(width, height) + " picture in layout "
                         + std::string(bitmapLayoutName(layout)) + " takes "
                         + std::to_string(needed));
    Picture picture(width, height);
    const std::size_t stride = (std::size_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool on = false;
            switch (layout) {
            case BitmapLayout::RowsMsb:
                on = (bytes[std::size_t(y) * stride + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
                break;
            case BitmapLayout::RowsLsb:
                on = (bytes[std::size_t(y) * stride + std::size_t(x / 8)] >> (x % 8)) & 1;
                break;
            case BitmapLayout::Pages:
                on = (bytes[std::size_t(x) + std::size_t(width) * std::size_t(y / 8)] >> (y % 8))
                        & 1;
                break;
            }
            if (on)
                picture.setPixel(x, y, true);
        }
    }
    return picture;
}

std::optional<BitmapFormat> bitmapFormatNamed(std::string_view name)
{
    if (name == "c")
        return BitmapFormat::C;
    if (name == "arduino")
        return BitmapFormat::Arduino;
    if (name == "python")
        return BitmapFormat::Python;
    if (name == "xbm")
        return BitmapFormat::Xbm;
    return std::nullopt;
}

std::string writeBitmap(const Picture &picture, const BitmapWriting &writing)
{
    // Comes first because the name is pasted unquoted into macros, the array declaration and the
    // Python assignment.
    checkCIdentifier(writing.name);
    if (writing.format == BitmapFormat::Xbm && writing.layout != BitmapLayout::RowsLsb)
        throw UsageError("XBM rows are rows-lsb, the leftmost pixel in bit 0; --layout "
                         + std::string(bitmapLayoutName(writing.layout))
                         + " would write a file that no XBM reader shows right");
    const std::vector<std::uint8_t> bytes = packBitmap(picture, writing.layout);
    switch (writing.format) {
    case BitmapFormat::C:
    case BitmapFormat::Arduino:
        return cHeader(picture, writing, bytes);
    case BitmapFormat::Python:
        return pythonModule(picture, writing, bytes);
    case BitmapFormat::Xbm:
        return xbm(picture, writing, bytes);
    }
    // The cases above return for each format they list; this ends the function for a value outside
    // them.
    return {};
}

Picture readBitmap(std::string_view text, const BitmapReading &reading)
{
    // A brace anywhere in the text, even in a comment, selects the C reader, since a C array needs
    // one and our Python module has none. Without a brace or a b-quote the text still goes to
    // readC, which reports what is missing.
    const bool python = text.find('{') == std::string_view::npos
            && (text.find("b'") != std::string_view::npos
                || text.find("b\"") != std::string_view::npos);
    const BitmapText t = python ? readPython(text) : readC(text);

    // The layout: as given, else as the text names it, else XBM's own.
    std::optional<BitmapLayout> named;
    // Finds the phrase that description() writes. The trailing space makes the name match as a
    // whole word. If several layouts are mentioned, the last in table order is kept.
    for (const LayoutName &e : LayoutNames)
        if (text.find("layout " + std::string(e.name) + " ") != std::string_view::npos)
            named = e.layout;
    const bool xbm = std::string_view(t.arrayName).ends_with("_bits");
    if (named && reading.layout && *named != *reading.layout)
        throw InputError("the text says layout " + std::string(bitmapLayoutName(*named))
                         + ", but --layout is " + std::string(bitmapLayoutName(*reading.layout)));
    // When both are present they agree by now, so the order matters only when one is absent. The
    // XBM default comes last and applies only if neither spoke.
    std::optional<BitmapLayout> layout = reading.layout ? reading.layout : named;
    if (!layout && xbm)
        layout = BitmapLayout::RowsLsb;
    if (!layout)
        throw UsageError("the text names no layout; give --layout "
                         + std::string(BitmapLayoutNames));

    const std::optional<int> width = sizeFrom(text, t, "width", reading.width);
    const std::optional<int> height = sizeFrom(text, t, "height", reading.height);
    if (!width || !height)
        throw UsageError("the text gives no size (no _width and _height macros); give --size WxH");
    const std::size_t needed = packedBytes(*width, *height, *layout);
    const std::string takes = ", but a " + sizeText(*width, *height) + " picture in layout "
            + std::string(bitmapLayoutName(*layout)) + " takes " + std::to_string(needed);
    // The offset lookup is valid because there are more than needed bytes, and offsets has one
    // entry for each. If 32 are needed and 33 given, offsets[32] is the 33rd byte, the one the
    // message names.
    if (t.bytes.size() > needed)
        throw InputError(whereIn(text, t.offsets[needed]) + "there are "
                         + std::to_string(t.bytes.size()) + " bytes" + takes + "; byte "
                         + std::to_string(needed + 1) + " here is the first one too many");
    if (t.bytes.size() < needed)
        throw InputError(whereIn(text, t.end) + "the bytes end after "
                         + std::to_string(t.bytes.size()) + takes);
    // Both mismatches have been reported with a position by now, so the plainer count check inside
    // unpackBitmap does not fire from here.
    return unpackBitmap(t.bytes, *width, *height, *layout);
}

} // namespace rastercode
