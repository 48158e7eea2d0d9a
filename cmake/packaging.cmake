# Linux desktop integration and the Debian package.
#
# `cmake --install build` puts exactly four files in place: the executable, its desktop entry,
# its AppStream metainfo and its scalable icon (and the licence text as the package's copyright
# file once the tree has a LICENSE). Everything lives in the one install component
# "Runtime", and the package is made from that component only, so an install rule that some
# developer tool might add later can never reach the .deb.
#
# `cd build && cpack -G DEB` writes meteogram_<version>_<arch>.deb.

include(GNUInstallDirs)

set(METEOGRAM_APP_ID "io.github.meteogram.viewer")
set(METEOGRAM_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS meteogram
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT Runtime)
install(FILES "${METEOGRAM_PACKAGING_DIR}/${METEOGRAM_APP_ID}.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT Runtime)
install(FILES "${METEOGRAM_PACKAGING_DIR}/${METEOGRAM_APP_ID}.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    COMPONENT Runtime)
install(FILES "${METEOGRAM_PACKAGING_DIR}/${METEOGRAM_APP_ID}.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    COMPONENT Runtime)
# The licence text, where the tree has one, becomes the package's copyright file.
if(EXISTS "${PROJECT_SOURCE_DIR}/LICENSE")
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME copyright
        COMPONENT Runtime)
endif()

# Qt and every other library the executable needs live in the system library directory, so the
# installed executable carries no run path.
set_property(TARGET meteogram PROPERTY INSTALL_RPATH "")

# ---- CPack: one binary .deb ----

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "meteogram")
set(CPACK_PACKAGE_VENDOR "Meteogram Viewer developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Meteogram Viewer developers <meteogram.viewer@gmail.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://meteogram-viewer.github.io/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "48-hour weather meteograms for North-West Russia, Belarus and Poland")
# Long description: Debian wants lines well under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Прогноз погоды (Weather forecast) shows the 48-hour meteogram that a\n\
numerical weather model service publishes for the grid cell of a chosen\n\
city: temperature, clouds, precipitation, wind and pressure on one\n\
picture, with Russian captions laid over it.\n\
\n\
Cities of North-West Russia, Belarus and Poland can be marked as\n\
favourites and stepped through; the picture can be panned and zoomed.\n\
The interface is in Russian.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM "SHA256")

# Only the Runtime component goes into the package, and it goes in as a single package with
# the plain package name (no component suffix).
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Runtime;/")

set(CPACK_DEBIAN_PACKAGE_NAME "meteogram")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CPACK_PACKAGE_HOMEPAGE_URL}")

# dpkg-shlibdeps finds the shared libraries (the Qt libraries, libstdc++6, ...). The QML modules
# and Qt plugins are loaded at run time and no scan sees them, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(METEOGRAM_RUNTIME_PACKAGES
    qml6-module-qtquick
    qml6-module-qtqml
    qml6-module-qtqml-models
    qml6-module-qtqml-workerscript
    qml6-module-qtquick-controls
    qml6-module-qtquick-templates
    qml6-module-qtquick-layouts
    qml6-module-qtquick-window
    qml6-module-qtquick-dialogs
    qml6-module-qt-labs-folderlistmodel
    qml6-module-qtquick-shapes
    qt6-image-formats-plugins
    qt6-qpa-plugins
    fonts-dejavu-core)
list(JOIN METEOGRAM_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Without the Wayland platform plugin the window still opens, through XWayland.
# The update notice starts with an emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-noto-color-emoji")

include(CPack)
