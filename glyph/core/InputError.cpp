// SPDX-License-Identifier: MIT
#include "InputError.h"

#include "SourceText.h"
#include "Unicode.h"

#include <utility>

namespace glyph {

// Builds an error whose text is kept in pieces: the words before and after a setting's name, the
// setting itself, and the place. The full text is put together from them and stored, and what()
// hands out a pointer into that stored text. Adding a file, position or glyph later rebuilds it,
// so a pointer taken from what() before must not be used afterwards. The adding functions return
// the same error, which lets calls be chained.
std::string_view settingWords(Setting setting)
{
    switch (setting) {
    case Setting::None:
        break;
    case Setting::Mode:
        return "the packing mode";
    case Setting::Width:
        return "the width";
    case Setting::Height:
        return "the height";
    case Setting::Size:
    case Setting::PictureSize:
        return "the size";
    case Setting::Cell:
        return "the cell size";
    case Setting::Name:
        return "the name";
    case Setting::Characters:
        return "the character set";
    case Setting::PixelSize:
        return "the pixel size";
    case Setting::Layout:
        return "the layout";
    case Setting::Format:
        return "the format";
    case Setting::Threshold:
        return "the threshold";
    case Setting::Tiles:
        return "the tiles";
    case Setting::BuildMode:
        return "the u8g2 build mode";
    case Setting::Charset:
        return "the font's character set";
    case Setting::Resolution:
        return "the resolution";
    case Setting::Depth:
        return "the bits a pixel";
    case Setting::Text:
        return "the text";
    case Setting::CodePage:
        return "the code page";
    case Setting::Fit:
        return "a size to fit the picture to";
    }
    // Setting::None ends here, with empty words.
    return {};
}

InputError::InputError(std::string message, Fault fault)
    : InputError(std::move(message), InputPlace {}, fault)
{
}

// The base class copies the message before m_before takes it over, since bases are initialised
// ahead of members; moving it in the base would leave m_before empty.
InputError::InputError(std::string message, InputPlace place, Fault fault)
    : std::runtime_error(message), m_before(std::move(message)), m_fault(fault),
      m_place(std::move(place))
{
    update();
}

InputError InputError::at(std::string_view text, std::size_t offset, std::string message,
                          Fault fault)
{
    InputError error(std::move(message), fault);
    error.atText(text, offset);
    return error;
}

InputError InputError::atLine(std::size_t line, std::size_t column, std::string message,
                              Fault fault)
{
    InputError error(std::move(message), fault);
    // Set directly, so update() must follow or what() would lack the position.
    error.m_place.line = line;
    error.m_place.column = column;
    error.update();
    return error;
}

InputError InputError::about(Setting setting, std::string before, std::string after, Fault fault)
{
    InputError error(std::move(before), fault);
    error.m_after = std::move(after);
    error.m_setting = setting;
    // Without this flag message() joins the two halves and leaves the name out.
    error.m_named = true;
    error.update();
    return error;
}

InputError InputError::missing(Setting setting, std::string message)
{
    InputError error(std::move(message), Fault::MissingSetting);
    // No update() is needed: the message does not name the setting, so the text built by the
    // constructor still holds.
    error.m_setting = setting;
    return error;
}

InputError &InputError::inFile(std::string file)
{
    m_place.file = std::move(file);
    update();
    return *this;
}

InputError &InputError::atText(std::string_view text, std::size_t offset)
{
    const TextPosition position = positionOf(text, offset);
    m_place.line = position.line;
    m_place.column = position.column;
    update();
    return *this;
}

InputError &InputError::ofGlyph(char32_t glyph)
{
    m_place.glyph = glyph;
    update();
    return *this;
}

std::string InputError::message(std::string_view settingName) const
{
    if (!m_named)
        return m_before + m_after;
    // "the header's width is 5, but " and " is 6" with Setting::Width in the library's words give
    // "the header's width is 5, but the width is 6".
    return m_before + std::string(settingName) + m_after;
}

std::string InputError::describe(std::string_view settingName) const
{
    std::string text;
    if (!m_place.file.empty())
        text += m_place.file + ": ";
    if (m_place.line > 0) {
        text += "line " + std::to_string(m_place.line);
        if (m_place.column > 0)
            text += ", column " + std::to_string(m_place.column);
        text += ": ";
    }
    if (m_place.glyph)
        text += glyphLabel(*m_place.glyph) + ": ";
    return text + message(settingName);
}

} // namespace glyph
