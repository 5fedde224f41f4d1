# What the plug-in formats need beyond JUCE's own build steps: a complete LV2 description, the
# user manual inside the bundles, a mended VST3 wrapper, and install rules for the LV2 and VST3
# bundles.
#
# `cmake --install <build folder>` puts the bundles under the install prefix, in the folders that
# Linux hosts search (lib/lv2 and lib/vst3); the two cache paths below move them, for example to
# a user's ~/.lv2 and ~/.vst3. Components: `lv2` and `vst3`.

set(QUORAL_LV2_INSTALL_DIR "lib/lv2" CACHE PATH
    "Folder that receives QUORAL.lv2 on install (relative to the install prefix, or absolute)")
set(QUORAL_VST3_INSTALL_DIR "lib/vst3" CACHE PATH
    "Folder that receives QUORAL.vst3 on install (relative to the install prefix, or absolute)")

# In the cache, so that every directory (the tests too) sees it.
set(QUORAL_MARK_LV2_SIDECHAIN_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/MarkLv2SideChain.cmake" CACHE INTERNAL
    "The script that completes the LV2 description")
set(QUORAL_VST3_WRAPPER_PATCH "${CMAKE_CURRENT_LIST_DIR}/JuceVst3WrapperSharedRunLoop.patch" CACHE INTERNAL
    "The mend of JUCE's VST3 wrapper")

# Adds the format steps to the wrappers that juce_add_plugin made for `shared_code_target`.
function(quoral_add_plugin_format_steps shared_code_target)
    set(lv2_target ${shared_code_target}_LV2)
    set(vst3_target ${shared_code_target}_VST3)

    if(TARGET ${lv2_target})
        # JUCE's helper writes the description by loading the plug-in, whose constructor creates
        # the settings file in the user's configuration folder. A build must leave the builder's
        # folders (and X display) alone, so the helper gets a home and a configuration folder of
        # its own inside the build folder, set before it loads the plug-in. A sanitized plug-in
        # loads only into a program built with the same sanitizers.
        if(TARGET juce_lv2_helper)
            target_sources(juce_lv2_helper PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Lv2HelperEnvironment.cpp")
            target_compile_definitions(juce_lv2_helper PRIVATE
                QUORAL_LV2_HELPER_HOME="${CMAKE_CURRENT_BINARY_DIR}/lv2-helper-home")
            target_link_libraries(juce_lv2_helper PRIVATE quoral_sanitize)
        endif()

        # POST_BUILD commands run in the order they were added, so this runs after JUCE's helper
        # has written the bundle's description, on every link of the LV2 target; a change of the
        # script links the target again.
        set_property(TARGET ${lv2_target} APPEND PROPERTY LINK_DEPENDS "${QUORAL_MARK_LV2_SIDECHAIN_SCRIPT}")
        add_custom_command(TARGET ${lv2_target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}"
                "-Dbundle=$<TARGET_FILE_DIR:${lv2_target}>"
                -P "${QUORAL_MARK_LV2_SIDECHAIN_SCRIPT}"
            COMMENT "Completing the LV2 description"
            VERBATIM)

        install(DIRECTORY "$<TARGET_FILE_DIR:${lv2_target}>"
            DESTINATION "${QUORAL_LV2_INSTALL_DIR}"
            COMPONENT lv2
            USE_SOURCE_PERMISSIONS)
    endif()

    if(TARGET ${vst3_target})
        quoral_mend_vst3_wrapper(${vst3_target})

        get_target_property(vst3_bundle ${vst3_target} JUCE_PLUGIN_ARTEFACT_FILE)

        install(DIRECTORY "${vst3_bundle}"
            DESTINATION "${QUORAL_VST3_INSTALL_DIR}"
            COMPONENT vst3
            USE_SOURCE_PERMISSIONS)
    endif()

    quoral_add_manual_to_bundles(${shared_code_target})
endfunction()

# Copies the user manual into the bundles, where the About panel looks first: beside the binary
# in the LV2 bundle, in Contents/Resources of the VST3 bundle. Each bundle's target depends on a
# copying step of its own (`<wrapper target>_Manual`), so that a bundle built alone, as packagers
# and hosts' build scripts do with `--target <shared code target>_VST3`, holds the manual, and
# `cmake --install` installs it with the bundle. The step runs at every build and copies only a
# changed manual, so a change of the manual alone reaches the bundles without linking the plug-in
# again. (The bundles' paths hold generator expressions, which a custom command's outputs may not;
# the wrappers leave files they did not make in their bundles.)
function(quoral_add_manual_to_bundles shared_code_target)
    if(NOT QUORAL_BUILD_MANUAL)
        return()
    endif()

    foreach(format LV2 VST3)
        set(wrapper_target ${shared_code_target}_${format})

        if(NOT TARGET ${wrapper_target})
            continue()
        endif()

        # The binary's folder, named through the target's property: naming the target's file would
        # make this step depend on the target that depends on it.
        set(folder "$<GENEX_EVAL:$<TARGET_PROPERTY:${wrapper_target},LIBRARY_OUTPUT_DIRECTORY>>")

        if(format STREQUAL "VST3")
            set(folder "${folder}/../Resources")
        endif()

        add_custom_target(${wrapper_target}_Manual
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
            COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${QUORAL_MANUAL_PDF}" "${folder}"
            DEPENDS "${QUORAL_MANUAL_PDF}"
            COMMENT "Putting the user manual into the ${format} bundle"
            VERBATIM)
        add_dependencies(${wrapper_target}_Manual QuoralManual)
        add_dependencies(${wrapper_target} ${wrapper_target}_Manual)
    endforeach()
endfunction()

# Compiles the VST3 wrapper of `vst3_target` from a copy of JUCE's wrapper with
# JuceVst3WrapperSharedRunLoop.patch applied (the patch says what it mends). JUCE's files stay as
# installed: the copy sits in the build folder, in a folder layout like the module's, and replaces
# JUCE's wrapper source in the sources that JUCE's wrapper library hands to the plug-in's VST3
# target. The copy gets every property that the original has in the target's folder (the
# sanitizer choice for JUCE's sources, for one), so call this after they are set; it gets one
# include folder more, JUCE's own VST3 folder, where the wrapper's relative includes
# ("../utility/...") find the module's other files. A configuration against a JUCE whose wrapper
# does not take the patch stops with an error.
function(quoral_mend_vst3_wrapper vst3_target)
    set(wrapper_library juce_audio_plugin_client_VST3)
    set(patch_file "${QUORAL_VST3_WRAPPER_PATCH}")

    get_target_property(wrapper_sources ${wrapper_library} INTERFACE_SOURCES)
    set(original_source "${wrapper_sources}")
    list(FILTER original_source INCLUDE REGEX "/juce_audio_plugin_client/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH original_source original_source_count)

    if(NOT original_source_count EQUAL 1)
        message(FATAL_ERROR "Cannot mend JUCE's VST3 wrapper: the sources of JUCE's target "
            "${wrapper_library} (${wrapper_sources}) do not name juce_audio_plugin_client_VST3.cpp "
            "once. This JUCE builds its VST3 wrapper differently from the JUCE that "
            "${patch_file} was made for.")
    endif()

    get_filename_component(client_folder "${original_source}" DIRECTORY)
    set(original_wrapper "${client_folder}/VST3/juce_VST3_Wrapper.cpp")
    set(mended_client_folder "${CMAKE_CURRENT_BINARY_DIR}/mended-juce/juce_audio_plugin_client")
    set(mended_source "${mended_client_folder}/juce_audio_plugin_client_VST3.cpp")
    set(mended_wrapper "${mended_client_folder}/VST3/juce_VST3_Wrapper.cpp")
    set(work_folder "${CMAKE_CURRENT_BINARY_DIR}/mended-juce/patching")

    find_program(QUORAL_PATCH_PROGRAM patch)
    if(NOT QUORAL_PATCH_PROGRAM)
        message(FATAL_ERROR "Cannot mend JUCE's VST3 wrapper: the program 'patch' (Debian's "
            "package patch) is not installed.")
    endif()

    # The installed file has CRLF line endings, which GNU patch will not match against a patch
    # with LF endings; the copy is compiled with LF endings.
    file(READ "${original_wrapper}" wrapper_text)
    string(REPLACE "\r\n" "\n" wrapper_text "${wrapper_text}")
    file(MAKE_DIRECTORY "${work_folder}" "${mended_client_folder}/VST3")
    file(WRITE "${work_folder}/juce_VST3_Wrapper.cpp.orig" "${wrapper_text}")
    file(REMOVE "${work_folder}/juce_VST3_Wrapper.cpp")

    # No fuzz: a wrapper whose lines around the mend changed is a different wrapper, and the mend
    # has to be looked at again rather than placed by a guess.
    execute_process(
        COMMAND "${QUORAL_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=-
            --output "${work_folder}/juce_VST3_Wrapper.cpp"
            "${work_folder}/juce_VST3_Wrapper.cpp.orig" "${patch_file}"
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)

    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "Cannot mend JUCE's VST3 wrapper: ${patch_file} does not apply to the "
            "installed JUCE's ${original_wrapper} (JUCE ${JUCE_VERSION}; the patch was made "
            "for JUCE 7.0.5). GNU patch says:\n${patch_output}\n"
            "Look at how this JUCE's wrapper lets go of a host run loop when one of several "
            "open plug-in views is removed (EventHandler::unregisterHandlerForFrame). If it "
            "still forgets the run loop for all views, make the patch again against this "
            "wrapper; if it mends that itself, remove the patch and quoral_mend_vst3_wrapper.")
    endif()

    # Written only when changed, so that configuring again compiles nothing again.
    file(COPY_FILE "${work_folder}/juce_VST3_Wrapper.cpp" "${mended_wrapper}" ONLY_IF_DIFFERENT)
    configure_file("${original_source}" "${mended_source}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original_wrapper}" "${patch_file}")

    list(REMOVE_ITEM wrapper_sources "${original_source}")
    list(APPEND wrapper_sources "${mended_source}")
    set_property(TARGET ${wrapper_library} PROPERTY INTERFACE_SOURCES "${wrapper_sources}")

    foreach(property COMPILE_DEFINITIONS COMPILE_FLAGS COMPILE_OPTIONS INCLUDE_DIRECTORIES
                     SKIP_PRECOMPILE_HEADERS)
        get_source_file_property(value "${original_source}" TARGET_DIRECTORY ${vst3_target} ${property})
        if(NOT value STREQUAL "NOTFOUND")
            set_source_files_properties("${mended_source}" TARGET_DIRECTORY ${vst3_target}
                PROPERTIES ${property} "${value}")
        endif()
    endforeach()
    set_property(SOURCE "${mended_source}" TARGET_DIRECTORY ${vst3_target}
        APPEND PROPERTY INCLUDE_DIRECTORIES "${client_folder}/VST3")

    # The wrapper compiles the VST3 SDK's sources into itself, and in a link-time optimised build
    # GCC 12 inlines one of them (fstring.cpp's multiByteToWideString) into a constant-propagated
    # copy and warns, at the link, that a memcpy's bound exceeds the largest object, a warning
    # about the SDK's code that looked like an error of the build in every Release build's output.
    # A warning given at the link cannot be switched off for one file, so this file alone (the
    # wrapper and the SDK, none of our code) stays out of the link-time optimisation, and the
    # warning is switched off for it; everything else keeps both.
    set_property(SOURCE "${mended_source}" TARGET_DIRECTORY ${vst3_target}
        APPEND PROPERTY COMPILE_OPTIONS -fno-lto -Wno-stringop-overflow)
endfunction()
