#include "ui/chartexport.h"

#include "chart/chartdata.h"
#include "ui/meteogramitem.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QQuickWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgGenerator>

#include <array>
#include <cmath>

using namespace Chart;

namespace {

// A column of the values file: the series, its Russian name, its unit and the decimals it is
// written with (enough for what the model gives; no more than the chart can show).
struct Column
{
    Sx series;
    QString name;
    QString unit;
    int decimals;
};

QList<Column> columnsOf(const MeteogramChart::Data &d)
{
    const QString amount = meteogramAmountUnit(d.interval);
    const QString pressure = MeteogramUnits::label(d.units.pressure);
    const QString wind = MeteogramUnits::label(d.units.wind);
    const QString celsius = QStringLiteral("°C");
    const QString percent = QStringLiteral("%");
    const QString km = QStringLiteral("км");
    const QList<Column> all = {
        {Air, QStringLiteral("Температура воздуха"), celsius, 1},
        {AirMin, QStringLiteral("Температура воздуха, минимум за шаг"), celsius, 1},
        {AirMax, QStringLiteral("Температура воздуха, максимум за шаг"), celsius, 1},
        {FeelsLike, QStringLiteral("Ощущается как"), celsius, 1},
        {Dew, QStringLiteral("Точка росы"), celsius, 1},
        {Precip, QStringLiteral("Осадки"), amount, 2},
        {PrecipMax, QStringLiteral("Осадки, максимум"), amount, 2},
        {Prob, QStringLiteral("Вероятность осадков"), percent, 0},
        {PrecipType, QStringLiteral("Вид осадков (0 — нет, 1 — дождь, 2 — снег, 3 — мокрый снег)"),
         QStringLiteral("код"), 0},
        {Storm, QStringLiteral("Гроза"), QStringLiteral("индекс модели"), 2},
        {Flash, QStringLiteral("Молнии"), QStringLiteral("индекс модели"), 2},
        {Pressure, QStringLiteral("Давление на уровне моря"), pressure, 1},
        {Wind, QStringLiteral("Ветер, средняя скорость"), wind, 1},
        {Gust, QStringLiteral("Ветер, порывы"), wind, 1},
        {Direction, QStringLiteral("Ветер, направление (откуда дует)"), QStringLiteral("°"), 0},
        {CloudLow, QStringLiteral("Облачность нижнего яруса"), percent, 0},
        {CloudMed, QStringLiteral("Облачность среднего яруса"), percent, 0},
        {CloudHigh, QStringLiteral("Облачность верхнего яруса"), percent, 0},
        {Fog, QStringLiteral("Туман"), percent, 0},
        {CloudTotal, QStringLiteral("Облачность общая"), percent, 0},
        {Base01, QStringLiteral("Нижняя граница облаков от 1 %"), km, 2},
        {Base25, QStringLiteral("Нижняя граница облаков от 25 %"), km, 2},
        {Base45, QStringLiteral("Нижняя граница облаков от 45 %"), km, 2},
        {Base65, QStringLiteral("Нижняя граница облаков от 65 %"), km, 2},
        {Base79, QStringLiteral("Нижняя граница облаков от 79 %"), km, 2},
        {Visibility, QStringLiteral("Видимость"), km, 2},
        {Humidity, QStringLiteral("Относительная влажность"), percent, 0},
    };
    static_assert(SeriesCount == 27, "every series has its column above");
    QList<Column> present;
    for (const Column &c : all) {
        if (d.has(c.series))
            present.append(c);
    }
    return present;
}

// A CSV cell: quoted when it holds a comma, a quote or a line break, its quotes doubled.
QByteArray cell(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QByteArray number(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // never "-0.0"
    return QByteArray::number(rounded, 'f', decimals);
}

QString errorText(const QSaveFile &file)
{
    return file.errorString().isEmpty() ? QStringLiteral("unknown error") : file.errorString();
}

} // namespace

namespace ChartExport {

std::optional<Format> formatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return Format::Png;
    if (suffix == QLatin1String("svg"))
        return Format::Svg;
    if (suffix == QLatin1String("pdf"))
        return Format::Pdf;
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    return std::nullopt;
}

QSizeF pictureSize(const MeteogramChart &chart, const QSizeF &chartSize)
{
    return QSizeF(std::ceil(chart.keyImplicitSize().width()) + chartSize.width(), chartSize.height());
}

void paintPicture(QPainter *painter, const MeteogramChart &chart, const QSizeF &chartSize, const QDateTime &now)
{
    const double keyWidth = pictureSize(chart, chartSize).width() - chartSize.width();
    chart.paintKey(painter, QRectF(0, 0, keyWidth, chartSize.height()));
    chart.paint(painter, QRectF(QPointF(keyWidth, 0), chartSize), now);
}

QImage image(const MeteogramChart &chart, const QSizeF &chartSize, qreal devicePixelRatio, const QDateTime &now)
{
    const QSizeF logical = pictureSize(chart, chartSize);
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QImage picture(QSize(int(std::ceil(logical.width() * dpr - 1e-6)), int(std::ceil(logical.height() * dpr - 1e-6))),
                   QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(dpr);
    picture.fill(MeteogramStyle::standard().background);
    QPainter painter(&picture);
    paintPicture(&painter, chart, chartSize, now);
    painter.end();
    return picture;
}

QByteArray csv(const MeteogramChart &chart)
{
    const MeteogramChart::Data *d = chart.data();
    if (!d)
        return {};
    const QList<Column> columns = columnsOf(*d);
    QByteArray out;
    QByteArrayList header = {cell(QStringLiteral("Время (%1)").arg(QString::fromUtf8(d->place.timeZone.id()))),
                             QByteArrayLiteral("Время (UTC)")};
    for (const Column &c : columns)
        header.append(cell(c.name + QStringLiteral(", ") + c.unit));
    out += header.join(',') + "\r\n";
    for (int i = 0; i < int(d->times.size()); ++i) {
        // Qt::UTC, unlike the UTC time zone, writes itself with "Z".
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(d->times[i], Qt::UTC);
        QByteArrayList row = {utc.toTimeZone(d->place.timeZone).toString(Qt::ISODate).toUtf8(),
                              utc.toString(Qt::ISODate).toUtf8()};
        for (const Column &c : columns)
            row.append(number(d->at(c.series, i), c.decimals));
        out += row.join(',') + "\r\n";
    }
    return out;
}

QString write(const QString &path, const MeteogramChart &chart, const QSizeF &chartSize, qreal devicePixelRatio,
              const QDateTime &now)
{
    const std::optional<Format> format = formatOf(path);
    if (!format)
        return QStringLiteral("%1: the name ends in none of .png, .svg, .pdf, .csv").arg(path);
    if (!chart.isValid())
        return QStringLiteral("there is no chart to save");
    if (*format != Format::Csv && chartSize.isEmpty())
        return QStringLiteral("the chart has no size");

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: %2").arg(path, errorText(file));
    const QSizeF logical = pictureSize(chart, chartSize);
    const QString title = QStringLiteral("Прогноз погоды: %1").arg(chart.placeName());
    bool drawn = true;
    switch (*format) {
    case Format::Png: {
        const QImage picture = image(chart, chartSize, devicePixelRatio, now);
        drawn = !picture.isNull() && picture.save(&file, "PNG");
        break;
    }
    case Format::Svg: {
        // One SVG unit per logical pixel: a viewer shows it at the size it had on screen.
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(logical.toSize());
        svg.setResolution(96); // its width in mm: a logical pixel at the usual 96 dpi
        svg.setViewBox(QRectF(QPointF(0, 0), logical));
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("Метеограмма"));
        QPainter painter;
        drawn = painter.begin(&svg);
        if (drawn) {
            paintPicture(&painter, chart, chartSize, now);
            drawn = painter.end();
        }
        break;
    }
    case Format::Pdf: {
        // One page the size of the picture, a logical pixel a point, without margins.
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Прогноз погоды"));
        pdf.setResolution(72);
        pdf.setPageLayout(QPageLayout(QPageSize(logical, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        drawn = painter.begin(&pdf);
        if (drawn) {
            paintPicture(&painter, chart, chartSize, now);
            drawn = painter.end();
        }
        break;
    }
    case Format::Csv: {
        const QByteArray table = csv(chart);
        drawn = file.write(table) == table.size();
        break;
    }
    }
    if (!drawn) {
        file.cancelWriting();
        return QStringLiteral("%1: %2").arg(
            path, file.error() != QFileDevice::NoError ? errorText(file) : QStringLiteral("cannot draw"));
    }
    if (!file.commit())
        return QStringLiteral("%1: %2").arg(path, errorText(file));
    return {};
}

} // namespace ChartExport

namespace {

struct OnScreen
{
    MeteogramChart chart;
    QSizeF size;
    qreal dpr = 1;
    QDateTime now;
};

std::optional<OnScreen> onScreen(QQuickItem *item)
{
    const auto *meteogram = qobject_cast<MeteogramItem *>(item);
    if (!meteogram || !meteogram->chart().isValid())
        return std::nullopt;
    OnScreen s;
    s.chart = meteogram->chart();
    s.size = meteogram->size();
    s.dpr = meteogram->window() ? meteogram->window()->effectiveDevicePixelRatio() : 1;
    s.now = meteogram->now().isValid() ? meteogram->now() : QDateTime::currentDateTimeUtc();
    return s;
}

} // namespace

ChartExporter::ChartExporter(QObject *parent)
    : QObject(parent)
{
}

QString ChartExporter::save(const QUrl &file, QQuickItem *item, const QString &defaultSuffix) const
{
    const std::optional<OnScreen> s = onScreen(item);
    if (!s)
        return QStringLiteral("Нет графика для сохранения");
    QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (QFileInfo(path).suffix().isEmpty() && !defaultSuffix.isEmpty())
        path += QLatin1Char('.') + defaultSuffix;
    if (!ChartExport::formatOf(path))
        return QStringLiteral("Неизвестный формат файла: нужен .png, .svg, .pdf или .csv");
    const QString failure = ChartExport::write(path, s->chart, s->size, s->dpr, s->now);
    return failure.isEmpty() ? QString() : QStringLiteral("Не удалось сохранить: ") + failure;
}

QUrl ChartExporter::suggestedFile(QQuickItem *item, const QString &suffix) const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const std::optional<OnScreen> s = onScreen(item);
    QString name = s ? s->chart.placeName() : QString();
    // No folder separators in a city's name.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (name.isEmpty())
        name = QStringLiteral("Прогноз погоды");
    name += QLatin1Char(' ') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    return QUrl::fromLocalFile(QDir(folder).filePath(name + QLatin1Char('.') + suffix));
}

bool ChartExporter::copy(QQuickItem *item) const
{
    const std::optional<OnScreen> s = onScreen(item);
    if (!s || s->size.isEmpty())
        return false;
    QGuiApplication::clipboard()->setImage(ChartExport::image(s->chart, s->size, s->dpr, s->now));
    return true;
}
