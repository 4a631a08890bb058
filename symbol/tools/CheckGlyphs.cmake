# SPDX-License-Identifier: MIT
# Regenerates the glyph strip into the build tree and fails when it differs
# from the committed copy, so the resource never drifts from its generator.
# Expects -DGENERATOR=<exe> -DCOMMITTED=<bmp> -DFRESH=<bmp>.
execute_process(COMMAND "${GENERATOR}" "${FRESH}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "glyph generator failed: ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${FRESH}" "${COMMITTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} is stale: run make_pixel_glyphs and commit its output")
endif()
