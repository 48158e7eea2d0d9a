#include "ui/engine.h"

#include "forecast/forecastimageprovider.h"

#include <QQmlEngine>
#include <QQuickStyle>

void setUpEngine(QQmlEngine &engine)
{
    // The style is chosen once per process, before the first control is created; a later call
    // would only warn.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    // Where the module's QML files sit in the resources; not a default import path before Qt 6.5.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("forecast"), new ForecastImageProvider);
}
