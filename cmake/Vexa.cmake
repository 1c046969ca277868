# Every target links the same Qt set so that one precompiled header serves them all.
add_library(vexa_qt INTERFACE)
target_link_libraries(vexa_qt INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network
    Qt6::Xml Qt6::Multimedia Qt6::Svg Qt6::SvgWidgets Qt6::DBus)
target_compile_options(vexa_qt INTERFACE -Wall -Wextra -Wno-unused-parameter)

# One precompiled header of what most files of the tree include, built once and reused by every
# target. Whole modules (<QtWidgets> and the like, 370 MB precompiled) cost more to load on each
# compile step than they save; this set is about half that and measured faster than both the
# whole modules and no header at all. Every file still includes what it uses.
add_library(vexa_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(vexa_pch PUBLIC vexa_qt)
target_precompile_headers(vexa_pch PRIVATE
    <QObject> <QString> <QStringList> <QList> <QVector> <QHash> <QMap> <QSet> <QByteArray>
    <QVariant> <QDateTime> <QMutex> <QPointer> <QDebug> <QFile> <QFileInfo> <QDir> <QTimer>
    <QThread> <QSettings> <QElapsedTimer> <QSqlQuery> <QSqlDatabase> <QSqlError>
    <QAbstractItemModel> <QImage> <QIcon> <QPainter> <QMouseEvent>
    <QApplication> <QWidget> <QFrame> <QLabel> <QPushButton> <QToolButton> <QLineEdit>
    <QCheckBox> <QComboBox> <QMenu> <QHeaderView> <QVBoxLayout> <QHBoxLayout>)

# lld links the test programs, each carrying the libraries' debug information, several times
# faster than the default linker.
find_program(VEXA_LLD ld.lld)
if(VEXA_LLD)
    add_link_options(-fuse-ld=lld)
endif()

function(vexa_use_pch target)
    target_precompile_headers(${target} REUSE_FROM vexa_pch)
endfunction()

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
    vexa_use_pch(${name})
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

# What every test and benchmark program shares: its output folder, the Qt set, the shared
# precompiled header and the program directory's files.
function(vexa_add_program name outdir)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${outdir})
    target_link_libraries(${name} PRIVATE vexa_qt)
    target_compile_definitions(${name} PRIVATE VEXA_PROGRAM_DIR="${VEXA_PROGRAM_DIR}")
    vexa_use_pch(${name})
    add_dependencies(${name} program_files)
endfunction()

# vexa_add_test(name SOURCES files... LIBS libs...)
# One QtTest program under CTest, on the offscreen platform, run from its own scratch folder.
function(vexa_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    vexa_add_program(${name} tests)
    # QtTest stays out of the shared header set: it defines a per-folder macro.
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE VEXA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # Fixtures that tests of several layers share (throw-away homes, database environments).
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    if(NOT VEXA_SANITIZE)
        # A failing check names its file and line itself; the symbols stay for backtraces.
        target_link_options(${name} PRIVATE -Wl,--strip-debug)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # A scratch home of its own, so no test (nor Qt's file dialog history) writes into the real one.
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${home})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;HOME=${home};VEXA_FLEET_QUIET=1")
endfunction()

# vexa_add_bench(name SOURCES files... LIBS libs...)
# Benchmarks are not tests: `make bench` builds and runs them all.
function(vexa_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    vexa_add_program(${name} bench)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
    add_custom_target(run_${name} COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        VEXA_FLEET_QUIET=1 $<TARGET_FILE:${name}> DEPENDS ${name} USES_TERMINAL)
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
