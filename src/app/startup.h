// Startup: how the application comes up, in the order main() runs it.
#pragma once

#include "app/myapp.h"
#include "app/preferences.h"
#include "app/remoteconfig.h"

#include <QObject>

#include <functional>

class AppState;

// The start of the process once the window system is up: MyApp's build (the remote configuration
// and the city catalogue) and the home screen's start-up reads (the package information and the
// preferences). The four complete later, on the UI thread, in no fixed order; the two reads copy
// their values within rebuild requests of the home screen, and the home screen shows a forecast
// once both are in and its window has a size (MyHomePageState::readyToLoad).
//
// A stored city id of 0 is derived from the catalogue (deriveCityId) once both the catalogue and
// the preferences are in, whichever comes last: before that the id in AppState is not yet the
// stored one.
class Startup : public QObject
{
    Q_OBJECT

public:
    // What start-up needs of the home screen.
    struct ScreenHooks
    {
        // Runs a change, then rebuilds the home screen once.
        Preferences::RebuildRequest rebuild;
        // Runs the callback once, after the next frame the window draws.
        std::function<void(std::function<void()>)> afterNextFrame;
        // Shows the update notice; false when the home screen is not on screen.
        std::function<bool(const QString &text)> showNotice;
    };

    // The catalogue is read from `catalogueFile` (the shipped asset unless a test gives another).
    Startup(AppState &state, Preferences &preferences, ScreenHooks screen, QObject *parent = nullptr,
            const QString &catalogueFile = {});

    // MyApp's build, then the package information and the preference load. Returns at once.
    void start();
    // Another build of MyApp: the configuration and the catalogue are read again.
    void buildApp();

private:
    // The platform's answer about the running application, on a later turn of the event loop.
    void readPackageInfo(std::function<void(const PackageInfo &)> answer);

    AppState &m_state;
    Preferences &m_preferences;
    ScreenHooks m_screen;
    MyApp m_app;
};
