// SPDX-License-Identifier: MIT
#include "MatrixTable.h"

#include "Counted.h"
#include "InputError.h"
#include "MatrixCodec.h"
#include "NameRules.h"
#include "SourceText.h"
#include "TableText.h"
#include "Unicode.h"

#include <MassText.h>

#include <unordered_map>

namespace glyph {

namespace {

// Indexes the list without a check, so `mode` must already be known to lie in 0..4.
const char *modeSummary(int mode)
{
    static constexpr const char *Summaries[] = {
        "rows, full bytes first",        "rows, remainder first",         "columns, left to right",
        "stream of 8 pixels an element", "stream of 7 pixels an element",
    };
    return Summaries[mode];
}

// Takes plain numbers for places that hold a size but no picture, as readMatrixTable does with its
// cell.
std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string sizeText(const Picture &picture)
{
    return sizeText(picture.width(), picture.height());
}

} // namespace

// Works from the general to the particular: the mode, then whether there is a glyph at all, then
// each glyph against the limits, the first glyph's size and the code points before it. The first
// fault found is thrown. The writing helpers below rely on what is settled here and don't check it
// again.
void checkPackedFont(const Font &font, const WriteSettings &settings)
{
    // A missing mode and one out of range share this error and differ only in its ending: mode 7
    // gives " 7 is outside 0..4".
    if (!settings.mode || !isPackingMode(*settings.mode))
        throw InputError::about(Setting::Mode, "",
                                settings.mode
                                        ? " " + std::to_string(*settings.mode) + " is outside 0.."
                                                + std::to_string(PackingModeCount - 1)
                                        : " is not given");
    // Has to come before front() below, which is undefined on an empty list.
    if (font.glyphs.empty())
        throw InputError("no glyph to write");
    const Picture &first = font.glyphs.front().picture;
    // Serves as a set of the code points met so far.
    std::unordered_map<char32_t, bool> seen;
    for (const Glyph &glyph : font.glyphs) {
        // Builds the error and leaves the throwing to the caller. The code point is added only
        // when a table is written; for single output it isn't checked either.
        const auto refuse = [&](const std::string &why) {
            InputError error(why);
            if (!settings.single)
                error.ofGlyph(glyph.codePoint);
            return error;
        };
        if (glyph.metrics)
            throw refuse("it carries its own box and advance, but the format packs glyphs of one "
                         "cell");
        // Tested before the comparison with the first glyph, so the size that the others are held
        // to is itself within the limits.
        if (!fitsPackingModes(glyph.picture))
            throw refuse("it is " + sizeText(glyph.picture)
                         + " pixels; the packing modes take 1 to " + std::to_string(PackingMaxSize)
                         + " each way");
        if (glyph.picture.width() != first.width() || glyph.picture.height() != first.height())
            throw refuse("it is " + sizeText(glyph.picture) + ", but the first glyph is "
                         + sizeText(first) + "; every glyph of a table has one cell size");
        // The remaining checks concern code points, which are left alone for single output.
        if (settings.single)
            continue;
        if (!isScalarValue(glyph.codePoint))
            throw refuse("it is no character: " + std::string(CodePointRange));
        // emplace reports false in `second` when the key is already there, so one call both looks
        // up and records.
        if (!seen.emplace(glyph.codePoint, true).second)
            throw refuse("it comes twice");
    }
}

// The first glyph stands for all, which holds once checkPackedFont has passed; the font must not
// be empty. A 5x7 cell takes 7 elements in mode 0 and 5 in mode 3.
std::int64_t packedElementCount(const Font &font, int mode)
{
    const Picture &first = font.glyphs.front().picture;
    return Mass_Element_Count(first.width(), first.height(), mode);
}

std::string tableDescription(const Font &font, const WriteSettings &settings)
{
    // Reading an unset optional this way is undefined, so the mode must have been checked first.
    // The element count can be given in bytes because no element holds more than 8 pixels.
    const int mode = *settings.mode;
    return settings.name + ": "
            + (settings.single ? "one glyph" : counted(font.glyphs.size(), "glyph")) + " of "
            + sizeText(font.glyphs.front().picture) + " pixels, packing mode "
            + std::to_string(mode) + " (" + modeSummary(mode) + "), "
            + counted(packedElementCount(font, mode), "byte") + " a glyph. Written by "
            + "rastercode.";
}

void appendArtLines(std::string &text, const Picture &picture, std::string_view lead)
{
    for (int row = 0; row < picture.height(); ++row) {
        text += lead;
        for (int column = 0; column < picture.width(); ++column)
            text += picture.pixel(column, row) ? '#' : '.';
        text += '\n';
    }
}

void appendCElements(std::string &text, const Picture &picture, int mode)
{
    bool first = true;
    // packMatrix calls this once per element in packing order. The comma goes before each element
    // but the first, so the list ends without one and the caller can close it as it likes.
    packMatrix(picture, mode, [&](unsigned value) {
        if (!first)
            text += ", ";
        first = false;
        Append_Mass_Element(text, value);
    });
}

// Gathers what the macros and the code table say about the whole table first, then decodes the
// glyph arrays one by one against it. Offsets refer to `text` throughout, so that errors can name
// line and column.
Font readMatrixTable(std::string_view text, const ReadSettings &settings)
{
    // value() throws std::bad_optional_access, not InputError, if the caller has not set a mode.
    const int mode = settings.mode.value();
    // These start as the settings' values and are filled in from the macros below, so the decoder
    // later checks Rasterim's headers against both sources.
    std::optional<int> width = settings.width;
    std::optional<int> height = settings.height;
    const TableScanner scanner(text);
    // Guards the front() below, and points at the end of the text since there is no better place
    // to name.
    if (scanner.tables().empty())
        throw InputError::at(text, text.size(),
                             "expected a table or array text, found no '{' at all");
    const Table &first = scanner.tables().front();
    const std::string NAME = upperName(first.name);
    // A list without a name has no macros; without this test a macro called just "_MODE" would be
    // looked up for it.
    const auto macro = [&](const char *suffix) {
        return first.name.empty() ? std::nullopt : scanner.macro(NAME + suffix);
    };
    const std::size_t glyphCount = glyphArrayCount(scanner);

    // The size and mode the macros give, checked against the settings.
    if (const auto m = macro("_MODE"); m && m->value != mode)
        throw InputError::about(Setting::Mode,
                                NAME + "_MODE is " + std::to_string(m->value) + ", but ",
                                " is " + std::to_string(mode), Fault::Input)
                .atText(text, m->offset);
    // The pairs hold pointers to the local `width` and `height`, so the assignment at the end of
    // the loop reaches them.
    for (auto [suffix, given] : { std::pair("_WIDTH", &width), std::pair("_HEIGHT", &height) }) {
        const auto m = macro(suffix);
        if (!m)
            continue;
        // Comes before the conversion to int, which therefore only meets values from 1 to
        // PackingMaxSize.
        if (m->value < 1 || m->value > PackingMaxSize)
            throw InputError::at(text, m->offset,
                                 NAME + suffix + " " + std::to_string(m->value) + " is outside 1.."
                                         + std::to_string(PackingMaxSize));
        if (*given && **given != m->value)
            throw InputError::about(Setting::Cell,
                                    NAME + suffix + " is " + std::to_string(m->value) + ", but ",
                                    " gives " + std::to_string(**given), Fault::Input)
                    .atText(text, m->offset);
        *given = int(m->value);
    }
    // A negative count turns into a huge unsigned number in the cast, so it fails the comparison
    // as well.
    if (const auto count = macro("_COUNT"); count && std::size_t(count->value) != glyphCount)
        throw InputError::at(text, count->offset,
                             NAME + "_COUNT is " + std::to_string(count->value)
                                     + ", but the table has " + counted(glyphCount, "glyph"));
    // Kept until the first glyph is decoded, because the size it depends on may come only from
    // that glyph's header.
    const auto bytes = macro("_BYTES");

    std::vector<std::uint64_t> codes;
    if (!first.name.empty()) {
        const std::string codesName = std::string(first.name) + "_codes";
        for (const Table &table : scanner.tables()) {
            if (table.name != codesName)
                continue;
            // Cuts the text only at its end, after the list's closing brace, so offsets in `list`
            // are valid in `text` too.
            const ParsedArray list = readArray(text.substr(0, table.list.close + 1),
                                               table.declaration, glyphCount + 1);
            // Makes `codes` as long as the table, which the lookup by glyph index below depends
            // on.
            if (list.elements.size() != glyphCount)
                throw InputError::at(
                        text, table.list.open,
                        codesName + " has " + counted(list.elements.size(), "code point")
                                + ", but the table has " + counted(glyphCount, "glyph"));
            codes.reserve(glyphCount);
            for (const ArrayElement &element : list.elements) {
                if (element.value > MaxCodePoint || isSurrogate(char32_t(element.value)))
                    throw InputError::at(text, element.offset,
                                         quoted(text.substr(element.offset, element.length))
                                                 + " is no character: "
                                                 + std::string(CodePointRange));
                codes.push_back(element.value);
            }
        }
    }
    const auto firstCode = macro("_FIRST");

    Font font;
    font.glyphs.reserve(glyphCount);
    CharactersSeen seen(text);
    std::pair<int, int> cell;
    forEachGlyphArray(
            text, scanner, std::size_t(MaxCodePoint) + 1, "more glyphs than code points",
            [&](const GlyphArray &glyph) {
                // Glyphs are appended at the end of this function, so the number stored so far is
                // this one's index.
                const std::size_t i = font.glyphs.size();
                // Caught here so that the error names Setting::Cell; decodeMatrix would report the
                // same lack as Setting::Size.
                if (!glyph.array.header && (!width || !height))
                    throw InputError::missing(
                            Setting::Cell,
                            "the text gives no cell size (no Rasterim header, no _WIDTH "
                            "and _HEIGHT macros)");
                Glyph decoded;
                decoded.picture = decodeMatrixArray(text, glyph.array, mode, width, height);
                const Picture &picture = decoded.picture;
                if (i == 0) {
                    cell = { picture.width(), picture.height() };
                    const std::int64_t takes
                            = Mass_Element_Count(picture.width(), picture.height(), mode);
                    if (bytes && bytes->value != takes)
                        throw InputError::at(text, bytes->offset,
                                             NAME + "_BYTES is " + std::to_string(bytes->value)
                                                     + ", but a " + sizeText(picture)
                                                     + " glyph in mode " + std::to_string(mode)
                                                     + " takes " + std::to_string(takes));
                } else if (std::pair(picture.width(), picture.height()) != cell) {
                    // Can happen only while `width` or `height` is still open and the headers
                    // differ; once both are set, the decoder refuses a header that disagrees.
                    throw InputError::at(text, glyph.offset,
                                         "this glyph is " + sizeText(picture)
                                                 + ", but the first one is "
                                                 + sizeText(cell.first, cell.second));
                }
                std::uint64_t code = 0;
                // The first source present wins. With NAME_FIRST at 0x41 the third glyph has i = 2
                // and becomes 0x43. In the last case a glyph follows on from the one before,
                // whatever source gave that one its code.
                if (!codes.empty())
                    code = codes[i];
                else if (firstCode)
                    code = std::uint64_t(firstCode->value) + i;
                else if (glyph.besideCode)
                    code = *glyph.besideCode;
                else
                    code = i == 0 ? 0x20 : font.glyphs.back().codePoint + 1;
                // The range is tested at 64 bits before narrowing; 0x100000041 would otherwise be
                // cut to 0x41 and pass as a letter. This also stops a run that counts on from
                // U+D7FF into the surrogates, and a negative NAME_FIRST, which becomes a huge
                // number.
                if (code > MaxCodePoint || isSurrogate(char32_t(code)))
                    throw InputError::at(text, glyph.offset,
                                         "glyph " + std::to_string(i + 1) + " would be character "
                                                 + codePointText(char32_t(code))
                                                 + ", which is no code point");
                decoded.codePoint = char32_t(code);
                seen.add(decoded.codePoint, glyph.offset);
                font.glyphs.push_back(std::move(decoded));
            });
    return font;
}

} // namespace glyph
