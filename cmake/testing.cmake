# Runs a command on an X display of its own (Xvfb); tests that show windows run through it.
set(KELVORA_XVFB_RUN ${PROJECT_SOURCE_DIR}/tests/support/xvfb-run.sh)
# Runs a command with every way to a display taken away: what must work without one (a
# program's --help, --version and usage errors) runs through it.
set(KELVORA_NO_DISPLAY /usr/bin/env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY)

# kelvora_add_program_test(NAME [RC code] [OUT regex] [ERR regex] [ENVIRONMENT var...]
#                          [WORKING_DIRECTORY dir] COMMAND program [arg...])
# A test that runs a program and passes only when it exits with RC (0 by default) and its
# standard output and error match OUT and ERR. The offscreen platform is always set, so a
# program that makes a GUI application needs no display.
function(kelvora_add_program_test name)
    cmake_parse_arguments(T "" "RC;OUT;ERR;WORKING_DIRECTORY" "ENVIRONMENT;COMMAND" ${ARGN})
    if(NOT T_COMMAND)
        message(FATAL_ERROR "kelvora_add_program_test(${name}): COMMAND is missing")
    endif()
    if(NOT DEFINED T_RC)
        set(T_RC 0)
    endif()
    set(checks -DRC=${T_RC})
    if(DEFINED T_OUT)
        list(APPEND checks "-DOUT=${T_OUT}")
    endif()
    if(DEFINED T_ERR)
        list(APPEND checks "-DERR=${T_ERR}")
    endif()
    set(environment QT_QPA_PLATFORM=offscreen ${T_ENVIRONMENT})
    set(where)
    if(DEFINED T_WORKING_DIRECTORY)
        set(where WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    endif()
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} ${checks} -P ${PROJECT_SOURCE_DIR}/tests/support/runprogram.cmake
            -- ${T_COMMAND}
        ${where})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${environment}")
endfunction()

# kelvora_output_checks(VAR PREFIX): sets VAR to the OUT and ERR arguments of
# kelvora_add_program_test for those of PREFIX_OUT and PREFIX_ERR (cmake_parse_arguments
# results) that are defined.
macro(kelvora_output_checks var prefix)
    set(${var})
    foreach(stream OUT ERR)
        if(DEFINED ${prefix}_${stream})
            list(APPEND ${var} ${stream} "${${prefix}_${stream}}")
        endif()
    endforeach()
endmacro()

# kelvora_add_program_cases(PREFIX prefix COMMAND program [arg...] CASES case...): a program
# test named PREFIX.NAME for each case "NAME|RC|OUT|ERR|ARG..." (fields between '|'): the
# command run with the arguments ARG... must exit with RC, and its standard output and error
# must match the regular expressions OUT and ERR ("-" leaves that stream unchecked).
function(kelvora_add_program_cases)
    cmake_parse_arguments(T "" "PREFIX" "COMMAND;CASES" ${ARGN})
    foreach(case IN LISTS T_CASES)
        string(REPLACE "|" ";" fields "${case}")
        list(POP_FRONT fields name rc out err)
        set(checks)
        if(NOT out STREQUAL "-")
            list(APPEND checks OUT "${out}")
        endif()
        if(NOT err STREQUAL "-")
            list(APPEND checks ERR "${err}")
        endif()
        kelvora_add_program_test(${T_PREFIX}.${name} RC ${rc} ${checks}
            COMMAND ${T_COMMAND} ${fields})
    endforeach()
endfunction()
