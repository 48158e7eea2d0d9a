// MyApp: the application object whose every build starts the two background loads.
#pragma once

#include "app/remoteconfig.h"

#include <QObject>

class AppState;

// Each build() starts the remote configuration fetch and the catalogue read again; the later
// completions overwrite the earlier results in AppState.
class MyApp : public QObject
{
    Q_OBJECT

public:
    MyApp(AppState &state, RemoteConfigHooks hooks, QObject *parent = nullptr);

    void build();

private:
    AppState &m_state;
    RemoteConfigHooks m_hooks;
};
