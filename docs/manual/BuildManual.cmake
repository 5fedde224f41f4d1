# Typesets the user manual: groff -ms with its PDF extensions and tables, A4, UTF-8 input. Run
# in the folder of the pictures, which the manual names without a path. Any warning of groff's
# fails the build, so that a mistake in the source shows rather than a page that looks wrong.
#
#   cmake -Dgroff=<groff> -Dsource=<manual.ms> -Dpictures=<folder> -Doutput=<pdf> -P BuildManual.cmake

set(partial "${output}.part")

execute_process(
    COMMAND "${groff}" -k -t -mspdf -Tpdf -dpaper=a4 -P-pa4 "${source}"
    WORKING_DIRECTORY "${pictures}"
    OUTPUT_FILE "${partial}"
    ERROR_VARIABLE messages
    RESULT_VARIABLE result)

if(NOT result EQUAL 0 OR NOT messages STREQUAL "")
    file(REMOVE "${partial}")
    message(FATAL_ERROR "groff failed on ${source} (${result}):\n${messages}")
endif()

file(RENAME "${partial}" "${output}")
