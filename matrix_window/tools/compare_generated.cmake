# SPDX-License-Identifier: MIT
# Runs a generator and fails when its output differs from the committed file.
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed: ${result}")
endif()
file(SHA256 ${OUTPUT} made)
file(SHA256 ${EXPECTED} committed)
if(NOT made STREQUAL committed)
    message(FATAL_ERROR "${EXPECTED} is not what ${GENERATOR} makes; regenerate and commit it")
endif()
