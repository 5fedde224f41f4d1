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

add_library(quoral_sanitize INTERFACE)
if(QUORAL_SANITIZE)
    target_compile_options(quoral_sanitize INTERFACE -fsanitize=${QUORAL_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(quoral_sanitize INTERFACE -fsanitize=${QUORAL_SANITIZE})
endif()

# Link-time optimisation of Release builds, as JUCE recommends, with the link's code generation
# spread over the machine's cores. JUCE's own flags (a bare -flto) make GCC compile the 50-odd
# partitions of every plug-in format's link one after the other, which was half of a Release
# build. The partitions, and so the code, are the same either way.
add_library(quoral_lto INTERFACE)
target_compile_options(quoral_lto INTERFACE $<$<CONFIG:Release>:-flto=auto>)
target_link_options(quoral_lto INTERFACE $<$<CONFIG:Release>:-flto=auto>)
