# Configures the fixture with links that must pass and links that must be refused.
function(configure_fixture links expect)
    set(dir ${WORK_DIR}/fixture-${expect})
    file(REMOVE_RECURSE ${dir})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${dir}
        -DVEXA_SOURCE_DIR=${VEXA_SOURCE_DIR} "-DLINKS=${links}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
        message(FATAL_ERROR "allowed links refused (${links}):\n${err}")
    endif()
    if(expect MATCHES "^refuse" AND (rc EQUAL 0 OR NOT err MATCHES "Layering: "))
        message(FATAL_ERROR "upward or sideways links not refused by the check (${links}):\n${err}")
    endif()
endfunction()

configure_fixture("model>widgets;mainwindow>liveview;devices>mainwindow;config_nvr>config_frame;config_camera>config_nvr;appstartup>emap" pass)
configure_fixture("model>devicetree" refuse-upward)
configure_fixture("playback>alarms" refuse-sideways)
configure_fixture("config_frame>config_nvr" refuse-config)
configure_fixture("frame>frame" refuse-self)
