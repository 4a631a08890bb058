// SPDX-License-Identifier: MIT
#include "Charsets.h"

#include "InputError.h"

#include <cctype>

namespace glyph {

namespace {

// Upper case, letters and digits only: "iso-8859-5" and "ISO8859_5" both give "ISO88595".
std::string normalised(std::string_view name)
{
    std::string key;
    for (char c : name) {
        // std::isalnum and std::toupper take only values of unsigned char or EOF; a plain char may
        // be negative for bytes from 0x80 up, so the byte is converted first.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte))
            key += static_cast<char>(std::toupper(byte));
    }
    return key;
}

// A template because the one-byte and two-byte sets are unrelated types that share only the fields
// name and aliases. Whole normalised names are compared, never prefixes, so the key "ISO885915"
// does not match a set named "ISO8859-1".
template<typename Charset>
bool anyNameMatches(const Charset &charset, const std::string &key)
{
    if (normalised(charset.name) == key)
        return true;
    std::string_view aliases = charset.aliases;
    while (!aliases.empty()) {
        const std::size_t bar = aliases.find('|');
        // With no '|' left, bar is npos and substr takes all that remains, so the last alias is
        // compared before the loop breaks below.
        if (normalised(aliases.substr(0, bar)) == key)
            return true;
        if (bar == std::string_view::npos)
            break;
        aliases.remove_prefix(bar + 1);
    }
    return false;
}

} // namespace

const ByteCharset *findByteCharset(std::string_view name)
{
    const std::string key = normalised(name);
    // A name without letters or digits, such as "-", gives an empty key, which would match any
    // alias that normalises to nothing.
    if (key.empty())
        return nullptr;
    for (std::size_t i = 0; i < ByteCharsetCount; ++i) {
        if (anyNameMatches(ByteCharsets[i], key))
            return &ByteCharsets[i];
    }
    return nullptr;
}

const WideCharset *findWideCharset(std::string_view name)
{
    const std::string key = normalised(name);
    if (key.empty())
        return nullptr;
    for (std::size_t i = 0; i < WideCharsetCount; ++i) {
        if (anyNameMatches(WideCharsets[i], key))
            return &WideCharsets[i];
    }
    return nullptr;
}

bool namesUnicode(std::string_view name)
{
    const std::string key = normalised(name);
    return key == "ISO106461" || key == "ISO10646" || key == "UNICODE" || key == "UTF8";
}

std::string byteCharsetNames()
{
    std::string names;
    for (std::size_t i = 0; i < ByteCharsetCount; ++i)
        names += (i ? ", " : "") + std::string(ByteCharsets[i].name);
    for (std::size_t i = 0; i < WideCharsetCount; ++i)
        names += ", " + std::string(WideCharsets[i].name);
    return names;
}

const ByteCharset &codePageNamed(std::string_view name)
{
    if (const ByteCharset *page = findByteCharset(name))
        return *page;
    // Two-byte sets end here too, because only findByteCharset is asked.
    throw InputError::about(Setting::CodePage, "",
                            " " + std::string(name)
                                    + " is no character set of one byte a "
                                      "character; use "
                                    + codePageNames());
}

std::string codePageNames()
{
    std::string names;
    for (std::size_t i = 0; i < ByteCharsetCount; ++i)
        names += (i ? ", " : "") + std::string(ByteCharsets[i].name);
    return names;
}

std::optional<unsigned char> codeInPage(const ByteCharset &page, char32_t c)
{
    // The table marks unused bytes with this same value, so a search for U+FFFF would return the
    // first unused byte as if it stood for a character.
    if (c == NoCharacter)
        return std::nullopt;
    // Bytes are tried in rising order, which makes the lowest one win. The table holds 16-bit
    // values, so a character above U+FFFF matches none of them and gives nothing.
    for (unsigned byte = 0; byte < 256; ++byte)
        if (page.toUnicode[byte] == c)
            return static_cast<unsigned char>(byte);
    return std::nullopt;
}

} // namespace glyph
