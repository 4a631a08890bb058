// SPDX-License-Identifier: MIT
#include "NameRules.h"

#include "InputError.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace glyph {

namespace {

// C (C23) and C++ (C++20): keywords, the alternative tokens of C++ and the names the two
// treat specially wherever they stand.
constexpr std::string_view CKeywords[] = {
    "_Alignas",
    "_Alignof",
    "_Atomic",
    "_BitInt",
    "_Bool",
    "_Complex",
    "_Decimal128",
    "_Decimal32",
    "_Decimal64",
    "_Generic",
    "_Imaginary",
    "_Noreturn",
    "_Static_assert",
    "_Thread_local",
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char16_t",
    "char32_t",
    "char8_t",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "compl",
    "concept",
    "const",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "continue",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "typeof",
    "typeof_unqual",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "xor",
    "xor_eq",
};

// <stdint.h>: its type names, and the stems of its macros (STEM_MAX, STEM_MIN, STEM_WIDTH,
// STEM_C).
constexpr std::string_view StdintTypes[] = {
    "int8_t",         "int16_t",       "int32_t",       "int64_t",        "uint8_t",
    "uint16_t",       "uint32_t",      "uint64_t",      "int_least8_t",   "int_least16_t",
    "int_least32_t",  "int_least64_t", "uint_least8_t", "uint_least16_t", "uint_least32_t",
    "uint_least64_t", "int_fast8_t",   "int_fast16_t",  "int_fast32_t",   "int_fast64_t",
    "uint_fast8_t",   "uint_fast16_t", "uint_fast32_t", "uint_fast64_t",  "intptr_t",
    "uintptr_t",      "intmax_t",      "uintmax_t",
};
// PTRDIFF, SIG_ATOMIC, SIZE, WCHAR and WINT have macros in <stdint.h> but no entry in StdintTypes,
// because their types are declared by other headers. The two lists therefore can't be derived from
// each other.
constexpr std::string_view StdintStems[] = {
    "INT8",        "INT16",        "INT32",        "INT64",        "UINT8",       "UINT16",
    "UINT32",      "UINT64",       "INT_LEAST8",   "INT_LEAST16",  "INT_LEAST32", "INT_LEAST64",
    "UINT_LEAST8", "UINT_LEAST16", "UINT_LEAST32", "UINT_LEAST64", "INT_FAST8",   "INT_FAST16",
    "INT_FAST32",  "INT_FAST64",   "UINT_FAST8",   "UINT_FAST16",  "UINT_FAST32", "UINT_FAST64",
    "INTPTR",      "UINTPTR",      "INTMAX",       "UINTMAX",      "PTRDIFF",     "SIG_ATOMIC",
    "SIZE",        "WCHAR",        "WINT",
};
// Each suffix is tried with each stem, which covers a few names the header doesn't define, such as
// PTRDIFF_C. Refusing those as well costs little and keeps the lists short.
constexpr std::string_view StdintMacroSuffixes[] = { "_MAX", "_MIN", "_WIDTH", "_C" };

// What <avr/pgmspace.h> declares that a table could clash with.
constexpr std::string_view PgmspaceNames[] = {
    "PROGMEM",
    "PGM_P",
    "PGM_VOID_P",
    "PSTR",
    "pgm_read_byte",
    "pgm_read_word",
    "pgm_read_dword",
    "pgm_read_float",
    "pgm_read_ptr",
    "pgm_read_byte_near",
    "pgm_read_word_near",
    "pgm_read_dword_near",
    "pgm_read_float_near",
    "pgm_read_ptr_near",
    "pgm_read_byte_far",
    "pgm_read_word_far",
    "pgm_read_dword_far",
    "pgm_read_float_far",
    "pgm_read_ptr_far",
    "memchr_P",
    "memcmp_P",
    "memcpy_P",
    "memmem_P",
    "memrchr_P",
    "strcat_P",
    "strchr_P",
    "strcmp_P",
    "strcpy_P",
    "strcasecmp_P",
    "strcspn_P",
    "strlen_P",
    "strncat_P",
    "strncmp_P",
    "strncasecmp_P",
    "strncpy_P",
    "strnlen_P",
    "strpbrk_P",
    "strrchr_P",
    "strsep_P",
    "strspn_P",
    "strstr_P",
    "strtok_P",
    "size_t",
    "ptrdiff_t",
    "NULL",
    "offsetof",
};

// The case of each entry matters, as the search is exact: "True" is refused while "true" is an
// ordinary name. The order is free, since the search is linear.
constexpr std::string_view PythonKeywords[] = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield",
};

// Takes built-in arrays and spans alike. The match is exact and covers the whole name, and an
// empty list gives false, so a header may leave its lists empty.
template<typename List>
bool contains(const List &list, std::string_view name)
{
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// Compares plain ranges instead of calling std::isalpha, whose answer depends on the locale and
// which is undefined for negative char values, such as bytes of UTF-8 text where char is signed.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A macro of <stdint.h>: a stem and one of its suffixes.
bool isStdintMacro(std::string_view name)
{
    // The prefix test must come first: it ensures that substr starts inside the name or at its
    // end. "INT8_MAX" leaves "_MAX" after the stem INT8 and matches; "INT8_MAXIMUM" leaves
    // "_MAXIMUM" and doesn't, and a bare "SIZE" leaves nothing, which is no suffix.
    for (const std::string_view stem : StdintStems)
        if (name.starts_with(stem) && contains(StdintMacroSuffixes, name.substr(stem.size())))
            return true;
    return false;
}

// The identifier rule both languages share (in ASCII); `language` names it in messages.
void checkIdentifier(std::string_view name, std::string_view language)
{
    // Only builds the exception; each caller throws it, so the exit stays visible at the test that
    // failed.
    const auto refuse = [&](const std::string &why) {
        return InputError::about(Setting::Name, "",
                                 " '" + std::string(name) + "' is no " + std::string(language)
                                         + ": " + why);
    };
    // Has to precede the digit test, because reading name[0] of an empty view is undefined.
    if (name.empty())
        throw refuse("it is empty");
    // The limit is inclusive: 63 characters pass and 64 don't. It holds for Python names too, as
    // both checks come through here.
    if (name.size() > 63)
        throw refuse("it is longer than 63 characters");
    if (isDigit(name[0]))
        throw refuse("it starts with a digit");
    // A letter outside ASCII arrives as several UTF-8 bytes, none of which passes, so it is
    // refused whatever the locale. Spaces, quotes and '-' fail here too, which lets writers paste
    // a checked name into code and comments as it is.
    for (const char c : name)
        if (!isAsciiLetter(c) && !isDigit(c) && c != '_')
            throw refuse("use only letters A to Z and a to z, digits and '_'");
}

} // namespace

// The span views an array with static storage, so callers may keep it for the whole run.
std::span<const std::string_view> pgmspaceNames()
{
    return PgmspaceNames;
}

std::string upperName(std::string_view name)
{
    std::string text(name);
    // Digits, '_' and bytes outside a to z stay as they are, so the length never changes. Names
    // that differ only in case give the same macros: "Logo" and "logo" both become LOGO.
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// The tests run from the general to the particular and the first to fail picks the message. The
// shape is checked first, so the later ones can rely on a name that is not empty and is plain
// ASCII.
void checkCName(std::string_view name, const CHeaderNames &header)
{
    checkIdentifier(name, "C identifier");
    const auto refuse = [&](const std::string &why) {
        return InputError::about(Setting::Name, "",
                                 " '" + std::string(name) + "' is no C identifier: " + why);
    };
    // The size test keeps name[1] in range for a lone "_", which passes, as does "_x". "_Bool" is
    // stopped here and so gets this message, not the keyword one.
    if (name.starts_with("__")
        || (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z'))
        throw refuse("names starting with '__' or '_' and a capital are reserved");
    if (contains(CKeywords, name))
        throw refuse("it is a keyword of C or C++");
    // Not a keyword, so the list above doesn't catch it.
    if (name == "main")
        throw refuse("compilers take 'main' for the program's function and warn of a table");
    // The <stdint.h> names are tested whatever `header.uses` holds, so a caller needs to list only
    // what comes on top of them.
    if (contains(StdintTypes, name) || isStdintMacro(name) || contains(header.uses, name))
        throw refuse("the header uses it already, from " + std::string(header.includes));
    const std::string NAME = upperName(name);
    // A harmless name can still yield a clashing macro: "int8" passes the tests above, but with
    // the suffix "_WIDTH" it makes INT8_WIDTH, which <stdint.h> defines. A header without suffixes
    // skips the loop.
    for (const std::string_view suffix : header.macroSuffixes) {
        const std::string macro = NAME + std::string(suffix);
        if (isStdintMacro(macro) || contains(header.uses, macro))
            throw refuse("its macro " + macro + " would clash with one of "
                         + std::string(header.includes));
    }
}

// Looser than the C rule: "_X" and "__x" pass, and so do C keywords such as "int". Words that
// Python reserves only in some contexts, such as "match", are not in the list and pass too.
void checkPythonName(std::string_view name)
{
    checkIdentifier(name, "Python name");
    if (contains(PythonKeywords, name))
        throw InputError::about(Setting::Name, "",
                                " '" + std::string(name)
                                        + "' is no Python name: it is a keyword of Python");
}

} // namespace glyph
