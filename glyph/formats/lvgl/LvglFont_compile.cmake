# SPDX-License-Identifier: MIT
# The LVGL fonts LvglFont_compile writes, compiled as C with the declarations of LVGL 8 and
# of LVGL 9 (before and after 9.3's stride and static bitmaps, and 9.6's cap and x-height),
# warnings as errors, and linked into a program that must print the descriptors written.
# cmake -DGENERATOR=<LvglFont_compile> -DCC=<C compiler> -DWORK=<scratch dir>
#       -DHEADERS=<dir of lvgl.h> -P LvglFont_compile.cmake
cmake_minimum_required(VERSION 3.25)

set(dir ${WORK}/lvgl_fonts)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${GENERATOR} ${dir} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${code}")
endif()
file(GLOB fonts ${dir}/*.c)
list(REMOVE_ITEM fonts ${dir}/main.c)
file(READ ${dir}/expected.txt wanted)
foreach(version "8;3;11" "9;2;0" "9;5;0" "9;6;0")
    list(GET version 0 major)
    list(GET version 1 minor)
    list(GET version 2 patch)
    set(program ${dir}/fonts_${major}_${minor})
    execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror -I${HEADERS}
                            -DLVGL_VERSION_MAJOR=${major} -DLVGL_VERSION_MINOR=${minor}
                            -DLVGL_VERSION_PATCH=${patch} -o ${program} ${dir}/main.c ${fonts}
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "the fonts do not compile for LVGL ${major}.${minor}:\n${err}")
    endif()
    execute_process(COMMAND ${program} RESULT_VARIABLE code OUTPUT_VARIABLE out)
    if(NOT code EQUAL 0 OR NOT out STREQUAL wanted)
        message(FATAL_ERROR "LVGL ${major}.${minor}: the compiled fonts say\n${out}\nexpected\n${wanted}")
    endif()
endforeach()
