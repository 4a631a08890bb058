// SPDX-License-Identifier: MIT
#include "FontFace.h"

#include "BoundedInput.h"
#include "Gzip.h"
#include "InputError.h"
#include "PsfFont.h"
#include "Unicode.h"

#include FT_BDF_H
#include FT_DRIVER_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace glyph {

namespace {

// FreeType's own texts for its error codes (FT_Error_String is empty unless FreeType was
// built with them).
struct FreeTypeErrorText
{
    int code;
    const char *text;
};
#undef FTERRORS_H_
// FreeType's error header writes its list through these three macros, so the include below becomes
// the initialiser of the table. The header's guard is undefined first, as otherwise an earlier
// include would leave the list empty.
#define FT_ERRORDEF(e, v, s) { v, s },
#define FT_ERROR_START_LIST {
// The entry with a null text closes the list; freeTypeError passes over it by testing the text.
#define FT_ERROR_END_LIST                                                                          \
    {                                                                                              \
        0, nullptr                                                                                 \
    }                                                                                              \
    }                                                                                              \
    ;
constexpr FreeTypeErrorText FreeTypeErrorTexts[] =
#include FT_ERRORS_H

        std::string fileStem(const std::string &path)
{
    if (path.empty() || path == "-")
        return {};
    std::string stem = std::filesystem::path(path).filename().string();
    // "Unifont-APL8x16.psf.gz" is Unifont-APL8x16.
    for (const char *suffix : { ".gz", ".psfu", ".psf" }) {
        const std::string_view s = suffix;
        // The order of the suffixes matters: ".gz" goes first and uncovers the ".psf" before it.
        // The strict comparison keeps a file named just ".psf" from losing its whole name.
        if (stem.size() > s.size() && stem.compare(stem.size() - s.size(), s.size(), s) == 0)
            stem.resize(stem.size() - s.size());
    }
    return stem;
}

// FreeType's four-letter tag of a character map's encoding, for messages: "unic", "armn".
std::string encodingTag(FT_Encoding encoding)
{
    std::string tag;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((encoding >> shift) & 0xFF);
        tag += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return tag;
}

// Gives the first map with this encoding in the font's own order, or null when it has none.
FT_CharMap charMapWith(FT_Face face, FT_Encoding encoding)
{
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == encoding)
            return face->charmaps[i];
    }
    return nullptr;
}

} // namespace

std::string freeTypeError(FT_Error error)
{
    for (const FreeTypeErrorText &entry : FreeTypeErrorTexts) {
        if (entry.text && entry.code == error)
            return entry.text;
    }
    // The text and the longest int take 27 bytes with the terminator, so the number is not cut.
    char code[32];
    std::snprintf(code, sizeof code, "FreeType error %d", error);
    return code;
}

namespace {

// A plain font file that FreeType can map and read as it needs, instead of being read
// whole: a regular file within the bound that is neither gzip-packed nor a console font
// (which are unpacked and converted first). Pipes, FIFOs and devices are read whole, with
// their timeout.
bool freeTypeOpensItself(const std::string &path)
{
    // The overloads with an error code do not throw. A path that cannot be examined gives false,
    // and the constructor's own read then deals with it.
    std::error_code error;
    if (path == "-" || !std::filesystem::is_regular_file(path, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MaxFontBytes)
        return false;
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    char head[4] = {};
    // A file shorter than four bytes cannot be checked for its format, so it takes the way of
    // being read whole.
    if (!file.read(head, sizeof head))
        return false;
    const std::string_view start(head, sizeof head);
    return !looksLikeGzip(start) && !looksLikePsf(start);
}

} // namespace

// Gets the bytes from memory, from a file FreeType opens itself, or by reading the input whole,
// then opens the face, names its format and settles the character map. Gzip is undone before the
// PSF check, because a packed console font shows its PSF signature only after unpacking. A failure
// on the way is thrown as an InputError.
FontFace::FontFace(const FontSource &source, Options options)
{
    const bool mapped = !source.data && freeTypeOpensItself(source.path);
    std::string bytes;
    if (source.data)
        bytes = *source.data;
    else if (!mapped)
        bytes = readInputFile(source.path, { .limit = MaxFontBytes, .what = "a font file" });
    bool packed = false;
    // For a file FreeType opens itself `bytes` is still empty; freeTypeOpensItself has already
    // ruled out both formats.
    if (looksLikeGzip(bytes)) {
        bytes = gunzip(bytes, MaxFontBytes);
        packed = true;
    }
    std::string consoleFormat;
    bool consoleTable = false;
    if (looksLikePsf(bytes)) {
        const PsfFont psf = readPsf(bytes);
        consoleFormat = "PSF " + std::to_string(psf.version);
        // Kept for settleCharacterMap: once rewritten as BDF, the font no longer tells by itself
        // whether it had a Unicode table.
        consoleTable = psf.hasUnicodeTable;
        bytes = psfAsBdf(psf, fileStem(source.path), MaxFontBytes);
    }
    // FreeType does not copy the memory a face is opened from, so the bytes go into a member that
    // has to live as long as the face.
    m_bytes = std::move(bytes);

    FT_Library rawLibrary = nullptr;
    if (FT_Error error = FT_Init_FreeType(&rawLibrary))
        throw InputError("cannot start FreeType: " + freeTypeError(error));
    // Handed to its owner at once, so that a throw further down still releases it.
    m_library.reset(rawLibrary);
    if (options.interpreter35) {
        // FreeType reads this property through a pointer to FT_UInt, so the variable needs exactly
        // that type. The setting belongs to this library instance and leaves others alone.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        if (FT_Error error
            = FT_Property_Set(rawLibrary, "truetype", "interpreter-version", &version))
            throw InputError("cannot choose TrueType's interpreter 35: " + freeTypeError(error));
    }

    FT_Face rawFace = nullptr;
    if (FT_Error error = mapped
                ? FT_New_Face(rawLibrary, source.path.c_str(), 0, &rawFace)
                : FT_New_Memory_Face(rawLibrary, reinterpret_cast<const FT_Byte *>(m_bytes.data()),
                                     static_cast<FT_Long>(m_bytes.size()), 0, &rawFace)) {
        // When no driver takes the bytes, FreeType's last resort for a file (its Mac
        // resource fork) turns a failed seek into "unknown file format"; from memory the
        // failed seek itself comes back.
        if (error == FT_Err_Invalid_Stream_Operation)
            error = FT_Err_Unknown_File_Format;
        throw InputError("cannot read it as a font: " + freeTypeError(error));
    }
    // From here the member owns the face; rawFace is just a shorter name for it.
    m_face.reset(rawFace);

    if (!consoleFormat.empty()) {
        m_format = consoleFormat;
    } else {
        const std::string freeTypeFormat = FT_Get_Font_Format(rawFace);
        // FreeType says "CFF" for a bare CFF font as well; only one inside an SFNT container is
        // called OpenType here.
        if (freeTypeFormat == "CFF" && FT_IS_SFNT(rawFace))
            m_format = "OpenType (CFF)";
        else if (freeTypeFormat == "TrueType" && !FT_IS_SCALABLE(rawFace))
            m_format = "OpenType bitmap";
        else
            m_format = freeTypeFormat;
    }
    if (packed)
        m_format += " (gzip)";
    // Comes last because it needs the open face.
    settleCharacterMap(source, !consoleFormat.empty(), consoleTable);
}

// Turns a table from byte to character into a list from character to byte, sorted by character for
// the binary search in glyphIndex.
void FontFace::useTable(const ByteCharset &charset)
{
    m_mapKind = CharacterMapKind::Table;
    m_mapDescription = charset.name;
    m_fromUnicode.clear();
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes that stand for no character are left out, so that they cannot be found or listed.
        if (charset.toUnicode[byte] != NoCharacter)
            m_fromUnicode.emplace_back(charset.toUnicode[byte], static_cast<FT_ULong>(byte));
    }
    // Where two bytes give one character, the first stays.
    std::stable_sort(m_fromUnicode.begin(), m_fromUnicode.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
}

void FontFace::useTable(const WideCharset &charset)
{
    m_mapKind = CharacterMapKind::Table;
    m_mapDescription = charset.name;
    m_fromUnicode.clear();
    m_fromUnicode.reserve(charset.count);
    // Nothing is sorted here: the entries have to be in ascending Unicode order already, or the
    // binary search in glyphIndex would miss some.
    for (std::size_t i = 0; i < charset.count; ++i)
        m_fromUnicode.emplace_back(charset.entries[i].unicode, charset.entries[i].code);
}

// Decides once how characters reach the font's codes, and the first source that answers wins: the
// caller's charset, a Unicode map, the set a BDF or PCF font names, then the encoding of the
// font's first map. When nothing fits, the kind is None and the description holds the reason,
// which requireCharacterMap puts into its error.
void FontFace::settleCharacterMap(const FontSource &source, bool consoleFont, bool consoleTable)
{
    const FT_Face face = m_face.get();
    FT_CharMap unicode = charMapWith(face, FT_ENCODING_UNICODE);
    // The codes a table or an identity applies to: the Unicode map where FreeType found
    // one, else the font's first.
    FT_CharMap codes = unicode ? unicode : (face->num_charmaps > 0 ? face->charmaps[0] : nullptr);

    if (!source.charset.empty()) {
        // The caller knows better than the font.
        const ByteCharset *table = findByteCharset(source.charset);
        const WideCharset *wide = findWideCharset(source.charset);
        // An unknown name is an error even if the font has no map at all, so a typing mistake is
        // reported as such.
        if (!table && !wide && !namesUnicode(source.charset))
            throw InputError::about(Setting::Charset, "",
                                    " '" + source.charset + "' is unknown; there are Unicode, "
                                            + byteCharsetNames());
        if (!codes) {
            m_mapKind = CharacterMapKind::None;
            m_mapDescription = "the font has no character map to read in " + source.charset;
            return;
        }
        // FT_Get_Char_Index looks codes up in the face's active map, so it is chosen here for all
        // later lookups.
        FT_Set_Charmap(face, codes);
        if (table) {
            useTable(*table);
        } else if (wide) {
            useTable(*wide);
        } else {
            // On a font without a Unicode map this takes the codes of its first map to be code
            // points, on the caller's word.
            m_mapKind = CharacterMapKind::Unicode;
            m_mapDescription = "Unicode";
        }
        return;
    }

    if (unicode) {
        FT_Set_Charmap(face, unicode);
        m_mapKind = CharacterMapKind::Unicode;
        m_mapDescription = "Unicode";
        return;
    }
    // The default for everything below: each branch either replaces it or leaves it and gives the
    // reason.
    m_mapKind = CharacterMapKind::None;
    // Tested before the BDF properties, because a console font reaches this point rewritten as
    // BDF.
    if (consoleFont && !consoleTable) {
        m_mapDescription = "a console font without a Unicode table: which character each glyph "
                           "stands for is not known (name the character set it is made in, "
                           "e.g. CP437)";
        return;
    }
    if (!codes) {
        m_mapDescription = "the font has no character map";
        return;
    }
    FT_Set_Charmap(face, codes);

    // BDF and PCF fonts name their character set.
    const char *encoding = nullptr;
    const char *registry = nullptr;
    // Both strings belong to the face, so they are joined into a copy: registry "ISO8859" and
    // encoding "1" give "ISO8859-1".
    if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) == 0 && registry && encoding
        && *registry) {
        const std::string name = std::string(registry) + "-" + encoding;
        if (const ByteCharset *table = findByteCharset(name)) {
            useTable(*table);
        } else if (const WideCharset *wide = findWideCharset(name)) {
            useTable(*wide);
        } else if (namesUnicode(name)) {
            m_mapKind = CharacterMapKind::Unicode;
            m_mapDescription = "Unicode";
        } else {
            m_mapDescription = "the font is made in the character set " + name
                    + ", which has no map to Unicode here (there are " + byteCharsetNames() + ")";
        }
        // A named set without a table ends the search too; guessing from the map's encoding would
        // contradict the font.
        return;
    }
    const std::string freeTypeFormat = FT_Get_Font_Format(face);
    // Without this test such a font would fall to the switch and get a message about an encoding
    // tag instead of the property it lacks.
    if (freeTypeFormat == "BDF" || freeTypeFormat == "PCF") {
        m_mapDescription = "the font names no character set (CHARSET_REGISTRY) and FreeType "
                           "finds no Unicode map in it";
        return;
    }
    switch (codes->encoding) {
    case FT_ENCODING_APPLE_ROMAN:
        useTable(*findByteCharset("MAC-ROMAN"));
        return;
    case FT_ENCODING_MS_SYMBOL:
        // Lookups work as for Unicode, with code points passed on unchanged; the separate kind
        // tells callers that they lie in the private use area.
        m_mapKind = CharacterMapKind::PrivateUse;
        m_mapDescription = "Symbol (U+F020 to U+F0FF)";
        return;
    default:
        m_mapDescription = "the font's character map (FreeType's '" + encodingTag(codes->encoding)
                + "') has no map to Unicode";
        return;
    }
}

namespace {

// Runs of blanks and line breaks as one blank, none at either end: a notice that a BDF
// font spreads over lines, or a name with a line break, reads as one line.
void appendLine(std::string &line, std::string_view text)
{
    // Text already in the line makes this start as true, so a second text is set off by one blank.
    // A blank is written only before the next visible character, which drops those at the end: "A"
    // and then " b\n c " give "A b c".
    bool blank = !line.empty();
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !line.empty();
            continue;
        }
        if (blank)
            line += ' ';
        blank = false;
        line += c;
    }
}

// A name of the name table as UTF-8: UTF-16BE on the Unicode and Windows platforms,
// Mac Roman (ASCII and Latin-1 alike in its copyright signs) on the Macintosh one.
std::string nameText(const FT_SfntName &name)
{
    std::string text;
    if (name.platform_id == TT_PLATFORM_MACINTOSH) {
        const ByteCharset *macRoman = findByteCharset("MAC-ROMAN");
        for (FT_UInt i = 0; i < name.string_len; ++i) {
            const char32_t c = macRoman ? macRoman->toUnicode[name.string[i]] : name.string[i];
            if (c != NoCharacter)
                appendUtf8(text, c);
        }
        return text;
    }
    // Takes two bytes at a time; an odd byte at the end is ignored.
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
        char32_t c = char32_t(name.string[i]) << 8 | name.string[i + 1];
        if (isSurrogate(c) && c < 0xDC00 && i + 3 < name.string_len) {
            const char32_t low = char32_t(name.string[i + 2]) << 8 | name.string[i + 3];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                // Together with the loop's own step this passes over the low half.
                i += 2;
            }
        }
        // A surrogate without its partner is dropped, as it has no UTF-8 form.
        if (isScalarValue(c))
            appendUtf8(text, c);
    }
    return text;
}

// The copyright of the name table: the Windows platform's in US English first, as the
// font's makers write it for most readers, else any Windows or Unicode one, else the
// Macintosh one.
std::string sfntCopyright(FT_Face face)
{
    // Records of no usable platform or encoding rank -1 too, and as a higher rank is needed to
    // win, they are never taken. Among equals the first stays.
    int best = -1;
    std::string text;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_COPYRIGHT)
            continue;
        int rank = -1;
        if (name.platform_id == TT_PLATFORM_MICROSOFT
            && (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4))
            rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3 : 2;
        else if (name.platform_id == TT_PLATFORM_APPLE_UNICODE)
            rank = 2;
        else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN)
            rank = 1;
        if (rank > best) {
            best = rank;
            text = nameText(name);
        }
    }
    return text;
}

} // namespace

std::string FontFace::copyright() const
{
    const FT_Face face = m_face.get();
    std::string line;
    // An SFNT font answers from its name table alone; the BDF properties are not asked even when
    // that gives nothing.
    if (FT_IS_SFNT(face)) {
        appendLine(line, sfntCopyright(face));
        return line;
    }
    // Both properties are used when present, and appendLine puts one blank between them. Only
    // atoms hold text, so integer values are passed over.
    for (const char *property : { "COPYRIGHT", "NOTICE" }) {
        BDF_PropertyRec value;
        if (FT_Get_BDF_Property(face, property, &value) == 0 && value.type == BDF_PROPERTY_TYPE_ATOM
            && value.u.atom)
            appendLine(line, value.u.atom);
    }
    return line;
}

// Gives 0, FreeType's index for a missing glyph, when the font or the chosen table lacks the
// character.
FT_UInt FontFace::glyphIndex(char32_t codePoint) const
{
    switch (m_mapKind) {
    case CharacterMapKind::Unicode:
    case CharacterMapKind::PrivateUse:
        return FT_Get_Char_Index(m_face.get(), codePoint);
    case CharacterMapKind::Table: {
        const auto found = std::lower_bound(m_fromUnicode.begin(), m_fromUnicode.end(), codePoint,
                                            [](const std::pair<char32_t, FT_ULong> &entry,
                                               char32_t c) { return entry.first < c; });
        // lower_bound stops at the first entry not below the character, which may be a later one,
        // so equality is checked too.
        if (found == m_fromUnicode.end() || found->first != codePoint)
            return 0;
        return FT_Get_Char_Index(m_face.get(), found->second);
    }
    case CharacterMapKind::None:
        break;
    }
    return 0;
}

std::vector<char32_t> FontFace::codePoints() const
{
    std::vector<char32_t> covered;
    switch (m_mapKind) {
    case CharacterMapKind::Unicode:
    case CharacterMapKind::PrivateUse: {
        FT_UInt index = 0;
        // The end shows by an index of 0, not by the code, since 0 can be a character the font
        // really maps.
        for (FT_ULong code = FT_Get_First_Char(m_face.get(), &index); index != 0;
             code = FT_Get_Next_Char(m_face.get(), code, &index)) {
            // FT_ULong may be wider than char32_t, so the bound is tested before the cast can cut
            // the value down.
            if (code <= MaxCodePoint && isScalarValue(static_cast<char32_t>(code)))
                covered.push_back(static_cast<char32_t>(code));
        }
        break;
    }
    case CharacterMapKind::Table:
        for (const auto &[codePoint, code] : m_fromUnicode) {
            // The table lists what the character set could hold; the font decides which of it is
            // there.
            if (FT_Get_Char_Index(m_face.get(), code) != 0)
                covered.push_back(codePoint);
        }
        break;
    case CharacterMapKind::None:
        break;
    }
    std::sort(covered.begin(), covered.end());
    // unique removes only neighbours, so the sort has to come first.
    covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
    return covered;
}

// For callers that cannot work without characters; opening a font whose codes are unknown is not
// itself an error.
void FontFace::requireCharacterMap() const
{
    if (m_mapKind == CharacterMapKind::None)
        throw InputError("no usable character map: " + m_mapDescription);
}

std::vector<std::pair<int, int>> strikeSizes(FT_Face face)
{
    std::vector<std::pair<int, int>> sizes;
    // y_ppem counts in 64ths of a pixel, and adding 32 rounds to the nearest: 800 (12.5 px) gives
    // 832 / 64 = 13.
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        sizes.emplace_back(face->available_sizes[i].height,
                           static_cast<int>((face->available_sizes[i].y_ppem + 32) / 64));
    // Pairs sort by height first, which sets the order of the sizes in setPixelSize's message.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

void setPixelSize(FT_Face face, int sizePx)
{
    if (FT_IS_SCALABLE(face)) {
        // A width of 0 tells FreeType to use the height for both.
        if (FT_Error error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sizePx)))
            throw InputError("cannot set the size " + std::to_string(sizePx)
                             + " px: " + freeTypeError(error));
        return;
    }
    // A bitmap font: only the strikes it holds. A strike is named by its height in pixels;
    // failing that, by its nominal pixel size (ppem).
    const int count = face->num_fixed_sizes;
    int chosen = -1;
    // The first pass looks through all heights before any nominal size counts, so a strike 12 px
    // high is preferred to an earlier one whose nominal size is 12.
    for (int i = 0; i < count && chosen < 0; ++i) {
        if (face->available_sizes[i].height == sizePx)
            chosen = i;
    }
    for (int i = 0; i < count && chosen < 0; ++i) {
        if ((face->available_sizes[i].y_ppem + 32) / 64 == sizePx)
            chosen = i;
    }
    if (chosen < 0) {
        // Every size that would be taken: the height, and the nominal size where the two
        // differ.
        std::string list;
        for (const auto &[height, nominal] : strikeSizes(face)) {
            list += (list.empty() ? "" : ", ") + std::to_string(height);
            // A strike 16 px high with a nominal size of 13 reads "16 (nominal 13)", and either
            // number would select it.
            if (nominal != height)
                list += " (nominal " + std::to_string(nominal) + ")";
        }
        if (list.empty())
            throw InputError("the font has neither outlines nor bitmap sizes");
        throw InputError("a bitmap font without the size " + std::to_string(sizePx) + " px; it has "
                         + list + " px");
    }
    if (FT_Error error = FT_Select_Size(face, chosen))
        throw InputError("cannot select the size " + std::to_string(sizePx)
                         + " px: " + freeTypeError(error));
}

// Reduces each format to lit or not, with the threshold at half. x and y have to lie inside the
// bitmap, as nothing here checks them.
bool bitmapPixel(const FT_Bitmap &bitmap, int x, int y)
{
    // The signed, pointer-wide product matters because FreeType allows a negative pitch.
    const unsigned char *row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted by 7 - 2 = 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case FT_PIXEL_MODE_GRAY:
        // Doubling avoids a rounded half: with 256 grays the values from 128 up are lit.
        return row[x] * 2 >= bitmap.num_grays;
    case FT_PIXEL_MODE_GRAY2:
        // Four pixels to a byte, leftmost highest: x = 5 is in byte 1, shifted by 4. Levels 2 and
        // 3 count as lit.
        return ((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) >= 2;
    case FT_PIXEL_MODE_GRAY4:
        return ((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) >= 8;
    case FT_PIXEL_MODE_BGRA:
        // The fourth byte is alpha, so a coloured pixel is lit by its opacity whatever its colour.
        return row[4 * x + 3] >= 128;
    default:
        return false;
    }
}

// Brings each format to the same scale of 0 to 255 and reads pixels at the same places as
// bitmapPixel.
int bitmapCoverage(const FT_Bitmap &bitmap, int x, int y)
{
    const unsigned char *row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY:
        // With 17 grays, level 8 gives 8 * 255 / 16 = 127 and level 16 gives 255. Fewer than 2
        // grays would divide by zero or less, so the value is then taken as it is.
        return bitmap.num_grays == 256 || bitmap.num_grays < 2
                ? row[x]
                : std::min(255, row[x] * 255 / (bitmap.num_grays - 1));
    case FT_PIXEL_MODE_GRAY2:
        // 85 is 255 / 3, so the highest of the four levels comes out as full coverage; 17 does the
        // same for sixteen levels below.
        return ((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85;
    case FT_PIXEL_MODE_GRAY4:
        return ((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17;
    case FT_PIXEL_MODE_BGRA:
        return row[4 * x + 3];
    default:
        return 0;
    }
}

bool readablePixelMode(unsigned char mode)
{
    // Has to name the same modes as the switches in bitmapPixel and bitmapCoverage, which give a
    // blank pixel for any other mode and no error.
    return mode == FT_PIXEL_MODE_MONO || mode == FT_PIXEL_MODE_GRAY || mode == FT_PIXEL_MODE_GRAY2
            || mode == FT_PIXEL_MODE_GRAY4 || mode == FT_PIXEL_MODE_BGRA;
}

} // namespace glyph
