/*
  Fontname: u8g2_font_tiny_tf
  Copyright: (null)
  Glyphs: 4/4
  BBX Build Mode: 0
*/
const uint8_t u8g2_font_tiny_tf[52] U8G2_FONT_SECTION("u8g2_font_tiny_tf") = 
  "\4\0\2\3\2\3\1\2\4\3\5\0\377\4\377\4\377\0\4\0\0\0\21 \4\340\13A\6\263\134\252"
  "\12g\5n\213\64\0\0\0\4\377\377!\220\6\347\314\0\0";
