# Converts a saved file to its other form and back with kelvora-tool convert, checking every
# exit code: a stream file (FORM stream) must come back as the bytes of EXPECT (the input when
# not given), an XML file (FORM xml) must give the same stream when converted again. Either way
# the second conversion to XML gives the same bytes as the first.
# -DTOOL=path -DKIND=kind -DIN=file -DFORM=stream|xml -DWORK=prefix [-DEXPECT=file]
function(convert direction from to)
    execute_process(COMMAND ${TOOL} convert ${direction} ${KIND} ${from} ${to}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "convert ${direction} ${from}: exit code ${rc}\n${out}${err}")
    endif()
endfunction()

function(expect_same a b)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${a} and ${b} differ")
    endif()
endfunction()

if(FORM STREQUAL "stream")
    if(NOT DEFINED EXPECT)
        set(EXPECT ${IN})
    endif()
    convert(--to-xml ${IN} ${WORK}.xml)
    convert(--to-stream ${WORK}.xml ${WORK}.bin)
    expect_same(${WORK}.bin ${EXPECT})
    convert(--to-xml ${WORK}.bin ${WORK}-again.xml)
    expect_same(${WORK}-again.xml ${WORK}.xml)
elseif(FORM STREQUAL "xml")
    convert(--to-stream ${IN} ${WORK}.bin)
    convert(--to-xml ${WORK}.bin ${WORK}.xml)
    convert(--to-stream ${WORK}.xml ${WORK}-again.bin)
    expect_same(${WORK}-again.bin ${WORK}.bin)
    convert(--to-xml ${WORK}-again.bin ${WORK}-again.xml)
    expect_same(${WORK}-again.xml ${WORK}.xml)
else()
    message(FATAL_ERROR "FORM is '${FORM}': give stream or xml")
endif()
