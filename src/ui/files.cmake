# Forecast screen, cities, menu and dialogs: C++ state and the QML views.
list(APPEND CORE_SOURCES
    src/ui/myhomepagestate.h src/ui/myhomepagestate.cpp
)
set(UI_QML
    src/ui/Main.qml
    src/ui/MyHomePage.qml
)
# QML files sit at the module root in the resources, so they see each other without imports.
foreach(qml IN LISTS UI_QML)
    get_filename_component(name ${qml} NAME)
    set_source_files_properties(${qml} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
list(APPEND CORE_QML ${UI_QML})
