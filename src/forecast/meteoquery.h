// The meteogram service query: the map page address, the page's script variables and the picture
// address.
#pragma once

#include <QList>
#include <QString>

#include <utility>

class AppState;

// The map page's address after the service's scheme and host; placeholders filled by pageUrl.
inline constexpr char kPageUrlPath[] = "/um/php/meteorogram_map_um.php?ntype=%ntype%&row=%row%&col=%col%&lang=%lang%";
// The map page starts with this script tag (compared lower-cased, at the very first character).
inline constexpr char kMeteoScriptPrefix[] = "<script language='javascript'>";

// Replaces, step after step, every occurrence of each placeholder by its value, literally (no
// escaping); each step works on the result of the one before.
QString substitutePlaceholders(QString text, const QList<std::pair<QString, QString>> &steps);

// The page template: the service base address followed by kPageUrlPath.
QString pageUrlTemplate(const QString &serviceBaseUrl);
// The map page address of the current city: "%ntype%" -> "0u", "%row%" -> cityRow,
// "%col%" -> cityCol, "%lang%" -> "en", in that order.
QString pageUrl(const AppState &state, const QString &serviceBaseUrl);

// The picture address: sets cacheBuster to the time in whole seconds since the epoch, then fills
// imageUrlTemplate: "%ntype%" -> "0u", "%fdate%" -> forecastDate, "%row%" -> cityRow,
// "%col%" -> cityCol, "%lang%" -> "en", "%dummy%" -> cacheBuster, in that order.
QString makeURL(AppState &state);
// The same at a given time (milliseconds since the epoch).
QString makeURL(AppState &state, qint64 nowMillis);

// The digits assigned to a page variable in the form name="digits", or "" when the body is empty,
// does not begin with the script prefix (any letter case, at its very first character: no blank,
// line break or byte-order mark before it) or has no such assignment. The name is matched
// case-sensitively anywhere in the body; the first match wins.
QString getMeteoJSVarS(const QString &body, const QString &name);