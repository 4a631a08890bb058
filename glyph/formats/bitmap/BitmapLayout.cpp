// SPDX-License-Identifier: MIT
#include "BitmapLayout.h"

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

constexpr std::size_t ValuesPerLine = 12;
constexpr std::size_t PythonBytesPerLine = 16;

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
    return *std::find_if(LayoutNames.begin(), LayoutNames.end(),
                         [&](const LayoutName &e) { return e.layout == layout; });
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string upper(std::string_view name)
{
    std::string text(name);
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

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
    text.reserve(bytes.size() * 6 + bytes.size() / ValuesPerLine * indent.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % ValuesPerLine == 0)
            text += indent;
        text += format(bytes[i]);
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
    return w.name + ": a " + sizeText(picture.width(), picture.height()) + " picture in layout "
            + std::string(layout.name) + " (" + std::string(layout.summary) + "), "
            + std::to_string(bytes) + " bytes. Written by rastercode.";
}

std::string cHeader(const Picture &picture, const BitmapWriting &w,
                    const std::vector<std::uint8_t> &bytes)
{
    const std::string NAME = upper(w.name);
    const bool arduino = w.format == BitmapFormat::Arduino;
    std::string text = "/* " + description(picture, w, bytes.size()) + " */\n";
    text += "#ifndef " + NAME + "_H\n#define " + NAME + "_H\n\n#include <stdint.h>\n";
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
    std::vector<std::pair<std::string_view, std::size_t>> numberOffsets;
    std::vector<std::uint8_t> bytes;
    std::size_t end = 0; // where the bytes end, for messages about too few
    std::vector<std::size_t> offsets; // of each byte, for messages about too many
};

std::optional<std::pair<std::int64_t, std::size_t>> number(const BitmapText &t,
                                                           std::string_view name)
{
    for (std::size_t i = t.numbers.size(); i-- > 0;)
        if (t.numbers[i].first == name)
            return std::pair(t.numbers[i].second, t.numberOffsets[i].second);
    return std::nullopt;
}

constexpr std::size_t MaxBitmapBytes = std::size_t(Picture::MaxSide) * Picture::MaxSide / 8;

BitmapText readC(std::string_view text)
{
    const CSource source = scanCSource(text, MaxBitmapBytes + 64);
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
BitmapText readPython(std::string_view text, std::size_t begin = 0,
                      std::size_t end = std::string_view::npos)
{
    BitmapText t;
    std::size_t pos = std::max(begin, byteOrderMarkLength(text));
    const std::string_view whole = text;
    text = text.substr(0, std::min(end, text.size()));
    const auto fail = [&](std::size_t at, const std::string &what) {
        throw InputError(whereIn(whole, at) + what);
    };
    const auto isName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
                || (c >= '0' && c <= '9');
    };
    bool lineStart = true;
    while (pos < text.size()) {
        const char c = text[pos];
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
        if ((c == 'b' || c == 'B') && pos + 1 < text.size()
            && (text[pos + 1] == '\'' || text[pos + 1] == '"')) {
            const char quote = text[pos + 1];
            pos += 2;
            for (;;) {
                if (pos >= text.size() || text[pos] == '\n')
                    fail(pos, "this bytes literal is never closed");
                const char d = text[pos];
                if (d == quote) {
                    ++pos;
                    break;
                }
                const std::size_t at = pos;
                unsigned value = static_cast<unsigned char>(d);
                if (d == '\\') {
                    const char e = pos + 1 < text.size() ? text[pos + 1] : '\0';
                    pos += 2;
                    static constexpr std::string_view Simple = "\\'\"abfnrtv";
                    static constexpr std::string_view Values = "\\'\"\a\b\f\n\r\t\v";
                    if (const std::size_t k = Simple.find(e); k != std::string_view::npos && e) {
                        value = static_cast<unsigned char>(Values[k]);
                    } else if (e == 'x') {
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
                if (t.bytes.size() == MaxBitmapBytes)
                    fail(at,
                         "more bytes than a picture of " + std::to_string(Picture::MaxSide) + "x"
                                 + std::to_string(Picture::MaxSide) + " takes");
                t.bytes.push_back(std::uint8_t(value));
                t.offsets.push_back(at);
            }
            t.end = pos;
            lineStart = false;
            continue;
        }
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
                while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                    value = std::min<std::int64_t>(value * 10 + (text[j++] - '0'), 1 << 30);
                if (j > i) {
                    t.numbers.emplace_back(name, value);
                    t.numberOffsets.emplace_back(name, i);
                } else if (t.arrayName.empty()) {
                    t.arrayName = name;
                }
                pos = j > i ? j : i;
            }
            lineStart = false;
            continue;
        }
        lineStart = false;
        ++pos;
    }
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
    if (stem.ends_with("_bits"))
        stem.resize(stem.size() - 5);
    std::vector<std::string> names
            = { stem + "_" + std::string(what), upper(stem) + "_" + upper(what) };
    std::optional<std::pair<std::int64_t, std::size_t>> found;
    std::string foundName;
    for (const std::string &name : names)
        if (!found && !stem.empty() && (found = number(t, name)))
            foundName = name;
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
    if (!found)
        return option;
    const auto [value, offset] = *found;
    if (value < 1 || value > Picture::MaxSide)
        throw InputError(whereIn(text, offset) + foundName + " " + std::to_string(value)
                         + " is outside 1.." + std::to_string(Picture::MaxSide));
    if (option && *option != value)
        throw InputError(whereIn(text, offset) + foundName + " is " + std::to_string(value)
                         + ", but --size gives " + std::to_string(*option));
    return int(value);
}

// ---- fonts ----

bool contiguous(const GlyphList &glyphs)
{
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        if (glyphs[i].codePoint != glyphs[0].codePoint + i)
            return false;
    return true;
}

std::string hexCode(char32_t c)
{
    return "0x" + codePointText(c).substr(2);
}

std::string fontDescription(const GlyphList &glyphs, const BitmapWriting &w, std::size_t bytes)
{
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
    const auto hex = [&](unsigned long value, int digits) {
        std::string text(std::size_t(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value /= 16)
            text[std::size_t(i)] = Digits[value % 16];
        return text;
    };
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\')
        return "'" + std::string(1, char(c)) + "'";
    if (c < 0x100)
        return "'\\x" + hex(c, 2) + "'";
    if (c < 0x10000)
        return "'\\u" + hex(c, 4) + "'";
    return "'\\U" + hex(c, 8) + "'";
}

// The "U+0041" on the line after `offset`, as the comment beside a row gives it.
std::optional<char32_t> codeInComment(std::string_view text, std::size_t offset)
{
    std::size_t end = text.find('\n', offset);
    if (end == std::string_view::npos)
        end = text.size();
    const std::string_view line = text.substr(offset, end - offset);
    const std::size_t at = line.find("U+");
    if (at == std::string_view::npos)
        return std::nullopt;
    return readCodePointText(line, at).value;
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
    std::vector<std::int64_t> codes; // name_codes, when present
    std::size_t codesOffset = 0;
};

FontTable readCFontTable(std::string_view text)
{
    const CSource source = scanCSource(text, MaxBitmapBytes + (std::size_t(1) << 20));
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
        const CList &list = table->lists[row.list];
        FontRow fontRow;
        fontRow.offset = row.offset;
        fontRow.end = list.close + 1;
        for (const CItem &item : list.items) {
            if (item.kind != CItemKind::Number || item.value < 0 || item.value > 0xFF)
                throw InputError(whereIn(text, item.offset)
                                 + quoted(text.substr(item.offset, item.length))
                                 + " is no byte: bytes are 0 to 0xFF");
            fontRow.bytes.push_back(std::uint8_t(item.value));
        }
        result.rows.push_back(std::move(fontRow));
    }
    const std::string codesName = std::string(table->name) + "_codes";
    for (const CDeclaration &d : source.declarations)
        if (d.name == codesName) {
            result.codesOffset = d.nameOffset;
            for (const CItem &item : d.lists.front().items) {
                if (item.kind != CItemKind::Number || item.value < 0 || item.value > 0x10FFFF)
                    throw InputError(whereIn(text, item.offset)
                                     + quoted(text.substr(item.offset, item.length))
                                     + " is no code point");
                result.codes.push_back(item.value);
            }
        }
    return result;
}

// NAME = N lines and "    'A': b'...',  # U+0041" entries.
FontTable readPythonFontTable(std::string_view text)
{
    FontTable result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        std::size_t i = line.find_first_not_of(" \t");
        if (i != std::string_view::npos && (line[i] == '\'' || line[i] == '"')) {
            // The key: one character, written plainly or escaped.
            const char quote = line[i];
            const std::size_t keyAt = pos + i;
            ++i;
            char32_t key = 0;
            if (i < line.size() && line[i] == '\\') {
                const char kind = i + 1 < line.size() ? line[i + 1] : '\0';
                const std::size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
                if (digits == 0) {
                    key = char32_t(kind);
                    i += 2;
                } else {
                    for (std::size_t k = 0; k < digits; ++k) {
                        const char c = i + 2 + k < line.size() ? line[i + 2 + k] : '\0';
                        const int d = c >= '0' && c <= '9' ? c - '0'
                                : c >= 'a' && c <= 'f'     ? c - 'a' + 10
                                : c >= 'A' && c <= 'F'     ? c - 'A' + 10
                                                           : -1;
                        if (d < 0)
                            throw InputError(whereIn(text, keyAt) + "this key is no character");
                        key = key * 16 + char32_t(d);
                    }
                    i += 2 + digits;
                }
            } else if (i < line.size()) {
                const auto lead = static_cast<unsigned char>(line[i]);
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                key = lead < 0x80 ? lead : lead & (0x7F >> length);
                for (std::size_t k = 1; k < length && i + k < line.size(); ++k)
                    key = (key << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
                i += length;
            }
            if (i >= line.size() || line[i] != quote)
                throw InputError(whereIn(text, keyAt)
                                 + "expected one character in quotes as the key");
            const std::size_t colon = line.find(':', i);
            if (colon == std::string_view::npos)
                throw InputError(whereIn(text, pos + i) + "expected ':' after the key");
            const std::size_t hash = line.find('#', colon);
            const BitmapText bytes = readPython(text, pos + colon + 1,
                                                hash == std::string_view::npos ? end : pos + hash);
            FontRow row;
            row.offset = keyAt;
            row.end = end;
            row.bytes = bytes.bytes;
            row.code = key;
            result.rows.push_back(std::move(row));
        } else if (i != std::string_view::npos && line[i] != '#') {
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos) {
                std::string_view name = line.substr(i, eq - i);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                    name.remove_suffix(1);
                std::size_t v = line.find_first_not_of(" \t", eq + 1);
                std::int64_t number = 0;
                std::size_t digits = 0;
                while (v != std::string_view::npos && v < line.size() && line[v] >= '0'
                       && line[v] <= '9') {
                    number = std::min<std::int64_t>(number * 10 + (line[v++] - '0'), 1 << 30);
                    ++digits;
                }
                if (digits > 0) {
                    result.sizes.numbers.emplace_back(name, number);
                    result.sizes.numberOffsets.emplace_back(name, pos + eq + 1);
                } else if (result.sizes.arrayName.empty()) {
                    result.sizes.arrayName = name;
                }
            }
        }
        pos = end + 1;
    }
    if (result.rows.empty())
        throw InputError(
                "the text holds no glyph: expected lines such as \"    'A': b'\\x3c...',\"");
    return result;
}

} // namespace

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

std::size_t packedBytes(int width, int height, BitmapLayout layout)
{
    if (layout == BitmapLayout::Pages)
        return std::size_t(width) * ((std::size_t(height) + 7) / 8);
    return (std::size_t(width) + 7) / 8 * std::size_t(height);
}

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
            case BitmapLayout::RowsMsb:
                bytes[std::size_t(y) * stride + std::size_t(x / 8)]
                        |= std::uint8_t(0x80 >> (x % 8));
                break;
            case BitmapLayout::RowsLsb:
                bytes[std::size_t(y) * stride + std::size_t(x / 8)] |= std::uint8_t(1 << (x % 8));
                break;
            case BitmapLayout::Pages:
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
    if (bytes.size() != needed)
        throw InputError((bytes.size() == 1 ? "there is " : "there are ")
                         + counted(bytes.size(), "byte") + ", but a " + sizeText(width, height)
                         + " picture in layout " + std::string(bitmapLayoutName(layout)) + " takes "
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

void checkBitmapWriting(const BitmapWriting &writing)
{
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
    const bool python = text.find('{') == std::string_view::npos
            && (text.find("b'") != std::string_view::npos
                || text.find("b\"") != std::string_view::npos);
    const BitmapText t = python ? readPython(text) : readC(text);

    // The layout: as given, else as the text names it, else XBM's own.
    std::optional<BitmapLayout> named;
    for (const LayoutName &e : LayoutNames)
        if (text.find("layout " + std::string(e.name) + " ") != std::string_view::npos)
            named = e.layout;
    const bool xbm = std::string_view(t.arrayName).ends_with("_bits");
    if (named && reading.layout && *named != *reading.layout)
        throw InputError("the text says layout " + std::string(bitmapLayoutName(*named))
                         + ", but --layout is " + std::string(bitmapLayoutName(*reading.layout)));
    std::optional<BitmapLayout> layout = reading.layout ? reading.layout : named;
    if (!layout && xbm)
        layout = BitmapLayout::RowsLsb;
    if (!layout)
        throw InputError::missing(Setting::Layout,
                                  "the text names no layout (one of "
                                          + std::string(BitmapLayoutNames) + ")");

    const std::optional<int> width = sizeFrom(text, t, "width", reading.width);
    const std::optional<int> height = sizeFrom(text, t, "height", reading.height);
    if (!width || !height)
        throw InputError::missing(Setting::PictureSize,
                                  "the text gives no size (no _width and _height macros)");
    const std::size_t needed = packedBytes(*width, *height, *layout);
    const std::string takes = ", but a " + sizeText(*width, *height) + " picture in layout "
            + std::string(bitmapLayoutName(*layout)) + " takes " + std::to_string(needed);
    if (t.bytes.size() > needed)
        throw InputError(whereIn(text, t.offsets[needed]) + "there are "
                         + counted(t.bytes.size(), "byte") + takes + "; byte "
                         + std::to_string(needed + 1) + " here is the first one too many");
    if (t.bytes.size() < needed)
        throw InputError(whereIn(text, t.end) + "the bytes end after "
                         + std::to_string(t.bytes.size()) + takes);
    return unpackBitmap(t.bytes, *width, *height, *layout);
}

void checkFontBitmapWriting(const BitmapWriting &writing)
{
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

std::string writeFontBitmaps(const GlyphList &glyphs, const BitmapWriting &writing)
{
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
    if (cell.width() == 0 || cell.height() == 0)
        throw InputError(glyphLabel(glyphs.front().codePoint) + " has no pixel");
    // The reader's bound: whatever is written here reads back.
    if (cell.width() > GlyphMaxSize || cell.height() > GlyphMaxSize)
        throw InputError("the cell " + sizeText(cell.width(), cell.height())
                         + " is larger than a glyph can be, "
                         + sizeText(GlyphMaxSize, GlyphMaxSize));
    const std::size_t bytes = packedBytes(cell.width(), cell.height(), writing.layout);
    const std::string NAME = upper(writing.name);
    const bool gapless = contiguous(glyphs);
    if (writing.format == BitmapFormat::Python) {
        std::string text = "# " + fontDescription(glyphs, writing, bytes) + "\n";
        text += NAME + "_WIDTH = " + std::to_string(cell.width()) + "\n";
        text += NAME + "_HEIGHT = " + std::to_string(cell.height()) + "\n";
        text += NAME + "_BYTES = " + std::to_string(bytes) + "\n";
        text += writing.name + " = {\n";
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
    const bool python = text.find('{') == std::string_view::npos
            || (text.find("b'") != std::string_view::npos
                && text.find("#define") == std::string_view::npos);
    const FontTable table = python ? readPythonFontTable(text) : readCFontTable(text);

    std::optional<BitmapLayout> named;
    for (const LayoutName &e : LayoutNames)
        if (text.find("layout " + std::string(e.name) + " ") != std::string_view::npos)
            named = e.layout;
    if (named && reading.layout && *named != *reading.layout)
        throw InputError("the text says layout " + std::string(bitmapLayoutName(*named))
                         + ", but --layout is " + std::string(bitmapLayoutName(*reading.layout)));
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
    if (*width > GlyphMaxSize || *height > GlyphMaxSize)
        throw InputError("the cell " + sizeText(*width, *height)
                         + " is larger than a glyph can be, "
                         + sizeText(GlyphMaxSize, GlyphMaxSize));
    const std::size_t needed = packedBytes(*width, *height, *layout);
    if (!table.codes.empty() && table.codes.size() != table.rows.size())
        throw InputError(whereIn(text, table.codesOffset) + "the code table has "
                         + counted(table.codes.size(), "entry", "entries") + ", but there "
                         + (table.rows.size() == 1 ? "is " : "are ")
                         + counted(table.rows.size(), "glyph"));
    std::optional<std::int64_t> first;
    if (const auto f = number(table.sizes, upper(table.sizes.arrayName) + "_FIRST"))
        first = f->first;
    GlyphList glyphs;
    std::unordered_set<char32_t> seen;
    char32_t next = 0x20;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const FontRow &row = table.rows[i];
        if (row.bytes.size() != needed)
            throw InputError(whereIn(text, row.offset) + "glyph " + std::to_string(i + 1) + " has "
                             + counted(row.bytes.size(), "byte") + ", but a "
                             + sizeText(*width, *height) + " glyph in layout "
                             + std::string(bitmapLayoutName(*layout)) + " takes "
                             + std::to_string(needed));
        char32_t code = next;
        if (row.code)
            code = *row.code;
        else if (!table.codes.empty())
            code = char32_t(table.codes[i]);
        else if (first)
            code = char32_t(*first + std::int64_t(i));
        else if (const auto commented = codeInComment(text, row.end))
            code = *commented;
        if (!seen.insert(code).second)
            throw InputError(whereIn(text, row.offset) + glyphLabel(code)
                             + " comes twice in the table");
        next = code + 1;
        glyphs.push_back({ code, unpackBitmap(row.bytes, *width, *height, *layout) });
    }
    return glyphs;
}

} // namespace glyph
