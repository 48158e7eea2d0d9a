// The QML engine set-up the app's screen needs, shared by start-up and the tests that load it.
#pragma once

class QQmlEngine;

// Prepares an engine before its first load: the Material style, the bundled icon fonts, the QML
// module's resource import path and the "forecast" image provider that ForecastView shows.
void setUpEngine(QQmlEngine &engine);
