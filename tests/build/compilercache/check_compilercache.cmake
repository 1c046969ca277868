# The compiler cache is shared by every work tree on the machine. A developer saves a header (a
# class gains a member) while a file that includes it compiles: the cache must not keep an object
# of one version of the header under the other's name, or a later build links objects that lay
# the class out differently and crashes (in the class's destructor, say).
#
# A stand-in compiler runs the real one and, the first time, saves the header's other version
# right after. A program built from the cache then returns the size of the class it was compiled
# with, which must be the size the header now gives.
set(dir ${WORK_DIR}/race)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/src ${dir}/bin)
file(WRITE ${dir}/small.h "struct Dev { int a; int b; };\n")
file(WRITE ${dir}/large.h "struct Dev { int a; long long extra; int b; };\n")
file(WRITE ${dir}/src/use.cpp "#include \"dev.h\"\nint main() { return int(sizeof(Dev)); }\n")
# Named like the compiler, so the cache treats it as one.
file(WRITE ${dir}/bin/g++ "#!/bin/sh\n\"${COMPILER}\" \"$@\"\nrc=$?\n"
    "if [ -f '${dir}/save-now' ]; then\n"
    "  rm '${dir}/save-now'; cp '${dir}/large.h' '${dir}/src/dev.h'\nfi\n"
    "exit $rc\n")
file(CHMOD ${dir}/bin/g++ PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The header as a checkout leaves it: written a while before the build.
function(use_header version)
    file(COPY_FILE ${dir}/${version}.h ${dir}/src/dev.h)
    string(TIMESTAMP now "%s" UTC)
    math(EXPR before "${now} - 10")
    execute_process(COMMAND touch -d @${before} ${dir}/src/dev.h)
endfunction()

# Compiles through the cache with the build's settings (a cache folder of its own), links and
# runs; `size` is what the program returns.
function(build_and_run name size)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${SETTINGS} CCACHE_DIR=${dir}/cache
            CCACHE_BASEDIR=${dir}/src ${CCACHE} ${dir}/bin/g++ -O1 -MD -MT ${name}.o
            -MF ${name}.d -c use.cpp -o ${name}.o
        WORKING_DIRECTORY ${dir}/src RESULT_VARIABLE compiled ERROR_VARIABLE errors)
    if(NOT compiled EQUAL 0)
        message(FATAL_ERROR "${name}: the compile failed: ${errors}")
    endif()
    execute_process(COMMAND ${COMPILER} ${name}.o -o ${name} WORKING_DIRECTORY ${dir}/src
        RESULT_VARIABLE linked)
    if(NOT linked EQUAL 0)
        message(FATAL_ERROR "${name}: the link failed")
    endif()
    execute_process(COMMAND ${dir}/src/${name} RESULT_VARIABLE returned)
    set(${size} ${returned} PARENT_SCOPE)
endfunction()

use_header(small)
file(TOUCH ${dir}/save-now)
build_and_run(racing ignored)

set(failures "")
foreach(version small large)
    use_header(${version})
    build_and_run(${version} got)
    if(version STREQUAL "small")
        set(want 8)
    else()
        set(want 24)
    endif()
    if(NOT got EQUAL want)
        list(APPEND failures "the ${version} header built a class of ${got} bytes, not ${want}")
    endif()
endforeach()
if(failures)
    list(JOIN failures "; " listed)
    message(FATAL_ERROR "the compiler cache returned an object of another header: ${listed}")
endif()
message(STATUS "a header saved during a compile leaves no object of the wrong version")
