#ifdef LV_LVGL_H_INCLUDE_SIMPLE
#include "lvgl.h"
#else
#include "lvgl/lvgl.h"
#endif


#ifndef LV_ATTRIBUTE_MEM_ALIGN
#define LV_ATTRIBUTE_MEM_ALIGN
#endif

#ifndef LV_ATTRIBUTE_IMG_PIX
#define LV_ATTRIBUTE_IMG_PIX
#endif

const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST LV_ATTRIBUTE_IMG_PIX uint8_t pix_map[] = {
#if LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8
  /*Pixel format: Red: 3 bit, Green: 3 bit, Blue: 2 bit*/
    0xe0,0x1c,0x03,
    0xff,0x03,0xe0,
#endif
#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0
  /*Pixel format: Red: 5 bit, Green: 6 bit, Blue: 5 bit*/
    0x00,0xf8,0xe0,0x07,0x1f,0x00,
    0xff,0xff,0x1f,0x00,0x00,0xf8,
#endif
#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0
  /*Pixel format: Red: 5 bit, Green: 6 bit, Blue: 5 bit BUT the 2 bytes are swapped*/
    0xf8,0x00,0x07,0xe0,0x00,0x1f,
    0xff,0xff,0x00,0x1f,0xf8,0x00,
#endif
#if LV_COLOR_DEPTH == 32
  /*Pixel format: Blue: 8 bit, Green: 8 bit, Red: 8 bit, Alpha: 8 bit*/
    0x00,0x00,0xff,0xff,0x00,0xff,0x00,0xff,0xff,0x00,0x00,0xff,
    0xff,0xff,0xff,0xff,0xff,0x00,0x00,0xff,0x00,0x00,0xff,0xff,
#endif
};

const lv_img_dsc_t pix = {
  .header.cf = LV_IMG_CF_TRUE_COLOR,
  .header.always_zero = 0,
  .header.reserved = 0,
  .header.w = 3,
  .header.h = 2,
  .data_size = 6 * LV_COLOR_SIZE / 8,
  .data = pix_map,
};
