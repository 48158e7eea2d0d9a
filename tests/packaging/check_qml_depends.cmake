# Follows the QML imports of the app's own QML files through the imports of the Qt modules
# they reach (their qmldir files and QML files), asks dpkg which Debian package ships each
# module, and checks that the .deb's Depends names every one of those packages.
#
# Inputs: SOURCE_DIR (the app's QML sources), CPACK_CONFIG (the generated CPackConfig.cmake),
# QTPATHS (Qt's qtpaths tool, to find the QML module directory).

cmake_minimum_required(VERSION 3.24)

foreach(var SOURCE_DIR CPACK_CONFIG QTPATHS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_qml_depends.cmake needs -D${var}=...")
    endif()
endforeach()

if(NOT EXISTS "${CPACK_CONFIG}")
    message(FATAL_ERROR "${CPACK_CONFIG} is missing: the packaging rules were not configured")
endif()
include("${CPACK_CONFIG}")
string(REPLACE "," ";" depends "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
set(depended)
foreach(entry IN LISTS depends)
    # "name (>= version)" or "name | other": the first name counts.
    if(entry MATCHES "^[ \t]*([a-z0-9][a-z0-9.+-]*)")
        list(APPEND depended "${CMAKE_MATCH_1}")
    endif()
endforeach()

execute_process(COMMAND "${QTPATHS}" --query QT_INSTALL_QML
    OUTPUT_VARIABLE qml_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT IS_DIRECTORY "${qml_dir}")
    message(FATAL_ERROR "cannot find Qt's QML module directory (qtpaths said '${qml_dir}')")
endif()

# Module names imported by a QML file: `import QtQuick.Controls 2.15 as C` gives
# QtQuick.Controls; directory and file imports ("...") are not modules.
function(qml_imports file out_var)
    set(found)
    file(STRINGS "${file}" hits REGEX "^[ \t]*import[ \t]+[A-Za-z][A-Za-z0-9_.]*")
    foreach(hit IN LISTS hits)
        string(REGEX REPLACE "^[ \t]*import[ \t]+([A-Za-z][A-Za-z0-9_.]*).*$" "\\1" name "${hit}")
        list(APPEND found "${name}")
    endforeach()
    set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE app_qml "${SOURCE_DIR}/*.qml")
set(queue)
foreach(f IN LISTS app_qml)
    qml_imports("${f}" names)
    list(APPEND queue ${names})
endforeach()
list(REMOVE_DUPLICATES queue)
list(REMOVE_ITEM queue Meteogram)
if(NOT queue)
    message(FATAL_ERROR "found no QML imports under ${SOURCE_DIR}")
endif()

set(seen)
set(failures 0)
set(needed_packages)
while(queue)
    list(POP_FRONT queue module)
    if(module IN_LIST seen)
        continue()
    endif()
    list(APPEND seen "${module}")
    string(REPLACE "." "/" rel "${module}")
    set(dir "${qml_dir}/${rel}")
    if(NOT EXISTS "${dir}/qmldir")
        message(SEND_ERROR "QML module ${module} is not installed (no ${dir}/qmldir)")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()

    execute_process(COMMAND dpkg-query -S "${dir}/qmldir"
        OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0 OR NOT owner MATCHES "^([^:,]+)")
        message(SEND_ERROR "no Debian package ships ${dir}/qmldir (QML module ${module})")
        math(EXPR failures "${failures} + 1")
    else()
        set(pkg "${CMAKE_MATCH_1}")
        list(APPEND needed_packages "${pkg}")
        if(NOT pkg IN_LIST depended)
            message(SEND_ERROR "QML module ${module} comes from ${pkg}, which the .deb does not depend on")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()

    # Required (not optional) imports and dependencies in qmldir, and imports of its QML files.
    file(STRINGS "${dir}/qmldir" lines)
    foreach(line IN LISTS lines)
        if(line MATCHES "^(default[ \t]+)?(import|depends)[ \t]+([A-Za-z][A-Za-z0-9_.]*)")
            list(APPEND queue "${CMAKE_MATCH_3}")
        endif()
    endforeach()
    file(GLOB module_qml "${dir}/*.qml")
    foreach(f IN LISTS module_qml)
        qml_imports("${f}" names)
        list(APPEND queue ${names})
    endforeach()
endwhile()

list(REMOVE_DUPLICATES needed_packages)
list(SORT needed_packages)
list(SORT seen)
string(REPLACE ";" ", " seen_text "${seen}")
string(REPLACE ";" ", " needed_text "${needed_packages}")
message(STATUS "QML modules reached: ${seen_text}")
message(STATUS "their packages: ${needed_text}")
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} QML module(s) not covered by the package dependencies")
endif()
