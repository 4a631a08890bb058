// SPDX-License-Identifier: MIT
#include "GlyphFormat.h"

#include "InputError.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace glyph {

// The units, each in a file of its own.
const GlyphFormat &rasterimFormat();
// These functions have no header, so a unit must define its own in this namespace with the same
// signature; a mismatch shows only when linking.
const GlyphFormat &cFormat();
const GlyphFormat &arduinoFormat();
const GlyphFormat &pythonFormat();
const GlyphFormat &cBankFormat();
const GlyphFormat &pixletFormat();
const GlyphFormat &gfxFormat();
const GlyphFormat &lvglFormat();
const GlyphFormat &lvglImageFormat();
const GlyphFormat &u8g2Format();
const GlyphFormat &u8x8Format();
const GlyphFormat &xbmFormat();
const GlyphFormat &binFormat();
const GlyphFormat &vlwFormat();
const GlyphFormat &vlwArrayFormat();

namespace {

// Every format, one line each, in the order lists of them show.
const std::vector<const GlyphFormat *> &allFormats()
{
    // Filled on the first call, so it does not depend on the order in which other files' statics
    // are set up. It keeps addresses, so each function must return an object that lives as long as
    // the program.
    static const std::vector<const GlyphFormat *> formats = {
        &rasterimFormat(), &cFormat(),    &arduinoFormat(),   &pythonFormat(), &gfxFormat(),
        &lvglFormat(),     &u8g2Format(), &u8x8Format(),      &cBankFormat(),  &pixletFormat(),
        &xbmFormat(),      &binFormat(),  &lvglImageFormat(), &vlwFormat(),    &vlwArrayFormat(),
    };
    return formats;
}

// Filters the table once for each family and keeps the results, because glyphFormats() hands out
// views of these vectors.
const std::vector<const GlyphFormat *> &familyFormats(FormatFamily family)
{
    // Asks serves(), not family(), so one format can stand in several lists. The order of
    // allFormats() is kept.
    static const auto filtered = [](FormatFamily wanted) {
        std::vector<const GlyphFormat *> formats;
        for (const GlyphFormat *format : allFormats())
            if (format->serves(wanted))
                formats.push_back(format);
        return formats;
    };
    static const std::vector<const GlyphFormat *> fonts = filtered(FormatFamily::Font);
    static const std::vector<const GlyphFormat *> banks = filtered(FormatFamily::Bank);
    static const std::vector<const GlyphFormat *> pictures = filtered(FormatFamily::Picture);
    // Whatever is neither Font nor Bank gets the pictures, so a new family needs its own list and
    // a branch here.
    return family == FormatFamily::Font ? fonts : family == FormatFamily::Bank ? banks : pictures;
}

} // namespace

// Reached only when a format does not override it. A logic_error, not an InputError, because the
// caller should have asked reads() first.
Font GlyphFormat::read(std::string_view, const ReadSettings &) const
{
    throw std::logic_error("the " + std::string(name()) + " format has no reader");
}

// The fallback for formats whose writesOwnPictures() is false.
std::string GlyphFormat::writePicture(const ColorImage &, const PictureSettings &) const
{
    throw std::logic_error("the " + std::string(name()) + " format reduces no pictures itself");
}

ColorImage GlyphFormat::readPicture(std::string_view) const
{
    throw std::logic_error("the " + std::string(name()) + " format has no picture reader");
}

std::span<const GlyphFormat *const> glyphFormats(FormatFamily family)
{
    return familyFormats(family);
}

// Compares the whole name, case included. The caller has to test for null before using the result.
const GlyphFormat *findGlyphFormat(FormatFamily family, std::string_view name)
{
    for (const GlyphFormat *format : familyFormats(family))
        if (format->name() == name)
            return format;
    return nullptr;
}

std::string formatNames(FormatFamily family)
{
    return formatNamesWhere(family, [](const GlyphFormat &) { return true; });
}

bool holdsDepth(const GlyphFormat &format, int depth)
{
    const std::span<const int> depths = format.depths();
    return std::find(depths.begin(), depths.end(), depth) != depths.end();
}

std::string depthText(const GlyphFormat &format)
{
    const std::span<const int> depths = format.depths();
    std::string text;
    for (std::size_t i = 0; i < depths.size(); ++i) {
        // The last separator is "or", the others are commas: 1, 2, 4, 8 gives "1, 2, 4 or 8".
        if (i > 0)
            text += i + 1 == depths.size() ? " or " : ", ";
        text += std::to_string(depths[i]);
    }
    // The singular is for a lone depth of 1; a lone 8 still reads "8 bits a pixel".
    return text + (depths.size() == 1 && depths[0] == 1 ? " bit a pixel" : " bits a pixel");
}

// Depths come first, so a format's own check() sees only glyphs of a depth it holds.
void checkFont(const GlyphFormat &format, const Font &font, const WriteSettings &settings)
{
    for (const Glyph &glyph : font.glyphs) {
        const int depth = glyph.picture.depth();
        if (!holdsDepth(format, depth))
            throw InputError("the glyph holds " + std::to_string(depth) + " bits a pixel, but the "
                                     + std::string(format.name()) + " format holds "
                                     + depthText(format),
                             InputPlace { {}, 0, 0, glyph.codePoint });
    }
    format.check(font, settings);
}

// Nothing is written unless the check passes. checkName() is not called here directly.
std::string writeFont(const GlyphFormat &format, const Font &font, const WriteSettings &settings)
{
    checkFont(format, font, settings);
    StringSink sink;
    format.write(font, settings, sink);
    // A member of a local is not moved by a plain return, so without std::move the whole text
    // would be copied.
    return std::move(sink.text);
}

} // namespace glyph
