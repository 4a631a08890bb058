/* font: 3 glyphs of 5x7 pixels, packing mode 0 (rows, full bytes first), 7 bytes a glyph. Written by rastercode. */
#ifndef FONT_H
#define FONT_H

#include <stdint.h>

#define FONT_WIDTH 5
#define FONT_HEIGHT 7
#define FONT_MODE 0
#define FONT_BYTES 7
#define FONT_COUNT 3

static const uint8_t font[FONT_COUNT][FONT_BYTES] = {
    { 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11 }, /* 'A' U+0041 */
    { 0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E }, /* 'B' U+0042 */
    { 0x15, 0x15, 0x0E, 0x04, 0x0E, 0x15, 0x15 }, /* 'Ж' U+0416 */
};

/* The code point of each row of font. */
static const uint32_t font_codes[FONT_COUNT] = {
    0x0041, 0x0042, 0x0416
};

#endif /* FONT_H */
