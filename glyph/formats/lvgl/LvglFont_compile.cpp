// SPDX-License-Identifier: MIT
// Writes LVGL fonts of every kind the writer makes, with a main.c that reads their
// descriptors, and what that program must print: LvglFont_compile.cmake compiles them with
// the declarations of LVGL 8 and of LVGL 9 (testlvgl/lvgl.h).
#include "LvglFont.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace glyph;

namespace {

// Builds a repeatable test font: sizes, levels and metrics all come from the glyph's index i, so
// equal arguments give equal fonts. With kerning, count must be at least 12 for the pairs' last
// code, 0x2B (i = 11), to have a glyph.
Font font(int depth, int count, bool kerning)
{
    Font font;
    const int max = (1 << depth) - 1;
    // Codes rise with i and never repeat: i = 94 gives 0x7E, i = 95 jumps to 0x400 and i = 96
    // gives 0x403.
    for (int i = 0; i < count; ++i) {
        // Runs of codes with gaps, so that every kind of character map is written.
        const char32_t code = char32_t(i < 95 ? 0x20 + i : 0x400 + (i - 95) * 3);
        // Widths run from 2 to 8 and heights from 3 to 7; as 7 and 5 share no factor, a size comes
        // back only after 35 glyphs.
        const int width = 2 + i % 7;
        const int height = 3 + i % 5;
        Picture picture(width, height, depth);
        // The remainder keeps each level within 0 to max, so it fits the depth: at 2 bits, x = 2,
        // y = 1, i = 0 gives 7 % 4 = 3.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setLevel(x, y, (x * 3 + y + i) % (max + 1));
        font.glyphs.push_back({ code, picture,
                                GlyphMetrics { i % 3 - 1, height - i % 4, width + 1,
                                               (width + 1) * 16 - i % 9 } });
    }
    // Five glyphs against six: classes in a small font, pairs in a large one.
    if (kerning)
        for (char32_t left = 0x21; left <= 0x25; ++left)
            for (char32_t right = 0x26; right <= 0x2B; ++right)
                font.kerning.push_back({ left, right, left == 0x21 ? -0.5 : -1.25 });
    return font;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: LvglFont_compile DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Case
    {
        const char *name;
        int depth;
        int count;
        bool compress;
        bool prefilter;
        bool kerning;
    };
    // Compression is set only at depths 2 and 4, since writeLvglFont throws at 1 and 8. Every case
    // with kerning has at least 20 glyphs, enough for all the pairs.
    const Case cases[] = {
        { "mono_pairs", 1, 300, false, true, true }, // 16-bit glyph ids in the pairs
        { "grey2_rle", 2, 40, true, true, true },
        { "grey4_classes", 4, 20, false, true, true },
        { "grey4_rle_plain", 4, 120, true, false, false },
        { "grey8", 8, 95, false, true, true },
    };
    std::string declarations;
    std::string prints;
    std::string expected;
    for (const Case &c : cases) {
        LvglSettings settings { c.name, c.compress, c.prefilter, c.kerning, "--test" };
        const Font f = font(c.depth, c.count, c.kerning);
        // The temporary stream closes at the end of the statement, which flushes the file. It
        // creates no directory, so DIR must exist beforehand.
        std::ofstream(dir + "/" + c.name + ".c") << writeLvglFont(f, settings);
        // The expected heights come from reading the written source back, so each case goes
        // through the reader too.
        const LvglFontText read = readLvglFont(writeLvglFont(f, settings));
        declarations += "LV_FONT_DECLARE(" + std::string(c.name) + ")\n";
        prints += "    show(\"" + std::string(c.name) + "\", &" + c.name + ");\n";
        // Fields and their order must match the printf in show below; the last is the
        // bitmap_format, so grey2_rle ends in "2 1" and grey4_rle_plain in "4 2".
        expected += std::string(c.name) + " " + std::to_string(*read.font.lineHeight) + " "
                + std::to_string(*read.font.descent) + " " + std::to_string(c.depth) + " "
                + std::to_string(c.compress ? (c.prefilter ? 1 : 2) : 0) + "\n";
    }
    // The stubs give the linker the functions whose addresses the fonts hold, with the signature
    // that each LVGL version declares.
    std::ofstream(dir + "/main.c")
            << "#include \"lvgl.h\"\n#include <stdio.h>\n\n"
            << declarations
            << "\n/* Only their addresses are taken. */\n"
               "bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t "
               "*dsc, uint32_t letter, uint32_t next)\n"
               "{\n    (void)font; (void)dsc; (void)letter; (void)next;\n    return false;\n}\n"
               "#if LVGL_VERSION_MAJOR == 8\n"
               "const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *font, uint32_t "
               "letter)\n{\n    (void)font; (void)letter;\n    return NULL;\n}\n"
               "#else\n"
               "const void *lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t *dsc, "
               "lv_draw_buf_t *buf)\n{\n    (void)dsc; (void)buf;\n    return NULL;\n}\n"
               "#endif\n\n"
               "static void show(const char *name, const lv_font_t *font)\n{\n"
               "    const lv_font_fmt_txt_dsc_t *dsc = (const lv_font_fmt_txt_dsc_t *)font->dsc;\n"
               "    printf(\"%s %d %d %d %d\\n\", name, (int)font->line_height, "
               "(int)font->base_line, (int)dsc->bpp, (int)dsc->bitmap_format);\n}\n\n"
               "int main(void)\n{\n"
            << prints << "    return 0;\n}\n";
    std::ofstream(dir + "/expected.txt") << expected;
    return 0;
}
