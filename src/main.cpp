// Start-up: options, settings, the QML engine and the main window.
#include "app/appstate.h"
#include "app/myapp.h"
#include "app/settings.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLocale>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

namespace {

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("meteogram"));
    QCoreApplication::setOrganizationName(QStringLiteral("meteogram"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METEOGRAM_VERSION));
}

// Options are read before the GUI application exists, so --help and --version work without a
// display.
Settings parseOptions(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    describeApplication();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Прогноз погоды: 48-hour meteograms for North-West Russia, Belarus and Poland."));
    parser.addHelpOption();
    parser.addVersionOption();
    Settings::addOptions(parser);
    parser.process(app);
    return Settings::resolve(parser, QProcessEnvironment::systemEnvironment());
}

} // namespace

int main(int argc, char *argv[])
{
    setAppSettings(parseOptions(argc, argv));

    QGuiApplication app(argc, argv);
    describeApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Прогноз погоды"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.meteogram.viewer"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    QQuickStyle::setStyle(QStringLiteral("Material"));

    AppState &state = AppState::instance();
    state.setImageUrlTemplate(AppState::defaultImageUrlTemplate(appSettings().serviceBaseUrl));

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);

    MyApp myApp(state);
    myApp.build();
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Meteogram/Main.qml")));

    return app.exec();
}
