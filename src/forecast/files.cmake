# Every C++ pair and QML file of src/forecast/ belongs to the core module.
file(GLOB forecast_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
file(GLOB forecast_qml CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.qml)
# QML files sit at the module root in the resources, so they see each other without imports.
foreach(qml IN LISTS forecast_qml)
    get_filename_component(name ${qml} NAME)
    set_source_files_properties(${qml} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
list(APPEND CORE_SOURCES ${forecast_sources})
list(APPEND CORE_QML ${forecast_qml})
