# The layering check: a library links only libraries below it, so that sixteen subsystems can land
# without a cycle or an upward shortcut. Runs at configure time over every library that exists.
#
# Ranks from the bottom. Page libraries share one rank and may not link each other, except the
# remote configuration stack: config_nvr may link config_frame, the other configuration
# libraries may link both, and config_setup (the registrations) links them all.
set(VEXA_LAYER_RANKS
    kvadapter=0 common=1 frame=2 widgets=3 model=4 devicetree=5 liveview=6 mainwindow=7
    playback=8 alarms=8 devices=8 account=8 recording=8 localplayback=8 emap=8
    config_frame=8 config_nvr=8 config_general=8 config_system=8 config_camera=8 config_setup=8
    appstartup=9)
set(VEXA_LAYER_PAGE_RANK 8)
set(VEXA_LAYER_ALLOWED_PAGE_PAIRS
    config_nvr>config_frame
    config_general>config_frame config_general>config_nvr
    config_system>config_frame config_system>config_nvr
    config_camera>config_frame config_camera>config_nvr
    config_setup>config_frame config_setup>config_nvr config_setup>config_general
    config_setup>config_system config_setup>config_camera)

function(vexa_layer_rank lib out)
    set(rank "")
    foreach(entry ${VEXA_LAYER_RANKS})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 name)
        if(name STREQUAL lib)
            list(GET pair 1 rank)
        endif()
    endforeach()
    set(${out} "${rank}" PARENT_SCOPE)
endfunction()

function(vexa_check_layering)
    set(faults "")
    foreach(entry ${VEXA_LAYER_RANKS})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 lib)
        list(GET pair 1 rank)
        if(NOT TARGET ${lib})
            continue()
        endif()
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(deps ${lib} LINK_LIBRARIES)
        endif()
        if(NOT deps)
            continue()
        endif()
        foreach(dep ${deps})
            vexa_layer_rank(${dep} depRank)
            if(depRank STREQUAL "")
                continue()
            endif()
            if(depRank LESS rank)
                continue()
            endif()
            if(rank EQUAL VEXA_LAYER_PAGE_RANK AND depRank EQUAL VEXA_LAYER_PAGE_RANK
                    AND "${lib}>${dep}" IN_LIST VEXA_LAYER_ALLOWED_PAGE_PAIRS)
                continue()
            endif()
            list(APPEND faults "${lib} (rank ${rank}) links ${dep} (rank ${depRank})")
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "Layering: a library links upward or sideways:\n  ${text}\n"
            "See docs/ARCHITECTURE.md for which library may link which.")
    endif()
endfunction()
