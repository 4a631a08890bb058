# SPDX-License-Identifier: MIT
# Runs a generator into the build tree and fails when its output differs from the
# committed copy, so a committed resource never drifts from the program that draws it.
# Expects -DGENERATOR=<exe> -DCOMMITTED=<file> -DFRESH=<file> [-DOPTIONS=<a;b>].
execute_process(COMMAND "${GENERATOR}" ${OPTIONS} "${FRESH}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed: ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${FRESH}" "${COMMITTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} is stale: regenerate it with ${GENERATOR} and commit it")
endif()
