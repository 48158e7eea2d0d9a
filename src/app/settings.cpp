// Settings resolution.
#include "app/settings.h"

#include "app/weathermodel.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

const QString kSourceOption = QStringLiteral("source");
const QString kModelOption = QStringLiteral("model");
const QString kPlaceOption = QStringLiteral("place");
const QString kApiOption = QStringLiteral("api-url");
const QString kServiceOption = QStringLiteral("service-url");
const QString kConfigOption = QStringLiteral("config-url");

Settings &storage()
{
    static Settings s;
    return s;
}

void override(QString &field, const QCommandLineParser &parser, const QString &option, const QProcessEnvironment &env,
              const QString &variable)
{
    if (env.contains(variable))
        field = env.value(variable);
    if (parser.isSet(option))
        field = parser.value(option);
}

} // namespace

void Settings::addOptions(QCommandLineParser &parser)
{
    parser.addOption({kSourceOption,
                      QStringLiteral("Where forecasts come from: model (the model's numbers, drawn by the app; the "
                                     "default) or picture (the service's ready picture)."),
                      QStringLiteral("SOURCE")});
    parser.addOption({kModelOption,
                      QStringLiteral("The weather model for this run, in place of the chosen length: um4_60 (2 "
                                     "days), um4_120 (5 days) or gfs (10 days)."),
                      QStringLiteral("MODEL")});
    parser.addOption({kPlaceOption,
                      QStringLiteral("The place for this run, in place of the chosen city: a place's name, or a "
                                     "point as LAT,LON in degrees (54.87,19.94)."),
                      QStringLiteral("NAME|LAT,LON")});
    parser.addOption(
        {kApiOption, QStringLiteral("Base address of the service's JSON API (model source)."), QStringLiteral("URL")});
    parser.addOption({kServiceOption, QStringLiteral("Base address of the meteogram service."), QStringLiteral("URL")});
    parser.addOption(
        {kConfigOption, QStringLiteral("Address of the remote configuration document."), QStringLiteral("URL")});
}

std::optional<SavedPlace> Settings::placeArgument(const QString &text, const PlaceNameLookup &lookup, QString *error)
{
    static const QRegularExpression point(QStringLiteral(R"(^\s*([+-]?\d+(?:\.\d+)?)\s*,\s*([+-]?\d+(?:\.\d+)?)\s*$)"));
    const QRegularExpressionMatch match = point.match(text);
    if (match.hasMatch()) {
        if (const std::optional<SavedPlace> place =
                pointPlace(match.captured(1).toDouble(), match.captured(2).toDouble())) {
            // The look-up knows more of a point (its time zone) when it can place it.
            if (const std::optional<SavedPlace> known = lookup ? lookup(text) : std::nullopt;
                known && known->id == place->id && savedPlaceFault(*known).isEmpty())
                return known;
            return place;
        }
        *error =
            QStringLiteral("--place: \"%1\" is no point on the Earth (latitude -90…90, longitude -180…180)").arg(text);
        return std::nullopt;
    }
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        *error = QStringLiteral("--place takes a place's name or LAT,LON");
        return std::nullopt;
    }
    std::optional<SavedPlace> place = lookup ? lookup(name) : std::nullopt;
    if (place && !savedPlaceFault(*place).isEmpty())
        place.reset();
    if (!place)
        *error = QStringLiteral("--place: no place is called \"%1\"").arg(name);
    return place;
}

Settings Settings::resolve(const QCommandLineParser &parser, const QProcessEnvironment &env, QString *error,
                           const PlaceNameLookup &lookup)
{
    Settings s;
    QString source;
    override(source, parser, kSourceOption, env, QStringLiteral("METEOGRAM_SOURCE"));
    if (source == QLatin1String("picture"))
        s.source = Forecast::Source::Picture;
    else if (!source.isEmpty() && source != QLatin1String("model") && error)
        *error = QStringLiteral("--source takes model or picture, not \"%1\"").arg(source);
    QString model;
    override(model, parser, kModelOption, env, QStringLiteral("METEOGRAM_MODEL"));
    if (!model.isEmpty()) {
        s.model = WeatherModels::fromName(model);
        if (!s.model && error && error->isEmpty())
            *error = QStringLiteral("--model takes um4_60, um4_120 or gfs, not \"%1\"").arg(model);
    }
    QString place;
    override(place, parser, kPlaceOption, env, QStringLiteral("METEOGRAM_PLACE"));
    if (env.contains(QStringLiteral("METEOGRAM_PLACE")) || parser.isSet(kPlaceOption)) {
        QString placeError;
        s.place = placeArgument(place, lookup, &placeError);
        if (error && error->isEmpty())
            *error = placeError;
    }
    override(s.apiUrl, parser, kApiOption, env, QStringLiteral("METEOGRAM_API_URL"));
    override(s.serviceBaseUrl, parser, kServiceOption, env, QStringLiteral("METEOGRAM_SERVICE_URL"));
    override(s.configDocumentUrl, parser, kConfigOption, env, QStringLiteral("METEOGRAM_CONFIG_URL"));
    for (QString *address : {&s.serviceBaseUrl, &s.apiUrl}) {
        while (address->endsWith(QLatin1Char('/')))
            address->chop(1);
    }
    return s;
}

const Settings &appSettings()
{
    return storage();
}

void setAppSettings(const Settings &settings)
{
    storage() = settings;
}
