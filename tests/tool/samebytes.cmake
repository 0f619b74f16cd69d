# Runs kelvora-tool twice, with two hash seeds, and checks that both runs succeed and print the
# same bytes: output that depends on Qt's hash order would differ.
# -DTOOL=path -DARGS=a|b|c
string(REPLACE "|" ";" args "${ARGS}")
foreach(seed 1 2)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_HASH_SEED=${seed} ${TOOL} ${args}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "seed ${seed}: exit code ${rc}\nstdout: ${out}\nstderr: ${err}")
    endif()
    if(out STREQUAL "")
        message(FATAL_ERROR "seed ${seed}: no output")
    endif()
    set(out_${seed} "${out}")
endforeach()
if(NOT out_1 STREQUAL out_2)
    message(FATAL_ERROR "output differs between hash seeds:\n${out_1}\n---\n${out_2}")
endif()
