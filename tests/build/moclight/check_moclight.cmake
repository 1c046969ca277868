# The moc rule's check on the sources, and on planted headers it must refuse: every planted file
# is reported and nothing of the clean ones is.
function(run_check expect)
    execute_process(COMMAND ${PYTHON} ${CHECK} ${ARGN}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(out "${out}" PARENT_SCOPE)
    if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
        message(FATAL_ERROR "moc needs include paths for:\n${out}${err}")
    endif()
    if(expect STREQUAL "refuse" AND NOT rc EQUAL 1)
        message(FATAL_ERROR "planted uses not refused (exit ${rc}):\n${out}${err}")
    endif()
endfunction()

run_check(pass ${VEXA_SOURCE_DIR}/src ${VEXA_SOURCE_DIR}/adapter ${VEXA_SOURCE_DIR}/tests
    ${VEXA_SOURCE_DIR}/bench ${VEXA_SOURCE_DIR}/tools --exclude ${FIXTURE})
run_check(pass ${FIXTURE}/clean)
run_check(refuse ${FIXTURE}/planted)
file(GLOB planted RELATIVE ${FIXTURE}/planted ${FIXTURE}/planted/*.h)
foreach(name ${planted})
    if(NOT out MATCHES "/${name}:[0-9]+: ")
        message(FATAL_ERROR "planted ${name} not reported:\n${out}")
    endif()
endforeach()
list(LENGTH planted count)
if(NOT out MATCHES "\n${count} uses moc cannot resolve")
    message(FATAL_ERROR "expected ${count} findings, one a planted file:\n${out}")
endif()
message(STATUS "moc needs no include path; ${count} planted uses refused")
