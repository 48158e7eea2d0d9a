// Keeping and sharing the drawn meteogram: the chart with its key as a PNG, SVG or PDF file or on
// the clipboard, and every series at every step as a CSV table. Used by the chart's context menu
// and shortcuts (ChartExporter, from QML) and by the --export option.
#pragma once

#include "chart/meteogramchart.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QQuickItem>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QPainter;

namespace ChartExport {

enum class Format { Png, Svg, Pdf, Csv };

// The format a file's name asks for by its extension (.png, .svg, .pdf, .csv, in any case).
std::optional<Format> formatOf(const QString &path);

// The picture of a chart drawn at chartSize (logical pixels): the key on the left, as wide as its
// comfortable single column, and the chart beside it, both as high as the chart.
QSizeF pictureSize(const MeteogramChart &chart, const QSizeF &chartSize);
void paintPicture(QPainter *painter, const MeteogramChart &chart, const QSizeF &chartSize, const QDateTime &now);
// The picture as pixels: pictureSize() times the pixel ratio, rounded up.
QImage image(const MeteogramChart &chart, const QSizeF &chartSize, qreal devicePixelRatio, const QDateTime &now);

// Every series of the chart at every step, in its display units, as UTF-8 CSV (RFC 4180: commas,
// CRLF line ends, quotes where a cell needs them). The first two columns are the step's time in
// the place's time zone and in UTC (ISO 8601 with its offset; "Z" for UTC), then one column a
// series the forecast has, its header the series' Russian name and unit ("Температура воздуха,
// °C"). Numbers have a decimal point; a gap is an empty cell. Empty for an empty chart.
QByteArray csv(const MeteogramChart &chart);

// Writes the chart to `path` in the format its extension names (the picture at chartSize and the
// pixel ratio; the values for .csv). The file appears whole or not at all. Empty on success, or
// the reason it failed.
QString write(const QString &path, const MeteogramChart &chart, const QSizeF &chartSize, qreal devicePixelRatio,
              const QDateTime &now);

} // namespace ChartExport

// The QML side: the same operations for a MeteogramItem on screen (its chart, size, pixel ratio and
// moment).
class ChartExporter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ChartExporter(QObject *parent = nullptr);

    // Writes the chart of `item` to the local file `file`; its extension chooses the format, and
    // a name without one gets `defaultSuffix` ("png"). Empty on success, or the reason in Russian.
    Q_INVOKABLE QString save(const QUrl &file, QQuickItem *item, const QString &defaultSuffix = {}) const;
    // Where a save dialog starts: the pictures folder (else home) and a name of the place and the
    // moment, "Калининград (РФ) 2026-12-17 14-05.png".
    Q_INVOKABLE QUrl suggestedFile(QQuickItem *item, const QString &suffix) const;
    // Puts the picture of the chart of `item` on the clipboard; false when there is no chart.
    Q_INVOKABLE bool copy(QQuickItem *item) const;
};
