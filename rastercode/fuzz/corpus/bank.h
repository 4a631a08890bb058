/* symbols: 2 HD44780 custom characters of 5x8 pixels, eight row values each, top row first, bit 4 the leftmost pixel; character code k shows row k. Written by rastercode. */
#ifndef SYMBOLS_H
#define SYMBOLS_H

#include <stdint.h>

#define SYMBOLS_COUNT 2

static const uint8_t symbols[SYMBOLS_COUNT][8] = {
    { 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00 }, /* 0: 'A' U+0041 */
    { 0x10, 0x10, 0x1E, 0x11, 0x11, 0x1E, 0x00, 0x00 }, /* 1: 'b' U+0062 */
};

#endif /* SYMBOLS_H */
