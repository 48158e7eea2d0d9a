# Assets shipped inside the QML module, at qrc:/qt/qml/Meteogram/assets/...
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_LIST_DIR}/..
    ${CMAKE_CURRENT_LIST_DIR}/*.json ${CMAKE_CURRENT_LIST_DIR}/*.png
    ${CMAKE_CURRENT_LIST_DIR}/*.ttf ${CMAKE_CURRENT_LIST_DIR}/*.otf ${CMAKE_CURRENT_LIST_DIR}/*.woff2
    ${CMAKE_CURRENT_LIST_DIR}/*.woff)
list(APPEND CORE_RESOURCES ${asset_files})
