// SPDX-License-Identifier: MIT
#include "BitmapLayout.h"

#include "CScanner.h"
#include "CSource.h"
#include "Counted.h"
#include "GlyphFormat.h"
#include "GlyphSheet.h"
#include "InputError.h"
#include "NameRules.h"
#include "SourceText.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace glyph {

namespace {

// Packs pictures into bytes in one of three bit layouts and unpacks them again, and writes and
// reads the C, Arduino, Python and XBM text that carries such bytes, for one picture or for a
// table of glyphs of one size. Writing runs from a check of the settings through packBitmap to a
// text builder. Reading picks the language from a few telltale characters, collects named numbers
// and bytes, settles layout and size from the text and the caller's options, and ends in
// unpackBitmap. Both directions share packedBytes for sizes and LayoutNames for names.
constexpr std::size_t ValuesPerLine = 12;
// A full line is 71 characters: four of indent, b and a quote, 16 escapes of four characters, and
// the closing quote.
constexpr std::size_t PythonBytesPerLine = 16;

// Ties a layout to the name used in options, messages and written comments. The readers look for
// that name in the text, so renaming a layout makes text written earlier unreadable without an
// explicit layout.
struct LayoutName
{
    BitmapLayout layout;
    std::string_view name;
    std::string_view summary;
};

constexpr std::array<LayoutName, 3> LayoutNames = { {
        { BitmapLayout::RowsMsb, "rows-msb",
          "rows from the top, each padded to a byte, the leftmost pixel in bit 7" },
        { BitmapLayout::RowsLsb, "rows-lsb",
          "rows from the top, each padded to a byte, the leftmost pixel in bit 0" },
        { BitmapLayout::Pages, "pages",
          "pages of 8 rows from the top, a byte per column, the top pixel in bit 0" },
} };

const LayoutName &entry(BitmapLayout layout)
{
    // The result is dereferenced without a test for the end, so every layout passed in needs its
    // row in LayoutNames. A new layout has to be added there before anything here may use it.
    return *std::find_if(LayoutNames.begin(), LayoutNames.end(),
                         [&](const LayoutName &e) { return e.layout == layout; });
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The layout a text names against the one the caller gives.
InputError layoutDisagrees(BitmapLayout named, BitmapLayout given)
{
    return InputError::about(Setting::Layout,
                             "the text says layout " + std::string(bitmapLayoutName(named))
                                     + ", but ",
                             " is " + std::string(bitmapLayoutName(given)), Fault::Input);
}

std::string upper(std::string_view name)
{
    std::string text(name);
    // Plain ASCII arithmetic keeps the result independent of the locale. Digits, underscores and
    // bytes outside a to z pass unchanged, so logo_2 becomes LOGO_2.
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

std::string lowerHex(unsigned value)
{
    static constexpr char Digits[] = "0123456789abcdef";
    // Two digits are written, so 10 gives 0x0a; bits above the low eight are dropped.
    return std::string("0x") + Digits[(value >> 4) & 0xF] + Digits[value & 0xF];
}

// The values, `perLine` a line, each line after `indent`, separated by ", " and with ","
// at the end of every line but the last.
std::string valueLines(const std::vector<std::uint8_t> &bytes, std::string_view indent,
                       std::string (*format)(unsigned))
{
    std::string text;
    // An estimate of four characters for a value and two for its separator, plus the indents of
    // the full lines. The string still grows if this falls short.
    text.reserve(bytes.size() * 6 + bytes.size() / ValuesPerLine * indent.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % ValuesPerLine == 0)
            text += indent;
        text += format(bytes[i]);
        // With 13 bytes, the twelfth is followed by a comma and a line break and the thirteenth by
        // nothing. The text therefore ends without a newline, and the callers add their own
        // closing characters.
        if (i + 1 < bytes.size())
            text += (i + 1) % ValuesPerLine == 0 ? ",\n" : ", ";
    }
    return text;
}

std::string upperHex(unsigned value)
{
    return hexByte(value);
}

std::string description(const Picture &picture, const BitmapWriting &w, std::size_t bytes)
{
    const LayoutName &layout = entry(w.layout);
    // The word layout, the name and the blank after it are what readBitmap searches for. Changing
    // this wording would stop written text from being read back without a layout option.
    return w.name + ": a " + sizeText(picture.width(), picture.height()) + " picture in layout "
            + std::string(layout.name) + " (" + std::string(layout.summary) + "), "
            + std::to_string(bytes) + " bytes. Written by rastercode.";
}

std::string cHeader(const Picture &picture, const BitmapWriting &w,
                    const std::vector<std::uint8_t> &bytes)
{
    // The macros take the upper-case name and the array the name as given. sizeFrom relies on this
    // pairing when it derives LOGO_WIDTH from an array called logo.
    const std::string NAME = upper(w.name);
    const bool arduino = w.format == BitmapFormat::Arduino;
    std::string text = "/* " + description(picture, w, bytes.size()) + " */\n";
    text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n";
    if (arduino)
        text += "#include <avr/pgmspace.h>\n";
    text += "\n#define " + NAME + "_WIDTH " + std::to_string(picture.width()) + "\n";
    text += "#define " + NAME + "_HEIGHT " + std::to_string(picture.height()) + "\n";
    text += "#define " + NAME + "_BYTES " + std::to_string(bytes.size()) + "\n\n";
    // The array's length is the _BYTES macro written just above, so the two cannot disagree in the
    // generated header.
    text += "static const uint8_t " + w.name + "[" + NAME + "_BYTES]" + (arduino ? " PROGMEM" : "")
            + " = {\n";
    text += valueLines(bytes, "    ", upperHex) + "\n};\n";
    text += "\n#endif /* " + NAME + "_H */\n";
    return text;
}

std::string pythonModule(const Picture &picture, const BitmapWriting &w,
                         const std::vector<std::uint8_t> &bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    const std::string NAME = upper(w.name);
    std::string text = "# " + description(picture, w, bytes.size()) + "\n";
    text += NAME + "_WIDTH = " + std::to_string(picture.width()) + "\n";
    text += NAME + "_HEIGHT = " + std::to_string(picture.height()) + "\n";
    text += NAME + "_BYTES = " + std::to_string(bytes.size()) + "\n";
    // Python joins adjacent bytes literals inside parentheses, so the lines below form a single
    // bytes object.
    text += w.name + " = (\n";
    for (std::size_t i = 0; i < bytes.size(); i += PythonBytesPerLine) {
        text += "    b'";
        // The upper limit is cut at the end of the data: 20 bytes give one line of 16 and one of
        // 4.
        for (std::size_t j = i; j < std::min(bytes.size(), i + PythonBytesPerLine); ++j) {
            text += "\\x";
            text += Digits[bytes[j] >> 4];
            text += Digits[bytes[j] & 0xF];
        }
        text += "'\n";
    }
    return text + ")\n";
}

std::string xbm(const Picture &picture, const BitmapWriting &w,
                const std::vector<std::uint8_t> &bytes)
{
    // No description is written here, so the text does not name its layout. readBitmap recognises
    // the _bits ending instead and takes rows-lsb, the one layout checkBitmapWriting lets through
    // for XBM. The size macros end in lower case, which sizeFrom tries first.
    std::string text = "#define " + w.name + "_width " + std::to_string(picture.width()) + "\n";
    text += "#define " + w.name + "_height " + std::to_string(picture.height()) + "\n";
    text += "static unsigned char " + w.name + "_bits[] = {\n";
    return text + valueLines(bytes, "   ", lowerHex) + " };\n";
}

// ---- reading ----

// What a text holds, whatever its language: its named numbers and its bytes.
struct BitmapText
{
    std::string_view arrayName; // the array's name as declared ("logo", "logo_bits")
    std::vector<std::pair<std::string_view, std::int64_t>> numbers; // #define or NAME = N
    // Runs in step with numbers: entry i of both belongs to the same definition, so code that adds
    // to one must add to the other. number() depends on it.
    std::vector<std::pair<std::string_view, std::size_t>> numberOffsets;
    std::vector<std::uint8_t> bytes;
    std::size_t end = 0; // where the bytes end, for messages about too few
    std::vector<std::size_t> offsets; // of each byte, for messages about too many
};

std::optional<std::pair<std::int64_t, std::size_t>> number(const BitmapText &t,
                                                           std::string_view name)
{
    // Searching from the back makes the last definition of a name win. The index is decremented
    // after the test against 0, so the unsigned counter stops correctly and an empty list is
    // skipped.
    for (std::size_t i = t.numbers.size(); i-- > 0;)
        if (t.numbers[i].first == name)
            return std::pair(t.numbers[i].second, t.numberOffsets[i].second);
    return std::nullopt;
}

// One bit for each pixel of a picture with both sides at the maximum. It also caps the bytes of
// one glyph in readPythonFontTable.
constexpr std::size_t MaxBitmapBytes = std::size_t(Picture::MaxSide) * Picture::MaxSide / 8;

BitmapText readC(std::string_view text)
{
    const CSource source = scanCSource(text, MaxBitmapBytes + 64);
    // Accepts a declaration whose first list holds nothing but numbers. The test for an empty list
    // is needed because all_of is true for an empty range, and an empty array would otherwise be
    // chosen ahead of the real one.
    const auto numeric = [](const CDeclaration &d) {
        const CList &list = d.lists.front();
        return !list.items.empty()
                && std::all_of(list.items.begin(), list.items.end(),
                               [](const CItem &item) { return item.kind == CItemKind::Number; });
    };
    // The first suitable declaration is the bitmap; later number arrays in the same text are
    // ignored.
    const auto chosen
            = std::find_if(source.declarations.begin(), source.declarations.end(), numeric);
    if (chosen == source.declarations.end()) {
        // The first list that holds something else is the one to blame.
        for (const CDeclaration &d : source.declarations)
            for (const CItem &item : d.lists.front().items)
                if (item.kind != CItemKind::Number)
                    throw InputError::at(
                            text, item.offset,
                            quoted(text.substr(item.offset, item.length))
                                    + " is no byte value; the bitmap is one flat list of "
                                      "integer constants");
        throw InputError("the text holds no list of bytes");
    }
    BitmapText t;
    t.arrayName = chosen->name;
    // Macros without a number, such as an include guard, are passed over. The others are kept
    // whether they stand before or after the array.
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
        // The range is checked before the value is narrowed to a byte; otherwise 0x100 would turn
        // into 0 and -1 into 0xFF without notice.
        if (item.value < 0 || item.value > 0xFF)
            throw InputError::at(text, item.offset,
                                 "value " + std::to_string(i + 1) + ", "
                                         + quoted(text.substr(item.offset, item.length))
                                         + ", is no byte: bytes are 0 to 0xFF");
        t.bytes.push_back(std::uint8_t(item.value));
        t.offsets.push_back(item.offset);
    }
    return t;
}

// ---- Python ----

// The characters of a Python string or bytes literal token, its escapes decoded, each with
// where it is written. A bytes literal holds ASCII and byte escapes only.
void decodePythonLiteral(std::string_view text, const CToken &token,
                         std::vector<std::pair<char32_t, std::size_t>> &out)
{
    // Walks over the prefix letters up to the opening quote, so rb sets both flags. There is no
    // bounds test, so the token must be a string literal that has a quote.
    std::size_t pos = token.offset;
    bool bytes = false;
    bool raw = false;
    for (; text[pos] != '\'' && text[pos] != '"'; ++pos) {
        bytes = bytes || text[pos] == 'b' || text[pos] == 'B';
        raw = raw || text[pos] == 'r' || text[pos] == 'R';
    }
    const std::size_t end = token.end() - 1; // the closing quote
    ++pos;
    const auto fail = [&](std::size_t at, const std::string &what) {
        throw InputError::at(text, at, what);
    };
    // Gives -1 for a character that is no hex digit and also for a position at or past the closing
    // quote. An escape cut short by the quote thus fails as having too few digits, and nothing
    // beyond the literal is read.
    const auto hex = [&](std::size_t i) {
        const char h = i < end ? text[i] : '\0';
        return h >= '0' && h <= '9'    ? h - '0'
                : h >= 'a' && h <= 'f' ? h - 'a' + 10
                : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                       : -1;
    };
    while (pos < end) {
        const std::size_t at = pos;
        // In a raw literal a backslash is an ordinary character, so it takes this path too. The
        // text is cut at the closing quote before decoding, which keeps a broken UTF-8 sequence
        // from reaching past the literal.
        if (text[pos] != '\\' || raw) {
            char32_t value = 0;
            const std::size_t length = decodeUtf8(text.substr(0, end), pos, value);
            if (bytes && (length != 1 || value >= 0x80))
                fail(at, "a bytes literal holds ASCII only, found " + describeCharacter(text, at));
            // Moves on by at least one byte, so the loop ends even if the decoder reports a length
            // of 0.
            pos += std::max<std::size_t>(length, 1);
            out.emplace_back(value, at);
            continue;
        }
        const char e = pos + 1 < end ? text[pos + 1] : '\0';
        pos += 2;
        // The two strings match by position: n is at index 6 in the first and the line feed is at
        // index 6 in the second. An escape added to one needs its value at the same place in the
        // other.
        static constexpr std::string_view Simple = "\\'\"abfnrtv";
        static constexpr std::string_view Values = "\\'\"\a\b\f\n\r\t\v";
        // The count of hex digits the escape needs, or 0 when it is no hex escape. In a bytes
        // literal Python knows the x form alone, so u and U get 0 there and end as unknown
        // escapes.
        const std::size_t digits = e == 'x' ? 2 : bytes ? 0 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
        char32_t value = 0;
        if (const std::size_t k = Simple.find(e); k != std::string_view::npos && e) {
            value = static_cast<unsigned char>(Values[k]);
        } else if (digits > 0) {
            for (std::size_t i = 0; i < digits; ++i) {
                if (hex(pos + i) < 0)
                    fail(at,
                         "\\" + std::string(1, e) + " needs "
                                 + std::string(digits == 2           ? "two"
                                                       : digits == 4 ? "four"
                                                                     : "eight")
                                 + " hex digits");
                value = value * 16 + char32_t(hex(pos + i));
            }
            pos += digits;
        } else if (e >= '0' && e <= '7') {
            // An octal escape has one to three digits. The first is already in e, so at most two
            // more are taken: 101 gives 1 * 64 + 0 * 8 + 1 = 65. Three digits reach 511, hence the
            // separate limit for bytes.
            value = char32_t(e - '0');
            for (int n = 0; n < 2 && pos < end && text[pos] >= '0' && text[pos] <= '7'; ++n)
                value = value * 8 + char32_t(text[pos++] - '0');
            if (bytes && value > 0xFF)
                fail(at, "this octal escape is beyond a byte");
        } else {
            fail(at,
                 std::string("unknown escape in a ") + (bytes ? "bytes" : "string")
                         + " literal: " + describeCharacter(text, at + 1));
        }
        // An escape adds one entry, placed at its backslash, however many characters it takes in
        // the text.
        out.emplace_back(value, at);
    }
}

bool isBytesLiteral(std::string_view text, const CToken &token)
{
    if (token.kind != CTokenKind::String)
        return false;
    // A Python literal has at most two prefix letters, so two characters are enough. In br both
    // are letters and the quote search gives npos, which is larger than the position of b. In the
    // plain string 'b' the quote comes first, so the b does not count.
    const std::string_view prefix = text.substr(token.offset, 2);
    const std::size_t b = prefix.find_first_of("bB");
    return b != std::string_view::npos && b < prefix.find_first_of("'\"");
}

// Whether the token is the first on its line: where a statement of a module starts.
bool startsLine(std::string_view text, const CToken &token)
{
    std::size_t i = token.offset;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t'))
        --i;
    // A byte order mark at the start of the text is not part of the line, so a token right after
    // it still counts as the first.
    return i == 0 || text[i - 1] == '\n' || i == byteOrderMarkLength(text);
}

// "NAME = 12" at the start of a line; the scanner stands after the name. A name given
// anything else (the bytes of our module) is the array's name.
void readAssignment(CScanner &scanner, const CToken &name, BitmapText &t)
{
    // The next token is only peeked at, so for a name that is not assigned to, it stays in the
    // scanner for the caller's loop.
    if (!scanner.peek().is('='))
        return;
    scanner.next();
    const std::string_view spelling = scanner.spelling(name);
    const CToken value = scanner.peek();
    // The value is consumed only once it proves to be an integer. Otherwise it stays in the
    // scanner, which is how the bytes literal in an assignment such as logo = b'...' still reaches
    // the loop in readPython.
    if (value.kind == CTokenKind::Number) {
        if (const std::optional<std::int64_t> number = integerValue(scanner.spelling(value))) {
            scanner.next();
            t.numbers.emplace_back(spelling, *number);
            t.numberOffsets.emplace_back(spelling, value.offset);
            return;
        }
    }
    // The first name with a non-integer value is kept; later ones do not replace it.
    if (t.arrayName.empty())
        t.arrayName = spelling;
}

// Our Python module: NAME = N lines and bytes literals, joined in order.
BitmapText readPython(std::string_view text, std::size_t maxBytes = MaxBitmapBytes)
{
    BitmapText t;
    CScanner scanner(text, 0, std::string_view::npos, SourceLanguage::Python);
    std::vector<std::pair<char32_t, std::size_t>> values;
    // Tokens that fit neither branch, such as parentheses, are skipped. Bytes literals are
    // therefore joined even when other tokens stand between them.
    for (CToken token = scanner.next(); token.kind != CTokenKind::End; token = scanner.next()) {
        if (token.kind == CTokenKind::Identifier && startsLine(text, token)) {
            readAssignment(scanner, token, t);
        } else if (isBytesLiteral(text, token)) {
            values.clear();
            decodePythonLiteral(text, token, values);
            for (const auto &[value, at] : values) {
                // Tested before the byte is added, so exactly maxBytes are accepted and the error
                // points at the first byte beyond them.
                if (t.bytes.size() == maxBytes)
                    throw InputError::at(text, at,
                                         "more than " + counted(maxBytes, "byte")
                                                 + ", more than the largest picture takes");
                // The cast loses nothing: decodePythonLiteral lets a bytes literal yield ASCII,
                // two-digit hex escapes and octal escapes up to 0xFF.
                t.bytes.push_back(std::uint8_t(value));
                t.offsets.push_back(at);
            }
            t.end = token.end() - 1; // the closing quote
        }
    }
    // An empty literal adds no offset, so a text with nothing but b'' ends here as well.
    if (t.offsets.empty())
        throw InputError("the text holds no bytes literal");
    return t;
}

} // namespace

PythonBytes readPythonBytes(std::string_view text, std::size_t maxBytes)
{
    BitmapText t = readPython(text, maxBytes);
    PythonBytes result;
    // The names in these pairs are views into the text, so the caller must keep the text alive as
    // long as it uses them.
    result.numbers = std::move(t.numbers);
    result.numberOffsets.reserve(t.numberOffsets.size());
    // Only the offsets are copied, in the order of the numbers, so the entries of both lists still
    // belong together by index.
    for (const auto &entry : t.numberOffsets)
        result.numberOffsets.push_back(entry.second);
    result.bytes = std::move(t.bytes);
    result.offsets = std::move(t.offsets);
    result.end = t.end;
    return result;
}

namespace {

// The size one macro gives, checked against the option.
std::optional<int> sizeFrom(std::string_view text, const BitmapText &t, std::string_view what,
                            std::optional<int> option)
{
    // NAME_width of XBM (name_bits), NAME_WIDTH of our headers, else the one such macro.
    std::string stem(t.arrayName);
    // Takes off the five characters of the XBM ending, so logo_bits leaves logo.
    if (stem.ends_with("_bits"))
        stem.resize(stem.size() - 5);
    // For the array logo and the word width this tries logo_width and then LOGO_WIDTH; the first
    // one that exists is used.
    std::vector<std::string> names
            = { stem + "_" + std::string(what), upper(stem) + "_" + upper(what) };
    std::optional<std::pair<std::int64_t, std::size_t>> found;
    std::string foundName;
    for (const std::string &name : names)
        if (!found && !stem.empty() && (found = number(t, name)))
            foundName = name;
    // The array's name led to nothing, so any number whose name ends in the wanted word is
    // considered, in upper or lower case. It is taken if it is the only one; with two or more
    // there is no telling which belongs to the bitmap, and the option decides.
    if (!found) {
        int matches = 0;
        for (const auto &entry : t.numbers) {
            const std::string_view name = entry.first;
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
    // The option may be empty too; the callers then report the missing size.
    if (!found)
        return option;
    const auto [value, offset] = *found;
    // Checked while the value still has 64 bits, so the conversion to int at the end cannot change
    // it and packedBytes gets a positive side.
    if (value < 1 || value > Picture::MaxSide)
        throw InputError::at(text, offset,
                             foundName + " " + std::to_string(value) + " is outside 1.."
                                     + std::to_string(Picture::MaxSide));
    // An option does not override the text. If the two differ the picture is refused, because one
    // of them must be wrong and a wrong width would shear the image.
    if (option && *option != value)
        throw InputError::about(Setting::PictureSize,
                                foundName + " is " + std::to_string(value) + ", but ",
                                " gives " + std::to_string(*option), Fault::Input)
                .atText(text, offset);
    return int(value);
}

// ---- fonts ----

bool contiguous(const GlyphList &glyphs)
{
    // True for 0x41, 0x42, 0x43, and false for the same codes in another order, since each is
    // compared with the first plus its index. Lists of one glyph or none count as contiguous.
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        if (glyphs[i].codePoint != glyphs[0].codePoint + i)
            return false;
    return true;
}

std::string hexCode(char32_t c)
{
    // Drops the two characters U+ and keeps the digits, so U+0041 becomes 0x0041.
    return "0x" + codePointText(c).substr(2);
}

std::string fontDescription(const GlyphList &glyphs, const BitmapWriting &w, std::size_t bytes)
{
    // As in description, the layout's name stands between the word layout and a blank, the form
    // readFontBitmaps looks for. The size comes from the first glyph, so the list must not be
    // empty.
    const LayoutName &layout = entry(w.layout);
    const Picture &cell = glyphs.front().picture;
    return w.name + ": " + counted(glyphs.size(), "glyph") + " of "
            + sizeText(cell.width(), cell.height()) + " pixels in layout "
            + std::string(layout.name) + " (" + std::string(layout.summary) + "), "
            + counted(bytes, "byte") + " a glyph. Written by rastercode.";
}

std::string joinedBytes(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text += (i ? ", " : "") + hexByte(bytes[i]);
    return text;
}

std::string pythonByteString(const std::vector<std::uint8_t> &bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text = "b'";
    for (const std::uint8_t b : bytes) {
        text += "\\x";
        text += Digits[b >> 4];
        text += Digits[b & 0xF];
    }
    return text + "'";
}

std::string pythonKey(char32_t c)
{
    static constexpr char Digits[] = "0123456789abcdef";
    // Fills the digits from the right and leaves zeros in front, so 0xA with two digits becomes
    // 0a.
    const auto hex = [&](unsigned long value, int digits) {
        std::string text(std::size_t(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value /= 16)
            text[std::size_t(i)] = Digits[value % 16];
        return text;
    };
    // Printable ASCII stands for itself. The quote and the backslash are left to the escapes
    // below, as they would end the literal or begin an escape; the quote is written as \x27.
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\')
        return "'" + std::string(1, char(c)) + "'";
    if (c < 0x100)
        return "'\\x" + hex(c, 2) + "'";
    if (c < 0x10000)
        return "'\\u" + hex(c, 4) + "'";
    return "'\\U" + hex(c, 8) + "'";
}

// The "U+0041" in the comment beside a row, on its line after `offset` past the commas.
std::optional<char32_t> codeInComment(std::string_view text, std::size_t offset)
{
    CScanner scanner(text, offset, std::string_view::npos, TextPosition { 0, 0 });
    scanner.keepComments(true);
    scanner.setLenient(true);
    CToken comment = scanner.next();
    // The comma after a row stands between its closing brace and its comment, so it is stepped
    // over first.
    while (comment.is(',') || comment.is(';'))
        comment = scanner.next();
    // The comment has to start on this line; one further down belongs to another row. On a last
    // line without a line break the end of the text is the limit.
    const std::size_t lineEnd = std::min(text.find('\n', offset), text.size());
    if (comment.kind != CTokenKind::Comment || comment.offset >= lineEnd)
        return std::nullopt;
    const std::string_view words = text.substr(comment.offset, comment.length);
    const std::size_t at = words.find("U+");
    if (at == std::string_view::npos)
        return std::nullopt;
    return readCodePointText(words, at).value;
}

// One glyph's bytes read from the text: where they stand and what they are.
struct FontRow
{
    std::size_t offset = 0; // the row's start
    std::size_t end = 0; // past the row, where its comment follows
    std::vector<std::uint8_t> bytes;
    std::optional<char32_t> code; // from the text itself (a Python key)
};

struct FontTable
{
    BitmapText sizes; // the array's name and the named numbers
    std::vector<FontRow> rows;
    // Goes with rows by index. readFontBitmaps checks that the two have the same length before it
    // uses an entry.
    std::vector<std::int64_t> codes; // name_codes, when present
    std::size_t codesOffset = 0;
};

FontTable readCFontTable(std::string_view text)
{
    const CSource source = scanCSource(text, MaxBitmapBytes + (std::size_t(1) << 20));
    // A glyph table is a braced list whose items are all lists themselves. A flat array such as
    // the code table fails this, so it is not mistaken for the glyphs. The test for an empty list
    // is needed because all_of accepts an empty range.
    const auto isTable = [](const CDeclaration &d) {
        const CList &list = d.lists.front();
        return d.braced && !list.items.empty()
                && std::all_of(list.items.begin(), list.items.end(),
                               [](const CItem &i) { return i.kind == CItemKind::List; });
    };
    const auto table
            = std::find_if(source.declarations.begin(), source.declarations.end(), isTable);
    if (table == source.declarations.end())
        throw InputError("the text holds no table of glyphs: expected \"{ { 0x.., ... }, ... }\", "
                         "one braced row a glyph");
    FontTable result;
    result.sizes.arrayName = table->name;
    for (const CDefine &define : source.defines)
        if (define.number) {
            result.sizes.numbers.emplace_back(define.name, *define.number);
            result.sizes.numberOffsets.emplace_back(define.name, define.valueOffset);
        }
    for (const CItem &row : table->lists.front().items) {
        // A row item holds the index of its own list within the declaration, where the outer list
        // comes first.
        const CList &list = table->lists[row.list];
        FontRow fontRow;
        fontRow.offset = row.offset;
        // Just past the row's closing brace, the place where codeInComment starts to look.
        fontRow.end = list.close + 1;
        for (const CItem &item : list.items) {
            // The kind is tested first, so a list nested inside a row is refused here along with
            // values that do not fit a byte.
            if (item.kind != CItemKind::Number || item.value < 0 || item.value > 0xFF)
                throw InputError::at(text, item.offset,
                                     quoted(text.substr(item.offset, item.length))
                                             + " is no byte: bytes are 0 to 0xFF");
            fontRow.bytes.push_back(std::uint8_t(item.value));
        }
        result.rows.push_back(std::move(fontRow));
    }
    // The code table is tied to the glyph table by name alone: font goes with font_codes. If there
    // is none, codes stays empty and readFontBitmaps turns to other sources.
    const std::string codesName = std::string(table->name) + "_codes";
    for (const CDeclaration &d : source.declarations)
        if (d.name == codesName) {
            result.codesOffset = d.nameOffset;
            for (const CItem &item : d.lists.front().items) {
                // 0x10FFFF is the last Unicode code point. The later cast to char32_t relies on
                // this range.
                if (item.kind != CItemKind::Number || item.value < 0 || item.value > 0x10FFFF)
                    throw InputError::at(text, item.offset,
                                         quoted(text.substr(item.offset, item.length))
                                                 + " is no code point");
                result.codes.push_back(item.value);
            }
        }
    return result;
}

// NAME = N lines and "    'A': b'...',  # U+0041" entries, a glyph's key first on its line.
FontTable readPythonFontTable(std::string_view text)
{
    FontTable result;
    CScanner scanner(text, 0, std::string_view::npos, SourceLanguage::Python);
    std::vector<std::pair<char32_t, std::size_t>> values;
    for (CToken token = scanner.next(); token.kind != CTokenKind::End; token = scanner.next()) {
        // Handles the size lines and also the line that opens the dictionary, whose name becomes
        // the array's name while its brace stays in the scanner.
        if (token.kind == CTokenKind::Identifier && startsLine(text, token)) {
            readAssignment(scanner, token, result.sizes);
            continue;
        }
        // A key is a text string that is first on its line. Other strings and stray bytes literals
        // are passed over.
        if (token.kind != CTokenKind::String || isBytesLiteral(text, token)
            || !startsLine(text, token))
            continue;
        values.clear();
        decodePythonLiteral(text, token, values);
        if (values.size() != 1)
            throw InputError::at(text, token.offset, "expected one character in quotes as the key");
        if (!scanner.peek().is(':'))
            throw InputError::at(text, token.end(), "expected ':' after the key");
        scanner.next();
        FontRow row;
        row.offset = token.offset;
        row.end = std::min(text.find('\n', token.offset), text.size());
        row.code = values.front().first;
        // Adjacent bytes literals are joined into one glyph, as Python does, until another token
        // such as the comma ends the row.
        while (isBytesLiteral(text, scanner.peek())) {
            values.clear();
            decodePythonLiteral(text, scanner.next(), values);
            for (const auto &[value, at] : values) {
                if (row.bytes.size() == MaxBitmapBytes)
                    throw InputError::at(text, at, "more bytes than a glyph takes");
                row.bytes.push_back(std::uint8_t(value));
            }
        }
        // The byte count is not compared with the cell here, since the size may be given by an
        // option; readFontBitmaps does it.
        result.rows.push_back(std::move(row));
    }
    if (result.rows.empty())
        throw InputError(
                "the text holds no glyph: expected lines such as \"    'A': b'\\x3c...',\"");
    return result;
}

} // namespace

std::optional<BitmapLayout> bitmapLayoutNamed(std::string_view name)
{
    // The match is exact, case included. An unknown name gives an empty result and leaves the
    // error to the caller.
    for (const LayoutName &e : LayoutNames)
        if (e.name == name)
            return e.layout;
    return std::nullopt;
}

std::string_view bitmapLayoutName(BitmapLayout layout)
{
    return entry(layout).name;
}

std::size_t packedBytes(int width, int height, BitmapLayout layout)
{
    // Both forms round up to whole bytes. A 10 x 12 picture takes 10 * 2 = 20 bytes in pages and 2
    // * 12 = 24 bytes in either row layout.
    if (layout == BitmapLayout::Pages)
        return std::size_t(width) * ((std::size_t(height) + 7) / 8);
    return (std::size_t(width) + 7) / 8 * std::size_t(height);
}

std::vector<std::uint8_t> packBitmap(const Picture &picture, BitmapLayout layout)
{
    const int width = picture.width();
    const int height = picture.height();
    // All bytes start at 0, so the loop has only lit pixels to handle, and padding bits at the end
    // of a row or in the last page stay 0.
    std::vector<std::uint8_t> bytes(packedBytes(width, height, layout), 0);
    const std::size_t stride = (std::size_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!picture.pixel(x, y))
                continue;
            switch (layout) {
            // In a picture 10 wide the stride is 2, so pixel x = 9, y = 1 falls in byte 1 * 2 + 1
            // = 3. Here it is 0x80 >> 1 = 0x40; in rows-lsb the same byte gets 0x02.
            case BitmapLayout::RowsMsb:
                bytes[std::size_t(y) * stride + std::size_t(x / 8)]
                        |= std::uint8_t(0x80 >> (x % 8));
                break;
            case BitmapLayout::RowsLsb:
                bytes[std::size_t(y) * stride + std::size_t(x / 8)] |= std::uint8_t(1 << (x % 8));
                break;
            case BitmapLayout::Pages:
                // Pages go by width, not by stride: with a width of 10, pixel x = 9, y = 11 is in
                // byte 9 + 10 * 1 = 19, and 11 % 8 = 3 makes it bit 3, or 0x08.
                bytes[std::size_t(x) + std::size_t(width) * std::size_t(y / 8)]
                        |= std::uint8_t(1 << (y % 8));
                break;
            }
        }
    }
    return bytes;
}

Picture unpackBitmap(std::span<const std::uint8_t> bytes, int width, int height,
                     BitmapLayout layout)
{
    const std::size_t needed = packedBytes(width, height, layout);
    // The count must match exactly. This is also what keeps the indexing in the loops below inside
    // the span.
    if (bytes.size() != needed)
        throw InputError((bytes.size() == 1 ? "there is " : "there are ")
                         + counted(bytes.size(), "byte") + ", but a " + sizeText(width, height)
                         + " picture in layout " + std::string(bitmapLayoutName(layout)) + " takes "
                         + std::to_string(needed));
    Picture picture(width, height);
    const std::size_t stride = (std::size_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cases mirror those of packBitmap and have to change together with them. Padding
            // bits are not looked at, so bits set there in the input are lost when the picture is
            // packed again.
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

void checkBitmapWriting(const BitmapWriting &writing)
{
    // The endings that cHeader adds to the upper-case name. A macro added there belongs in this
    // list too, so that checkCName sees every name the header defines.
    static constexpr std::string_view HeaderMacros[] = { "_H", "_WIDTH", "_HEIGHT", "_BYTES" };
    switch (writing.format) {
    case BitmapFormat::C:
        checkCName(writing.name, { {}, "<stdint.h>", HeaderMacros });
        break;
    case BitmapFormat::Arduino:
        checkCName(writing.name,
                   { pgmspaceNames(), "<stdint.h> and <avr/pgmspace.h>", HeaderMacros });
        break;
    case BitmapFormat::Python:
        checkPythonName(writing.name);
        break;
    case BitmapFormat::Xbm:
        checkCName(writing.name, { {}, "<stdint.h>", {} });
        // XBM has one bit order and no place to name another, so a different layout is refused
        // instead of being converted.
        if (writing.layout != BitmapLayout::RowsLsb)
            throw InputError::about(Setting::Layout,
                                    "XBM rows are rows-lsb, the leftmost pixel in bit 0; ",
                                    " " + std::string(bitmapLayoutName(writing.layout))
                                            + " would write a file that no XBM reader shows "
                                              "right");
        break;
    }
}

std::string writeBitmap(const Picture &picture, const BitmapWriting &writing)
{
    // Runs before the packing, so a bad name or layout throws before any text is made.
    checkBitmapWriting(writing);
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
    return {};
}

Picture readBitmap(std::string_view text, const BitmapReading &reading)
{
    // A C array needs a brace, while the module written by pythonModule uses parentheses. Text
    // without a brace but with a bytes literal is therefore read as Python, and anything else as
    // C, whose reader reports what is missing.
    const bool python = text.find('{') == std::string_view::npos
            && (text.find("b'") != std::string_view::npos
                || text.find("b\"") != std::string_view::npos);
    const BitmapText t = python ? readPython(text) : readC(text);

    // The layout: as given, else as the text names it, else XBM's own.
    std::optional<BitmapLayout> named;
    // The blank after the name ends the match, and it is there because the written description
    // goes on with a parenthesis after it. If the text names several layouts, the last one in
    // table order is used.
    for (const LayoutName &e : LayoutNames)
        if (text.find("layout " + std::string(e.name) + " ") != std::string_view::npos)
            named = e.layout;
    const bool xbm = std::string_view(t.arrayName).ends_with("_bits");
    // Given and named layouts must agree. Preferring one silently would yield a scrambled picture
    // of the right size.
    if (named && reading.layout && *named != *reading.layout)
        throw layoutDisagrees(*named, *reading.layout);
    std::optional<BitmapLayout> layout = reading.layout ? reading.layout : named;
    if (!layout && xbm)
        layout = BitmapLayout::RowsLsb;
    if (!layout)
        throw InputError::missing(Setting::Layout,
                                  "the text names no layout (one of "
                                          + std::string(BitmapLayoutNames) + ")");

    // Both lookups throw if the text and the option contradict each other; an empty result means
    // that neither gave a size.
    const std::optional<int> width = sizeFrom(text, t, "width", reading.width);
    const std::optional<int> height = sizeFrom(text, t, "height", reading.height);
    if (!width || !height)
        throw InputError::missing(Setting::PictureSize,
                                  "the text gives no size (no _width and _height macros)");
    const std::size_t needed = packedBytes(*width, *height, *layout);
    const std::string takes = ", but a " + sizeText(*width, *height) + " picture in layout "
            + std::string(bitmapLayoutName(*layout)) + " takes " + std::to_string(needed);
    // The offsets have one entry for each byte, so index needed exists here and is the first
    // surplus byte. If 8 are needed, the message points at byte 9.
    if (t.bytes.size() > needed)
        throw InputError::at(text, t.offsets[needed],
                             "there are " + counted(t.bytes.size(), "byte") + takes + "; byte "
                                     + std::to_string(needed + 1)
                                     + " here is the first one too many");
    if (t.bytes.size() < needed)
        throw InputError::at(text, t.end,
                             "the bytes end after " + std::to_string(t.bytes.size()) + takes);
    // The count is known to match by now. The two checks above cover the same ground as the one in
    // unpackBitmap but can point to a place in the text.
    return unpackBitmap(t.bytes, *width, *height, *layout);
}

void checkFontBitmapWriting(const BitmapWriting &writing)
{
    // The endings writeFontBitmaps may add to the name. Compared with a single picture there are
    // two more, the count and the first code point.
    static constexpr std::string_view FontMacros[]
            = { "_H", "_WIDTH", "_HEIGHT", "_BYTES", "_COUNT", "_FIRST" };
    switch (writing.format) {
    case BitmapFormat::C:
        checkCName(writing.name, { {}, "<stdint.h>", FontMacros });
        break;
    case BitmapFormat::Arduino:
        checkCName(writing.name,
                   { pgmspaceNames(), "<stdint.h> and <avr/pgmspace.h>", FontMacros });
        break;
    case BitmapFormat::Python:
        checkPythonName(writing.name);
        break;
    case BitmapFormat::Xbm:
        throw InputError::about(Setting::Format, "XBM holds one picture, not a font; ",
                                " must be c, arduino or python for a font");
    }
}

void checkFontBitmaps(const GlyphList &glyphs, const BitmapWriting &writing)
{
    // The order matters: the settings need no glyph and go first, and the test for an empty list
    // must come before the first glyph is used as the measure for the rest.
    checkFontBitmapWriting(writing);
    if (glyphs.empty())
        throw InputError("the font has no glyph");
    const Picture &cell = glyphs.front().picture;
    for (const Glyph &glyph : glyphs)
        if (glyph.picture.width() != cell.width() || glyph.picture.height() != cell.height())
            throw InputError(glyphLabel(glyph.codePoint) + " is "
                             + sizeText(glyph.picture.width(), glyph.picture.height())
                             + ", but the font's cell is " + sizeText(cell.width(), cell.height())
                             + " (from its first glyph); a table in a layout holds glyphs of one "
                               "size");
    // Looking at the first glyph is enough, since the loop above has shown that the others have
    // the same size.
    if (cell.width() == 0 || cell.height() == 0)
        throw InputError(glyphLabel(glyphs.front().codePoint) + " has no pixel");
    // The reader's bound: whatever is written here reads back.
    if (cell.width() > GlyphMaxSize || cell.height() > GlyphMaxSize)
        throw InputError("the cell " + sizeText(cell.width(), cell.height())
                         + " is larger than a glyph can be, "
                         + sizeText(GlyphMaxSize, GlyphMaxSize));
}

void checkLayoutWriting(const BitmapWriting &writing, bool single)
{
    if (single)
        checkBitmapWriting(writing);
    else
        checkFontBitmapWriting(writing);
}

void checkLayoutGlyphs(const GlyphList &glyphs, const BitmapWriting &writing, bool single)
{
    // For a single picture the glyph list is not examined. writeLayoutGlyphs then takes its first
    // glyph, so the caller must make sure there is one.
    if (single)
        checkBitmapWriting(writing);
    else
        checkFontBitmaps(glyphs, writing);
}

std::string writeLayoutGlyphs(const GlyphList &glyphs, const BitmapWriting &writing, bool single)
{
    return single ? writeBitmap(glyphs.front().picture, writing)
                  : writeFontBitmaps(glyphs, writing);
}

std::string writeFontBitmaps(const GlyphList &glyphs, const BitmapWriting &writing)
{
    // Also guarantees what the code below builds on: there is a first glyph, and all glyphs pack
    // to the same number of bytes, so one _BYTES value holds for every row.
    checkFontBitmaps(glyphs, writing);
    const Picture &cell = glyphs.front().picture;
    const std::size_t bytes = packedBytes(cell.width(), cell.height(), writing.layout);
    const std::string NAME = upper(writing.name);
    // Decides how a C reader learns the code points: a gapless run needs just the _FIRST macro,
    // anything else gets a table of codes beside the glyphs.
    const bool gapless = contiguous(glyphs);
    if (writing.format == BitmapFormat::Python) {
        std::string text = "# " + fontDescription(glyphs, writing, bytes) + "\n";
        text += NAME + "_WIDTH = " + std::to_string(cell.width()) + "\n";
        text += NAME + "_HEIGHT = " + std::to_string(cell.height()) + "\n";
        text += NAME + "_BYTES = " + std::to_string(bytes) + "\n";
        text += writing.name + " = {\n";
        // The dictionary key carries the code point, so the Python form needs neither a first code
        // nor a code table.
        for (const Glyph &glyph : glyphs)
            text += "    " + pythonKey(glyph.codePoint) + ": "
                    + pythonByteString(packBitmap(glyph.picture, writing.layout)) + ",  # "
                    + codePointText(glyph.codePoint) + "\n";
        return text + "}\n";
    }
    const bool arduino = writing.format == BitmapFormat::Arduino;
    const std::string progmem = arduino ? " PROGMEM" : "";
    std::string text = "/* " + fontDescription(glyphs, writing, bytes) + " */\n";
    text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n";
    if (arduino)
        text += "#include <avr/pgmspace.h>\n";
    text += "\n#define " + NAME + "_WIDTH " + std::to_string(cell.width()) + "\n";
    text += "#define " + NAME + "_HEIGHT " + std::to_string(cell.height()) + "\n";
    text += "#define " + NAME + "_BYTES " + std::to_string(bytes) + "\n";
    text += "#define " + NAME + "_COUNT " + std::to_string(glyphs.size()) + "\n";
    if (gapless)
        text += "#define " + NAME + "_FIRST " + hexCode(glyphs.front().codePoint) + "\n";
    text += "\nstatic const uint8_t " + writing.name + "[" + NAME + "_COUNT][" + NAME + "_BYTES]"
            + progmem + " = {\n";
    // The label beside a row is for people; the code points are recovered from _FIRST or the code
    // table, which readFontBitmaps consults before any comment.
    for (const Glyph &glyph : glyphs)
        text += "    { " + joinedBytes(packBitmap(glyph.picture, writing.layout)) + " }, /* "
                + glyphLabel(glyph.codePoint) + " */\n";
    text += "};\n";
    if (!gapless) {
        text += "\n/* The code point of each row of " + writing.name + ". */\n";
        text += "static const uint32_t " + writing.name + "_codes[" + NAME + "_COUNT]" + progmem
                + " = {\n";
        for (std::size_t i = 0; i < glyphs.size(); i += 8) {
            text += "    ";
            // Eight codes a line. The comma is left out after the very last code, and the blank
            // after the last code of a line, so no line ends in a space.
            for (std::size_t j = i; j < std::min(i + 8, glyphs.size()); ++j)
                text += hexCode(glyphs[j].codePoint) + (j + 1 < glyphs.size() ? "," : "")
                        + (j + 1 < std::min(i + 8, glyphs.size()) ? " " : "");
            text += "\n";
        }
        text += "};\n";
    }
    return text + "\n#endif /* " + NAME + "_H */\n";
}

GlyphList readFontBitmaps(std::string_view text, const BitmapReading &reading)
{
    // Differs from the test in readBitmap because a Python font is a dictionary and has a brace of
    // its own. With a brace present, a bytes literal and the absence of any #define mark the text
    // as Python.
    const bool python = text.find('{') == std::string_view::npos
            || (text.find("b'") != std::string_view::npos
                && text.find("#define") == std::string_view::npos);
    const FontTable table = python ? readPythonFontTable(text) : readCFontTable(text);

    std::optional<BitmapLayout> named;
    for (const LayoutName &e : LayoutNames)
        if (text.find("layout " + std::string(e.name) + " ") != std::string_view::npos)
            named = e.layout;
    if (named && reading.layout && *named != *reading.layout)
        throw layoutDisagrees(*named, *reading.layout);
    const std::optional<BitmapLayout> layout = reading.layout ? reading.layout : named;
    if (!layout)
        throw InputError::missing(Setting::Layout,
                                  "the text names no layout (one of "
                                          + std::string(BitmapLayoutNames) + ")");
    const std::optional<int> width = sizeFrom(text, table.sizes, "width", reading.width);
    const std::optional<int> height = sizeFrom(text, table.sizes, "height", reading.height);
    if (!width || !height)
        throw InputError::missing(Setting::Cell,
                                  "the text gives no cell size (no _WIDTH and _HEIGHT)");
    // The same bound that checkFontBitmaps applies when writing.
    if (*width > GlyphMaxSize || *height > GlyphMaxSize)
        throw InputError("the cell " + sizeText(*width, *height)
                         + " is larger than a glyph can be, "
                         + sizeText(GlyphMaxSize, GlyphMaxSize));
    const std::size_t needed = packedBytes(*width, *height, *layout);
    // Rows and codes are paired by index below, so a table of another length would label glyphs
    // wrongly or be read past its end.
    if (!table.codes.empty() && table.codes.size() != table.rows.size())
        throw InputError::at(text, table.codesOffset,
                             "the code table has " + counted(table.codes.size(), "entry", "entries")
                                     + ", but there " + (table.rows.size() == 1 ? "is " : "are ")
                                     + counted(table.rows.size(), "glyph"));
    std::optional<std::int64_t> first;
    // Looked up under the array's exact upper-case name, without the wider search that sizeFrom
    // makes.
    if (const auto f = number(table.sizes, upper(table.sizes.arrayName) + "_FIRST"))
        first = f->first;
    GlyphList glyphs;
    std::unordered_set<char32_t> seen;
    // A table that gives no codes at all is numbered from the space, 0x20.
    char32_t next = 0x20;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const FontRow &row = table.rows[i];
        // Each row must fill the cell exactly, so the error can name the glyph and point at its
        // row.
        if (row.bytes.size() != needed)
            throw InputError::at(text, row.offset,
                                 "glyph " + std::to_string(i + 1) + " has "
                                         + counted(row.bytes.size(), "byte") + ", but a "
                                         + sizeText(*width, *height) + " glyph in layout "
                                         + std::string(bitmapLayoutName(*layout)) + " takes "
                                         + std::to_string(needed));
        // The sources are tried from the most to the least explicit: the row's own key, the code
        // table, the first code plus the index, the comment beside the row, and last the previous
        // code plus one. With a first code of 0x30 the third row is 0x32.
        char32_t code = next;
        if (row.code)
            code = *row.code;
        else if (!table.codes.empty())
            code = char32_t(table.codes[i]);
        else if (first)
            code = char32_t(*first + std::int64_t(i));
        else if (const auto commented = codeInComment(text, row.end))
            code = *commented;
        // insert reports false for a code that is already there; a font with two glyphs for one
        // character is refused.
        if (!seen.insert(code).second)
            throw InputError::at(text, row.offset, glyphLabel(code) + " comes twice in the table");
        // Set from the code actually used, so a row without a code that follows 0x41 becomes 0x42.
        next = code + 1;
        glyphs.push_back({ code, unpackBitmap(row.bytes, *width, *height, *layout) });
    }
    return glyphs;
}

} // namespace glyph
