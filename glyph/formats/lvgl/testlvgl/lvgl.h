/* SPDX-License-Identifier: MIT */
/* The little of LVGL that a font source needs, declared as LVGL 8 and 9 declare it (the
 * version macros choose), so that the fonts written here are compiled as firmware compiles
 * them. Field order and widths follow the library's headers; the functions are only
 * declared. */
#ifndef TEST_LVGL_H
#define TEST_LVGL_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifndef LVGL_VERSION_MAJOR
/* A build that sets nothing compiles against 9.5.0: the font descriptor then has stride and the
   font has static_bitmap, but cap_height and x_height are left out, since they start at 9.6.
   Defining the three macros beforehand, on the compiler's command line for instance, selects
   another version. */
#define LVGL_VERSION_MAJOR 9
#endif
#ifndef LVGL_VERSION_MINOR
#define LVGL_VERSION_MINOR 5
#endif
#ifndef LVGL_VERSION_PATCH
#define LVGL_VERSION_PATCH 0
#endif
/* True for the major version given, from the minor and patch given on. */
#define LV_VERSION_CHECK(x, y, z)                                                                  \
    (LVGL_VERSION_MAJOR == (x)                                                                     \
     && (LVGL_VERSION_MINOR > (y) || (LVGL_VERSION_MINOR == (y) && LVGL_VERSION_PATCH >= (z))))

#define LV_ATTRIBUTE_LARGE_CONST
#ifndef LV_FONT_FMT_TXT_LARGE
/* Zero selects the packed glyph descriptor, any other value the wide one. The value changes the
   layout of the type, so a font and the code that reads it must be compiled with the same one. */
#define LV_FONT_FMT_TXT_LARGE 0
#endif

enum { LV_FONT_SUBPX_NONE, LV_FONT_SUBPX_HOR, LV_FONT_SUBPX_VER, LV_FONT_SUBPX_BOTH };

/* A FULL type takes glyph ids from glyph_id_ofs_list, a TINY type counts them on from
   glyph_id_start. FORMAT0 covers a run of code points directly, SPARSE looks them up in
   unicode_list. */
typedef enum {
    LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL,
    LV_FONT_FMT_TXT_CMAP_SPARSE_FULL,
    LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY,
    LV_FONT_FMT_TXT_CMAP_SPARSE_TINY
} lv_font_fmt_txt_cmap_type_t;

#if LV_FONT_FMT_TXT_LARGE == 0
typedef struct
{
    /* Twenty bits reach byte 1048575 of the bitmap; a font with glyphs starting beyond that needs
       the large layout. */
    uint32_t bitmap_index : 20;
    /* The advance is in sixteenths of a pixel: 10.5 pixels are stored as 168, and the twelve bits
       end at 4095, just under 256 pixels. */
    uint32_t adv_w : 12;
    uint8_t box_w;
    uint8_t box_h;
    /* Signed, since a box may begin left of the pen or below the baseline; the range is -128 to
       127 here. */
    int8_t ofs_x;
    int8_t ofs_y;
} lv_font_fmt_txt_glyph_dsc_t;
#else
typedef struct
{
    uint32_t bitmap_index;
    uint32_t adv_w;
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;
} lv_font_fmt_txt_glyph_dsc_t;
#endif

typedef struct
{
    uint32_t range_start;
    /* The map covers range_start up to, but not including, range_start + range_length. */
    uint16_t range_length;
    uint16_t glyph_id_start;
    /* Holds offsets from range_start, not code points, in ascending order because the library
       searches them by bisection. With range_start 0x20, the entry 5 means U+0025. The FORMAT0
       types leave it NULL. */
    const uint16_t *unicode_list;
    const void *glyph_id_ofs_list;
    uint16_t list_length;
    lv_font_fmt_txt_cmap_type_t type;
} lv_font_fmt_txt_cmap_t;

typedef struct
{
    /* Left and right ids alternate, two for each entry of values. They are bytes when
       glyph_ids_size is 0 and 16-bit numbers when it is 1, which is why the pointer is untyped. */
    const void *glyph_ids;
    const int8_t *values;
    uint32_t pair_cnt : 30;
    uint32_t glyph_ids_size : 2;
} lv_font_fmt_txt_kern_pair_t;

typedef struct
{
    /* A table with a row for each left class and a column for each right class. Class 0 means no
       kerning and has no row or column, so left 2 and right 3 with 10 right classes read index (2
       - 1) * 10 + 3 - 1 = 12. */
    const int8_t *class_pair_values;
    const uint8_t *left_class_mapping;
    const uint8_t *right_class_mapping;
    uint8_t left_class_cnt;
    uint8_t right_class_cnt;
} lv_font_fmt_txt_kern_classes_t;

#if LVGL_VERSION_MAJOR == 8
typedef struct
{
    uint32_t last_letter;
    uint32_t last_glyph_id;
} lv_font_fmt_txt_glyph_cache_t;
#endif

typedef struct
{
    const uint8_t *glyph_bitmap;
    const lv_font_fmt_txt_glyph_dsc_t *glyph_dsc;
    const lv_font_fmt_txt_cmap_t *cmaps;
    /* Points to the pair type or the class type above; kern_classes tells which, so the two must
       be set together. */
    const void *kern_dsc;
    /* Fixed point with four fraction bits: 16 leaves the kerning values as they are, 8 halves
       them. */
    uint16_t kern_scale;
    /* The four bit fields from here fill 16 bits exactly, 9 + 4 + 1 + 2, and a font can have at
       most 511 maps. */
    uint16_t cmap_num : 9;
    uint16_t bpp : 4;
    uint16_t kern_classes : 1;
    uint16_t bitmap_format : 2;
#if LVGL_VERSION_MAJOR == 8
    /* Not const, so the cache it points to stays writable even when the descriptor itself is
       constant. */
    lv_font_fmt_txt_glyph_cache_t *cache;
#elif LV_VERSION_CHECK(9, 3, 0) || LVGL_VERSION_MAJOR > 9
    /* Exists only from 9.3 on. A font source that names it in an initializer needs the same
       version test, or it does not compile for older versions. */
    uint8_t stride;
#endif
} lv_font_fmt_txt_dsc_t;

typedef struct lv_font_glyph_dsc lv_font_glyph_dsc_t;
typedef struct lv_font lv_font_t;

#if LVGL_VERSION_MAJOR == 8
typedef int16_t lv_coord_t;
struct lv_font
{
    bool (*get_glyph_dsc)(const lv_font_t *, lv_font_glyph_dsc_t *, uint32_t letter,
                          uint32_t letter_next);
    /* Version 8 asks for the bitmap by letter, whereas version 9 passes the glyph descriptor and a
       draw buffer, so one function cannot fill both pointers. */
    const uint8_t *(*get_glyph_bitmap)(const lv_font_t *, uint32_t);
    lv_coord_t line_height;
    lv_coord_t base_line;
    uint8_t subpx : 2;
    int8_t underline_position;
    int8_t underline_thickness;
    const void *dsc;
    const lv_font_t *fallback;
    void *user_data;
};
bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *dsc,
                                   uint32_t unicode_letter, uint32_t unicode_letter_next);
const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *font, uint32_t letter);
#else
typedef struct lv_draw_buf lv_draw_buf_t;
struct lv_font
{
    bool (*get_glyph_dsc)(const lv_font_t *, lv_font_glyph_dsc_t *, uint32_t letter,
                          uint32_t letter_next);
    const void *(*get_glyph_bitmap)(lv_font_glyph_dsc_t *, lv_draw_buf_t *);
    void (*release_glyph)(const lv_font_t *, lv_font_glyph_dsc_t *);
    int32_t line_height;
    int32_t base_line;
    uint8_t subpx : 2;
    uint8_t kerning : 1;
#if LV_VERSION_CHECK(9, 3, 0) || LVGL_VERSION_MAJOR > 9
    uint8_t static_bitmap : 1;
#endif
    int8_t underline_position;
    int8_t underline_thickness;
#if LV_VERSION_CHECK(9, 6, 0) || LVGL_VERSION_MAJOR > 9
    int32_t cap_height;
    int32_t x_height;
#endif
    const void *dsc;
    const lv_font_t *fallback;
    void *user_data;
};
bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *dsc,
                                   uint32_t unicode_letter, uint32_t unicode_letter_next);
const void *lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t *g_dsc, lv_draw_buf_t *draw_buf);
#endif

#define LV_FONT_DECLARE(font_name) extern const lv_font_t font_name;

/* Images: LVGL 9's lv_image_dsc_t with its three-word header, LVGL 8's lv_img_dsc_t with its
 * one word, whose TRUE_COLOR pixels follow LV_COLOR_DEPTH. */
#if LVGL_VERSION_MAJOR >= 9
#define LV_IMAGE_HEADER_MAGIC (0x19)
typedef struct
{
    /* The fields pair up into three 32-bit words: magic, cf and flags, then w and h, then stride
       and reserved_2. */
    uint32_t magic : 8;
    uint32_t cf : 8;
    uint32_t flags : 16;
    uint32_t w : 16;
    uint32_t h : 16;
    uint32_t stride : 16;
    uint32_t reserved_2 : 16;
} lv_image_header_t;
typedef struct
{
    lv_image_header_t header;
    uint32_t data_size;
    const uint8_t *data;
    const void *reserved;
    const void *reserved_2;
} lv_image_dsc_t;
enum {
    LV_COLOR_FORMAT_L8 = 0x06,
    LV_COLOR_FORMAT_I1 = 0x07,
    LV_COLOR_FORMAT_I2 = 0x08,
    LV_COLOR_FORMAT_I4 = 0x09,
    LV_COLOR_FORMAT_I8 = 0x0A,
    LV_COLOR_FORMAT_A1 = 0x0B,
    LV_COLOR_FORMAT_A2 = 0x0C,
    LV_COLOR_FORMAT_A4 = 0x0D,
    LV_COLOR_FORMAT_A8 = 0x0E,
    LV_COLOR_FORMAT_RGB888 = 0x0F,
    LV_COLOR_FORMAT_ARGB8888 = 0x10,
    LV_COLOR_FORMAT_XRGB8888 = 0x11,
    LV_COLOR_FORMAT_RGB565 = 0x12,
    LV_COLOR_FORMAT_RGB565A8 = 0x14
};
/* Unlike LV_FONT_DECLARE, this leaves the closing semicolon to the place where it is used. */
#define LV_IMAGE_DECLARE(var_name) extern const lv_image_dsc_t var_name
#else
#ifndef LV_COLOR_DEPTH
#define LV_COLOR_DEPTH 16
#endif
#ifndef LV_COLOR_16_SWAP
#define LV_COLOR_16_SWAP 0
#endif
#define LV_COLOR_SIZE LV_COLOR_DEPTH
/* Bytes per pixel with alpha: depth 8 gives 2 and depth 16 gives 3, one byte more than the colour,
   while depth 32 stays at 4 because its fourth byte already holds the alpha. */
#define LV_IMG_PX_SIZE_ALPHA_BYTE (LV_COLOR_DEPTH == 32 ? 4 : LV_COLOR_DEPTH / 8 + 1)
typedef struct
{
    /* The five fields make up one word, 5 + 3 + 2 + 11 + 11 bits, so a width or height ends at
       2047. */
    uint32_t cf : 5;
    uint32_t always_zero : 3;
    uint32_t reserved : 2;
    uint32_t w : 11;
    uint32_t h : 11;
} lv_img_header_t;
typedef struct
{
    lv_img_header_t header;
    uint32_t data_size;
    const uint8_t *data;
} lv_img_dsc_t;
enum {
    LV_IMG_CF_TRUE_COLOR = 4,
    LV_IMG_CF_TRUE_COLOR_ALPHA = 5,
    LV_IMG_CF_INDEXED_1BIT = 7,
    LV_IMG_CF_INDEXED_2BIT = 8,
    LV_IMG_CF_INDEXED_4BIT = 9,
    LV_IMG_CF_INDEXED_8BIT = 10,
    LV_IMG_CF_ALPHA_1BIT = 11,
    LV_IMG_CF_ALPHA_2BIT = 12,
    LV_IMG_CF_ALPHA_4BIT = 13,
    LV_IMG_CF_ALPHA_8BIT = 14
};
#define LV_IMG_DECLARE(var_name) extern const lv_img_dsc_t var_name;
#endif

#endif
