# Runs render-score on one score for page 1 and checks the PNG and the summary line; with
# UNREADABLE set, checks that a missing file ends with status 1 and one clear line; with
# MISSING_STYLE set, the same for a style file that does not exist (the option reaches the tool).
file(REMOVE_RECURSE ${OUT})
if(UNREADABLE OR MISSING_STYLE)
    if(MISSING_STYLE)
        set(extra --style ${MISSING_STYLE})
        set(expected "^render-score: Cannot open style file ")
    else()
        set(expected "^render-score: cannot read ")
    endif()
    execute_process(COMMAND ${TOOL} ${SCORE} ${OUT} ${extra}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    # Qt may warn about the environment first; the tool's own line is the last one.
    string(STRIP "${errors}" errors)
    string(REGEX MATCH "[^\n]*$" errors "${errors}")
    if(NOT status EQUAL 1 OR NOT errors MATCHES "${expected}")
        message(FATAL_ERROR "unexpected failure (${status}): ${errors}")
    endif()
    return()
endif()
execute_process(COMMAND ${TOOL} ${SCORE} ${OUT} --pages 1
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "render-score failed (${status}): ${errors}")
endif()
if(NOT EXISTS ${OUT}/page-001.png)
    message(FATAL_ERROR "no page-001.png in ${OUT}")
endif()
string(STRIP "${output}" output)
string(REGEX MATCH "[^\n]*$" last "${output}")
if(NOT last MATCHES "^pages=1 notes=[1-9][0-9]* load_ms=[0-9]+ layout_ms=[0-9]+ paint_ms=[0-9]+$")
    message(FATAL_ERROR "unexpected last line: ${last}")
endif()
