/*
  Fontname: u8x8_font_t8_f
  Copyright: (null)
  Glyphs: 2/2
  BBX Build Mode: 3
*/
const uint8_t u8x8_font_t8_f[29] U8X8_FONT_SECTION("u8x8_font_t8_f") = 
  "AC\1\1\377\202\204\210\220\240\300\200\0\0\0\0\0\0\0\0\1\1\1\1\1\1\1\1";
