# SPDX-License-Identifier: MIT
# The formats as the tools around them take them: every C and Arduino header compiled as
# C and as C++ with warnings as errors, the Python modules run, and the XBM read by
# ImageMagick into the same picture.
# cmake -DSAMPLES=<format_samples> -DWORK=<scratch dir> -DCC=<cc> -DCXX=<c++>
#       -DPYTHON=<python3> [-DCONVERT=<convert>] -DCASE=<name> -P format_test.cmake
cmake_minimum_required(VERSION 3.25)

function(expect what actual expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${CASE}: ${what} is\n[${actual}]\nexpected\n[${expected}]")
    endif()
endfunction()

set(DIR ${WORK}/format_${CASE})
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/stub/avr)
file(WRITE ${DIR}/stub/avr/pgmspace.h "#define PROGMEM\n")
execute_process(COMMAND ${SAMPLES} write ${DIR} RESULT_VARIABLE code ERROR_VARIABLE err)
expect("samples exit code" "${code}" "0")

if(CASE STREQUAL "bitmap_headers_compile")
    foreach(layout rows_msb rows_lsb pages)
        foreach(format c arduino)
            set(use ${DIR}/use_${layout}_${format})
            file(WRITE ${use}.c
                 "#include \"${layout}_${format}.h\"\n"
                 "unsigned byte_at(unsigned i) { return i < LOGO_BYTES ? logo[i] : 0u; }\n"
                 "int size(void) { return LOGO_WIDTH * LOGO_HEIGHT; }\n")
            configure_file(${use}.c ${use}.cpp COPYONLY)
            foreach(compiler "${CC};-std=c99" "${CXX};-std=c++17")
                list(GET compiler 0 program)
                list(GET compiler 1 standard)
                get_filename_component(source ${use}.c NAME)
                set(file ${use}.c)
                if(standard MATCHES "c\\+\\+")
                    set(file ${use}.cpp)
                endif()
                execute_process(COMMAND ${program} ${standard} -c -Wall -Wextra -Werror -I${DIR}
                                        -I${DIR}/stub ${file} -o ${file}.o
                                RESULT_VARIABLE code ERROR_VARIABLE err)
                expect("${layout} ${format} ${standard} exit code" "${code}" "0")
                expect("${layout} ${format} ${standard} messages" "${err}" "")
            endforeach()
        endforeach()
    endforeach()
    # A font table in pages, its code table included.
    foreach(format c arduino)
        file(WRITE ${DIR}/use_font_${format}.c
             "#include \"font_pages_${format}.h\"\n"
             "unsigned column(unsigned g, unsigned x) {\n"
             "  return g < LINE_COUNT && x < LINE_BYTES ? line[g][x] : 0u;\n}\n"
             "unsigned long code(unsigned g) { return line_codes[g % LINE_COUNT]; }\n"
             "int cell(void) { return LINE_WIDTH * LINE_HEIGHT; }\n")
        configure_file(${DIR}/use_font_${format}.c ${DIR}/use_font_${format}.cpp COPYONLY)
        foreach(compiler "${CC};-std=c99;c" "${CXX};-std=c++17;cpp")
            list(GET compiler 0 program)
            list(GET compiler 1 standard)
            list(GET compiler 2 extension)
            execute_process(COMMAND ${program} ${standard} -c -Wall -Wextra -Werror -I${DIR}
                                    -I${DIR}/stub ${DIR}/use_font_${format}.${extension}
                                    -o ${DIR}/use_font_${format}_${extension}.o
                            RESULT_VARIABLE code ERROR_VARIABLE err)
            expect("font ${format} ${standard} exit code" "${code}" "0")
            expect("font ${format} ${standard} messages" "${err}" "")
        endforeach()
    endforeach()
elseif(CASE STREQUAL "gfx_header_compiles")
    # The GFX library's types declared here, as its header declares them, then the font
    # used as the library's text drawing uses it.
    file(WRITE ${DIR}/gfx_types.h
         "#include <stdint.h>\n#define PROGMEM\n"
         "typedef struct { uint16_t bitmapOffset; uint8_t width; uint8_t height;\n"
         "  uint8_t xAdvance; int8_t xOffset; int8_t yOffset; } GFXglyph;\n"
         "typedef struct { uint8_t *bitmap; GFXglyph *glyph; uint16_t first; uint16_t last;\n"
         "  uint8_t yAdvance; } GFXfont;\n")
    file(WRITE ${DIR}/use_gfx.c
         "#include \"gfx_types.h\"\n#include \"tiny_gfx.h\"\n"
         "int advance_of(unsigned char c) {\n"
         "  if (c < Tiny5pt7b.first || c > Tiny5pt7b.last) return 0;\n"
         "  return Tiny5pt7b.glyph[c - Tiny5pt7b.first].xAdvance + Tiny5pt7b.bitmap[0]\n"
         "         + Tiny5pt7b.yAdvance;\n}\n")
    configure_file(${DIR}/use_gfx.c ${DIR}/use_gfx.cpp COPYONLY)
    foreach(compiler "${CC};-std=c99;c" "${CXX};-std=c++17;cpp")
        list(GET compiler 0 program)
        list(GET compiler 1 standard)
        list(GET compiler 2 extension)
        execute_process(COMMAND ${program} ${standard} -c -Wall -Wextra -Werror -I${DIR}
                                ${DIR}/use_gfx.${extension} -o ${DIR}/use_gfx_${extension}.o
                        RESULT_VARIABLE code ERROR_VARIABLE err)
        expect("${standard} exit code" "${code}" "0")
        expect("${standard} messages" "${err}" "")
    endforeach()
elseif(CASE STREQUAL "bitmap_python_runs")
    foreach(layout rows_msb rows_lsb pages)
        execute_process(COMMAND ${PYTHON} -c
                                "import runpy; g = runpy.run_path('${DIR}/${layout}.py'); b = g['logo']; assert isinstance(b, bytes) and len(b) == g['LOGO_BYTES'], len(b); assert (g['LOGO_WIDTH'], g['LOGO_HEIGHT']) == (37, 23)"
                        RESULT_VARIABLE code ERROR_VARIABLE err)
        expect("${layout} python exit code" "${code}" "0")
        expect("${layout} python messages" "${err}" "")
    endforeach()
elseif(CASE STREQUAL "xbm_read_by_imagemagick")
    execute_process(COMMAND ${CONVERT} ${DIR}/logo.xbm ${DIR}/logo_im.pbm
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("convert exit code" "${code}" "0")
    execute_process(COMMAND ${SAMPLES} same ${DIR}/logo_im.pbm ${DIR}/logo.pbm
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("comparison" "${code}: ${err}" "0: ")
else()
    message(FATAL_ERROR "unknown case ${CASE}")
endif()
