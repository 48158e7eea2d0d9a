// Addresses and texts the app is configured with: compiled defaults, environment, command line.
#pragma once

#include "app/savedplace.h"
#include "app/source.h"

#include <QString>

#include <functional>
#include <optional>

class QCommandLineParser;
class QProcessEnvironment;

// What --place NAME goes through: a place's name to the place (the gazetteer's search); nothing
// when no place has the name.
using PlaceNameLookup = std::function<std::optional<SavedPlace>(const QString &name)>;

struct Settings
{
    // Where forecasts come from.
    Forecast::Source source = Forecast::Source::Model;
    // The weather model (the forecast's length) for this run only, in place of the stored choice;
    // nothing leaves the stored choice in force.
    std::optional<Forecast::WeatherModel> model;
    // The place for this run only, in place of the stored current city (not stored as current).
    std::optional<SavedPlace> place;
    // Base address of the service's JSON API (the run list and the series), no trailing slash.
    QString apiUrl = QStringLiteral("https://devmgramapi.meteo.pl");
    // Scheme and host of the meteogram service's legacy site (map page and picture), no trailing
    // slash.
    QString serviceBaseUrl = QStringLiteral("https://old.meteo.pl");
    // Remote configuration document; empty means none (its fetch then gives "{}").
    QString configDocumentUrl;
    QString storePageUrl = QStringLiteral("https://www.rustore.ru/catalog/app/io.github.meteogram.viewer");
    // https forms ending in a slash; the menu and the About dialog open them as they are.
    QString webVersionUrl = QStringLiteral("https://meteogram-viewer.github.io/online/");
    QString downloadsUrl = QStringLiteral("https://meteogram-viewer.github.io/downloads/");
    QString contactEmail = QStringLiteral("meteogram.viewer@gmail.com");
    // Shown through the markup parser: no markup characters and no "%".
    QString serviceSiteName = QStringLiteral("meteo.pl");
    QString aboutCreditLine =
        QStringLiteral("Список городов: GeoNames (geonames.org), лицензия CC BY 4.0. Прогноз: модель UM.");

    // Adds --source, --model, --place, --api-url, --service-url and --config-url to the parser.
    static void addOptions(QCommandLineParser &parser);
    // Defaults, then METEOGRAM_SOURCE / METEOGRAM_MODEL / METEOGRAM_PLACE / METEOGRAM_API_URL /
    // METEOGRAM_SERVICE_URL / METEOGRAM_CONFIG_URL, then the options (which win). A source other
    // than "model" or "picture", a model other than "um4_60", "um4_120" or "gfs", or a place that
    // placeArgument refuses keeps the default and sets *error (the first error wins).
    static Settings resolve(const QCommandLineParser &parser, const QProcessEnvironment &env, QString *error = nullptr,
                            const PlaceNameLookup &lookup = {});

    // The place of --place: "LAT,LON" (two decimal numbers with a point, degrees north and east,
    // spaces allowed around them: "54.87,19.94", "-33.9, 151.2") is that point (pointPlace);
    // anything else is a name, given to `lookup`. Nothing, with *error set, for a point off the
    // Earth ("95, 20"), a name that finds no place, or an empty text.
    static std::optional<SavedPlace> placeArgument(const QString &text, const PlaceNameLookup &lookup, QString *error);
};

// The settings of this process; main() sets them once before anything reads them.
const Settings &appSettings();
void setAppSettings(const Settings &settings);
