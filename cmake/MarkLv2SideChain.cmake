# Completes the plug-in description that JUCE's LV2 helper writes into <bundle>/dsp.ttl.
#
#   cmake -Dbundle=<path of the .lv2 folder> -P MarkLv2SideChain.cmake
#
# JUCE describes every audio input bus as a port group but marks none of them as a side-chain, so
# hosts offer the side-chain as a plain input. Every input group other than the plug-in's main
# input group gets `pg:sideChainOf <main input group>`, and each of its ports gets the port
# property `lv2:isSideChain`, which is what hosts look for.
#
# JUCE also writes the maker's e-mail address as a bare IRI (`foaf:mbox <name@host>`), which a
# reader resolves against the bundle's folder into a file path; it becomes a mailto: IRI.
#
# The step runs after JUCE's helper on every link of the LV2 target; running it again on a file it
# has already completed changes nothing.

if(NOT DEFINED bundle)
    message(FATAL_ERROR "MarkLv2SideChain.cmake needs -Dbundle=<path of the .lv2 folder>")
endif()

set(dsp_ttl "${bundle}/dsp.ttl")

if(NOT EXISTS "${dsp_ttl}")
    message(FATAL_ERROR "No plug-in description to complete: ${dsp_ttl} does not exist")
endif()

file(READ "${dsp_ttl}" ttl)
set(original "${ttl}")

set(lv2_prefix "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n")
set(pg_prefix "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n")

foreach(prefix IN ITEMS lv2_prefix pg_prefix)
    string(REGEX MATCH "^@prefix [a-z]+:" declaration "${${prefix}}")
    string(FIND "${ttl}" "${declaration}" found)

    if(found EQUAL -1)
        string(PREPEND ttl "${${prefix}}")
    endif()
endforeach()

string(REGEX MATCH "pg:mainInput plug:([A-Za-z0-9_]+) ;" main_input_statement "${ttl}")

if(NOT main_input_statement)
    message(FATAL_ERROR "${dsp_ttl} names no main input group (pg:mainInput); "
                        "the side-chain inputs cannot be told apart from it")
endif()

set(main_group "${CMAKE_MATCH_1}")

# The matches leave out the statement's ";", which would split the list.
string(REGEX MATCHALL "plug:[A-Za-z0-9_]+\n\ta pg:InputGroup" input_group_subjects "${ttl}")

foreach(subject IN LISTS input_group_subjects)
    string(REGEX MATCH "^plug:([A-Za-z0-9_]+)" ignored "${subject}")
    set(group "${CMAKE_MATCH_1}")
    set(header "${subject} ;\n")

    if(group STREQUAL main_group)
        continue()
    endif()

    set(relation "\tpg:sideChainOf plug:${main_group} ;\n")
    string(FIND "${ttl}" "${header}${relation}" already_related)

    if(already_related EQUAL -1)
        string(REPLACE "${header}" "${header}${relation}" ttl "${ttl}")
    endif()

    set(membership "\t\tpg:group plug:${group} ;\n")
    set(property "\t\tlv2:portProperty lv2:isSideChain ;\n")
    string(REPLACE "${membership}${property}" "${membership}" ttl "${ttl}")
    string(REPLACE "${membership}" "${membership}${property}" ttl "${ttl}")
endforeach()

# An IRI without a scheme is a relative reference; a mailbox always has one.
string(REGEX REPLACE "foaf:mbox <([^:<>]+)>" "foaf:mbox <mailto:\\1>" ttl "${ttl}")

if(NOT ttl STREQUAL original)
    file(WRITE "${dsp_ttl}" "${ttl}")
endif()
