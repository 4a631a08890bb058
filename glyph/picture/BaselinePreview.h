// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"
#include "ScratchFile.h"

#include <string>

namespace glyph {

struct BaselinePreviewOptions
{
    int scale = 0; // screen pixels a font pixel; 0 picks one for a line of about 64
    int glyphsPerRow = 16;
};

// Writes a PNG of a proportional font's glyphs as a display shows them: each row a line
// of text, every glyph drawn from the pen position on the baseline by its left and top,
// and the pen moved on by its advance. The baseline is a light line; a short mark under
// it shows each pen position, so that a glyph's advance is the distance between two marks.
// Rows are the font's line height apart where it has one. Glyphs without metrics stand on
// the baseline with their width as advance. Throws InputError when the file cannot be
// written or there is no glyph.
void writeBaselinePreview(const Font &font, const std::string &path,
                          const BaselinePreviewOptions &options = {});
// The same into a file written aside, which the caller commits; the messages do not name
// the file.
void writeBaselinePreview(const Font &font, ScratchFile &file,
                          const BaselinePreviewOptions &options = {});

} // namespace glyph
