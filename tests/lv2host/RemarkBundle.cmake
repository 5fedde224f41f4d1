# Runs the side-chain marking once more on a copy of a built bundle's description, which the build
# has already completed, and fails when that changes anything: the step must be safe to repeat.
#
#   cmake -Dbundle=<built .lv2 folder> -Dscratch_dir=<folder> -Dmark_script=<MarkLv2SideChain.cmake>
#         -P RemarkBundle.cmake

foreach(variable IN ITEMS bundle scratch_dir mark_script)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "RemarkBundle.cmake needs -D${variable}=...")
    endif()
endforeach()

if(NOT EXISTS "${mark_script}")
    message(FATAL_ERROR "no marking script at '${mark_script}'")
endif()

file(REMOVE_RECURSE "${scratch_dir}")
file(MAKE_DIRECTORY "${scratch_dir}")

foreach(description IN ITEMS dsp.ttl manifest.ttl ui.ttl)
    file(COPY_FILE "${bundle}/${description}" "${scratch_dir}/${description}")
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" "-Dbundle=${scratch_dir}" -P "${mark_script}" RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the marking step failed on an already marked description (${result})")
endif()

file(READ "${bundle}/dsp.ttl" built)
file(READ "${scratch_dir}/dsp.ttl" remarked)

string(FIND "${built}" "lv2:isSideChain" marked)

if(marked EQUAL -1)
    message(FATAL_ERROR "${bundle}/dsp.ttl is not marked: the build did not run the marking step")
endif()

if(NOT built STREQUAL remarked)
    message(FATAL_ERROR "marking the built description again changed it")
endif()

file(READ "${bundle}/manifest.ttl" built_manifest)
file(READ "${scratch_dir}/manifest.ttl" remarked_manifest)

if(NOT built_manifest STREQUAL remarked_manifest)
    message(FATAL_ERROR "completing the built manifest again changed it")
endif()
