/*
 * Holds a 3x2 LVGL image whose pixels are two-bit indices into a four-colour palette.
 */
#if defined(LV_LVGL_H_INCLUDE_SIMPLE)
#include "lvgl.h"
#elif defined(LV_LVGL_H_INCLUDE_SYSTEM)
#include <lvgl.h>
#elif defined(LV_BUILD_TEST)
#include "../lvgl.h"
#else
#include "lvgl/lvgl.h"
#endif


#ifndef LV_ATTRIBUTE_MEM_ALIGN
#define LV_ATTRIBUTE_MEM_ALIGN
#endif

#ifndef LV_ATTRIBUTE_PIX
#define LV_ATTRIBUTE_PIX
#endif

/* Sixteen palette bytes come first, then one byte per row, high bits first: 0x18 gives indices 0,
   1, 2. */
static const
LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST LV_ATTRIBUTE_PIX
uint8_t pix_map[] = {

    0x00,0x00,0xff,0xff,0x00,0xff,0x00,0xff,0xff,0x00,0x00,0xff,0xff,0xff,0xff,0xff,

    0x18,
    0xe0,

};

/* Three 2-bit pixels need 6 bits, hence stride 1. */
const lv_image_dsc_t pix = {
  .header = {
    .magic = LV_IMAGE_HEADER_MAGIC,
    .cf = LV_COLOR_FORMAT_I2,
    .flags = 0,
    .w = 3,
    .h = 2,
    .stride = 1,
    .reserved_2 = 0,
  },
  .data_size = sizeof(pix_map),
  .data = pix_map,
  .reserved = NULL,
};
