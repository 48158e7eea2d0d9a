// Start-up: options, settings, the QML engine and the main window.
#include "app/appstate.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "app/startup.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "places/gazetteer.h"
#include "ui/chartexport.h"
#include "ui/engine.h"
#include "ui/meteogramitem.h"
#include "ui/myhomepagestate.h"
#include "ui/networkretry.h"
#include "ui/screenshotexport.h"
#include "ui/theme.h"
#include "ui/windowmemory.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLocale>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

namespace {

// glibc raises its mmap threshold each time a mapped block is freed (up to 32 MB), so after the
// first large answer (a model series of some megabytes, a picture body) the next large buffers
// come from the heap, whose freed space stays resident: RSS then climbs under reloads and city
// switches without anything being held. A fixed threshold keeps every block over 128 KB a mapping
// of its own, given back to the system when it is freed.
void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("meteogram"));
    QCoreApplication::setOrganizationName(QStringLiteral("meteogram"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METEOGRAM_VERSION));
}

// --place NAME|LAT,LON: the place the text stands for, by the gazetteer's search (the best match,
// or the typed point with the time zone of the nearest place). The one point where the option
// meets the gazetteer; it reads its file only when the option is given.
std::optional<SavedPlace> lookUpPlaceName(const QString &name)
{
    return resolvePlaceArgument(name);
}

struct Options
{
    Settings settings;
    QString screenshotFile;
    ScreenshotExport::Moment screenshotMoment = ScreenshotExport::Moment::Fresh;
    QString exportFile;
    int timeoutSeconds = 60;
};

// Options are read before the GUI application exists, so --help and --version work without a
// display. An application object is made only to print the help, the version or an error, and
// exit: one made and destroyed before the GUI application runs Qt's clean-up routines, which drop
// the accessibility factories Qt Quick installs as it loads, and a screen reader would then find
// the app without any window.
Options parseOptions(int argc, char *argv[])
{
    describeApplication();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Прогноз погоды: 48-hour meteograms for North-West Russia, Belarus and Poland."));
    parser.addHelpOption();
    parser.addVersionOption();
    Settings::addOptions(parser);
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save the window as a PNG once the start's forecast load has ended, then quit: the fresh "
                       "forecast (exit status 0) or, when the load failed, the cached forecast with its failure "
                       "badge (exit status %1). With neither, nothing is saved (exit status 1).")
            .arg(ScreenshotExport::kCachedExitCode),
        QStringLiteral("FILE"));
    const QCommandLineOption screenshotFirst(
        QStringLiteral("screenshot-first"),
        QStringLiteral("Save the window as a PNG once the first forecast is shown, the cached one if there is one, "
                       "then quit (exit status 0)."),
        QStringLiteral("FILE"));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral(
            "Seconds to wait for the forecast with --screenshot, --screenshot-first or --export (default 60)."),
        QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption exportOption(
        QStringLiteral("export"),
        QStringLiteral("Save the chart with its key (.png at the window's pixel density, .svg, .pdf) or its values "
                       "(.csv) once the start's forecast load has ended, then quit: the fresh forecast (exit status "
                       "0) or, when the load failed, the cached one (exit status %1). The model source only.")
            .arg(ScreenshotExport::kCachedExitCode),
        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.addOption(screenshotFirst);
    parser.addOption(exportOption);
    parser.addOption(timeout);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool parsed = parser.parse(arguments);
    const QStringList given = parser.optionNames();
    const bool prints = std::any_of(given.cbegin(), given.cend(), [](const QString &name) {
        return name == QLatin1String("h") || name == QLatin1String("help") || name == QLatin1String("help-all")
            || name == QLatin1String("v") || name == QLatin1String("version");
    });
    if (!parsed || prints) {
        QCoreApplication app(argc, argv);
        parser.process(app); // prints and exits
    }

    Options options;
    QString error;
    options.settings = Settings::resolve(parser, QProcessEnvironment::systemEnvironment(), &error, lookUpPlaceName);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(2);
    }
    if (parser.isSet(screenshot) && parser.isSet(screenshotFirst)) {
        std::fprintf(stderr, "--screenshot and --screenshot-first exclude each other\n");
        std::exit(2);
    }
    if (parser.isSet(exportOption)) {
        options.exportFile = parser.value(exportOption);
        if (parser.isSet(screenshot) || parser.isSet(screenshotFirst)) {
            std::fprintf(stderr, "--export excludes --screenshot and --screenshot-first\n");
            std::exit(2);
        }
        if (!ChartExport::formatOf(options.exportFile)) {
            std::fprintf(stderr, "--export %s: the file name must end in .png, .svg, .pdf or .csv\n",
                         qPrintable(options.exportFile));
            std::exit(2);
        }
        if (options.settings.source != Forecast::Source::Model) {
            std::fprintf(stderr,
                         "--export saves the chart of the model source; it cannot be used with --source "
                         "picture\n");
            std::exit(2);
        }
    }
    if (parser.isSet(screenshotFirst)) {
        options.screenshotFile = parser.value(screenshotFirst);
        options.screenshotMoment = ScreenshotExport::Moment::First;
    } else {
        options.screenshotFile = parser.value(screenshot);
    }
    bool ok = false;
    options.timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || options.timeoutSeconds <= 0) {
        std::fprintf(stderr, "--timeout takes a positive number of seconds\n");
        std::exit(2);
    }
    return options;
}

// The chart on screen: the meteogram item in the tree of visual items under `item`.
const MeteogramItem *chartItemOf(const QQuickItem *item)
{
    if (const auto *chart = qobject_cast<const MeteogramItem *>(item); chart && chart->isVisible())
        return chart;
    const QList<QQuickItem *> children = item->childItems();
    for (const QQuickItem *child : children) {
        if (const MeteogramItem *chart = chartItemOf(child))
            return chart;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    keepLargeBlocksMapped();
    const Options options = parseOptions(argc, argv);
    setAppSettings(options.settings);

    // The screen is a picture, text and a few flat controls: Qt Quick's software renderer draws
    // it as well as OpenGL does, starts twice as fast and leaves out the ~90 MB that a software
    // OpenGL stack (Mesa's llvmpipe, common on virtual and remote desktops) maps. QT_QUICK_BACKEND
    // still picks another renderer.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QGuiApplication app(argc, argv);
    // Filling the font database (fontconfig reads its whole configuration) is a sixth of a start's
    // work: it runs beside the loading of the QML types, which wait for it only where the style
    // first asks for a font, and the first icon waits for the bundled font.
    std::thread fontLoading(&Theme::loadFonts);
    describeApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Прогноз погоды"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.meteogram.viewer"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    AppState &state = AppState::instance();
    state.setImageUrlTemplate(AppState::defaultImageUrlTemplate(appSettings().serviceBaseUrl));

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);

    setUpEngine(engine);
    // The chart and its key, as last drawn, live beside the cached forecasts.
    ZoomedPaintedItem::setRasterDirectory(ForecastCache::defaultDirectory());

    // The start: configuration, catalogue, package information and preferences load in the
    // background; the home screen watches the lifecycle; the window's first size builds it.
    MyHomePageState &home = MyHomePageState::instance();
    Startup startup(state, Preferences::instance(), home.startupHooks());
    startup.start();
    home.initState();
    std::unique_ptr<ScreenshotExport> exporter;
    if (!options.screenshotFile.isEmpty())
        exporter = std::make_unique<ScreenshotExport>(home, ForecastController::instance(), options.screenshotFile,
                                                      options.timeoutSeconds, options.screenshotMoment);
    else if (!options.exportFile.isEmpty())
        exporter = std::make_unique<ScreenshotExport>(
            home, ForecastController::instance(),
            [file = options.exportFile](QQuickWindow *window) {
                // The chart as the window shows it: its size, the window's pixel ratio, its units.
                const MeteogramItem *item = chartItemOf(window->contentItem());
                if (!item)
                    return QStringLiteral("no chart is on screen");
                const QDateTime now = item->now().isValid() ? item->now() : QDateTime::currentDateTimeUtc();
                return ChartExport::write(file, item->chart(), item->size(), window->effectiveDevicePixelRatio(), now);
            },
            options.timeoutSeconds);
    // The window opens at the size and place it had last time, fitted to the screens present.
    WindowMemory windowMemory;
    if (const std::optional<WindowPlacement> placement = windowMemory.restore())
        engine.setInitialProperties(WindowMemory::initialProperties(*placement));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Meteogram/Main.qml")));
    fontLoading.join();
    if (!engine.rootObjects().isEmpty())
        windowMemory.attach(qobject_cast<QWindow *>(engine.rootObjects().constFirst()));

    // A failed load is tried again once the system says the network is back. The backend (a
    // D-Bus connection to NetworkManager) is loaded a second after the window's first frame, off
    // the start's path however long the start takes.
    NetworkRetry networkRetry(
        [] {
            const ForecastController &forecast = ForecastController::instance();
            return forecast.status() == ForecastController::Failed || forecast.loadFailed();
        },
        [&home] { home.reload(); });
    const auto followSystemSoon = [&networkRetry] {
        QTimer::singleShot(1000, &networkRetry, [&networkRetry] { networkRetry.followSystem(); });
    };
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0)))
        QObject::connect(window, &QQuickWindow::frameSwapped, &networkRetry, followSystemSoon,
                         Qt::SingleShotConnection);
    else
        followSystemSoon();

    return app.exec();
}
