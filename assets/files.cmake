# Assets shipped inside the QML module (qrc:/qt/qml/Meteogram/assets/...).
list(APPEND CORE_RESOURCES
    assets/cities.json
)
