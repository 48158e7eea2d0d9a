# Every C++ pair and QML file of src/app/ belongs to the core module.
file(GLOB app_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
file(GLOB app_qml CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.qml)
# QML files sit at the module root in the resources, so they see each other without imports.
foreach(qml IN LISTS app_qml)
    get_filename_component(name ${qml} NAME)
    set_source_files_properties(${qml} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
list(APPEND CORE_SOURCES ${app_sources})
list(APPEND CORE_QML ${app_qml})
