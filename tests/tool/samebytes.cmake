# Runs kelvora-tool twice, with two hash seeds, and checks that both runs succeed and print the
# same bytes: output that depends on Qt's hash order would differ.
# -DTOOL=path -DARGS=a|b|c
string(REPLACE "|" ";" args "${ARGS}")
set(outputs)
foreach(seed 1 2)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_HASH_SEED=${seed} ${TOOL} ${args}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "seed ${seed}: exit code ${rc}\nstdout: ${out}\nstderr: ${err}")
    endif()
    if(out STREQUAL "")
        message(FATAL_ERROR "seed ${seed}: no output")
    endif()
    list(APPEND outputs "${out}")
endforeach()
list(GET outputs 0 first)
list(GET outputs 1 second)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "output differs between hash seeds:\n${first}\n---\n${second}")
endif()
