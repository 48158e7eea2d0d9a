// Settings resolution.
#include "app/settings.h"

#include "app/weathermodel.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>

namespace {

const QString kSourceOption = QStringLiteral("source");
const QString kModelOption = QStringLiteral("model");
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
    parser.addOption(
        {kApiOption, QStringLiteral("Base address of the service's JSON API (model source)."), QStringLiteral("URL")});
    parser.addOption({kServiceOption, QStringLiteral("Base address of the meteogram service."), QStringLiteral("URL")});
    parser.addOption(
        {kConfigOption, QStringLiteral("Address of the remote configuration document."), QStringLiteral("URL")});
}

Settings Settings::resolve(const QCommandLineParser &parser, const QProcessEnvironment &env, QString *error)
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
