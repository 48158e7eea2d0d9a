# Forecast retrieval: the two-request load and the picture holder.
list(APPEND CORE_SOURCES
)
