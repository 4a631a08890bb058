// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace glyph {

// What <avr/pgmspace.h> declares that a table in an Arduino header could clash with.
std::span<const std::string_view> pgmspaceNames();

// The name in capitals (ASCII letters), as the macros made from it are written.
std::string upperName(std::string_view name);

// What a C header written around a name declares and uses, so that the name clashes with
// none of it.
struct CHeaderNames
{
    // Identifiers the header uses besides the name: its types and macros ("uint8_t",
    // "PROGMEM") and the headers it includes.
    std::span<const std::string_view> uses;
    std::string_view includes; // "<stdint.h>", for messages
    // The macros it defines from the upper-cased name: "_H", "_WIDTH", ...
    std::span<const std::string_view> macroSuffixes;
};

// Throws InputError (Setting::Name) unless `name` is a C identifier that C and C++ both
// take in a header: letters, digits and '_', not first a digit, at most 63 characters, no
// reserved form ("__x", "_X"), no keyword of C (C23 included) or C++ (C++20 included, the
// alternative tokens such as "and" too), and nothing the header uses or defines: neither
// the name nor the macros made from it may be an identifier of `header` or of <stdint.h>.
void checkCName(std::string_view name, const CHeaderNames &header);

// Throws InputError (Setting::Name) unless `name` is a Python identifier in ASCII that is
// no keyword of Python 3 ("True", "def", "and" ...).
void checkPythonName(std::string_view name);

} // namespace glyph
