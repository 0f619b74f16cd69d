# Writes the output of the shell command CSV_SH to a file, then runs kelvora-tool color on it
# and checks the exit code and output as runtool.cmake does.
# -DTOOL=path -DDECISION=file.xml -DCSV_SH=command -DCSV=path -DRC=code -DOUT=regex -DERR=regex
execute_process(COMMAND sh -c "${CSV_SH}" OUTPUT_FILE ${CSV} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "could not make ${CSV}: ${made}")
endif()
set(ARGS "color|${DECISION}|--csv|${CSV}")
include(${CMAKE_CURRENT_LIST_DIR}/../decision/runtool.cmake)
