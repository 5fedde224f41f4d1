# Installs the LV2 component of a build into a staging folder, the way `cmake --install` installs
# it for a user, so that tests can read the installed bundle.
#
#   cmake -Dbuild_dir=<build folder> -Dstaging_dir=<folder> -Dinstalled_bundle=<expected bundle>
#         -P InstallBundle.cmake

foreach(variable IN ITEMS build_dir staging_dir installed_bundle)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "InstallBundle.cmake needs -D${variable}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${staging_dir}")

execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${staging_dir}"
            "${CMAKE_COMMAND}" --install "${build_dir}" --component lv2
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install of the lv2 component failed (${result})")
endif()

if(NOT EXISTS "${installed_bundle}/manifest.ttl" OR NOT EXISTS "${installed_bundle}/dsp.ttl")
    message(FATAL_ERROR "the install did not put the bundle's description into ${installed_bundle}")
endif()
