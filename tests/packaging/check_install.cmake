# Installs the build tree into a scratch DESTDIR with prefix /usr and checks the result:
# exactly the expected files, an executable that starts from its installed place, and a desktop
# entry, metainfo and icon that name one another correctly.
#
# Inputs: BINARY_DIR, DESTDIR, APP_ID, VERSION, EXPECT_COPYRIGHT.

cmake_minimum_required(VERSION 3.24)

foreach(var BINARY_DIR DESTDIR APP_ID VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_install.cmake needs -D${var}=...")
    endif()
endforeach()

set(failures 0)
macro(fail text)
    message(SEND_ERROR "${text}")
    math(EXPR failures "${failures} + 1")
endmacro()

# The first group of a pattern in the text held by a variable, or empty when it is absent.
function(first_match text_var pattern out_var)
    set(value "")
    if(${text_var} MATCHES "${pattern}")
        set(value "${CMAKE_MATCH_1}")
    endif()
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${DESTDIR}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${DESTDIR}"
            ${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix /usr
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(root "${DESTDIR}/usr")
set(bin "bin/meteogram")
set(desktop "share/applications/${APP_ID}.desktop")
set(metainfo "share/metainfo/${APP_ID}.metainfo.xml")
set(icon "share/icons/hicolor/scalable/apps/${APP_ID}.svg")

# Exactly these files, nothing else (no tests, tools or libraries).
set(expected ${bin} ${desktop} ${metainfo} ${icon})
if(EXPECT_COPYRIGHT)
    list(APPEND expected "share/doc/meteogram/copyright")
endif()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${DESTDIR}" "${DESTDIR}/*")
set(installed_under_usr)
foreach(f IN LISTS installed)
    if(f MATCHES "^usr/(.*)$")
        list(APPEND installed_under_usr "${CMAKE_MATCH_1}")
    else()
        fail("installed outside the prefix: /${f}")
    endif()
endforeach()
list(SORT installed_under_usr)
if(NOT installed_under_usr STREQUAL expected)
    string(REPLACE ";" "\n  " e "${expected}")
    string(REPLACE ";" "\n  " i "${installed_under_usr}")
    fail("installed files differ\nexpected:\n  ${e}\ninstalled:\n  ${i}")
endif()

# The installed executable loads its libraries and starts from its own place.
if(EXISTS "${root}/${bin}")
    execute_process(COMMAND "${root}/${bin}" --version
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "." "\\." version_re "${VERSION}")
    if(NOT rc EQUAL 0 OR NOT out MATCHES "(^| )${version_re}\n?$")
        fail("installed meteogram --version: exit ${rc}, printed '${out}${err}', expected version ${VERSION}")
    endif()
endif()

# Desktop entry: Exec names the installed executable, Icon the installed icon.
if(EXISTS "${root}/${desktop}")
    file(STRINGS "${root}/${desktop}" lines ENCODING UTF-8 REGEX "^(Exec|Icon)=")
    set(exec "")
    set(icon_name "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^Exec=([^ ]+)")
            set(exec "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^Icon=(.+)$")
            set(icon_name "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(NOT EXISTS "${root}/bin/${exec}" OR exec STREQUAL "")
        fail("desktop entry Exec='${exec}' is not an installed executable in /usr/bin")
    endif()
    if(NOT icon_name STREQUAL APP_ID)
        fail("desktop entry Icon='${icon_name}', expected the application id ${APP_ID}")
    endif()
endif()

# Metainfo: its id, launchable, binary and newest release match what is installed and built.
if(EXISTS "${root}/${metainfo}")
    file(READ "${root}/${metainfo}" xml)
    first_match(xml "<id>([^<]*)</id>" id)
    first_match(xml "<launchable type=\"desktop-id\">([^<]*)</launchable>" launchable)
    first_match(xml "<binary>([^<]*)</binary>" binary)
    # Releases are listed newest first; the newest must be the version being built.
    first_match(xml "<release version=\"([^\"]*)\"" release)
    if(NOT id STREQUAL APP_ID)
        fail("metainfo id '${id}', expected ${APP_ID}")
    endif()
    if(launchable STREQUAL "" OR NOT EXISTS "${root}/share/applications/${launchable}")
        fail("metainfo launchable '${launchable}' is not an installed desktop entry")
    endif()
    if(binary STREQUAL "" OR NOT EXISTS "${root}/bin/${binary}")
        fail("metainfo binary '${binary}' is not installed in /usr/bin")
    endif()
    if(NOT release STREQUAL VERSION)
        fail("newest metainfo release '${release}', expected the project version ${VERSION}")
    endif()
endif()

# Icon: a square SVG document.
if(EXISTS "${root}/${icon}")
    file(READ "${root}/${icon}" svg)
    set(square OFF)
    if(svg MATCHES "<svg[^>]* viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"")
        if(CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
            set(square ON)
        endif()
    endif()
    if(NOT square)
        fail("the icon is not a square SVG document")
    endif()
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} install check(s) failed")
endif()
message(STATUS "installed tree under ${DESTDIR} is complete and consistent")
