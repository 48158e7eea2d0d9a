# Application shell: start-up state, logging, settings, catalogue, preferences, remote configuration.
list(APPEND CORE_SOURCES
    src/app/appstate.h src/app/appstate.cpp
    src/app/logging.h src/app/logging.cpp
    src/app/settings.h src/app/settings.cpp
    src/app/packageinfo.h src/app/packageinfo.cpp
    src/app/catalogue.h src/app/catalogue.cpp
    src/app/network.h src/app/network.cpp
    src/app/myapp.h src/app/myapp.cpp
)
