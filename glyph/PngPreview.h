// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <string>

namespace rastercode {

// Writes a PNG picture of the glyphs to `path`: each pixel magnified, grid lines between the
// pixels and the cells, and each glyph's character written under it. Throws InputError when
// the file cannot be written.
void writePngPreview(const GlyphList &glyphs, const std::string &path);

} // namespace rastercode
