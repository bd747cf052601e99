# Runs render-score on one score for page 1 and checks the PNG and the summary line; with
# UNREADABLE set, checks that a missing file ends with status 1 and one clear line; with
# MISSING_STYLE set, the same for a style file that does not exist (the option reaches the tool);
# with WRITE_ERROR set, that a page that cannot be written (its name taken by a folder, a file
# size limit reached in the middle of the file) ends with status 1, one clear line and no partial
# file; with ZOOM16 set, also page 1 at zoom 16, which must be 16 times as wide and high; with
# WIDE_PAGE set, that a page too large at its zoom (80 bars in one line at zoom 16) is drawn at
# a zoom that keeps it within 256 million pixels, with a warning.
file(REMOVE_RECURSE ${OUT})

# Status and last line of the standard error stream of a run (Qt may warn about the environment
# first; the tool's own line is the last one). No argument may hold a semicolon.
function(run_tool)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    string(STRIP "${errors}" errors)
    if(errors)
        string(REGEX MATCH "[^\n]*$" errors "${errors}")
    endif()
    set(status "${status}" PARENT_SCOPE)
    set(output "${output}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
endfunction()

# Width and height of a PNG file from its header.
function(png_size file out)
    file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING ${header} 0 8 width)
    string(SUBSTRING ${header} 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    set(${out} ${width} ${height} PARENT_SCOPE)
endfunction()

if(WRITE_ERROR)
    file(MAKE_DIRECTORY ${OUT}/page-001.png)
    run_tool(${TOOL} ${SCORE} ${OUT} --pages 1)
    if(NOT status EQUAL 1 OR NOT errors MATCHES "^render-score: cannot write page-001.png: ."
       OR NOT IS_DIRECTORY ${OUT}/page-001.png)
        message(FATAL_ERROR "page name taken by a folder (${status}): ${errors}")
    endif()
    file(REMOVE_RECURSE ${OUT})
    # Files above 4 KiB cannot be written; the signal the limit raises is ignored, so the write
    # fails with "File too large" in the middle of the page.
    run_tool(sh -c "trap '' XFSZ && ulimit -f 8 && exec \"$0\" \"$@\""
        ${TOOL} ${SCORE} ${OUT} --pages 1)
    file(GLOB left ${OUT}/*)
    if(NOT status EQUAL 1 OR NOT errors MATCHES "^render-score: cannot write page-001.png: File too large$"
       OR left)
        message(FATAL_ERROR "file size limit (${status}): ${errors}; left: ${left}")
    endif()
    return()
endif()
if(WIDE_PAGE)
    set(bar "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type></note>")
    string(REPEAT "${bar}" 4 bar)
    string(REPEAT "<measure>${bar}</measure>" 79 bars)
    file(WRITE ${OUT}/wide.xml "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>${bar}</measure>${bars}</part></score-partwise>")
    # The horizontal screen mode sets every bar in one line.
    execute_process(COMMAND ${TOOL} ${OUT}/wide.xml ${OUT} --mode 2 --zoom 16
        RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT errors MATCHES "render-score: warning: at zoom 16 page 1 would have [0-9]+ x [0-9]+ pixels; the pages are drawn at zoom [0-9.]+\n")
        message(FATAL_ERROR "wide page (${status}): ${errors}")
    endif()
    png_size(${OUT}/page-001.png size)
    list(GET size 0 width)
    list(GET size 1 height)
    math(EXPR pixels "${width} * ${height}")
    if(pixels GREATER 268435456 OR pixels LESS 134217728)
        message(FATAL_ERROR "wide page drawn at ${width} x ${height} pixels")
    endif()
    return()
endif()
if(UNREADABLE OR MISSING_STYLE)
    if(MISSING_STYLE)
        set(extra --style ${MISSING_STYLE})
        set(expected "^render-score: Cannot open style file ")
    else()
        set(expected "^render-score: cannot read ")
    endif()
    run_tool(${TOOL} ${SCORE} ${OUT} ${extra})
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
if(ZOOM16)
    run_tool(${TOOL} ${SCORE} ${OUT}/zoom16 --pages 1 --zoom 16)
    if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/zoom16/page-001.png)
        message(FATAL_ERROR "render-score --zoom 16 failed (${status}): ${errors}")
    endif()
    png_size(${OUT}/page-001.png normal)
    png_size(${OUT}/zoom16/page-001.png zoomed)
    foreach(i 0 1)
        list(GET normal ${i} n)
        list(GET zoomed ${i} z)
        math(EXPR expected "16 * ${n}")
        if(NOT z EQUAL expected)
            message(FATAL_ERROR "page at zoom 16 is ${zoomed}, at zoom 1 ${normal}")
        endif()
    endforeach()
endif()
