// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"
#include "ScratchFile.h"

#include <optional>

#include <string>

namespace glyph {

// The longest side a preview picture may have, in pixels: common picture viewers open
// nothing larger.
inline constexpr int MaxPreviewSide = 16384;

// A PNG picture of the glyphs: each pixel magnified, grid lines between the pixels and the
// cells, and each glyph's code point written under it; 16 glyphs a row. A set whose rows
// would make the picture taller than MaxPreviewSide is laid out in blocks of rows side by
// side (of 4096 glyphs each for 16 x 16 cells, so that the whole Basic Multilingual Plane
// fits); one that would then be wider too is refused.
//
// The picture is written aside, to a scratch file in the folder of `path`, and becomes
// `path` only on commit(): a caller commits once the rest of its work (its standard
// output) was written, and a preview destroyed without commit, through an error or
// otherwise, removes its scratch file and leaves `path` as it was.
//
// Throws InputError when the picture cannot be written or would be too large; the
// messages do not name the file: the caller does.
class PendingPreview
{
public:
    PendingPreview(const GlyphList &glyphs, std::string path);
    // The preview of a font: a proportional one (its glyphs carry metrics) drawn as a
    // display shows it, on its baselines with its advances (writeBaselinePreview); one of
    // fixed cells as above.
    PendingPreview(const Font &font, std::string path);

    // Puts the picture at `path`, replacing a file there. Throws InputError when it cannot
    // (the scratch file is removed then), std::logic_error when committed or discarded
    // before.
    void commit();
    // Removes the scratch file; `path` stays as it was.
    void discard() noexcept;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
    std::optional<ScratchFile> m_file; // empty once committed or discarded
};

// Writes the preview to `path` at once: PendingPreview(glyphs, path).commit().
void writePngPreview(const GlyphList &glyphs, const std::string &path);

} // namespace glyph
