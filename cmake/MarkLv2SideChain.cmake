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
# reader resolves against the bundle's folder into a file path; it becomes a mailto: IRI. And it
# gives the scale points of choice and toggle parameters their positions between 0 and 1 rather
# than values in the parameter's own units; they get the values.
#
# And the UI's ui:noUserResize goes into manifest.ttl as well (see the end of this file).
#
# The step runs after JUCE's helper on every link of the LV2 target; running it again on files it
# has already completed changes nothing.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED bundle)
    message(FATAL_ERROR "MarkLv2SideChain.cmake needs -Dbundle=<path of the .lv2 folder>")
endif()

# Puts `line` right after each `header` in the text held by the variable `text_var`, unless it
# already stands there, so that running the step again changes nothing.
function(insert_once_after text_var header line)
    string(FIND "${${text_var}}" "${header}${line}" already_there)

    if(already_there EQUAL -1)
        string(REPLACE "${header}" "${header}${line}" text "${${text_var}}")
        set(${text_var} "${text}" PARENT_SCOPE)
    endif()
endfunction()

set(dsp_ttl "${bundle}/dsp.ttl")

set(manifest_ttl "${bundle}/manifest.ttl")
set(ui_ttl "${bundle}/ui.ttl")

foreach(description IN ITEMS dsp_ttl manifest_ttl ui_ttl)
    if(NOT EXISTS "${${description}}")
        message(FATAL_ERROR "No plug-in description to complete: ${${description}} does not exist")
    endif()
endforeach()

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

    insert_once_after(ttl "${header}" "\tpg:sideChainOf plug:${main_group} ;\n")

    set(membership "\t\tpg:group plug:${group} ;\n")
    set(property "\t\tlv2:portProperty lv2:isSideChain ;\n")
    string(REPLACE "${membership}${property}" "${membership}" ttl "${ttl}")
    string(REPLACE "${membership}" "${membership}${property}" ttl "${ttl}")
endforeach()

# An IRI without a scheme is a relative reference; a mailbox always has one.
string(REGEX REPLACE "foaf:mbox <([^:<>]+)>" "foaf:mbox <mailto:\\1>" ttl "${ttl}")

# Scale points: JUCE gives each point of a choice or toggle the position of its choice between 0
# and 1, but hosts take rdf:value in the parameter's own units, as they do lv2:minimum, lv2:maximum
# and every value they send. Offered as a menu, "Sidechain" (position 1/6) selected Noise. The
# points come in choice order, evenly spaced over the range, so the k-th of n points of a range
# minimum..maximum gets minimum + k (maximum - minimum) / (n - 1): the choice index itself.
set(described "")
set(rest "${ttl}")

while(TRUE)
    string(FIND "${rest}" "\tlv2:scalePoint [" points_start)

    if(points_start EQUAL -1)
        break()
    endif()

    # The parameter's range is written just before its scale points.
    string(SUBSTRING "${rest}" 0 ${points_start} before_points)
    string(SUBSTRING "${rest}" ${points_start} -1 rest)
    string(REGEX MATCHALL "lv2:(minimum|maximum) [^ ;\t\n]+" bounds "${before_points}")
    list(LENGTH bounds num_bounds)

    if(num_bounds LESS 2)
        message(FATAL_ERROR "${dsp_ttl}: scale points without the range of their parameter")
    endif()

    list(GET bounds -2 minimum)
    list(GET bounds -1 maximum)
    string(REPLACE "lv2:minimum " "" minimum "${minimum}")
    string(REPLACE "lv2:maximum " "" maximum "${maximum}")

    # The list of points ends the parameter's statement.
    string(FIND "${rest}" "] .\n" points_end)

    if(points_end EQUAL -1)
        message(FATAL_ERROR "${dsp_ttl}: a list of scale points does not end")
    endif()

    math(EXPR points_end "${points_end} + 4")
    string(SUBSTRING "${rest}" 0 ${points_end} points)
    string(SUBSTRING "${rest}" ${points_end} -1 rest)

    string(REGEX MATCHALL "rdf:value [^ ;\t\n]+" values "${points}")
    list(LENGTH values num_points)
    list(GET values -1 last_value)

    # Positions end at 1; values already in the parameter's units end at its maximum.
    if(NOT (last_value STREQUAL "rdf:value 1" OR last_value STREQUAL "rdf:value ${maximum}")
       OR NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$" OR num_points LESS 2)
        message(FATAL_ERROR "${dsp_ttl}: scale points of the range ${minimum} to ${maximum} "
                            "are not choice positions (the last is '${last_value}')")
    endif()

    set(rewritten "")
    set(index 0)

    foreach(value IN LISTS values)
        math(EXPR spread "${index} * (${maximum} - ${minimum})")
        math(EXPR steps "${num_points} - 1")
        math(EXPR remainder "${spread} % ${steps}")

        if(NOT remainder EQUAL 0)
            message(FATAL_ERROR "${dsp_ttl}: ${num_points} scale points do not divide the range "
                                "${minimum} to ${maximum} into whole steps")
        endif()

        math(EXPR plain "${minimum} + ${spread} / ${steps}")
        string(FIND "${points}" "${value} ;" position)
        string(SUBSTRING "${points}" 0 ${position} head)
        string(LENGTH "${value}" value_length)
        math(EXPR tail_start "${position} + ${value_length}")
        string(SUBSTRING "${points}" ${tail_start} -1 points)
        string(APPEND rewritten "${head}rdf:value ${plain}")
        math(EXPR index "${index} + 1")
    endforeach()

    string(APPEND described "${before_points}${rewritten}${points}")
endwhile()

set(ttl "${described}${rest}")

if(NOT ttl STREQUAL original)
    file(WRITE "${dsp_ttl}" "${ttl}")
endif()

# The window's size belongs to the UI: it has a corner grip of its own and asks the host for each
# size through ui:resize. JUCE says so (ui:noUserResize) in ui.ttl, but hosts decide whether their
# window is user-resizable from what they have read, and lilv reads manifest.ttl and the plug-in's
# own files, not the files a UI's description refers to. Ardour 7 and jalv then make the window
# user-resizable, and a GTK window that the user may resize takes a larger request but keeps its
# size on a smaller one: the window grew with the grip and never shrank (suil's socket even gave
# the editor the old size back). Read from the manifest, the window is not user-resizable and
# takes each size the UI asks for, smaller ones too.
file(READ "${ui_ttl}" ui_description)

if(ui_description MATCHES "lv2:optionalFeature[^;.]*ui:noUserResize")
    file(READ "${manifest_ttl}" manifest)
    set(original_manifest "${manifest}")
    string(REGEX MATCH "<[^<>]+>\n\ta ui:X11UI ;\n" ui_entry "${manifest}")

    if(NOT ui_entry)
        message(FATAL_ERROR "${manifest_ttl} has no entry for the X11 UI of the plug-in")
    endif()

    insert_once_after(manifest "${ui_entry}" "\tlv2:optionalFeature ui:noUserResize ;\n")

    if(NOT manifest STREQUAL original_manifest)
        file(WRITE "${manifest_ttl}" "${manifest}")
    endif()
endif()
