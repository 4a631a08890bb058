// SPDX-License-Identifier: MIT
// Placeholder until the libpng preview lands.
#include "PngPreview.h"

#include "InputError.h"

namespace rastercode {

void writePngPreview(const GlyphList &, const std::string &)
{
    throw InputError("--preview is not available yet");
}

} // namespace rastercode
