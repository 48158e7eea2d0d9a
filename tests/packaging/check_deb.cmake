# Builds the .deb from the configured build tree into a scratch folder and checks its control
# fields (name, version, the run-time packages in Depends next to the scanned shared libraries)
# and its file list.
#
# Inputs: CPACK_COMMAND, CPACK_CONFIG, WORK_DIR, APP_ID, VERSION, EXPECT_COPYRIGHT.

cmake_minimum_required(VERSION 3.24)

foreach(var CPACK_COMMAND CPACK_CONFIG WORK_DIR APP_ID VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_deb.cmake needs -D${var}=...")
    endif()
endforeach()
if(NOT EXISTS "${CPACK_CONFIG}")
    message(FATAL_ERROR "${CPACK_CONFIG} is missing: the packaging rules were not configured")
endif()

set(failures 0)
macro(fail text)
    message(SEND_ERROR "${text}")
    math(EXPR failures "${failures} + 1")
endmacro()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${CPACK_COMMAND}" -G DEB --config "${CPACK_CONFIG}" -B "${WORK_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()
file(GLOB debs "${WORK_DIR}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${WORK_DIR}, found ${count}: ${debs}\n${out}")
endif()
get_filename_component(deb_name "${debs}" NAME)
if(NOT deb_name MATCHES "^meteogram_${VERSION}_[a-z0-9]+\\.deb$")
    fail("package file name ${deb_name}, expected meteogram_${VERSION}_<arch>.deb")
endif()

function(control_field field out_var)
    execute_process(COMMAND dpkg-deb --field "${debs}" ${field}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "dpkg-deb --field ${field} failed")
    endif()
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

control_field(Package package)
control_field(Version version)
control_field(Depends depends_field)
control_field(Section section)
control_field(Maintainer maintainer)
control_field(Description description)
if(NOT package STREQUAL "meteogram")
    fail("Package: '${package}', expected meteogram")
endif()
if(NOT version STREQUAL VERSION)
    fail("Version: '${version}', expected ${VERSION}")
endif()
if(section STREQUAL "" OR maintainer STREQUAL "" OR description STREQUAL "")
    fail("Section, Maintainer and Description must all be set")
endif()

# The run-time packages that no library scan finds must all be named ...
string(REPLACE "," ";" depends_list "${depends_field}")
set(depended)
foreach(entry IN LISTS depends_list)
    if(entry MATCHES "^[ \t]*([a-z0-9][a-z0-9.+-]*)")
        list(APPEND depended "${CMAKE_MATCH_1}")
    endif()
endforeach()
foreach(pkg
        qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models
        qml6-module-qtqml-workerscript qml6-module-qtquick-controls
        qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-window
        qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtquick-shapes
        qt6-image-formats-plugins qt6-qpa-plugins
        fonts-dejavu-core)
    if(NOT pkg IN_LIST depended)
        fail("Depends lacks ${pkg}: ${depends_field}")
    endif()
endforeach()
# ... next to the shared libraries that dpkg-shlibdeps found, with their minimum versions.
if(NOT depends_field MATCHES "libqt6core6 \\(>= [0-9.]+\\)" OR NOT depends_field MATCHES "libc6 \\(>= ")
    fail("Depends lacks the scanned libraries (libqt6core6, libc6): ${depends_field}")
endif()

# The files: the executable, desktop entry, metainfo and icon (and copyright), nothing else.
execute_process(COMMAND dpkg-deb --contents "${debs}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents failed")
endif()
string(REPLACE "\n" ";" listing_lines "${listing}")
set(files)
foreach(line IN LISTS listing_lines)
    # "-rwxr-xr-x root/root 177664 2026-12-17 01:08 ./usr/bin/meteogram": regular files only.
    if(line MATCHES "^-[rwxs-]+ root/root +[0-9]+ [0-9-]+ [0-9:]+ \\./(.+)$")
        list(APPEND files "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[^d]")
        fail("unexpected entry in the package: ${line}")
    endif()
endforeach()
set(expected
    usr/bin/meteogram
    usr/share/applications/${APP_ID}.desktop
    usr/share/metainfo/${APP_ID}.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg)
if(EXPECT_COPYRIGHT)
    list(APPEND expected usr/share/doc/meteogram/copyright)
endif()
list(SORT expected)
list(SORT files)
if(NOT files STREQUAL expected)
    fail("package files differ\nexpected: ${expected}\nfound:    ${files}\n${listing}")
endif()
if(NOT listing MATCHES "\n?-rwxr-xr-x root/root [^\n]* \\./usr/bin/meteogram\n")
    fail("usr/bin/meteogram is not an executable owned by root:\n${listing}")
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} package check(s) failed")
endif()
message(STATUS "${deb_name}: ${depends_field}")
