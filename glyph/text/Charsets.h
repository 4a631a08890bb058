// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glyph {

// A character set of one byte a character, as older bitmap fonts are made in: the Unicode
// character of each byte, NoCharacter where the byte stands for none.
struct ByteCharset
{
    const char *name; // "KOI8-R", "ISO8859-5", "CP1251"
    const char *aliases; // other names for it, joined by '|'
    char16_t toUnicode[256];
};

inline constexpr char16_t NoCharacter = 0xFFFF;

// The tables, generated from Python's codecs (CharsetTables.cpp).
extern const ByteCharset ByteCharsets[];
extern const std::size_t ByteCharsetCount;

// The character set a name means: X11's CHARSET_REGISTRY and CHARSET_ENCODING joined by
// '-' ("KOI8-R", "ISO8859-5", "MICROSOFT-CP1251", "IBM-CP437", "ISO646.1991-IRV") or a
// common name ("koi8r", "cp1251", "windows-1251", "iso-8859-5"); case and the characters
// other than letters and digits do not count. Null for a name it does not know.
const ByteCharset *findByteCharset(std::string_view name);

// Whether the name means Unicode itself: "ISO10646-1", "ISO10646", "Unicode", "UTF-8".
bool namesUnicode(std::string_view name);

// A character set of two bytes a character (X11's Chinese, Japanese and Korean fonts): each
// character with its code as such a font stores it, the row byte above the cell byte, both
// in 0x21..0x7E.
struct WideCharsetEntry
{
    char16_t unicode;
    char16_t code;
};

struct WideCharset
{
    const char *name; // "GB2312", "JISX0208", "KSC5601"
    const char *aliases; // other names for it, joined by '|'
    const WideCharsetEntry *entries; // by Unicode character
    std::size_t count;
};

// The tables, generated from Python's codecs (WideCharsetTables.cpp).
extern const WideCharset WideCharsets[];
extern const std::size_t WideCharsetCount;

// As findByteCharset, for the two-byte sets ("GB2312.1980-0", "JISX0208.1983-0",
// "KSC5601.1987-0").
const WideCharset *findWideCharset(std::string_view name);

// The names of every known character set, for messages: "ASCII, ISO8859-1, ...".
std::string byteCharsetNames();

// A code page: a character set of one byte a character that a format stores its characters'
// codes in, so that a font of codes 0 to 255 can hold Cyrillic, Greek or the box drawings.

// The set of that name (any name findByteCharset takes). Throws InputError
// (Setting::CodePage) naming the sets there are for a name it does not know, two-byte sets
// included.
const ByteCharset &codePageNamed(std::string_view name);

// The names of the sets codePageNamed knows, for messages: "ASCII, ISO8859-1, ...".
std::string codePageNames();

// The byte that stands for `c` in the set (the first, should two); nothing where the set
// has no such character.
std::optional<unsigned char> codeInPage(const ByteCharset &page, char32_t c);

} // namespace glyph
