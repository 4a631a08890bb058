# SPDX-License-Identifier: MIT
# The font arrays writeFontArray writes, through the C compiler: the compiled arrays must
# hold exactly the bytes written.
# cmake -DGENERATOR=<FontArray_compile> -DCC=<C compiler> -DWORK=<scratch dir> -P FontArray_compile.cmake
cmake_minimum_required(VERSION 3.25)

set(source ${WORK}/font_arrays.c)
set(expected ${WORK}/font_arrays.expected)
set(program ${WORK}/font_arrays)
execute_process(COMMAND ${GENERATOR} ${source} ${expected} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${code}")
endif()
# C99 with trigraphs on: a '?' written as itself could start one.
execute_process(COMMAND ${CC} -std=c99 -trigraphs -Wall -Wextra -Werror -o ${program} ${source}
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "the arrays do not compile:\n${err}")
endif()
execute_process(COMMAND ${program} RESULT_VARIABLE code OUTPUT_VARIABLE out)
file(READ ${expected} wanted)
if(NOT code EQUAL 0 OR NOT out STREQUAL wanted)
    message(FATAL_ERROR "the compiled arrays hold other bytes than were written "
                        "(compare ${expected} with the output of ${program})")
endif()
