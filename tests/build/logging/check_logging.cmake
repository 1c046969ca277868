# Fails when a source of the client, the adapter or the tools writes through a bare qDebug():
# developer traces go through the subsystems' logging categories (qCDebug), which are off
# unless QT_LOGGING_RULES switches them on, so the error output stays quiet in normal use.
set(found "")
foreach(folder src adapter tools)
    file(GLOB_RECURSE sources "${VEXA_SOURCE_DIR}/${folder}/*.cpp"
                              "${VEXA_SOURCE_DIR}/${folder}/*.h")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" lines REGEX "(^|[^A-Za-z_])qDebug[ \t]*\\(")
        if(lines)
            file(RELATIVE_PATH relative "${VEXA_SOURCE_DIR}" "${source}")
            list(APPEND found "${relative}")
        endif()
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n  " listed)
    message(FATAL_ERROR "bare qDebug() outside a logging category in:\n  ${listed}")
endif()
message(STATUS "no bare qDebug() in src, adapter or tools")
