# Warning, sanitizer and link-time optimisation settings for QUORAL's own targets only. Nothing
# here touches CMAKE_CXX_FLAGS, so JUCE and other dependencies keep their own flags.

add_library(quoral_warnings INTERFACE)
target_compile_options(quoral_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    $<$<BOOL:${QUORAL_WARNINGS_AS_ERRORS}>:-Werror>)

# Under AddressSanitizer GCC 12 reports -Wmaybe-uninitialized for code it instruments (members of
# std::optional and std::function inside std::regex, for instance) that the same compiler finds
# clean without the instrumentation. The builds without AddressSanitizer keep the warning.
if(QUORAL_SANITIZE MATCHES "address")
    target_compile_options(quoral_warnings INTERFACE -Wno-maybe-uninitialized)
endif()

# GCC's "undefined" leaves out float-cast-overflow: a NaN, an infinity or an out-of-range value
# converted to an integer (a pixel, an index, a count) is undefined behaviour that it would let by.
add_library(quoral_sanitize INTERFACE)
if(QUORAL_SANITIZE)
    set(quoral_sanitizers "${QUORAL_SANITIZE}")
    if(QUORAL_SANITIZE MATCHES "undefined")
        string(APPEND quoral_sanitizers ",float-cast-overflow")
    endif()
    target_compile_options(quoral_sanitize INTERFACE -fsanitize=${quoral_sanitizers} -fno-omit-frame-pointer)
    target_link_options(quoral_sanitize INTERFACE -fsanitize=${quoral_sanitizers})
endif()

# The tests' own code in a sanitized build compiles without optimisation, with every check kept.
# The product's code keeps the build's -O1; the tests' large GoogleTest files are where the
# instrumentation's optimisation time goes (ProcessorTest.cpp under AddressSanitizer and UBSan: 36 s
# at -O0, 80 s at -O1, on one core), and they run in seconds either way.
add_library(quoral_test_code INTERFACE)
if(QUORAL_SANITIZE)
    target_compile_options(quoral_test_code INTERFACE -O0)
endif()

# Which sanitizers JUCE's own sources get, where the plug-in's targets compile them (the shared
# code, the format wrappers and JUCE's LV2 helper, all made in the folder of `target`):
# - ThreadSanitizer: all of it. It has to see every access and every lock of every thread,
#   JUCE's included, or it reports JUCE's own synchronisation as races.
# - AddressSanitizer and the undefined-behaviour checks: none. They look for faults in the code
#   they instrument, and ours is instrumented: our sources, and JUCE's inline functions and
#   templates where our code uses them. The runtime is linked all the same, so every allocation,
#   JUCE's too, sits between poisoned bytes and is checked for leaks and use after free when our
#   code touches it, and memcpy and friends are checked wherever they are called. What goes
#   unseen is a fault inside JUCE's own compiled code, which is not ours to mend; instrumenting
#   it would triple JUCE's compile time (juce_gui_basics.cpp alone: 294 CPU-seconds instead of 78).
function(quoral_choose_framework_sanitizers target modules_dir)
    if(QUORAL_SANITIZE AND NOT QUORAL_SANITIZE STREQUAL "thread")
        file(GLOB_RECURSE framework_sources "${modules_dir}/*.cpp")
        set_source_files_properties(${framework_sources} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
    endif()
endfunction()

# Link-time optimisation of Release builds, as JUCE recommends, with the link's code generation
# spread over the machine's cores. JUCE's own flags (a bare -flto) make GCC compile the 50-odd
# partitions of every plug-in format's link one after the other, which was half of a Release
# build. The partitions, and so the code, are the same either way.
add_library(quoral_lto INTERFACE)
target_compile_options(quoral_lto INTERFACE $<$<CONFIG:Release>:-flto=auto>)
target_link_options(quoral_lto INTERFACE $<$<CONFIG:Release>:-flto=auto>)

# Precompiled headers for our targets' own files. Much of the time of compiling one of our files
# that includes JUCE goes to reading JUCE's headers (a GUI test: 8.7 s alone, 5.1 s with them
# precompiled), and a build compiles some two hundred such files, three times in CI. On two cores
# a whole build gains less, 6 to 8 %: every file maps the header's ~400 MB, which costs system
# time, and files that include little got slower. Each
# target gets its own precompiled header, made with exactly its own flags, from the headers
# named here: JUCE's modules as the plug-in uses them (`framework`), GoogleTest (`test`), and
# the standard headers that most of our files include. A file that must set a switch before it
# includes JUCE (the X headers of juce_gui_basics, say) opts out with SKIP_PRECOMPILE_HEADERS.
#
#   quoral_precompile_headers(<target> [framework] [test])
function(quoral_precompile_headers target)
    if(NOT QUORAL_PRECOMPILE_HEADERS)
        return()
    endif()
    set(headers <algorithm> <atomic> <cmath> <functional> <memory> <optional> <string> <vector>)
    if("framework" IN_LIST ARGN)
        list(APPEND headers <juce_audio_utils/juce_audio_utils.h> <juce_dsp/juce_dsp.h>
            <juce_opengl/juce_opengl.h>)
    endif()
    if("test" IN_LIST ARGN)
        list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
