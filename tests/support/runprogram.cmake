# Runs one program and checks its exit code and its output, so that a program that crashes
# after printing what was expected never passes.
#   cmake -DRC=code [-DOUT=regex] [-DERR=regex] -P runprogram.cmake -- PROGRAM [ARG...]
# RC is the exit code the program must give (0 when not set); OUT and ERR are regular
# expressions that its standard output and standard error must match.
set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(after_separator)
        # A semicolon inside an argument would split it in a CMake list.
        string(REPLACE ";" "\\;" argument "${CMAKE_ARGV${i}}")
        list(APPEND command "${argument}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after_separator TRUE)
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "runprogram.cmake: no program given after --")
endif()
if(NOT DEFINED RC)
    set(RC 0)
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL RC)
    message(FATAL_ERROR "exit code ${rc}, expected ${RC}\nstdout: ${out}\nstderr: ${err}")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
    message(FATAL_ERROR "stdout does not match '${OUT}':\n${out}\nstderr: ${err}")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
    message(FATAL_ERROR "stderr does not match '${ERR}':\n${err}")
endif()
