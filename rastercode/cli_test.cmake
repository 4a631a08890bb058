# SPDX-License-Identifier: MIT
# Runs the built program as a process: exit codes, what goes to standard output and what
# to standard error, standard input through '-', pipes between two runs.
# cmake -DPROGRAM=<rastercode> -DDATA=<testdata dir> -DWORK=<scratch dir> -DVERSION=<x.y.z>
#       -DCC=<C compiler> -DCXX=<C++ compiler> -DPYTHON=<python3> -DCONVERT=<ImageMagick's
#       convert> -DCASE=<name> -P cli_test.cmake
cmake_minimum_required(VERSION 3.25)

# The stand-in headers (avr/pgmspace.h and the like) each case writes go to a folder of its
# own: cases run side by side, and one rewriting a header another is compiling against
# would leave it half a file.
set(STUB ${WORK}/stub-${CASE})

function(expect what actual expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${CASE}: ${what} is\n[${actual}]\nexpected\n[${expected}]")
    endif()
endfunction()

# Compiles a C file as C and, renamed, as C++, warnings as errors; `what` names the case.
function(compile_both what source)
    get_filename_component(stem ${source} NAME_WE)
    configure_file(${source} ${WORK}/${stem}_as_cxx.cpp COPYONLY)
    foreach(pair "${CC};-std=c11;${source}" "${CXX};-std=c++20;${WORK}/${stem}_as_cxx.cpp")
        list(GET pair 0 compiler)
        list(GET pair 1 standard)
        list(GET pair 2 file)
        execute_process(COMMAND ${compiler} ${standard} -c -Wall -Wextra -Werror -I${WORK}
                                -I${STUB} ${file} -o ${file}.o
                        RESULT_VARIABLE code ERROR_VARIABLE err)
        string(SUBSTRING "${err}" 0 2000 err)
        expect("${what}: ${compiler} ${standard} exit code" "${code}" "0")
        expect("${what}: ${compiler} ${standard} messages" "${err}" "")
    endforeach()
endfunction()

# A 37 x 23 picture as ASCII art in `file`, its pixels row by row as 1 and 0 in `bits_var`:
# rows end mid-byte and the last page is cut short, and a frame, a diagonal and dots show
# any mix-up of bits, bytes, rows or pages.
function(pattern_picture file bits_var)
    set(art "")
    set(bits "")
    foreach(y RANGE 22)
        foreach(x RANGE 36)
            math(EXPR dots "(${x} * 7 + ${y} * 3) % 11")
            if(x EQUAL 0 OR y EQUAL 0 OR x EQUAL 36 OR y EQUAL 22 OR x EQUAL y OR dots EQUAL 0)
                string(APPEND art "#")
                string(APPEND bits "1")
            else()
                string(APPEND art ".")
                string(APPEND bits "0")
            endif()
        endforeach()
        string(APPEND art "\n")
    endforeach()
    file(WRITE ${file} "${art}")
    set(${bits_var} "${bits}" PARENT_SCOPE)
endfunction()

# The pixels of a plain PBM file as 1 and 0, row by row; `size` is "W H".
function(plain_pbm_pixels file size pixels_var)
    file(READ ${file} pbm)
    string(REGEX MATCH "^P1[ \t\r\n]+([0-9]+)[ \t\r\n]+([0-9]+)[ \t\r\n]" header "${pbm}")
    expect("the size in ${file}" "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}" "${size}")
    string(LENGTH "${header}" skip)
    string(SUBSTRING "${pbm}" ${skip} -1 pixels)
    string(REGEX REPLACE "[ \t\r\n]" "" pixels "${pixels}")
    set(${pixels_var} "${pixels}" PARENT_SCOPE)
endfunction()

file(READ ${DATA}/letter_a.txt letter_a)
file(READ ${DATA}/symbol_a.txt symbol_a)
set(invalid_mode_text " Заданы неверные парамерры - исправьте и повторите \n")

if(CASE STREQUAL "encode_stream_header")
    execute_process(COMMAND ${PROGRAM} encode --mode 3 ${DATA}/letter_a.txt
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stdout" "${out}" "Simb_Сompress_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}\n")
    expect("stderr" "${err}" "")
elseif(CASE STREQUAL "pipe_encode_decode")
    foreach(mode 0 1 2 3 4)
        execute_process(COMMAND ${PROGRAM} encode --mode ${mode} ${DATA}/letter_a.txt
                        COMMAND ${PROGRAM} decode --mode ${mode}
                        RESULTS_VARIABLE codes OUTPUT_VARIABLE out ERROR_VARIABLE err)
        expect("exit codes in mode ${mode}" "${codes}" "0;0")
        expect("stdout in mode ${mode}" "${out}" "${letter_a}")
        expect("stderr in mode ${mode}" "${err}" "")
    endforeach()
elseif(CASE STREQUAL "stdin_dash")
    execute_process(COMMAND ${PROGRAM} decode --mode 0 --width 5 --height 7 -
                    INPUT_FILE ${DATA}/letter_a.c
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stdout" "${out}" "${letter_a}")
    expect("stderr" "${err}" "")
elseif(CASE STREQUAL "symbol_pipe")
    execute_process(COMMAND ${PROGRAM} symbol encode
                    COMMAND ${PROGRAM} symbol decode
                    INPUT_FILE ${DATA}/symbol_a.txt
                    RESULTS_VARIABLE codes OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit codes" "${codes}" "0;0")
    expect("stdout" "${out}" "${symbol_a}")
elseif(CASE STREQUAL "invalid_mode")
    execute_process(COMMAND ${PROGRAM} encode --mode 5 ${DATA}/letter_a.txt
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "2")
    expect("stdout" "${out}" "")
    expect("stderr" "${err}"
           "rastercode encode: --mode 5 is outside 0..4\nTry 'rastercode encode --help'.\n${invalid_mode_text}")
elseif(CASE STREQUAL "bad_input")
    # The decoder fails on the last element: nothing of the picture may come out.
    file(WRITE ${WORK}/cli_bad.c "{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x20}")
    execute_process(COMMAND ${PROGRAM} decode --mode 0 --width 5 --height 7 ${WORK}/cli_bad.c
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "1")
    expect("stdout" "${out}" "")
    expect("stderr" "${err}"
           "rastercode: ${WORK}/cli_bad.c: line 1, column 38: element 7 of 7 is '0x20', but it holds the 5 pixels of row 7, columns 1 to 5, so it must be at most 0x1F\n")
elseif(CASE STREQUAL "usage_error")
    execute_process(COMMAND ${PROGRAM} decode --mode 0 --colour red
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "2")
    expect("stdout" "${out}" "")
    expect("stderr" "${err}"
           "rastercode decode: unknown option '--colour'\nTry 'rastercode decode --help'.\n")
elseif(CASE STREQUAL "oversized_input")
    # Two mebibytes of pixels: refused at the read bound, not parsed.
    string(REPEAT "#" 2097152 big)
    file(WRITE ${WORK}/cli_big.txt "${big}")
    execute_process(COMMAND ${PROGRAM} encode --mode 0
                    INPUT_FILE ${WORK}/cli_big.txt
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(REMOVE ${WORK}/cli_big.txt)
    expect("exit code" "${code}" "1")
    expect("stdout" "${out}" "")
    expect("stderr" "${err}"
           "rastercode: standard input: the input is larger than 1048576 bytes, far more than any picture or array this program reads\n")
elseif(CASE MATCHES "^font_(c|arduino)_compiles$")
    # The header of a font with a gap (so with its code table) and with art comments,
    # included and used by a C file as firmware would, warnings as errors.
    set(format ${CMAKE_MATCH_1})
    file(WRITE ${STUB}/avr/pgmspace.h "#define PROGMEM\n")
    foreach(mode 0 2 4)
        execute_process(COMMAND ${PROGRAM} font encode --mode ${mode} --format ${format} --art
                                --name abc ${DATA}/sheet_abzhe.txt
                        RESULT_VARIABLE code OUTPUT_FILE ${WORK}/abc_${format}.h ERROR_VARIABLE err)
        expect("exit code" "${code}" "0")
        expect("stderr" "${err}" "")
        file(WRITE ${WORK}/use_abc_${format}.c
             "#include \"abc_${format}.h\"\n"
             "unsigned first_byte(unsigned i) { return i < ABC_COUNT ? abc[i][0] : 0u; }\n"
             "unsigned long code_of(unsigned i) { return abc_codes[i]; }\n"
             "int cell(void) { return ABC_WIDTH * ABC_HEIGHT + ABC_MODE + ABC_BYTES; }\n")
        execute_process(COMMAND ${CC} -std=c99 -c -Wall -Wextra -Werror -I${WORK} -I${STUB}
                                ${WORK}/use_abc_${format}.c -o ${WORK}/use_abc_${format}.o
                        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
        expect("compiler exit code in mode ${mode}" "${code}" "0")
        expect("compiler messages in mode ${mode}" "${err}" "")
        compile_both("mode ${mode}" ${WORK}/use_abc_${format}.c)
        # And back: the header reads back to the very sheet.
        execute_process(COMMAND ${PROGRAM} font decode --mode ${mode} ${WORK}/abc_${format}.h
                        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
        file(READ ${DATA}/sheet_abzhe.txt sheet)
        expect("decoded sheet in mode ${mode}" "${out}" "${sheet}")
    endforeach()
elseif(CASE STREQUAL "bank_c_compiles")
    file(READ ${DATA}/sheet_abzhe.txt sheet)
    string(REPLACE "#...#\n--- 'B'" "#...#\n.....\n--- 'B'" sheet "${sheet}")
    string(REPLACE "####.\n--- " "####.\n.....\n--- " sheet "${sheet}")
    string(APPEND sheet ".....\n")
    file(WRITE ${WORK}/bank_sheet.txt "${sheet}")
    execute_process(COMMAND ${PROGRAM} symbol encode --name cgram ${WORK}/bank_sheet.txt
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/cgram.h ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    file(WRITE ${WORK}/use_cgram.c "#include \"cgram.h\"\n"
         "unsigned row(unsigned k, unsigned r) { return k < CGRAM_COUNT ? cgram[k][r] : 0u; }\n")
    execute_process(COMMAND ${CC} -std=c99 -c -Wall -Wextra -Werror -I${WORK} ${WORK}/use_cgram.c
                            -o ${WORK}/use_cgram.o
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("compiler exit code" "${code}" "0")
    expect("compiler messages" "${err}" "")
    execute_process(COMMAND ${PROGRAM} symbol decode ${WORK}/cgram.h
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("decoded bank" "${out}" "${sheet}")
elseif(CASE STREQUAL "font_python_runs")
    execute_process(COMMAND ${PROGRAM} font encode --mode 3 --format python --art --name abc
                            ${DATA}/sheet_abzhe.txt
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/abc.py ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    execute_process(COMMAND ${PYTHON} -c
                            "import runpy; g = runpy.run_path('${WORK}/abc.py'); f = g['abc']; assert sorted(f) == ['A', 'B', chr(0x416)], f; assert all(len(v) == g['ABC_BYTES'] == 5 for v in f.values()); assert f['A'][0] == 0x2E, f['A']"
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("python exit code" "${code}" "0")
    expect("python messages" "${err}" "")
elseif(CASE STREQUAL "bmp_header_compiles")
    # One glyph of every character of the Basic Multilingual Plane, the controls and the
    # characters that reorder text among them: the comments that name them must keep every
    # compiler quiet, as C and as C++. A sheet of 1x1 glyphs, no font needed.
    set(sheet ${WORK}/bmp_sheet.txt)
    execute_process(COMMAND ${PYTHON} -c
                            "import sys; sys.stdout.write(''.join('--- U+%04X\\n%s\\n' % (c, '#.'[c % 2]) for c in range(0x10000) if not 0xD800 <= c <= 0xDFFF))"
                    OUTPUT_FILE ${sheet} RESULT_VARIABLE code)
    expect("python exit code" "${code}" "0")
    foreach(format c)
        execute_process(COMMAND ${PROGRAM} font encode --mode 0 --format ${format} --art
                                --name bmp ${sheet}
                        RESULT_VARIABLE code OUTPUT_FILE ${WORK}/bmp_${format}.h ERROR_VARIABLE err)
        expect("${format}: exit code" "${code}" "0")
        expect("${format}: stderr" "${err}" "")
        file(WRITE ${WORK}/use_bmp_${format}.c
             "#include \"bmp_${format}.h\"\n"
             "unsigned long glyph(unsigned i) { return i < BMP_COUNT ? bmp[i][0] + bmp_codes[i] : 0u; }\n")
        compile_both(${format} ${WORK}/use_bmp_${format}.c)
    endforeach()
    # And a bank of eight of the characters that reorder text.
    set(bank "")
    foreach(code 202A 202B 202C 202D 202E 2066 2067 2069)
        string(APPEND bank "--- U+${code}\n#....\n.\n.\n.\n.\n.\n.\n.\n")
    endforeach()
    file(WRITE ${WORK}/bidi_bank.txt "${bank}")
    execute_process(COMMAND ${PROGRAM} symbol encode --art --name bidi ${WORK}/bidi_bank.txt
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/bidi.h ERROR_VARIABLE err)
    expect("bank exit code" "${code}" "0")
    file(WRITE ${WORK}/use_bidi.c
         "#include \"bidi.h\"\nunsigned row(unsigned k) { return k < BIDI_COUNT ? bidi[k][0] : 0u; }\n")
    compile_both(bank ${WORK}/use_bidi.c)
elseif(CASE STREQUAL "accepted_names_compile")
    # Names that are keywords of another language than the format's, or close to what the
    # header uses: accepted, and the output compiles or runs.
    file(WRITE ${STUB}/avr/pgmspace.h "#define PROGMEM\n")
    foreach(name True def None lambda uint8 PROGMEM)
        set(format c)
        if(name STREQUAL "uint8")
            set(name uint8_table)
        endif()
        if(name STREQUAL "PROGMEM")
            set(name progmem)
            set(format arduino)
        endif()
        execute_process(COMMAND ${PROGRAM} font encode --mode 1 --format ${format} --name ${name}
                                ${DATA}/sheet_abzhe.txt
                        RESULT_VARIABLE code OUTPUT_FILE ${WORK}/name_${name}.h ERROR_VARIABLE err)
        expect("${name}: exit code" "${code}" "0")
        string(TOUPPER ${name} upper)
        file(WRITE ${WORK}/use_name_${name}.c
             "#include \"name_${name}.h\"\n"
             "unsigned first(unsigned i) { return i < ${upper}_COUNT ? ${name}[i][0] : 0u; }\n")
        compile_both(${name} ${WORK}/use_name_${name}.c)
    endforeach()
    foreach(name static int struct main uint8_t PROGMEM)
        execute_process(COMMAND ${PROGRAM} font encode --mode 1 --format python --name ${name}
                                ${DATA}/sheet_abzhe.txt
                        RESULT_VARIABLE code OUTPUT_FILE ${WORK}/name_${name}.py ERROR_VARIABLE err)
        expect("${name}: exit code" "${code}" "0")
        execute_process(COMMAND ${PYTHON} -c
                                "import runpy; g = runpy.run_path('${WORK}/name_${name}.py'); assert len(g['${name}']) == 3"
                        RESULT_VARIABLE code ERROR_VARIABLE err)
        expect("${name}: python exit code" "${code}" "0")
        expect("${name}: python messages" "${err}" "")
    endforeach()
elseif(CASE STREQUAL "output_fails")
    # Standard output on a full disk: exit code 1 and one line saying so.
    if(EXISTS /dev/full)
        execute_process(COMMAND ${PROGRAM} font encode --mode 0 --format c ${DATA}/sheet_abzhe.txt
                        OUTPUT_FILE /dev/full RESULT_VARIABLE code ERROR_VARIABLE err)
        expect("exit code" "${code}" "1")
        expect("stderr" "${err}" "rastercode: cannot write to standard output\n")
    endif()
elseif(CASE STREQUAL "preview_output_fails")
    # The preview is put in place only once standard output took the whole result: a
    # run that cannot write it leaves no picture, not even a scratch file.
    if(EXISTS /dev/full)
        file(REMOVE_RECURSE ${WORK}/preview_fails)
        file(MAKE_DIRECTORY ${WORK}/preview_fails)
        execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8 --chars A
                                --preview ${WORK}/preview_fails/a.png
                        OUTPUT_FILE /dev/full RESULT_VARIABLE code ERROR_VARIABLE err)
        expect("exit code" "${code}" "1")
        expect("stderr" "${err}" "rastercode: cannot write to standard output\n")
        file(GLOB left ${WORK}/preview_fails/*)
        expect("files left" "${left}" "")
    endif()
    # The same run with a working standard output puts the picture in place.
    execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8 --chars A
                            --preview ${WORK}/preview_fails/a.png
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stderr" "${err}" "")
    file(GLOB left RELATIVE ${WORK}/preview_fails ${WORK}/preview_fails/*)
    expect("files" "${left}" "a.png")
elseif(CASE STREQUAL "preview_bad_path")
    # A preview that cannot be written is named once, and nothing reaches standard output.
    set(bad ${WORK}/no_such_directory/a.png)
    execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8 --chars A
                            --preview ${bad}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "1")
    expect("stdout" "${out}" "")
    string(FIND "${err}" "rastercode: ${bad}: " at)
    expect("where stderr names the path" "${at}" "0")
    string(REPLACE "${bad}" "" rest "${err}")
    string(FIND "${rest}" "no_such_directory" again)
    expect("a second mention of the path in [${err}]" "${again}" "-1")
elseif(CASE STREQUAL "render_stdin")
    # A font piped in renders as the same font read from its file.
    execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8
                            --chars AЖ --mode 0 --format c
                    RESULT_VARIABLE code OUTPUT_VARIABLE from_file ERROR_VARIABLE err)
    expect("exit code from the file" "${code}" "0")
    execute_process(COMMAND ${PROGRAM} font render - --size 8 --chars AЖ --mode 0 --format c
                    INPUT_FILE ${DATA}/tiny6x8.bdf
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stderr" "${err}" "")
    expect("stdout" "${out}" "${from_file}")
    string(FIND "${out}" "U+0416" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${CASE}: no Ж in [${out}]")
    endif()
    # A missing character is reported against standard input.
    execute_process(COMMAND ${PROGRAM} font render - --size 8 --chars B
                    INPUT_FILE ${DATA}/tiny6x8.bdf
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code of a missing character" "${code}" "1")
    string(FIND "${err}" "rastercode: standard input: " at)
    expect("where stderr names standard input" "${at}" "0")
elseif(CASE STREQUAL "font_gfx_round_trip")
    # A GFX font rendered from an outline font compiles once the library's font types are
    # declared, and reads back to a sheet that encodes to the same header byte for byte.
    set(dejavu /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
    execute_process(COMMAND ${PROGRAM} font render ${dejavu} --size 9pt --chars 0x20-0x7E
                            --format gfx --name DejaVuSans9pt7b
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/DejaVuSans9pt7b.h ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stderr" "${err}" "")
    file(WRITE ${STUB}/gfx_types.h
         "#include <stdint.h>\n#define PROGMEM\n"
         "typedef struct { uint16_t bitmapOffset; uint8_t width, height, xAdvance;\n"
         "                 int8_t xOffset, yOffset; } GFXglyph;\n"
         "typedef struct { uint8_t *bitmap; GFXglyph *glyph; uint16_t first, last;\n"
         "                 uint8_t yAdvance; } GFXfont;\n")
    file(WRITE ${WORK}/use_gfx.c
         "#include \"gfx_types.h\"\n#include \"DejaVuSans9pt7b.h\"\n"
         "unsigned line_height(void) { return DejaVuSans9pt7b.yAdvance; }\n"
         "unsigned width_of_a(void) { return DejaVuSans9pt7b.glyph['A' - 0x20].width; }\n")
    compile_both("gfx header" ${WORK}/use_gfx.c)
    execute_process(COMMAND ${PROGRAM} font decode --format gfx ${WORK}/DejaVuSans9pt7b.h
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/DejaVuSans9pt7b.txt
                    ERROR_VARIABLE err)
    expect("decode exit code" "${code}" "0")
    expect("decode stderr" "${err}" "")
    execute_process(COMMAND ${PROGRAM} font encode --format gfx --name DejaVuSans9pt7b
                            ${WORK}/DejaVuSans9pt7b.txt
                    RESULT_VARIABLE code OUTPUT_VARIABLE again ERROR_VARIABLE err)
    expect("encode exit code" "${code}" "0")
    file(READ ${WORK}/DejaVuSans9pt7b.h written)
    # The header carries the font's copyright, and so does the sheet read from it: the
    # header written back is the same, byte for byte.
    set(copyright "/* Copyright: Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.")
    string(FIND "${written}" "${copyright}" at)
    expect("where the copyright stands" "${at}" "0")
    expect("the header written back" "${again}" "${written}")
elseif(CASE STREQUAL "font_gfx_block")
    # A GFX header that keeps glyphs in a preprocessor block reads as the compiler reads
    # it: the block's macro is 0, so only the glyphs outside it remain.
    execute_process(COMMAND ${PROGRAM} font decode --format gfx ${DATA}/tiny_gfx_block.h
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stderr" "${err}" "")
    string(CONCAT outside "line-height 6\n--- '}' U+007D left=0 top=2 advance=3\n##\n"
                          "--- '~' U+007E left=0 top=3 advance=2\n#\n")
    expect("stdout" "${out}" "${outside}")
elseif(CASE STREQUAL "font_u8g2_round_trip")
    # A u8g2 font with Unicode glyphs (more than one entry of the lookup index) compiles
    # and reads back to a sheet that encodes to the same source; a preview of it is drawn.
    set(dejavu /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
    foreach(format u8g2 u8x8)
        if(format STREQUAL "u8g2")
            set(chars 0x20-0x7E,0x400-0x4FF)
        else()
            set(chars 0x20-0x7E)
        endif()
        execute_process(COMMAND ${PROGRAM} font render ${dejavu} --size 12 --chars ${chars}
                                --format ${format} --name dejavu_${format}
                        RESULT_VARIABLE code OUTPUT_FILE ${WORK}/dejavu_${format}.h
                        ERROR_VARIABLE err)
        expect("${format} exit code" "${code}" "0")
        file(WRITE ${WORK}/use_${format}.c
             "#include <stdint.h>\n#define U8G2_FONT_SECTION(name)\n"
             "#define U8X8_FONT_SECTION(name)\n#include \"dejavu_${format}.h\"\n"
             "unsigned first_byte(void) { return dejavu_${format}[0]; }\n")
        compile_both("${format} source" ${WORK}/use_${format}.c)
        file(REMOVE ${WORK}/dejavu_${format}.png)
        execute_process(COMMAND ${PROGRAM} font decode --format ${format}
                                --preview ${WORK}/dejavu_${format}.png ${WORK}/dejavu_${format}.h
                        RESULT_VARIABLE code OUTPUT_FILE ${WORK}/dejavu_${format}.txt
                        ERROR_VARIABLE err)
        expect("${format} decode exit code" "${code}" "0")
        expect("${format} decode stderr" "${err}" "")
        if(NOT EXISTS ${WORK}/dejavu_${format}.png)
            message(FATAL_ERROR "${CASE}: no preview of the decoded ${format} font")
        endif()
        execute_process(COMMAND ${PROGRAM} font encode --format ${format} --name dejavu_${format}
                                ${WORK}/dejavu_${format}.txt
                        RESULT_VARIABLE code OUTPUT_VARIABLE again ERROR_VARIABLE err)
        expect("${format} encode exit code" "${code}" "0")
        file(READ ${WORK}/dejavu_${format}.h written)
        # The font's copyright is in the comment, and its sheet carries it back.
        string(FIND "${written}" "\n  Copyright: Copyright (c) 2003 by Bitstream, Inc." at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${CASE}: no copyright in the ${format} source")
        endif()
        expect("the ${format} source written back" "${again}" "${written}")
    endforeach()
elseif(CASE STREQUAL "font_layout_pages")
    # A font line of 8-pixel pages for an SSD1306 compiles and reads back to the glyphs the
    # same characters render to in the font's cell; the sheet of their own boxes encodes to
    # the very same header.
    execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8 --chars AЖ
                            --cell 6x8
                    RESULT_VARIABLE code OUTPUT_VARIABLE sheet ERROR_VARIABLE err)
    expect("sheet exit code" "${code}" "0")
    execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8 --chars AЖ
                    OUTPUT_FILE ${WORK}/line_boxes.txt RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("own boxes exit code" "${code}" "0")
    execute_process(COMMAND ${PROGRAM} font encode --layout pages --format c --name line
                            ${WORK}/line_boxes.txt
                    RESULT_VARIABLE code OUTPUT_VARIABLE encoded ERROR_VARIABLE err)
    expect("encode exit code" "${code}" "0")
    execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8 --chars AЖ
                            --layout pages --format c --name line
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/line_pages.h ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stderr" "${err}" "")
    file(WRITE ${WORK}/use_pages.c "#include \"line_pages.h\"\n"
         "unsigned column(unsigned g, unsigned x) { return line[g][x]; }\n")
    compile_both("pages header" ${WORK}/use_pages.c)
    file(READ ${WORK}/line_pages.h rendered)
    expect("the header of the sheet" "${encoded}" "${rendered}")
    execute_process(COMMAND ${PROGRAM} font decode --layout pages ${WORK}/line_pages.h
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("decode exit code" "${code}" "0")
    expect("decoded sheet" "${out}" "${sheet}")
elseif(CASE STREQUAL "font_layout_clock_digits")
    # Clock digits of 24 x 32 for a 128 x 64 display, beyond the packing modes' 16 x 16: in
    # pages they compile, as C and as a Python module whose name C would refuse, and read
    # back to the sheet the same digits render to.
    set(mono /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
    set(digits --size 32 --cell 24x32 --chars 0-9,:)
    execute_process(COMMAND ${PROGRAM} font render ${mono} ${digits}
                    RESULT_VARIABLE code OUTPUT_VARIABLE sheet ERROR_VARIABLE err)
    expect("sheet exit code" "${code}" "0")
    expect("sheet stderr" "${err}" "")
    execute_process(COMMAND ${PROGRAM} font render ${mono} ${digits} --layout pages
                            --format c --name clock
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/clock_pages.h ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stderr" "${err}" "")
    file(WRITE ${WORK}/use_clock.c "#include \"clock_pages.h\"\n"
         "unsigned column(unsigned g, unsigned x) { return clock[g][x]; }\n"
         "unsigned bytes(void) { return CLOCK_BYTES; }\n")
    compile_both("clock digits header" ${WORK}/use_clock.c)
    execute_process(COMMAND ${PROGRAM} font decode --layout pages --cell 24x32
                            ${WORK}/clock_pages.h
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("decode exit code" "${code}" "0")
    expect("decode stderr" "${err}" "")
    expect("decoded sheet" "${out}" "${sheet}")
    file(WRITE ${WORK}/clock.txt "${sheet}")
    execute_process(COMMAND ${PROGRAM} font encode --layout pages --format python --name int
                            ${WORK}/clock.txt
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/clock_pages.py ERROR_VARIABLE err)
    expect("python exit code" "${code}" "0")
    expect("python stderr" "${err}" "")
    execute_process(COMMAND ${PROGRAM} font decode --layout pages --cell 24x32
                            ${WORK}/clock_pages.py
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("python decode exit code" "${code}" "0")
    expect("python decoded sheet" "${out}" "${sheet}")
elseif(CASE STREQUAL "font_vlw_round_trip")
    # A smooth font goes to standard output and to --output as the same bytes; its array
    # compiles where <pgmspace.h> gives PROGMEM and holds those very bytes; the file and the
    # array read back to one sheet, which encodes to the file and to the array again.
    set(dejavu /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
    set(dir ${WORK}/vlw)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    set(render font render ${dejavu} --size 16 --chars 0x20-0x7E,А-я --name DejaVuSans16)
    execute_process(COMMAND ${PROGRAM} ${render} --format vlw
                    RESULT_VARIABLE code OUTPUT_FILE ${dir}/stdout.vlw ERROR_VARIABLE err)
    expect("exit code to standard output" "${code}" "0")
    expect("stderr to standard output" "${err}" "")
    execute_process(COMMAND ${PROGRAM} ${render} --format vlw --output ${dir}/font.vlw
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code to --output" "${code}" "0")
    expect("stdout with --output" "${out}" "")
    expect("stderr to --output" "${err}" "")
    file(SHA256 ${dir}/stdout.vlw piped)
    file(SHA256 ${dir}/font.vlw written)
    expect("the file of --output" "${written}" "${piped}")
    file(GLOB left RELATIVE ${dir} ${dir}/*)
    expect("files, no scratch file left" "${left}" "font.vlw;stdout.vlw")
    # 159 glyphs, version 11, its size the line height 19, 0, ascent 15, descent 4.
    file(READ ${dir}/font.vlw header LIMIT 24 HEX)
    expect("the header" "${header}" "0000009f0000000b00000013000000000000000f00000004")

    execute_process(COMMAND ${PROGRAM} ${render} --format vlw-array
                    RESULT_VARIABLE code OUTPUT_FILE ${WORK}/DejaVuSans16.h ERROR_VARIABLE err)
    expect("array exit code" "${code}" "0")
    expect("array stderr" "${err}" "")
    file(WRITE ${STUB}/pgmspace.h "#include <stdint.h>\n#define PROGMEM\n")
    file(WRITE ${WORK}/use_vlw.c
         "#include \"DejaVuSans16.h\"\n"
         "unsigned glyph_count(void) { return DejaVuSans16[2] << 8 | DejaVuSans16[3]; }\n")
    compile_both("vlw array" ${WORK}/use_vlw.c)
    # The array's bytes, written out by a program, are the file's.
    file(WRITE ${WORK}/dump_vlw.c
         "#include <stdio.h>\n#include \"DejaVuSans16.h\"\n"
         "int main(int argc, char **argv) {\n"
         "    FILE *out = argc > 1 ? fopen(argv[1], \"wb\") : NULL;\n"
         "    if (!out || fwrite(DejaVuSans16, 1, sizeof DejaVuSans16, out) != sizeof DejaVuSans16)\n"
         "        return 1;\n"
         "    return fclose(out) != 0;\n"
         "}\n")
    execute_process(COMMAND ${CC} -std=c11 -Wall -Wextra -Werror -I${WORK} -I${STUB}
                            ${WORK}/dump_vlw.c -o ${WORK}/dump_vlw
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("dump program exit code" "${code}" "0")
    execute_process(COMMAND ${WORK}/dump_vlw ${dir}/from_array.vlw RESULT_VARIABLE code)
    expect("dump exit code" "${code}" "0")
    file(SHA256 ${dir}/from_array.vlw dumped)
    expect("the array's bytes" "${dumped}" "${written}")

    # The file (here from standard input) and the array read to the same glyphs; the array
    # keeps the copyright comment, the file has no place for one.
    execute_process(COMMAND ${PROGRAM} font decode --format vlw
                    INPUT_FILE ${dir}/font.vlw
                    RESULT_VARIABLE code OUTPUT_FILE ${dir}/from_file.txt ERROR_VARIABLE err)
    expect("decode exit code" "${code}" "0")
    string(CONCAT note "rastercode: standard input: the sheet does not keep the font's name "
                       "'DejaVuSans16'; written back, it is the name the font is written with\n")
    expect("decode stderr" "${err}" "${note}")
    execute_process(COMMAND ${PROGRAM} font decode --format vlw ${WORK}/DejaVuSans16.h
                    RESULT_VARIABLE code OUTPUT_FILE ${dir}/from_array.txt ERROR_QUIET)
    expect("array decode exit code" "${code}" "0")
    file(READ ${dir}/from_file.txt from_file)
    file(READ ${dir}/from_array.txt from_array)
    string(REGEX REPLACE "(^|\n)copyright [^\n]*\n" "\\1" without_copyright "${from_array}")
    expect("the sheet of the array, its copyright aside" "${without_copyright}" "${from_file}")
    string(FIND "${from_file}" "bpp 8\n" at)
    expect("where the sheet gives its depth" "${at}" "0")

    execute_process(COMMAND ${PROGRAM} font encode --format vlw --name DejaVuSans16
                            --output ${dir}/again.vlw ${dir}/from_file.txt
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("encode exit code" "${code}" "0")
    file(SHA256 ${dir}/again.vlw again)
    expect("the file written back" "${again}" "${written}")
    execute_process(COMMAND ${PROGRAM} font encode --format vlw-array --name DejaVuSans16
                            ${dir}/from_array.txt
                    RESULT_VARIABLE code OUTPUT_VARIABLE again ERROR_VARIABLE err)
    expect("array encode exit code" "${code}" "0")
    file(READ ${WORK}/DejaVuSans16.h array)
    expect("the array written back" "${again}" "${array}")
elseif(CASE STREQUAL "output_file_kept_on_failure")
    # --output puts the result in place only when whole: a refused run leaves the file as
    # it was and no scratch file beside it, and one that cannot write names the file.
    set(dir ${WORK}/output_kept)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/font.vlw "before")
    file(WRITE ${dir}/sheet.txt "--- 'A' U+0041 left=0 top=1 advance=300\n#\n")
    execute_process(COMMAND ${PROGRAM} font encode --format vlw --output ${dir}/font.vlw
                            ${dir}/sheet.txt
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "1")
    expect("stdout" "${out}" "")
    string(CONCAT refusal "rastercode: ${dir}/sheet.txt: 'A' U+0041: its advance 300 is "
                          "outside 0..255, all TFT_eSPI keeps of it\n")
    expect("stderr" "${err}" "${refusal}")
    file(READ ${dir}/font.vlw kept)
    expect("the file" "${kept}" "before")
    file(GLOB left RELATIVE ${dir} ${dir}/*)
    expect("files" "${left}" "font.vlw;sheet.txt")
    set(bad ${dir}/no_such_directory/font.vlw)
    execute_process(COMMAND ${PROGRAM} font render ${DATA}/tiny6x8.bdf --size 8 --chars A
                            --format vlw --output ${bad}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code of a bad path" "${code}" "1")
    expect("stdout of a bad path" "${out}" "")
    string(FIND "${err}" "rastercode: ${bad}: cannot write it: " at)
    expect("where stderr names the file" "${at}" "0")
elseif(CASE STREQUAL "render_fifo_without_writer")
    # A FIFO that nobody writes into ends in an error, not in a wait without end.
    if(WIN32)
        return()
    endif()
    file(REMOVE ${WORK}/silent.fifo)
    execute_process(COMMAND mkfifo ${WORK}/silent.fifo RESULT_VARIABLE code)
    expect("mkfifo exit code" "${code}" "0")
    execute_process(COMMAND ${PROGRAM} font render ${WORK}/silent.fifo --size 8
                    TIMEOUT 60 RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(REMOVE ${WORK}/silent.fifo)
    expect("exit code" "${code}" "1")
    expect("stdout" "${out}" "")
    string(FIND "${err}" "rastercode: ${WORK}/silent.fifo: " at)
    expect("where stderr names the FIFO in [${err}]" "${at}" "0")
elseif(CASE STREQUAL "image_xbm_imagemagick")
    # ImageMagick reads the XBM to the very pixels of the picture it was made from, and
    # the XBM it writes reads back to them here.
    if(NOT EXISTS "${CONVERT}")
        message(FATAL_ERROR "${CASE}: ImageMagick's convert is not installed "
                            "(scripts/packages.txt lists imagemagick)")
    endif()
    set(dir ${WORK}/image_xbm)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    pattern_picture(${dir}/picture.txt bits)
    execute_process(COMMAND ${PROGRAM} image encode --format xbm --name picture
                            ${dir}/picture.txt
                    RESULT_VARIABLE code OUTPUT_FILE ${dir}/picture.xbm ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stderr" "${err}" "")
    execute_process(COMMAND ${CONVERT} ${dir}/picture.xbm -compress none ${dir}/magick.pbm
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("convert exit code" "${code}" "0")
    plain_pbm_pixels(${dir}/magick.pbm "37 23" magick)
    expect("ImageMagick's pixels of the XBM" "${magick}" "${bits}")
    # rastercode's own PBM of the XBM, through the same plain form.
    execute_process(COMMAND ${PROGRAM} image decode --pbm ${dir}/picture.xbm
                    RESULT_VARIABLE code OUTPUT_FILE ${dir}/ours.pbm ERROR_VARIABLE err)
    expect("decode exit code" "${code}" "0")
    execute_process(COMMAND ${CONVERT} ${dir}/ours.pbm -compress none ${dir}/ours_plain.pbm
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("convert exit code of our PBM" "${code}" "0")
    plain_pbm_pixels(${dir}/ours_plain.pbm "37 23" ours)
    expect("the pixels of our PBM" "${ours}" "${bits}")
    # And ImageMagick's XBM read here.
    execute_process(COMMAND ${CONVERT} ${dir}/magick.pbm ${dir}/magick.xbm
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    expect("convert exit code to XBM" "${code}" "0")
    execute_process(COMMAND ${PROGRAM} image decode ${dir}/magick.xbm
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code of ImageMagick's XBM" "${code}" "0")
    file(READ ${dir}/picture.txt art)
    expect("ImageMagick's XBM decoded" "${out}" "${art}")
elseif(CASE STREQUAL "image_arduino_compiles")
    # The C and Arduino headers of every layout, included and used by a C file as firmware
    # would, compiled as C and as C++ with warnings as errors.
    file(WRITE ${STUB}/avr/pgmspace.h "#define PROGMEM\n")
    pattern_picture(${WORK}/image_picture.txt bits)
    foreach(layout rows-msb rows-lsb pages)
        foreach(format c arduino)
            string(REPLACE "-" "_" stem "image_${layout}_${format}")
            execute_process(COMMAND ${PROGRAM} image encode --layout ${layout} --format ${format}
                                    --name logo ${WORK}/image_picture.txt
                            RESULT_VARIABLE code OUTPUT_FILE ${WORK}/${stem}.h ERROR_VARIABLE err)
            expect("${layout} ${format}: exit code" "${code}" "0")
            expect("${layout} ${format}: stderr" "${err}" "")
            file(WRITE ${WORK}/use_${stem}.c
                 "#include \"${stem}.h\"\n"
                 "unsigned byte_at(unsigned i) { return i < LOGO_BYTES ? logo[i] : 0u; }\n"
                 "int pixels(void) { return LOGO_WIDTH * LOGO_HEIGHT; }\n")
            compile_both("${layout} ${format}" ${WORK}/use_${stem}.c)
        endforeach()
    endforeach()
elseif(CASE STREQUAL "image_png_out")
    # decode --png writes a PNG and nothing to standard output, and the PNG encodes back to
    # the same bytes; a decode that fails leaves no file, not even a scratch file.
    set(dir ${WORK}/image_png)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    pattern_picture(${dir}/picture.txt bits)
    execute_process(COMMAND ${PROGRAM} image encode --layout pages --name logo ${dir}/picture.txt
                    RESULT_VARIABLE code OUTPUT_FILE ${dir}/logo.h ERROR_VARIABLE err)
    expect("encode exit code" "${code}" "0")
    execute_process(COMMAND ${PROGRAM} image decode --png ${dir}/back.png ${dir}/logo.h
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("decode exit code" "${code}" "0")
    expect("decode stdout" "${out}" "")
    expect("decode stderr" "${err}" "")
    execute_process(COMMAND ${PROGRAM} image encode --layout pages --name logo ${dir}/back.png
                    RESULT_VARIABLE code OUTPUT_VARIABLE again ERROR_VARIABLE err)
    expect("exit code of the PNG encoded" "${code}" "0")
    file(READ ${dir}/logo.h first)
    expect("the PNG encoded" "${again}" "${first}")

    file(WRITE ${dir}/short.xbm
         "#define x_width 6\n#define x_height 2\nstatic unsigned char x_bits[] = { 0x05 };\n")
    execute_process(COMMAND ${PROGRAM} image decode --png ${dir}/never.png ${dir}/short.xbm
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code of a short XBM" "${code}" "1")
    expect("stdout of a short XBM" "${out}" "")
    file(MAKE_DIRECTORY ${dir}/taken.png) # a folder where the picture would go
    execute_process(COMMAND ${PROGRAM} image decode --png ${dir}/taken.png ${dir}/logo.h
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code where the PNG cannot go" "${code}" "1")
    expect("stdout where the PNG cannot go" "${out}" "")
    string(FIND "${err}" "rastercode: ${dir}/taken.png: cannot write it: " at)
    expect("where stderr [${err}] names the file" "${at}" "0")
    file(GLOB left RELATIVE ${dir} ${dir}/*)
    expect("files" "${left}" "back.png;logo.h;picture.txt;short.xbm;taken.png")
    file(GLOB inside ${dir}/taken.png/*)
    expect("files in the folder" "${inside}" "")
elseif(CASE STREQUAL "version")
    execute_process(COMMAND ${PROGRAM} --version
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("exit code" "${code}" "0")
    expect("stdout" "${out}" "rastercode ${VERSION}\n")
else()
    message(FATAL_ERROR "unknown case '${CASE}'")
endif()
