/*
 * Builds the forecast page and image URLs by filling placeholders in a template with the city's
 * grid row and column, the language and, for the image, the forecast date and a cache-busting
 * seconds value. It also pulls a digit-only variable out of a script body. makeURL first stores
 * the cache buster in AppState and then reads it back for the substitution, so the order of those
 * two steps matters.
 */
#include "forecast/meteoquery.h"

#include "app/appstate.h"

#include <QDateTime>
#include <QRegularExpression>

// Each placeholder is replaced everywhere it occurs, in list order, so a value that contains a
// later placeholder gets replaced too.
QString substitutePlaceholders(QString text, const QList<std::pair<QString, QString>> &steps)
{
    for (const auto &[placeholder, value] : steps)
        text.replace(placeholder, value);
    return text;
}

QString pageUrlTemplate(const QString &serviceBaseUrl)
{
    return serviceBaseUrl + QLatin1String(kPageUrlPath);
}

QString pageUrl(const AppState &state, const QString &serviceBaseUrl)
{
    return substitutePlaceholders(pageUrlTemplate(serviceBaseUrl),
                                  {
                                      {QStringLiteral("%ntype%"), QStringLiteral("0u")},
                                      {QStringLiteral("%row%"), state.cityRow()},
                                      {QStringLiteral("%col%"), state.cityCol()},
                                      {QStringLiteral("%lang%"), QStringLiteral("en")},
                                  });
}

QString makeURL(AppState &state)
{
    return makeURL(state, QDateTime::currentMSecsSinceEpoch());
}

QString makeURL(AppState &state, qint64 nowMillis)
{
    // Milliseconds become whole seconds, e.g. 12345678 gives "12345", so the URL changes at most
    // once a second.
    state.setCacheBuster(QString::number(nowMillis / 1000));
    // English captions: the Russian mask is laid over them.
    return substitutePlaceholders(state.imageUrlTemplate(),
                                  {
                                      {QStringLiteral("%ntype%"), QStringLiteral("0u")},
                                      {QStringLiteral("%fdate%"), state.forecastDate()},
                                      {QStringLiteral("%row%"), state.cityRow()},
                                      {QStringLiteral("%col%"), state.cityCol()},
                                      {QStringLiteral("%lang%"), QStringLiteral("en")},
                                      {QStringLiteral("%dummy%"), state.cacheBuster()},
                                  });
}

// Returns empty for an empty body, a wrong prefix (compared lowercased), no match, or an empty
// value, since \d* also matches zero digits.
QString getMeteoJSVarS(const QString &body, const QString &name)
{
    if (body.isEmpty())
        return {};
    if (!body.toLower().startsWith(QLatin1String(kMeteoScriptPrefix)))
        return {};
    // name="digits": \d is ASCII-only here, as in ECMAScript; the pattern is not anchored. The name
    // is taken as text, whatever characters it holds.
    const QRegularExpression pattern(QRegularExpression::escape(name) + QStringLiteral(R"re(="(\d*)")re"));
    // Only the first match counts, and a longer name ending in name (e.g. xrow for row) also
    // matches.
    const QRegularExpressionMatch match = pattern.match(body);
    return match.hasMatch() ? match.captured(1) : QString();
}
