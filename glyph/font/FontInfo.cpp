// SPDX-License-Identifier: MIT
#include "FontInfo.h"

#include "FontFace.h"
#include "GlyphSheet.h"
#include "UnicodeBlocks.h"

namespace glyph {

// Opens a font and gathers what it offers into a plain FontDescription, then turns such a
// description into lines of text. The two steps share nothing but that struct, so the text can be
// made after the font is closed. A font without a usable map passes through without an error,
// because requireCharacterMap is not called here.
FontDescription describeFont(const FontSource &source)
{
    const FontFace font(source);
    const FT_Face face = font.face().get();

    FontDescription description;
    // FreeType may leave either name null, and a std::string must not be built from a null
    // pointer.
    description.family = face->family_name ? face->family_name : "";
    description.style = face->style_name ? face->style_name : "";
    description.format = font.format();
    description.scalable = FT_IS_SCALABLE(face);
    for (const auto &[height, nominal] : strikeSizes(face))
        description.bitmapSizes.push_back({ height, nominal });
    description.characterMap = font.mapDescription();
    description.usableMap = font.mapKind() != CharacterMapKind::None;
    description.faceCount = static_cast<int>(std::max<FT_Long>(face->num_faces, 1));

    const std::vector<char32_t> covered = font.codePoints();
    description.characterCount = covered.size();
    // The characters come in ascending order, so blocks do too.
    for (char32_t c : covered) {
        const UnicodeBlock *block = unicodeBlockOf(c);
        if (!block) {
            ++description.outsideBlocks;
            continue;
        }
        // Comparing with the last entry is enough, since ascending characters never return to an
        // earlier block: U+0041 opens Basic Latin, U+0042 joins it, U+0430 opens Cyrillic.
        if (description.blocks.empty() || description.blocks.back().first != block->first)
            description.blocks.push_back({ block->name, block->first, block->last, 0 });
        ++description.blocks.back().covered;
    }
    return description;
}

// The lines for faces, bitmap sizes, blocks and characters in no block appear only when there is
// something to tell; the others are written even when their value is empty.
std::string fontDescriptionText(const FontDescription &d)
{
    std::string text;
    text += "family: " + d.family + "\n";
    text += "style: " + d.style + "\n";
    text += "format: " + d.format + "\n";
    if (d.faceCount > 1)
        text += "faces: " + std::to_string(d.faceCount) + " (the first described)\n";
    text += std::string("outlines: ") + (d.scalable ? "yes, any size" : "no") + "\n";
    if (!d.bitmapSizes.empty()) {
        text += "bitmap sizes:";
        for (std::size_t i = 0; i < d.bitmapSizes.size(); ++i) {
            text += (i ? ", " : " ") + std::to_string(d.bitmapSizes[i].height) + " px";
            if (d.bitmapSizes[i].nominal != d.bitmapSizes[i].height)
                text += " (nominal " + std::to_string(d.bitmapSizes[i].nominal) + ")";
        }
        text += "\n";
    }
    text += "character map: " + d.characterMap + "\n";
    text += "characters: " + std::to_string(d.characterCount) + "\n";
    if (!d.blocks.empty()) {
        text += "blocks:\n";
        for (const BlockCoverage &block : d.blocks) {
            // Both ends belong to the block, hence the + 1: U+0400..U+04FF gives 256.
            text += "  " + codePointText(block.first) + ".." + codePointText(block.last) + " "
                    + block.name + ": " + std::to_string(block.covered) + " of "
                    + std::to_string(block.last - block.first + 1) + "\n";
        }
    }
    if (d.outsideBlocks > 0)
        text += "characters in no block: " + std::to_string(d.outsideBlocks) + "\n";
    return text;
}

} // namespace glyph
