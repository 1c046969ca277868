# Every target links the same Qt set.
add_library(vexa_qt INTERFACE)
target_link_libraries(vexa_qt INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network
    Qt6::Xml Qt6::Multimedia Qt6::Svg Qt6::SvgWidgets Qt6::DBus)
target_compile_options(vexa_qt INTERFACE -Wall -Wextra -Wno-unused-parameter)

# lld links the test programs, each carrying the libraries' debug information, several times
# faster than the default linker.
find_program(VEXA_LLD ld.lld)
if(VEXA_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Several source files of a target compiled as one translation unit: the headers they share are
# read once a batch instead of once a file, which takes most of the build's time away. A file's
# own names (anonymous namespaces, statics, macros) must therefore be unique within its library.
set(VEXA_UNITY_BATCH_SIZE 8 CACHE STRING "Library source files compiled together (0: each alone)")

# vexa_add_library(name [RECURSE] [DEPENDS libs...])
# A static library from every source below the current folder.
function(vexa_add_library name)
    cmake_parse_arguments(ARG "RECURSE" "" "DEPENDS;EXCLUDE" ${ARGN})
    if(ARG_RECURSE)
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    else()
        file(GLOB srcs CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    endif()
    foreach(ex ${ARG_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    if(NOT srcs)
        # A subsystem with nothing built yet still takes part in the dependency chain.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE vexa_qt ${ARG_DEPENDS})
        return()
    endif()
    add_library(${name} STATIC ${srcs})
    if(VEXA_UNITY_BATCH_SIZE GREATER 0)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VEXA_UNITY_BATCH_SIZE})
    endif()
    # The moc step decides from its own dependency file and misses a header that a new glob
    # brought in: when the list of sources changes, its time stamp goes, so that it runs again.
    set(sourceList ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
    string(REPLACE ";" "\n" sourceLines "${srcs}")
    set(previousLines "")
    if(EXISTS ${sourceList})
        file(READ ${sourceList} previousLines)
    endif()
    if(NOT previousLines STREQUAL "${sourceLines}\n")
        file(WRITE ${sourceList} "${sourceLines}\n")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC vexa_qt ${ARG_DEPENDS})
endfunction()

# Puts every direct subfolder of the calling folder on a library's include path, so a library
# grouped by role gains a folder without its CMakeLists.txt changing.
function(vexa_include_subfolders name)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    set(dirs "")
    foreach(child ${children})
        if(IS_DIRECTORY ${child})
            list(APPEND dirs ${child})
        endif()
    endforeach()
    if(NOT dirs)
        return()
    endif()
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${name} INTERFACE ${dirs})
    else()
        target_include_directories(${name} PUBLIC ${dirs})
    endif()
endfunction()

# What every test and benchmark program shares: its output folder, the Qt set and the program
# directory's files.
function(vexa_add_program name outdir)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${outdir})
    target_link_libraries(${name} PRIVATE vexa_qt)
    target_compile_definitions(${name} PRIVATE VEXA_PROGRAM_DIR="${VEXA_PROGRAM_DIR}")
    add_dependencies(${name} program_files)
endfunction()

# Test files compiled together in one translation unit of a test program (see vexa_add_test).
set(VEXA_TEST_BATCH_SIZE 8 CACHE STRING "Test files compiled together (1: each alone)")

# Defines only the tests that carry this label (empty: every test). The sanitizer lane of CI
# builds its tests this way: their programs hold their own files alone, and the target
# vexa_tests_<label> builds them with just the libraries they link.
set(VEXA_TEST_LABEL "" CACHE STRING "Define only the tests with this label (empty: every test)")

# vexa_add_test(name [SOURCES files...] [LIBS libs...] [ENTRY entry] [TIMEOUT s]
#               [INCLUDES dirs...] [DEFINITIONS defs...] [DEPENDS targets...]
#               [ENVIRONMENT vars...] [ARGS arguments...] [ZONES] [LABELS labels...])
# One QtTest test under CTest, on the offscreen platform, run from its own scratch home.
# The tests of one folder below tests/ (tests/config/..., tests/app/...) are built into one
# program, tests_<folder>, compiled several files to a translation unit: each test file is an
# entry of that program (its main renamed, see tests/support/VexaTestEntry.h), and CTest runs
# `tests_<folder> <entry>`, one process a test. ENTRY (default: the first source's base name)
# lets several CTest tests run one file with other ENVIRONMENT or ARGS (QtTest's: test
# functions to run). INCLUDES, DEFINITIONS and DEPENDS apply to the folder's program. ZONES runs
# the test twice more, as <name>_new_york and <name>_kolkata, under a zone behind UTC and one
# ahead of it by a fraction of an hour: every test of record times takes it, since the index
# holds UTC, the device clocks local time, and a fixture that mixes them passes only in UTC.
# LABELS become the CTest labels of every run (`ctest -L label`).
function(vexa_add_test name)
    cmake_parse_arguments(ARG "ZONES" "TIMEOUT;ENTRY"
        "SOURCES;LIBS;INCLUDES;DEFINITIONS;DEPENDS;ENVIRONMENT;ARGS;LABELS" ${ARGN})
    if(VEXA_TEST_LABEL AND NOT VEXA_TEST_LABEL IN_LIST ARG_LABELS)
        return()
    endif()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" folder "${folder}")
    set(program tests_${folder})
    if(NOT TARGET ${program})
        add_executable(${program})
        vexa_add_program(${program} tests)
        target_link_libraries(${program} PRIVATE Qt6::Test vexa_testmain)
        target_compile_definitions(${program} PRIVATE VEXA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        # Fixtures that tests of several layers share (throw-away homes, database environments).
        target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
        # Even at one file a batch, the files go through the unity source, which renames main.
        set_target_properties(${program} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEXA_TEST_BATCH_SIZE}
            UNITY_BUILD_UNIQUE_ID VEXA_TEST_FILE_ID
            UNITY_BUILD_CODE_BEFORE_INCLUDE
                "#include \"VexaTestEntry.h\"\n#define main VEXA_TEST_ENTRY(VEXA_TEST_FILE_ID)"
            UNITY_BUILD_CODE_AFTER_INCLUDE "#undef main")
        if(NOT VEXA_SANITIZE)
            # A failing check names its file and line itself; the symbols stay for backtraces.
            target_link_options(${program} PRIVATE -Wl,--strip-debug)
        endif()
    endif()
    target_sources(${program} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${program} PRIVATE ${ARG_LIBS})
    if(ARG_INCLUDES)
        target_include_directories(${program} PRIVATE ${ARG_INCLUDES})
    endif()
    if(ARG_DEFINITIONS)
        target_compile_definitions(${program} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_DEPENDS)
        add_dependencies(${program} ${ARG_DEPENDS})
    endif()
    if(NOT ARG_ENTRY)
        set(first "")
        foreach(src ${ARG_SOURCES})
            if(src MATCHES "\\.cpp$" AND NOT first)
                get_filename_component(first ${src} NAME_WE)
            endif()
        endforeach()
        if(NOT first)
            message(FATAL_ERROR "vexa_add_test(${name}): no .cpp source and no ENTRY")
        endif()
        set(ARG_ENTRY ${first})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(runs ${name})
    set(zone_${name} "")
    if(ARG_ZONES)
        list(APPEND runs ${name}_new_york ${name}_kolkata)
        set(zone_${name}_new_york TZ=America/New_York)
        set(zone_${name}_kolkata TZ=Asia/Kolkata)
    endif()
    foreach(run ${runs})
        add_test(NAME ${run} COMMAND ${program} ${ARG_ENTRY} ${ARG_ARGS})
        # A scratch home of its own, so no test (nor Qt's file dialog history) writes into the
        # real one.
        set(home ${CMAKE_BINARY_DIR}/test-home/${run})
        file(MAKE_DIRECTORY ${home})
        # QtTest's own watchdog ends a test function after five minutes: on a loaded machine
        # that cut sweeps short before the test's time was up.
        math(EXPR function_ms "${ARG_TIMEOUT} * 1000")
        set(environment QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qt.qpa.*=false HOME=${home}
            VEXA_FLEET_QUIET=1 QTEST_FUNCTION_TIMEOUT=${function_ms} ${ARG_ENVIRONMENT}
            ${zone_${run}})
        set_tests_properties(${run} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "${environment}")
        foreach(label ${ARG_LABELS})
            set_property(TEST ${run} APPEND PROPERTY LABELS ${label})
        endforeach()
    endforeach()
    foreach(label ${ARG_LABELS})
        if(NOT TARGET vexa_tests_${label})
            add_custom_target(vexa_tests_${label})
        endif()
        add_dependencies(vexa_tests_${label} ${program})
    endforeach()
endfunction()

# vexa_add_bench(name SOURCES files... LIBS libs...)
# Benchmarks are not tests: `make bench` builds and runs them all, each to its end.
function(vexa_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    vexa_add_program(${name} bench)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
    # A benchmark that fails names itself and the others still run; the bench target's own
    # step at the end fails when any did (cmake/RunBench.cmake).
    add_custom_target(run_${name} COMMAND ${CMAKE_COMMAND} -DNAME=${name}
        -DPROGRAM=$<TARGET_FILE:${name}> -DFAILURES=${VEXA_BENCH_FAILURES}
        -P ${CMAKE_SOURCE_DIR}/cmake/RunBench.cmake DEPENDS ${name} USES_TERMINAL)
    add_dependencies(run_${name} bench_start)
    add_dependencies(bench run_${name})
endfunction()

# Adds every sub-folder that has a CMakeLists.txt, so a new subsystem needs no edit here.
function(vexa_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Every target's moc runs without include paths (cmake/moc-light.sh.in). Followed includes cost
# each moc run several seconds of parsing Qt's headers, and a build from a warm compiler cache
# still runs every moc. What moc learns from them: the extra includes Qt's headers ask for
# (Q_MOC_INCLUDE) and which argument types are pointers to QObject classes, which it registers
# eagerly; the meta-type array moc writes for every signal and slot argument covers both, so
# queued connections and the test classes work the same.
function(vexa_use_light_moc)
    get_target_property(realMoc Qt6::moc IMPORTED_LOCATION)
    if(NOT realMoc)
        get_target_property(realMoc Qt6::moc LOCATION)
    endif()
    set(VEXA_REAL_MOC ${realMoc})
    set(wrapper ${CMAKE_BINARY_DIR}/moc-light.sh)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-light.sh.in ${wrapper} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${sub})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
                get_target_property(automoc ${target} AUTOMOC)
                if(automoc)
                    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
                endif()
            endif()
        endforeach()
    endwhile()
endfunction()
