/* The letter A, 5x7, one byte a row (mode 0). */
static const unsigned char letter_a[7] = {
    0x0E, // .###.
    0x11, // #...#
    0x11, // #...#
    0x1F, // #####
    0x11, // #...#
    0x11, // #...#
    0x11, // #...#
};
