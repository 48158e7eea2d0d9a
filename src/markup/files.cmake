# Inline markup: the parser, the colour table and the QuickText view.
list(APPEND CORE_SOURCES
)
list(APPEND CORE_QML
)
