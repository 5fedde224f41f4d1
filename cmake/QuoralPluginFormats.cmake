# What the plug-in formats need beyond JUCE's own build steps: a complete LV2 description, the
# user manual inside the bundles, and install rules for the LV2 and VST3 bundles.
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
            COMMENT "Marking the side-chain inputs in the LV2 description"
            VERBATIM)

        install(DIRECTORY "$<TARGET_FILE_DIR:${lv2_target}>"
            DESTINATION "${QUORAL_LV2_INSTALL_DIR}"
            COMPONENT lv2
            USE_SOURCE_PERMISSIONS)
    endif()

    if(TARGET ${vst3_target})
        get_target_property(vst3_bundle ${vst3_target} JUCE_PLUGIN_ARTEFACT_FILE)

        install(DIRECTORY "${vst3_bundle}"
            DESTINATION "${QUORAL_VST3_INSTALL_DIR}"
            COMPONENT vst3
            USE_SOURCE_PERMISSIONS)
    endif()

    quoral_add_manual_to_bundles(${shared_code_target})
endfunction()

# Copies the user manual into the bundles, where the About panel looks first: beside the binary
# in the LV2 bundle, in Contents/Resources of the VST3 bundle. A step of its own
# (`<shared code target>_ManualInBundles`, part of the default build, run at every build and
# copying only a changed manual) rather than a step of the wrappers' link, so that a change of the
# manual alone reaches the bundles without linking the plug-in again. (The bundles' paths hold
# generator expressions of their targets, which a custom command's outputs may not.)
function(quoral_add_manual_to_bundles shared_code_target)
    if(NOT QUORAL_BUILD_MANUAL)
        return()
    endif()

    set(commands)

    foreach(format LV2 VST3)
        set(wrapper_target ${shared_code_target}_${format})

        if(NOT TARGET ${wrapper_target})
            continue()
        endif()

        set(folder "$<TARGET_FILE_DIR:${wrapper_target}>")

        if(format STREQUAL "VST3")
            set(folder "${folder}/../Resources")
        endif()

        list(APPEND commands
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
            COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${QUORAL_MANUAL_PDF}" "${folder}")
    endforeach()

    if(commands)
        add_custom_target(${shared_code_target}_ManualInBundles ALL
            ${commands}
            DEPENDS "${QUORAL_MANUAL_PDF}"
            COMMENT "Putting the user manual into the plug-in bundles"
            VERBATIM)
        add_dependencies(${shared_code_target}_ManualInBundles QuoralManual)
    endif()
endfunction()
