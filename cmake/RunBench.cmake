# With PROGRAM: runs one benchmark (NAME) on the offscreen platform. A failure is said with the
# benchmark's name and noted in FAILURES; the step itself succeeds, so that the benchmarks after
# it still run. Without PROGRAM: the bench target's last step, failing when any benchmark did.
if(PROGRAM)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        VEXA_FLEET_QUIET=1 ${PROGRAM} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message("${NAME} FAILED (exit status: ${result})")
        file(APPEND ${FAILURES} "${NAME} (exit status: ${result})\n")
    endif()
    return()
endif()
if(EXISTS ${FAILURES})
    file(READ ${FAILURES} failed)
    message(FATAL_ERROR "benchmarks that failed:\n${failed}")
endif()
message("every benchmark ran to its end")
