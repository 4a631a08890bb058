// SPDX-License-Identifier: MIT
#pragma once

#include "BitmapLayout.h"
#include "Glyph.h"
#include "PictureArray.h"
#include "TextSink.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyph {

// The modes a format offers, where it has modes.
struct ModeRange
{
    int first = 0;
    int last = 0;
    std::optional<int> byDefault; // nothing: the caller must choose one
    bool packing = false; // the matrix core's packing modes, as Rasterim numbers them
};

// What a caller asks of a writer besides the font.
struct WriteSettings
{
    std::optional<int> mode; // one of the format's modes, where it has them
    // Instead of a mode, every glyph's pixels in a graphics library's bitmap layout, for a
    // format that takes one (GlyphFormat::takesLayout).
    std::optional<BitmapLayout> layout;
    std::string name; // the table's name; checkName() first
    bool art = false; // each glyph's picture in a comment beside it
    // The code page (codePageNamed) the characters are stored at their codes in, for a
    // format that takesCodePage(); empty: at their code points.
    std::string codePage {};
    // The glyph stands alone, with no character known (a plain picture): a format that can
    // writes it without a table around it.
    bool single = false;
    // Glyphs of the source font that a format's header takes its reference heights from
    // ('A', 'g', '(' and '1'), rendered whether or not they are written; empty: the glyphs
    // written.
    GlyphList reference {};
    // Bitmaps run-length compressed, for a format that compresses() them; with `prefilter`
    // each row is XORed with the row above first.
    bool compress = false;
    bool prefilter = true;
    // The font's pair kerning (Font::kerning) written with it, for a format that kerns().
    bool kerning = true;
    // Where a writer says what it had to change (pixels cut off, say): one line each,
    // without the newline. Null: nothing is said.
    std::vector<std::string> *notes = nullptr;
};

// What a reader is told besides the text.
struct ReadSettings
{
    std::optional<int> mode;
    // A table in a bitmap layout; its name in the text's first comment serves as well.
    std::optional<BitmapLayout> layout;
    // The cell, where the text does not tell it; where it does, the two must agree.
    std::optional<int> width;
    std::optional<int> height;
    // The array to read in a text that holds several; empty: the first.
    std::string name {};
    // The code page (codePageNamed) the text stores its characters' codes in, for a format
    // that takesCodePage(): the glyphs come back as its Unicode characters. Empty: the codes
    // are code points.
    std::string codePage {};
    // Where a reader says what a written-back text will not keep (though it draws the
    // same): one line each, without the newline. Null: nothing is said.
    std::vector<std::string> *notes = nullptr;
};

// What a format that reduces pictures itself (GlyphFormat::writesOwnPictures) is asked for.
struct PictureSettings
{
    std::string color; // one the format takes (takesPictureColor)
    std::string name; // checkPictureSettings() first
    Dither dither = Dither::None;
    // What a pixel less than opaque is seen against where the colour has no alpha;
    // nothing: the format's own choice.
    std::optional<Rgba> background;
    // The version of the library the text is for, one of libraryVersions(); nothing: the
    // newest.
    std::optional<int> version;
};

// The kinds of text a format writes: a font table, an HD44780 bank of 8 characters, or a
// picture of any size (one glyph, WriteSettings::single, in a bitmap layout).
enum class FormatFamily { Font, Bank, Picture };

// One output format: it writes a font, reads its own text back where it can, and knows
// which names its language takes. A new format is one unit (a class derived from this one,
// in a file of its own) and one line in the table of GlyphFormat.cpp.
//
// A caller checks before it writes: checkName(), then check() on the whole font, then
// write(), which then fails only when the sink does. So a refused font leaves nothing
// half-written, and the text can go out piece by piece as it is made.
class GlyphFormat
{
public:
    virtual ~GlyphFormat() = default;

    // How a caller names it: "c", "arduino", "pixlet".
    virtual std::string_view name() const = 0;
    // What it writes, in a few words for a list of formats.
    virtual std::string_view summary() const = 0;
    virtual FormatFamily family() const = 0;
    // Whether it serves a family besides its own: the table formats write pictures too.
    virtual bool serves(FormatFamily other) const { return other == family(); }
    // The layout its pictures take when the caller names none; nothing: the caller's.
    virtual std::optional<BitmapLayout> defaultLayout() const { return std::nullopt; }

    // The language it writes pictures of a display's pixel format and animations in
    // (writePictureArray): grey, colour, e-paper planes, frames. Nothing for a format that
    // writes only a single 1-bit picture, or none.
    virtual std::optional<PictureLanguage> pictureLanguage() const { return std::nullopt; }

    // The modes it offers; nothing when it has none.
    virtual std::optional<ModeRange> modes() const { return std::nullopt; }
    // The name a table gets when the caller gives none.
    virtual std::string_view defaultName() const { return "font"; }
    // Whether its glyphs are proportional, each in its own box with its place and advance
    // (GlyphMetrics), rather than fixed cells: a renderer gives such a format each glyph in
    // its own box.
    virtual bool proportional() const { return false; }
    // Whether it stores its characters' codes in a code page given in the settings (a format
    // of codes 0 to 255 holds Cyrillic at CP1251's codes, say). A format that does not
    // ignores WriteSettings::codePage and ReadSettings::codePage: a caller refuses one for
    // it.
    virtual bool takesCodePage() const { return false; }

    // Whether its tables take a bitmap layout (WriteSettings::layout) instead of a mode.
    virtual bool takesLayout() const { return false; }
    // The depths its glyphs may have, in bits a pixel, ascending.
    virtual std::span<const int> depths() const
    {
        static constexpr int BlackAndWhite[] = { 1 };
        return BlackAndWhite;
    }
    // Whether a file may hold several fonts of the format, so that a reader picks one by
    // its name (ReadSettings::name).
    virtual bool picksByName() const { return false; }
    // Characters whose glyphs the format's header takes measures from, whether or not they
    // are written (WriteSettings::reference); empty when it takes none.
    virtual std::u32string_view referenceCharacters() const { return {}; }
    // Whether it writes its bitmaps compressed on request (WriteSettings::compress and
    // prefilter).
    virtual bool compresses() const { return false; }
    // Whether it writes a font's pair kerning (Font::kerning, WriteSettings::kerning).
    virtual bool kerns() const { return false; }

    // Throws InputError (Setting::Name) unless the text may use `name` as written: an
    // identifier of its language that is none of its keywords and clashes with nothing the
    // text itself declares, defines or includes.
    virtual void checkName(std::string_view name) const = 0;

    // Checks what a caller can check before it has the font: the name (checkName), and what
    // the other settings need of it (a table in a layout defines more macros of the name).
    // Throws as checkName does.
    virtual void checkSettings(const WriteSettings &settings) const { checkName(settings.name); }

    // Throws InputError, naming the glyph, for a font the format cannot hold (cell sizes,
    // glyph counts, code points) or settings it cannot write (a mode out of its range).
    virtual void check(const Font &font, const WriteSettings &settings) const = 0;

    // Writes the font; check() has passed.
    virtual void write(const Font &font, const WriteSettings &settings, TextSink &out) const = 0;

    // Whether it takes a picture in colour as it is and reduces it itself, in colours of
    // its own (writePicture), rather than through a display's pixel formats
    // (pictureLanguage). Such a format writes no fonts.
    virtual bool writesOwnPictures() const { return false; }
    // Its colours for a version of its library (nothing: the newest), as a list names
    // them, the default first.
    virtual std::vector<std::string_view> pictureColors(std::optional<int> version) const
    {
        (void)version;
        return {};
    }
    // Whether it writes pictures in the colour of that name for that version: one of
    // pictureColors(), or a display's pixel format (mono, gray8, ...) that one of them holds.
    virtual bool takesPictureColor(std::string_view color, std::optional<int> version) const
    {
        (void)color;
        (void)version;
        return false;
    }
    // Whether the colour keeps a picture's transparency, so that a caller leaves it in.
    virtual bool keepsTransparency(std::string_view color) const
    {
        (void)color;
        return false;
    }
    // The versions of its library it writes for (PictureSettings::version); empty when it
    // knows one.
    virtual std::span<const int> libraryVersions() const { return {}; }
    // Throws InputError (Setting::Name for the name) for settings it cannot write, before
    // the picture is read.
    virtual void checkPictureSettings(const PictureSettings &settings) const { (void)settings; }
    // The picture's text, once checkPictureSettings() has passed. Throws InputError for a
    // picture it cannot hold (too large) before anything is written; std::logic_error
    // when the format does not write pictures itself.
    virtual std::string writePicture(const ColorImage &image,
                                     const PictureSettings &settings) const;
    // Whether readPicture() reads its pictures back.
    virtual bool readsPictures() const { return false; }
    // What the display shows of the picture the text holds. Throws InputError naming the
    // place of a fault; std::logic_error when the format has no such reader.
    virtual ColorImage readPicture(std::string_view text) const;

    // Whether read() reads the format's text back.
    virtual bool reads() const { return false; }
    // The font of a text the format wrote (or one like it). Throws InputError naming the
    // line and column of a fault; std::logic_error when the format has no reader.
    virtual Font read(std::string_view text, const ReadSettings &settings) const;
};

// Every format of a family, in the order a list of them shows.
std::span<const GlyphFormat *const> glyphFormats(FormatFamily family);

// The format of that name in the family; nullptr when there is none.
const GlyphFormat *findGlyphFormat(FormatFamily family, std::string_view name);

// "rasterim, c, arduino or python"
std::string formatNames(FormatFamily family);

// Whether the format holds glyphs of that many bits a pixel.
bool holdsDepth(const GlyphFormat &format, int depth);

// "1 bit a pixel", "1, 2, 4 or 8 bits a pixel": the depths the format holds.
std::string depthText(const GlyphFormat &format);

// The names of a family's formats that pass the test, as a list: "gfx, u8g2 or u8x8".
template<typename Test>
std::string formatNamesWhere(FormatFamily family, Test test);

// The check a caller makes before write(): the glyphs' depth against the format's, then
// check(). Throws InputError naming the first glyph of a depth the format does not hold.
void checkFont(const GlyphFormat &format, const Font &font, const WriteSettings &settings);

// checkFont() and write() into a string.
std::string writeFont(const GlyphFormat &format, const Font &font, const WriteSettings &settings);

// A header of a whole font is well under this even with pictures in its comments.
template<typename Test>
std::string formatNamesWhere(FormatFamily family, Test test)
{
    std::vector<std::string_view> names;
    for (const GlyphFormat *format : glyphFormats(family))
        if (test(*format))
            names.push_back(format->name());
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

inline constexpr std::size_t MaxTableBytes = std::size_t(64) << 20;

} // namespace glyph
