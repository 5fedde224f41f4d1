# Typesets the user manual: groff -ms with its PDF extensions and tables, A4, UTF-8 input. Run
# in the folder of the pictures, which the manual names without a path; <fonts> is a font folder
# whose devpdf/download names the files of the fonts to embed. Any warning of groff's fails the
# build, so that a mistake in the source shows rather than a page that looks wrong, and so does a
# font left out of the PDF, which would read differently wherever it is not installed.
#
#   cmake -Dgroff=<groff> -Dsource=<manual.ms> -Dpictures=<folder> -Dfonts=<folder> -Doutput=<pdf>
#         -P BuildManual.cmake

set(partial "${output}.part")

execute_process(
    COMMAND "${groff}" -k -t -mspdf -Tpdf -dpaper=a4 -P-pa4 -F "${fonts}" "${source}"
    WORKING_DIRECTORY "${pictures}"
    OUTPUT_FILE "${partial}"
    ERROR_VARIABLE messages
    RESULT_VARIABLE result)

if(NOT result EQUAL 0 OR NOT messages STREQUAL "")
    file(REMOVE "${partial}")
    message(FATAL_ERROR "groff failed on ${source} (${result}):\n${messages}")
endif()

# gropdf writes each font's descriptor as uncompressed lines, and an embedded font's descriptor
# holds a /FontFile entry.
file(STRINGS "${partial}" descriptors REGEX "^/Type /FontDescriptor")
file(STRINGS "${partial}" font_files REGEX "^/FontFile[23]? ")
list(LENGTH descriptors described)
list(LENGTH font_files embedded)
if(described EQUAL 0 OR NOT embedded EQUAL described)
    file(REMOVE "${partial}")
    message(FATAL_ERROR "groff embedded ${embedded} of the ${described} fonts of ${source}; every font the manual "
                        "uses needs its file named in ${fonts}/devpdf/download (docs/manual/CMakeLists.txt).")
endif()

file(RENAME "${partial}" "${output}")
