# Checks in the build graph that building a plug-in bundle's own target, as packagers and hosts'
# build scripts do (`cmake --build <dir> --target Quoral_VST3`), copies the user manual into that
# bundle, so that `cmake --install` installs the bundle with its manual.
#
#   cmake -Dninja=<ninja> -Dbuild=<build folder> -Dmanual=<manual PDF>
#         -Dbundles=<target>=<folder>;... -P BundleTargetsCarryTheManual.cmake
#
# Asks Ninja for every command that building each target from scratch runs; a build by another
# generator has no such graph to ask, and the test skips (exit code 77).

if(NOT ninja MATCHES "ninja")
    message("SKIP: the build is not a Ninja build")
    cmake_language(EXIT 77)
endif()

set(missing)

foreach(bundle IN LISTS bundles)
    string(REPLACE "=" ";" bundle "${bundle}")
    list(GET bundle 0 target)
    list(GET bundle 1 folder)

    execute_process(COMMAND "${ninja}" -C "${build}" -t commands "${target}"
        OUTPUT_VARIABLE commands
        RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ninja could not list the commands of ${target} (exit ${result})")
    endif()

    string(REPLACE "\n" ";" commands "${commands}")
    set(copies_manual FALSE)

    foreach(command IN LISTS commands)
        string(FIND "${command}" "copy_if_different \"${manual}\" ${folder}" position)

        if(NOT position EQUAL -1)
            set(copies_manual TRUE)
        endif()
    endforeach()

    if(copies_manual)
        message("${target}: copies the manual into ${folder}")
    else()
        list(APPEND missing "${target}")
        message("${target}: no command copies ${manual} into ${folder}")
    endif()
endforeach()

if(missing)
    message(FATAL_ERROR "Built alone, these bundles would have no manual: ${missing}")
endif()
