// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glyph {

// What kind of fault an error reports, so that a caller can tell the user what to do.
enum class Fault {
    Input, // the input is not what it should be
    Setting, // a setting the caller gave is wrong (a name, a character set, a size)
    MissingSetting, // the input does not tell a setting that the caller must then give
    MissingCharacter, // the font lacks a character asked for
    InkOutsideCell, // a glyph's ink leaves the cell it is to fit
    GlyphsTooLarge, // the glyphs need a larger cell than a glyph can be
};

// The setting an error speaks of, where it speaks of one. The library names it in its own
// words (settingWords); a command line names it as its option.
enum class Setting {
    None,
    Mode, // the packing mode
    Width, // the picture's width
    Height, // the picture's height
    Size, // the picture's width and height
    PictureSize, // a bitmap's width and height, given as one
    Cell, // a font's cell size
    Name, // the name of a table
    Characters, // the characters to take from a font
    PixelSize, // the size to render a font at
    Layout, // how a bitmap's bits lie in its bytes
    Format, // the output format
    Threshold, // the grey level that splits black from white
    Tiles, // a u8x8 glyph's tiles across or down
    BuildMode, // a u8g2 font's build mode
    Charset, // the character set a font's codes are read in
    Resolution, // the resolution that turns points into pixels
    Depth, // the bits a pixel of a glyph or picture
    Text, // text whose characters are taken from a font, as they stand
    CodePage, // the byte character set a format stores its characters' codes in
    Fit, // the size a picture is fitted to as it is read
};

// "the packing mode", "the cell size", ...
std::string_view settingWords(Setting setting);

// Where a fault lies; every part is optional (empty, 0 or absent when not known).
struct InputPlace
{
    std::string file; // the caller that opened the input sets it
    std::size_t line = 0; // from 1
    std::size_t column = 0; // from 1, in characters
    std::optional<char32_t> glyph; // the glyph the fault concerns
};

// The one error of the glyph library: the input (or a setting given for it) cannot be read,
// written or rendered as asked. It carries where the fault lies and what kind it is, and
// names no option of any command line: a setting it speaks of is named by the caller.
class InputError : public std::runtime_error
{
public:
    explicit InputError(std::string message, Fault fault = Fault::Input);
    InputError(std::string message, InputPlace place, Fault fault = Fault::Input);

    // The fault at `offset` in `text`: the message is placed at its line and column.
    static InputError at(std::string_view text, std::size_t offset, std::string message,
                         Fault fault = Fault::Input);

    // The fault at a line and column that the caller counted.
    static InputError atLine(std::size_t line, std::size_t column, std::string message,
                             Fault fault = Fault::Input);

    // A message that names a setting between `before` and `after`: "the header's width is
    // 5, but " WIDTH " is 6".
    static InputError about(Setting setting, std::string before, std::string after,
                            Fault fault = Fault::Setting);

    // A setting the input does not tell and the caller must give: "the array has no
    // header to give its size" (the message does not name it).
    static InputError missing(Setting setting, std::string message);

    Fault fault() const { return m_fault; }
    Setting setting() const { return m_setting; }
    const InputPlace &place() const { return m_place; }

    // Adds to the place; the rest of it stays.
    InputError &inFile(std::string file);
    InputError &atText(std::string_view text, std::size_t offset);
    InputError &ofGlyph(char32_t glyph);

    // The message alone, its setting named as `settingName` (or in the library's words).
    std::string message(std::string_view settingName) const;
    std::string message() const { return message(settingWords(m_setting)); }

    // "file: line 3, column 7: 'A' U+0041: message", whatever of the place is known.
    std::string describe(std::string_view settingName) const;

    // describe() in the library's words.
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    void update() { m_text = describe(settingWords(m_setting)); }

    std::string m_before;
    std::string m_after;
    Setting m_setting = Setting::None;
    bool m_named = false; // the message names the setting between m_before and m_after
    Fault m_fault = Fault::Input;
    InputPlace m_place;
    std::string m_text;
};

} // namespace glyph
