# SPDX-License-Identifier: MIT
# The LVGL images LvglImage_compile writes, compiled as C with the declarations of LVGL 9
# and of LVGL 8 (testlvgl/lvgl.h), warnings as errors, and linked into a program that must
# print each descriptor's format, size, data_size and the sum of its bytes as written.
# cmake -DGENERATOR=<LvglImage_compile> -DCC=<C compiler> -DWORK=<scratch dir>
#       -DHEADERS=<dir of lvgl.h> -P LvglImage_compile.cmake
cmake_minimum_required(VERSION 3.25)

set(dir ${WORK}/lvgl_images)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/v8 ${dir}/v9)
execute_process(COMMAND ${GENERATOR} ${dir} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${code}")
endif()
foreach(version "8;3;11" "9;5;0")
    list(GET version 0 major)
    list(GET version 1 minor)
    list(GET version 2 patch)
    set(sources ${dir}/v${major})
    file(GLOB images ${sources}/img_*.c)
    file(READ ${sources}/expected.txt wanted)
    set(program ${sources}/images)
    execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror -I${HEADERS}
                            -DLVGL_VERSION_MAJOR=${major} -DLVGL_VERSION_MINOR=${minor}
                            -DLVGL_VERSION_PATCH=${patch} -DLV_LVGL_H_INCLUDE_SIMPLE
                            -o ${program} ${sources}/main.c ${images}
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "the images do not compile for LVGL ${major}.${minor}:\n${err}")
    endif()
    execute_process(COMMAND ${program} RESULT_VARIABLE code OUTPUT_VARIABLE out)
    if(NOT code EQUAL 0 OR NOT out STREQUAL wanted)
        message(FATAL_ERROR "LVGL ${major}.${minor}: the compiled images say\n${out}\nexpected\n${wanted}")
    endif()
endforeach()
