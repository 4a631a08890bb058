// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glyph {

// Whether the bytes start as gzip data does (1F 8B).
bool looksLikeGzip(std::string_view bytes);

// Unpacks gzip data, of one member or several in a row, to at most `limit` bytes. Throws
// InputError when the data are damaged or cut short, when something other than zero
// padding follows them, and when they unpack to more than `limit` bytes (found out as soon
// as one byte too many comes out, so a small bomb costs no more than the limit).
std::string gunzip(std::string_view bytes, std::size_t limit);

} // namespace glyph
