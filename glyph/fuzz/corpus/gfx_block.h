/* A tiny GFX font whose glyphs above 0x7E sit in a preprocessor block that is off. */
#define TINY_USE_EXTENDED 0

const uint8_t TinyBitmaps[] PROGMEM = {
    0xC0, /* 0x7D braceright */
    0x80, /* 0x7E asciitilde */
#if (TINY_USE_EXTENDED)
    0xE0, /* 0x7F */
    0x40, /* 0x80 */
#endif
};

const GFXglyph TinyGlyphs[] PROGMEM = {
    { 0, 2, 1, 3, 0, -1 }, /* 0x7D */
    { 1, 1, 1, 2, 0, -2 }, /* 0x7E */
#if (TINY_USE_EXTENDED)
    { 2, 3, 1, 4, 0, -1 }, /* 0x7F */
    { 3, 2, 1, 3, 1, -1 }, /* 0x80 */
#endif
};

const GFXfont Tiny PROGMEM = { (uint8_t *)TinyBitmaps, (GFXglyph *)TinyGlyphs, 0x7D, 0x7E, 6 };
