// The meteogram drawn into images: what the layout decides, and what lands on the pixels.
#include "chart/meteogramchart.h"
#include "sampleforecast.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using SampleForecast::answer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QDateTime kFirst(QDate(2026, 12, 17), QTime(6, 0), QTimeZone::utc());

// A forecast of `steps` steps (hourly, or of `interval` seconds) from kFirst holding only the
// given series.
ModelForecast forecastWith(const QHash<QString, QList<double>> &series, int steps = 60, const QDateTime &first = kFirst,
                           int interval = 3600)
{
    ModelForecast f;
    f.run = first;
    f.firstStep = first;
    f.intervalSeconds = interval;
    f.steps = steps;
    f.model = QStringLiteral("um4_60");
    for (auto it = series.cbegin(); it != series.cend(); ++it) {
        QList<double> values = it.value();
        values.resize(steps, values.isEmpty() ? kNaN : values.last());
        f.series.insert(it.key(), values);
    }
    return f;
}

QList<double> constant(double value, int steps = 60)
{
    return QList<double>(steps, value);
}

QList<double> ramp(double from, double to, int steps = 60)
{
    QList<double> out;
    for (int i = 0; i < steps; ++i)
        out << from + (to - from) * i / (steps - 1);
    return out;
}

MeteogramPlace placeIn(const QByteArray &zone, double lat = 54.7065, double lon = 20.5110)
{
    MeteogramPlace place;
    place.name = QStringLiteral("Точка");
    place.latitude = lat;
    place.longitude = lon;
    place.timeZone = QTimeZone(zone);
    return place;
}

QImage render(const MeteogramChart &chart, QSize size, double dpr, const QDateTime &now)
{
    QImage image(QSize(int(size.width() * dpr), int(size.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    chart.paint(&painter, QRectF(QPointF(0, 0), size), now);
    painter.end();
    return image;
}

QColor pixel(const QImage &image, double x, double y)
{
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(int(std::floor(x * dpr)), int(std::floor(y * dpr)));
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of image (device pixels) inside the logical rect within `tolerance` of colour.
int countNear(const QImage &image, const QRectF &logical, const QColor &color, int tolerance)
{
    const double dpr = image.devicePixelRatio();
    const QRect r = QRectF(logical.topLeft() * dpr, logical.size() * dpr).toAlignedRect().intersected(image.rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (distance(QColor::fromRgb(line[x]), color) <= tolerance)
                ++count;
        }
    }
    return count;
}

// Device pixels of image other than `blank` outside the logical rect: outside the pixels wholly
// inside it, or with `partly`, outside those it touches.
int countOutside(const QImage &image, const QRectF &logical, const QColor &blank, bool partly = false)
{
    const double dpr = image.devicePixelRatio();
    const QRectF device(logical.topLeft() * dpr, logical.size() * dpr);
    const QRect inside = partly
        ? device.toAlignedRect()
        : QRect(QPoint(int(std::ceil(device.left())), int(std::ceil(device.top()))),
                QPoint(int(std::floor(device.right())) - 1, int(std::floor(device.bottom())) - 1));
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!inside.contains(x, y) && QColor::fromRgb(line[x]) != blank)
                ++count;
        }
    }
    return count;
}

QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

const MeteogramStyle &style()
{
    return MeteogramStyle::standard();
}

// The colour a mark leaves on the white background where nothing else is drawn.
QColor shownColor(const MeteogramStyle::Mark &m)
{
    if (m.shape == MeteogramStyle::Shape::Area)
        return over(m.fill, style().background);
    return m.color;
}

} // namespace

class TestMeteogramChart : public QObject
{
    Q_OBJECT

private slots:
    // The span starts at the current hour of the city's clock, or at the first step when now is
    // outside the forecast, and runs 48 hours or to the last step.
    void span_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("nowAfterFirst"); // seconds
        QTest::addColumn<qint64>("startAfterFirst");
        QTest::addColumn<qint64>("endAfterFirst");
        const qint64 h = 3600;
        QTest::newRow("inside, mid-hour") << 60 << QByteArray("UTC") << 2 * h + 40 * 60 << 2 * h << 50 * h;
        QTest::newRow("inside, on the hour") << 60 << QByteArray("Europe/Moscow") << 5 * h << 5 * h << 53 * h;
        QTest::newRow("half-hour zone") << 60 << QByteArray("Asia/Kolkata") << 2 * h + 40 * 60 << 2 * h + 30 * 60
                                        << 50 * h + 30 * 60;
        QTest::newRow("before the first step") << 60 << QByteArray("UTC") << -5 * h << 0ll << 48 * h;
        QTest::newRow("in the hour before the first step")
            << 60 << QByteArray("UTC") << qint64(-10 * 60) << 0ll << 48 * h;
        QTest::newRow("after the last step") << 60 << QByteArray("UTC") << 70 * h << 0ll << 48 * h;
        QTest::newRow("data ends within 48 h") << 30 << QByteArray("UTC") << 2 * h + 40 * 60 << 2 * h << 29 * h;
        QTest::newRow("now on the last step") << 30 << QByteArray("UTC") << 29 * h << 0ll << 29 * h;
        // Five whole days: from now to the last step.
        QTest::newRow("five days") << 120 << QByteArray("UTC") << 2 * h + 40 * 60 << 2 * h << 119 * h;
        QTest::newRow("five days, now before them") << 120 << QByteArray("UTC") << -5 * h << 0ll << 119 * h;
        QTest::newRow("four days and a half") << 108 << QByteArray("UTC") << 2 * h << 2 * h << 98 * h;
    }
    void span()
    {
        QFETCH(int, steps);
        QFETCH(QByteArray, zone);
        QFETCH(qint64, nowAfterFirst);
        QFETCH(qint64, startAfterFirst);
        QFETCH(qint64, endAfterFirst);
        const MeteogramChart chart(forecastWith({{Series::airTemperature, ramp(-3, 4, steps)}}, steps), placeIn(zone));
        const MeteogramLayout layout = chart.layout(QRectF(0, 0, 1280, 800), kFirst.addSecs(nowAfterFirst));
        QCOMPARE(layout.start, kFirst.addSecs(startAfterFirst));
        QCOMPARE(layout.end, kFirst.addSecs(endAfterFirst));
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Temperature);
        QVERIFY(panel);
        QCOMPARE(layout.x(layout.start), panel->plot.left());
        QCOMPARE(layout.x(layout.end), panel->plot.right());
    }

    // The hour ticks and day labels follow the city's clock: midnight in Moscow (UTC+3) comes
    // two hours before midnight in Warsaw (UTC+1 in winter).
    void localTimeAxis_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("firstMidnight"); // UTC
        QTest::addColumn<QStringList>("days");
        QTest::newRow("Moscow") << QByteArray("Europe/Moscow")
                                << QDateTime(QDate(2026, 12, 17), QTime(21, 0), QTimeZone::utc())
                                << QStringList{"чт 17.12", "пт 18.12", "сб 19.12"};
        QTest::newRow("Warsaw") << QByteArray("Europe/Warsaw")
                                << QDateTime(QDate(2026, 12, 17), QTime(23, 0), QTimeZone::utc())
                                << QStringList{"чт 17.12", "пт 18.12", "сб 19.12"};
        QTest::newRow("UTC") << QByteArray("UTC") << QDateTime(QDate(2026, 12, 18), QTime(0, 0), QTimeZone::utc())
                             << QStringList{"чт 17.12", "пт 18.12", "сб 19.12"};
        QTest::newRow("Vladivostok") << QByteArray("Asia/Vladivostok")
                                     << QDateTime(QDate(2026, 12, 17), QTime(14, 0), QTimeZone::utc())
                                     << QStringList{"чт 17.12", "пт 18.12", "сб 19.12"};
    }
    void localTimeAxis()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, firstMidnight);
        QFETCH(QStringList, days);
        const QTimeZone tz(zone);
        const MeteogramChart chart(forecastWith({{Series::seaLevelPressure, constant(101300)}}), placeIn(zone));
        const QSize size(1280, 800);
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(0, 0), size), kFirst);
        QVERIFY(!layout.ticks.isEmpty());
        for (const MeteogramTick &tick : layout.ticks) {
            const QTime local = tick.time.toTimeZone(tz).time();
            QCOMPARE(tick.label, local.toString(QStringLiteral("HH")));
            QCOMPARE(local.hour() % layout.tickHours, 0);
            QCOMPARE(tick.dayStart, local.hour() == 0);
        }
        const auto midnight =
            std::find_if(layout.ticks.cbegin(), layout.ticks.cend(), [](const MeteogramTick &t) { return t.dayStart; });
        QVERIFY(midnight != layout.ticks.cend());
        QCOMPARE(midnight->time, firstMidnight);
        QStringList shown;
        for (const MeteogramDayLabel &day : layout.days)
            shown << day.text;
        QCOMPARE(shown, days);

        // On the pixels: the day line at local midnight, and none two hours off it.
        const QImage image = render(chart, size, 1, kFirst);
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Pressure);
        const double y = panel->plot.top() + 3;
        QCOMPARE(pixel(image, midnight->x, y), style().dayLine);
        const double perHour = (layout.plotRight - layout.plotLeft) / 48.0;
        QVERIFY(pixel(image, midnight->x - 2 * perHour, y) != style().dayLine);
        QVERIFY(pixel(image, midnight->x + 2 * perHour, y) != style().dayLine);
    }

    // A gap (NaN) draws nothing where it is: a line breaks, a bar is left out; the neighbours
    // still draw.
    void gapsDrawNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("markId");
        QTest::addColumn<int>("panelId");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("gapFrom");
        QTest::addColumn<int>("gapTo");
        QList<double> temperature = ramp(-6, 8);
        for (int i = 10; i <= 14; ++i)
            temperature[i] = kNaN;
        QTest::newRow("air temperature") << Series::airTemperature << int(MeteogramMark::AirTemperature)
                                         << int(MeteogramPanel::Temperature) << temperature << 10 << 14;
        QList<double> pressure = ramp(100500, 102000);
        pressure[20] = kNaN;
        QTest::newRow("pressure, one step") << Series::seaLevelPressure << int(MeteogramMark::Pressure)
                                            << int(MeteogramPanel::Pressure) << pressure << 20 << 20;
        QList<double> rain = constant(1.5);
        rain[12] = kNaN;
        rain[13] = kNaN;
        QTest::newRow("rain bars") << Series::precipitation << int(MeteogramMark::Rain)
                                   << int(MeteogramPanel::Precipitation) << rain << 12 << 13;
        QList<double> low = constant(0.8);
        for (int i = 30; i <= 33; ++i)
            low[i] = kNaN;
        QTest::newRow("low clouds") << Series::cloudLow << int(MeteogramMark::CloudLow) << int(MeteogramPanel::Clouds)
                                    << low << 30 << 33;
        QList<double> base = constant(0.9);
        base[8] = kNaN;
        QTest::newRow("cloud base") << Series::cloudBase79 << int(MeteogramMark::CloudBase79)
                                    << int(MeteogramPanel::CloudBase) << base << 8 << 8;
    }
    void gapsDrawNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, markId);
        QFETCH(int, panelId);
        QFETCH(QList<double>, values);
        QFETCH(int, gapFrom);
        QFETCH(int, gapTo);
        QHash<QString, QList<double>> series{{name, values}};
        if (name == Series::precipitation)
            series.insert(Series::precipitationType, constant(1));
        const MeteogramChart chart(forecastWith(series), placeIn("UTC"));
        const QSize size(1280, 800);
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(0, 0), size), kFirst);
        const QImage image = render(chart, size, 1, kFirst);
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel(panelId));
        QVERIFY(panel);
        const QColor color = style().of(MeteogramMark(markId)).color;
        const double step = layout.x(kFirst.addSecs(3600)) - layout.x(kFirst);
        const auto columnAt = [&](double x) {
            return QRectF(x - 1, panel->plot.top() + 1, 3, panel->plot.height() - 2);
        };
        // Where the gap is: from the middle between the last value and the first missing one to
        // the middle between the last missing one and the next value.
        for (int i = gapFrom; i <= gapTo; ++i) {
            const double x = layout.x(kFirst.addSecs(3600 * i));
            QCOMPARE(countNear(image, columnAt(x), color, 60), 0);
        }
        // The values around it draw.
        const double before = layout.x(kFirst.addSecs(3600 * (gapFrom - 2)));
        const double after = layout.x(kFirst.addSecs(3600 * (gapTo + 2)));
        QVERIFY(countNear(image, columnAt(before), color, 60) > 0);
        QVERIFY(countNear(image, columnAt(after), color, 60) > 0);
        Q_UNUSED(step);
    }

    // The 0 °C line: drawn, stressed across the whole plot, exactly when the axis spans 0.
    void zeroLine_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("mild") << 2.0 << 12.0 << false;
        QTest::newRow("frost") << -14.0 << -3.0 << false;
        QTest::newRow("thaw") << -5.0 << 5.0 << true;
        QTest::newRow("mostly above") << -1.0 << 9.0 << true;
    }
    void zeroLine()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, drawn);
        const MeteogramChart chart(forecastWith({{Series::airTemperature, ramp(from, to)}}), placeIn("UTC"));
        const QSize size(1280, 800);
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(0, 0), size), kFirst);
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Temperature);
        QCOMPARE(panel->left.min < 0 && panel->left.max > 0, drawn);
        const QImage image = render(chart, size, 1, kFirst);
        const QColor zero = style().of(MeteogramMark::ZeroLine).color;
        // The rows of the plot covered by the zero colour over most of its width.
        int rows = 0;
        for (double y = panel->plot.top() + 1; y < panel->plot.bottom() - 1; y += 1) {
            if (countNear(image, QRectF(panel->plot.left() + 1, y, panel->plot.width() - 2, 1), zero, 0)
                > panel->plot.width() * 0.8)
                ++rows;
        }
        QCOMPARE(rows > 0, drawn);
        if (drawn)
            QCOMPARE(pixel(image, panel->plot.center().x(), std::floor(panel->left.y(0, panel->plot))), zero);
    }

    // A no-value marker that reaches the chart as a number is a gap: the axes and the picture
    // are those of the same forecast with NaN in its place.
    void markersNeverWidenAxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("panelId");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("marker");
        QTest::newRow("temperature") << Series::airTemperature << int(MeteogramPanel::Temperature) << ramp(-2, 6)
                                     << -327276480.0;
        QTest::newRow("dew point") << Series::dewPoint << int(MeteogramPanel::Temperature) << ramp(-4, 1)
                                   << -327276480.0;
        QTest::newRow("pressure") << Series::seaLevelPressure << int(MeteogramPanel::Pressure) << ramp(100800, 101600)
                                  << -327276480.0;
        QTest::newRow("wind") << Series::windGust << int(MeteogramPanel::Wind) << ramp(3, 14) << 9.96921e36;
        QTest::newRow("precipitation") << Series::precipitation << int(MeteogramPanel::Precipitation) << ramp(0, 2.5)
                                       << -327276480.0;
        QTest::newRow("visibility") << Series::visibility << int(MeteogramPanel::CloudBase) << ramp(500, 30000)
                                    << -327276480.0;
        QTest::newRow("cloud base") << Series::cloudBase01 << int(MeteogramPanel::CloudBase) << ramp(0.3, 1.8)
                                    << 327276480.0;
    }
    void markersNeverWidenAxes()
    {
        QFETCH(QString, name);
        QFETCH(int, panelId);
        QFETCH(QList<double>, values);
        QFETCH(double, marker);
        QList<double> marked = values;
        QList<double> gap = values;
        marked[17] = marker;
        gap[17] = kNaN;
        const MeteogramChart withMarker(forecastWith({{name, marked}}), placeIn("UTC"));
        const MeteogramChart withGap(forecastWith({{name, gap}}), placeIn("UTC"));
        const QRectF rect(0, 0, 1280, 800);
        const MeteogramLayout markerLayout = withMarker.layout(rect, kFirst);
        const MeteogramPanelLayout *a = markerLayout.panel(MeteogramPanel(panelId));
        const MeteogramLayout gapLayout = withGap.layout(rect, kFirst);
        const MeteogramPanelLayout *b = gapLayout.panel(MeteogramPanel(panelId));
        QVERIFY(a && b);
        QCOMPARE(a->left.min, b->left.min);
        QCOMPARE(a->left.max, b->left.max);
        QCOMPARE(a->right.min, b->right.min);
        QCOMPARE(a->right.max, b->right.max);
        QVERIFY(std::fabs(a->left.min) < 2000 && std::fabs(a->left.max) < 2000);
        QCOMPARE(render(withMarker, rect.size().toSize(), 1, kFirst), render(withGap, rect.size().toSize(), 1, kFirst));
    }

    // Axes never collapse: a flat series still gets a readable span.
    void minimumSpans_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("panelId");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("minSpan");
        QTest::addColumn<double>("bottom"); // NaN: free
        QTest::newRow("temperature") << Series::airTemperature << int(MeteogramPanel::Temperature) << 3.3 << 6.0
                                     << kNaN;
        QTest::newRow("pressure") << Series::seaLevelPressure << int(MeteogramPanel::Pressure) << 101325.0 << 10.0
                                  << kNaN;
        QTest::newRow("no precipitation")
            << Series::precipitation << int(MeteogramPanel::Precipitation) << 0.0 << 1.0 << 0.0;
        QTest::newRow("calm") << Series::windSpeed << int(MeteogramPanel::Wind) << 0.0 << 10.0 << 0.0;
        QTest::newRow("cloud base") << Series::cloudBase01 << int(MeteogramPanel::CloudBase) << 0.4 << 2.0 << 0.0;
    }
    void minimumSpans()
    {
        QFETCH(QString, name);
        QFETCH(int, panelId);
        QFETCH(double, value);
        QFETCH(double, minSpan);
        QFETCH(double, bottom);
        const MeteogramChart chart(forecastWith({{name, constant(value)}}), placeIn("UTC"));
        const MeteogramLayout layout = chart.layout(QRectF(0, 0, 960, 640), kFirst);
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel(panelId));
        QVERIFY(panel);
        QVERIFY(panel->left.max - panel->left.min >= minSpan);
        if (!std::isnan(bottom))
            QCOMPARE(panel->left.min, bottom);
        const double shown = name == Series::seaLevelPressure ? value / 100 : value;
        QVERIFY(panel->left.min <= shown && shown <= panel->left.max);
    }

    // A panel shows when the forecast has one of its series (even one without a value, then
    // saying so); a panel none of whose series came is left out.
    void panels()
    {
        const MeteogramChart chart(forecastWith({{Series::airTemperature, ramp(1, 5)},
                                                 {Series::windSpeed, constant(kNaN)},
                                                 {Series::humidity, constant(80)}}),
                                   placeIn("UTC"));
        const MeteogramLayout layout = chart.layout(QRectF(0, 0, 1280, 800), kFirst);
        QList<MeteogramPanel> shown;
        for (const MeteogramPanelLayout &panel : layout.panels)
            shown << panel.panel;
        QCOMPARE(shown,
                 (QList<MeteogramPanel>{MeteogramPanel::Temperature, MeteogramPanel::Wind, MeteogramPanel::Humidity}));
        QVERIFY(layout.panel(MeteogramPanel::Temperature)->hasValues);
        QVERIFY(!layout.panel(MeteogramPanel::Wind)->hasValues);
        QCOMPARE(layout.panel(MeteogramPanel::Wind)->caption, QStringLiteral("Ветер, м/с"));
        // The panels share the room between header and time axis without overlapping.
        for (int i = 1; i < layout.panels.size(); ++i)
            QVERIFY(layout.panels.at(i).captionRect.top() >= layout.panels.at(i - 1).plot.bottom());
        QVERIFY(layout.panels.first().captionRect.top() >= layout.header.bottom());
        QVERIFY(layout.panels.last().plot.bottom() <= layout.timeAxis.top());
    }

    // Nights are shaded from the computed sunset to sunrise: in a Kaliningrad December, 02:00
    // is night and 12:30 day; at 70° N in June there is no night at all.
    void nightShading_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("night");
        const QDateTime december(QDate(2026, 12, 17), QTime(6, 0), QTimeZone::utc());
        const QDateTime june(QDate(2026, 6, 20), QTime(6, 0), QTimeZone::utc());
        QTest::newRow("winter night") << 54.7 << december << december.addSecs(18 * 3600) << true; // 02:00 local
        QTest::newRow("winter noon") << 54.7 << december << december.addSecs(4 * 3600 + 1800) << false;
        QTest::newRow("winter evening") << 54.7 << december << december.addSecs(11 * 3600) << true; // 19:00
        QTest::newRow("midnight sun") << 70.0 << june << june.addSecs(18 * 3600) << false;
    }
    void nightShading()
    {
        QFETCH(double, latitude);
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, at);
        QFETCH(bool, night);
        const MeteogramChart chart(forecastWith({{Series::seaLevelPressure, constant(101300)}}, 60, first),
                                   placeIn("Europe/Kaliningrad", latitude, 20.5));
        const QSize size(1280, 800);
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(0, 0), size), first);
        const QImage image = render(chart, size, 1, first);
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Pressure);
        // Beside the grid lines, above the line.
        const QColor seen = pixel(image, layout.x(at) + 3, panel->plot.top() + 3);
        QCOMPARE(seen, night ? style().of(MeteogramMark::Night).fill : style().plotBackground);
        if (latitude > 66)
            QVERIFY(layout.nights.isEmpty());
    }

    // At ratio 2 the picture is twice as many pixels and just as crisp: the day line is two
    // device pixels of its own colour with no blended pixel beside it.
    void devicePixelRatio_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
        QTest::newRow("1.5") << 1.5;
    }
    void devicePixelRatio()
    {
        QFETCH(double, dpr);
        const MeteogramChart chart = SampleForecast::chart();
        const QSize size(1280, 800);
        const QImage image = render(chart, size, dpr, SampleForecast::now());
        QCOMPARE(image.size(), QSize(int(1280 * dpr), int(800 * dpr)));
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(0, 0), size), SampleForecast::now());
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Pressure);
        const auto midnight =
            std::find_if(layout.ticks.cbegin(), layout.ticks.cend(), [](const MeteogramTick &t) { return t.dayStart; });
        QVERIFY(midnight != layout.ticks.cend());
        const int row = int((panel->plot.top() + 2) * dpr);
        const int centre = int(midnight->x * dpr);
        int line = 0;
        for (int x = centre - 6; x <= centre + 6; ++x) {
            const QColor c = image.pixelColor(x, row);
            if (c == style().dayLine)
                ++line;
            else
                QVERIFY2(c == style().of(MeteogramMark::Night).fill || c == style().plotBackground,
                         qPrintable(QStringLiteral("x %1: %2").arg(x).arg(c.name())));
        }
        QCOMPARE(line, int(std::lround(dpr)));
    }

    // The key paints every mark in the colour the chart paints it: both come from the style
    // table, and both pictures show each colour.
    void keyMatchesChart_data()
    {
        QTest::addColumn<int>("markId");
        for (const MeteogramStyle::Mark &m : style().marks)
            QTest::newRow(qPrintable(m.label)) << int(m.mark);
    }
    void keyMatchesChart()
    {
        QFETCH(int, markId);
        static const QImage key = [] {
            QImage image(720, 1800, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            QPainter painter(&image);
            MeteogramChart().paintKey(&painter, QRectF(0, 0, 360, 900));
            return image;
        }();
        static const QImage chart = render(SampleForecast::chart(), QSize(1280, 800), 2, SampleForecast::now());
        const MeteogramStyle::Mark &m = style().of(MeteogramMark(markId));
        const QColor color = shownColor(m);
        QVERIFY2(countNear(key, QRectF(0, 0, 360, 900), color, 6) >= 3, qPrintable(color.name()));
        QVERIFY2(countNear(chart, QRectF(0, 0, 1280, 800), color, 6) >= 3, qPrintable(color.name()));
    }

    // The key fits whatever rectangle it gets without cutting a word: every label whole (wrapped,
    // never elided), every line's ink and every sample inside the rectangle and inside its
    // column, nothing on top of anything else, readable text wherever there is room for it, and
    // on the pixels only what the layout says. The sizes are the legend panel's at the window
    // sizes people use, the dialog's, and rectangles wide and low or too small.
    void keyFits_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<bool>("readable"); // at least MeteogramKeyLayout::readablePixels
        QTest::addColumn<int>("columns"); // 0: any
        QTest::newRow("panel of 960 x 720") << QSizeF(240, 720) << 1.0 << true << 1;
        QTest::newRow("panel of 960 x 720 at ratio 2") << QSizeF(240, 720) << 2.0 << true << 1;
        QTest::newRow("panel of 1280 x 1080") << QSizeF(320, 1080) << 1.0 << true << 1;
        QTest::newRow("panel of 1920 x 1080") << QSizeF(480, 1080) << 1.5 << true << 1;
        QTest::newRow("panel of 800 x 600") << QSizeF(200, 600) << 1.0 << true << 0;
        QTest::newRow("dialog") << QSizeF(600, 500) << 1.0 << true << 2;
        QTest::newRow("dialog at ratio 2") << QSizeF(600, 500) << 2.0 << true << 2;
        QTest::newRow("dialog fitted to 960 x 720") << QSizeF(285.3, 707.7) << 1.0 << true << 1;
        QTest::newRow("wide and low") << QSizeF(900, 420) << 1.0 << true << 0;
        QTest::newRow("tall panel") << QSizeF(300, 1000) << 1.0 << true << 1;
        QTest::newRow("small") << QSizeF(240, 500) << 1.0 << false << 0;
        QTest::newRow("thumbnail") << QSizeF(180, 260) << 2.0 << false << 0;
    }
    void keyFits()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, dpr);
        QFETCH(bool, readable);
        QFETCH(int, columns);
        const QRectF rect(QPointF(20, 30), size);
        const MeteogramKeyLayout key = MeteogramChart().keyLayout(rect);
        QVERIFY(key.complete);
        QCOMPARE(key.fontPixels >= MeteogramKeyLayout::readablePixels, readable);
        QVERIFY(key.fontPixels >= MeteogramKeyLayout::smallestPixels);
        if (columns > 0)
            QCOMPARE(key.columns, columns);

        // Every mark once, in the style's order, under the headings of the panels and the time.
        QList<MeteogramMark> marks;
        int headings = 0;
        for (const MeteogramKeyEntry &entry : key.entries) {
            if (entry.mark)
                marks << entry.mark->mark;
            else
                ++headings;
        }
        QCOMPARE(marks.size(), style().marks.size());
        for (int i = 0; i < marks.size(); ++i)
            QCOMPARE(marks.at(i), MeteogramMark(i));
        QCOMPARE(headings, 8);

        const QFont plain = key.font(false);
        const QFont bold = key.font(true);
        QList<QRectF> boxes; // what each entry covers, to find overlaps
        for (const MeteogramKeyEntry &entry : key.entries) {
            QCOMPARE(entry.lines.join(QLatin1Char(' ')), entry.text);
            QCOMPARE(entry.text, entry.mark ? entry.mark->label : entry.text);
            QVERIFY(!entry.text.contains(QChar(0x2026)));
            QCOMPARE(entry.lineRects.size(), entry.lines.size());
            const QRectF *column = nullptr;
            for (const QRectF &c : key.columnRects) {
                if (c.left() <= entry.lineRects.front().left() && entry.lineRects.front().left() < c.right())
                    column = &c;
            }
            QVERIFY(column);
            const QFontMetricsF fm(entry.bold ? bold : plain);
            for (int i = 0; i < entry.lines.size(); ++i) {
                const QRectF line = entry.lineRects.at(i);
                const QRectF ink = fm.boundingRect(entry.lines.at(i)).translated(line.left(), entry.baselines.at(i));
                QVERIFY2(rect.contains(line) && rect.contains(ink), qPrintable(entry.lines.at(i)));
                QVERIFY2(line.right() <= column->right() + 0.5 && ink.right() <= column->right() + 0.5,
                         qPrintable(entry.lines.at(i)));
                QVERIFY(line.width() >= fm.horizontalAdvance(entry.lines.at(i)) - 0.01);
                boxes << line;
            }
            if (entry.mark) {
                QVERIFY(rect.contains(entry.sample));
                QVERIFY(column->contains(entry.sample));
                boxes << entry.sample;
            }
        }
        for (int i = 0; i < boxes.size(); ++i) {
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes.at(i).intersects(boxes.at(j)), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        }

        // The lines drawn as the layout places them, with no clip, at this pixel ratio: their ink
        // stays inside.
        const QSize device(int((rect.right() + 40) * dpr), int((rect.bottom() + 40) * dpr));
        QImage lines(device, QImage::Format_ARGB32_Premultiplied);
        lines.setDevicePixelRatio(dpr);
        lines.fill(Qt::white);
        QPainter linePainter(&lines);
        linePainter.setPen(Qt::black);
        for (const MeteogramKeyEntry &entry : key.entries) {
            linePainter.setFont(entry.bold ? bold : plain);
            for (int i = 0; i < entry.lines.size(); ++i)
                linePainter.drawText(QPointF(entry.lineRects.at(i).left(), entry.baselines.at(i)), entry.lines.at(i));
        }
        linePainter.end();
        QCOMPARE(countOutside(lines, rect, Qt::white), 0);

        // The key on the pixels: nothing outside the rectangle, and the text colour only in the
        // lines' boxes (and the samples).
        QImage image(device, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        MeteogramChart().paintKey(&painter, rect);
        painter.end();
        QCOMPARE(countOutside(image, rect, Qt::magenta, true), 0);
        QImage text = image.copy();
        for (const MeteogramKeyEntry &entry : key.entries) {
            QPainter erase(&text);
            for (const QRectF &line : entry.lineRects) {
                QVERIFY(countNear(image, line, style().text, 120) > 0);
                erase.fillRect(line.adjusted(-1, -1, 1, 1), Qt::magenta);
            }
            if (entry.mark)
                erase.fillRect(entry.sample.adjusted(-2, -2, 2, 2), Qt::magenta);
        }
        QCOMPARE(countNear(text, rect, style().text, 60), 0);
        QVERIFY(countNear(image, rect, style().of(MeteogramMark::Night).fill, 0) > 0);
        QVERIFY(countNear(image, rect, style().of(MeteogramMark::CloudBase79).color, 0) > 0);
    }

    // Its implicit size is a comfortable single column: at that size the key lays out in one
    // column at 13 px or more, no label wrapped.
    void keyImplicitSize()
    {
        const QSizeF implicit = MeteogramChart().keyImplicitSize();
        const MeteogramKeyLayout key = MeteogramChart().keyLayout(QRectF(QPointF(0, 0), implicit));
        QVERIFY(key.complete);
        QCOMPARE(key.columns, 1);
        QVERIFY(key.fontPixels >= 13);
        for (const MeteogramKeyEntry &entry : key.entries)
            QCOMPARE(entry.lines.size(), 1);
        // Narrower than its widest label: some label wraps instead of being cut.
        const MeteogramKeyLayout narrow =
            MeteogramChart().keyLayout(QRectF(0, 0, std::floor(implicit.width() * 0.7), implicit.height() * 1.2));
        QVERIFY(narrow.complete);
        QVERIFY(std::any_of(narrow.entries.cbegin(), narrow.entries.cend(),
                            [](const MeteogramKeyEntry &e) { return e.lines.size() > 1; }));
    }

    // A rectangle too small for the key even at the smallest size says so, and still draws
    // nothing outside itself.
    void keyTooSmall()
    {
        const QRectF rect(10, 10, 90, 70);
        const MeteogramKeyLayout key = MeteogramChart().keyLayout(rect);
        QVERIFY(!key.complete);
        QCOMPARE(key.fontPixels, MeteogramKeyLayout::smallestPixels);
        QImage image(120, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        MeteogramChart().paintKey(&painter, rect);
        painter.end();
        QCOMPARE(countNear(image, QRectF(0, 0, 120, 100), Qt::magenta, 0), 120 * 100 - 90 * 70);
    }

    // The key follows the forecast of each length: the headings are the captions of the panels
    // the chart draws (amounts per step), the marks are those of the series that came and no
    // other, and a label that names the step names the forecast's step. The key of one forecast
    // is not the saved picture of another's.
    void keyFollowsForecast_data()
    {
        using M = MeteogramMark;
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("precipitation"); // the panel's heading
        QTest::addColumn<QString>("step"); // how "за …" labels name the step
        QTest::addColumn<QList<MeteogramMark>>("marks");
        QTest::newRow("2 days") << QStringLiteral("um4_60-answer.json") << QStringLiteral("Осадки, мм/ч")
                                << QStringLiteral("за час")
                                << QList<M>{M::AirTemperature,
                                            M::TemperatureRange,
                                            M::ZeroLine,
                                            M::PrecipitationOther,
                                            M::Pressure,
                                            M::WindSpeed,
                                            M::CloudTotal,
                                            M::CloudBase01,
                                            M::CloudBase25,
                                            M::Night,
                                            M::Now};
        QList<M> every;
        for (const MeteogramStyle::Mark &m : style().marks)
            every << m.mark;
        QTest::newRow("5 days") << QStringLiteral("um4_120-answer.json") << QStringLiteral("Осадки, мм/ч")
                                << QStringLiteral("за час") << every;
        // The ten days' fixture sends no cloud base at all, and visibility and fog as null.
        QList<M> global = every;
        for (M m :
             {M::CloudBase01, M::CloudBase25, M::CloudBase45, M::CloudBase65, M::CloudBase79, M::Visibility, M::Fog})
            global.removeOne(m);
        QTest::newRow("10 days") << QStringLiteral("gfs-answer.json") << QStringLiteral("Осадки, мм/3 ч")
                                 << QStringLiteral("за 3 ч") << global;
    }
    void keyFollowsForecast()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, precipitation);
        QFETCH(QString, step);
        QFETCH(QList<MeteogramMark>, marks);
        const ModelForecast forecast = answer(fixture);
        const MeteogramChart chart(forecast, placeIn("Europe/Kaliningrad"));
        const QRectF panel(0, 0, 240, 720); // the key panel of a 960 x 720 window
        const MeteogramKeyLayout key = chart.keyLayout(panel);
        QVERIFY(key.complete);
        QVERIFY(key.fontPixels >= MeteogramKeyLayout::readablePixels);

        QList<MeteogramMark> shown;
        QStringList headings;
        for (const MeteogramKeyEntry &entry : key.entries) {
            if (!entry.mark) {
                headings << entry.text;
                continue;
            }
            shown << entry.mark->mark;
            QVERIFY2(!entry.text.contains(QStringLiteral("за ")) || entry.text.endsWith(step), qPrintable(entry.text));
        }
        QCOMPARE(shown, marks);
        QVERIFY(headings.contains(precipitation));
        QStringList captions;
        for (const MeteogramPanelLayout &p : chart.layout(QRectF(0, 0, 720, 720), forecast.firstStep).panels)
            captions << p.caption;
        captions << MeteogramStyle::timeCaption();
        QCOMPARE(headings, captions);
        for (MeteogramMark m : {MeteogramMark::TemperatureRange, MeteogramMark::PrecipitationMax}) {
            if (marks.contains(m)) {
                const auto it = std::find_if(key.entries.cbegin(), key.entries.cend(),
                                             [&](const MeteogramKeyEntry &e) { return e.mark && e.mark->mark == m; });
                QVERIFY2(it->text.endsWith(step), qPrintable(it->text));
            }
        }

        // Its comfortable size holds just this key, and the saved picture tells it apart.
        const QSizeF implicit = chart.keyImplicitSize();
        const MeteogramKeyLayout fitted = chart.keyLayout(QRectF(QPointF(0, 0), implicit));
        QVERIFY(fitted.complete);
        QCOMPARE(fitted.columns, 1);
        QCOMPARE(implicit.height() < MeteogramChart().keyImplicitSize().height(), marks.size() < style().marks.size());
        QVERIFY(chart.keyContentKey() != MeteogramChart().keyContentKey());
        for (const QString &other : {QStringLiteral("um4_60-answer.json"), QStringLiteral("um4_120-answer.json"),
                                     QStringLiteral("gfs-answer.json")}) {
            if (other != fixture)
                QVERIFY(MeteogramChart(answer(other), placeIn("UTC")).keyContentKey() != chart.keyContentKey());
        }
        // The same forecast elsewhere has the same key.
        QCOMPARE(MeteogramChart(forecast, placeIn("UTC")).keyContentKey(), chart.keyContentKey());
    }

    // Any rectangle, from a wide window to a thumbnail, gets the chart inside it and nowhere
    // else; the hour labels thin out as the width shrinks.
    void anyRectangle_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tickHours");
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 6;
        QTest::newRow("960 x 640") << QSize(960, 640) << 6;
        QTest::newRow("portrait 360 x 640") << QSize(360, 640) << 6;
        QTest::newRow("narrow 240 x 400") << QSize(240, 400) << 12;
        QTest::newRow("thumbnail 160 x 120") << QSize(160, 120) << 24;
    }
    void anyRectangle()
    {
        QFETCH(QSize, size);
        QFETCH(int, tickHours);
        const MeteogramChart chart = SampleForecast::chart();
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(30, 20), size), SampleForecast::now());
        QCOMPARE(layout.tickHours, tickHours);
        QVERIFY(layout.plotLeft > 30 && layout.plotRight < 30 + size.width());
        for (int i = 1; i < layout.days.size(); ++i)
            QVERIFY(layout.days.at(i).x > layout.days.at(i - 1).x);

        QImage image(size + QSize(60, 40), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        chart.paint(&painter, QRectF(QPointF(30, 20), size), SampleForecast::now());
        painter.end();
        const int outside = image.width() * image.height() - size.width() * size.height();
        QCOMPARE(countNear(image, QRectF(0, 0, image.width(), image.height()), Qt::magenta, 0), outside);
    }

    // The wind's arrows stay above the plot: an arrow on the first or the last hour is left out
    // rather than drawn half over the value labels or past the frame.
    void windArrowsInsidePlot_data()
    {
        QTest::addColumn<double>("from"); // degrees
        QTest::addColumn<QSize>("size");
        QTest::newRow("from the west") << 270.0 << QSize(1280, 800);
        QTest::newRow("from the north") << 0.0 << QSize(1280, 800);
        QTest::newRow("from the south-east") << 135.0 << QSize(960, 640);
        QTest::newRow("from the east, narrow") << 90.0 << QSize(360, 640);
    }
    void windArrowsInsidePlot()
    {
        QFETCH(double, from);
        QFETCH(QSize, size);
        // The span starts on the hour at kFirst (06:00 UTC), on an arrow's hour, and ends 48 h
        // later, on one too.
        const MeteogramChart chart(
            forecastWith({{Series::windSpeed, constant(6)}, {Series::windDirection, constant(from)}}), placeIn("UTC"));
        const QRectF rect(QPointF(10, 10), size);
        const MeteogramLayout layout = chart.layout(rect, kFirst);
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Wind);
        QVERIFY(panel && !panel->band.isEmpty());
        QCOMPARE(layout.start, kFirst);
        QCOMPARE(kFirst.time().hour() % layout.arrowHours, 0);
        QImage image(size + QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.paint(&painter, rect, kFirst);
        painter.end();
        const QColor arrow = style().of(MeteogramMark::WindDirection).color;
        const QRectF band = panel->band;
        QVERIFY(countNear(image, band, arrow, 30) > 0);
        QCOMPARE(countNear(image, QRectF(rect.left(), band.top(), panel->plot.left() - 1 - rect.left(), band.height()),
                           arrow, 30),
                 0);
        QCOMPARE(countNear(
                     image,
                     QRectF(panel->plot.right() + 1, band.top(), rect.right() - panel->plot.right() - 1, band.height()),
                     arrow, 30),
                 0);
    }

    // The header shows the place's name whole whenever it fits, and of the details (grid point,
    // model, run) as many of the last as fit beside it; never the two on top of each other.
    void header_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("parts"); // at least this many details whole; -1: the run shortened or none
        QTest::newRow("wide") << QStringLiteral("Калининград (РФ)") << 1280.0 << 3;
        QTest::newRow("forecast area of 960 x 720") << QStringLiteral("Калининград (РФ)") << 720.0 << 3;
        QTest::newRow("portrait") << QStringLiteral("Калининград (РФ)") << 360.0 << 1;
        QTest::newRow("narrow") << QStringLiteral("Калининград") << 240.0 << 1;
        QTest::newRow("long name, narrow") << QStringLiteral("Санкт-Петербург (Россия)") << 240.0 << -1;
        QTest::newRow("thumbnail") << QStringLiteral("Калининград (РФ)") << 160.0 << -1;
    }
    void header()
    {
        QFETCH(QString, name);
        QFETCH(double, width);
        QFETCH(int, parts);
        MeteogramPlace place = placeIn("UTC");
        place.name = name;
        ModelForecast forecast = forecastWith({{Series::airTemperature, ramp(1, 5)}});
        forecast.pointLat = 54.71;
        forecast.pointLon = 20.51;
        const MeteogramChart chart(forecast, place);
        const MeteogramLayout layout = chart.layout(QRectF(0, 0, width, 400), kFirst);
        const QFontMetricsF placeMetrics(MeteogramStyle::font(layout.fontPixels + 1, true));
        const QFontMetricsF detailsMetrics(MeteogramStyle::font(layout.fontPixels - 1));
        const double pad = std::round(layout.fontPixels * 0.6);
        const double room = width - 2 * pad;
        if (placeMetrics.horizontalAdvance(name) <= room)
            QCOMPARE(layout.headerPlace, name);
        else
            QVERIFY(layout.headerPlace.endsWith(QChar(0x2026)));
        const QStringList all = {QStringLiteral("точка 54,71° с. ш., 20,51° в. д."), QStringLiteral("модель UM 4 км"),
                                 meteogramRunText(kFirst)};
        double used = placeMetrics.horizontalAdvance(layout.headerPlace);
        if (!layout.headerDetails.isEmpty())
            used += 2 * pad + detailsMetrics.horizontalAdvance(layout.headerDetails);
        QVERIFY(used <= room + 0.01);
        if (parts < 0) {
            QVERIFY(layout.headerDetails.isEmpty() || layout.headerDetails.startsWith(QStringLiteral("прогон")));
            return;
        }
        // The last `shown` parts whole, at least `parts` of them, and no more would fit.
        int shown = 0;
        while (shown < 3 && layout.headerDetails != all.mid(3 - shown).join(QStringLiteral("  ·  ")))
            ++shown;
        QCOMPARE(layout.headerDetails, all.mid(3 - shown).join(QStringLiteral("  ·  ")));
        QVERIFY(shown >= parts);
        if (shown < 3) {
            const QString more = all.mid(2 - shown).join(QStringLiteral("  ·  "));
            QVERIFY(placeMetrics.horizontalAdvance(layout.headerPlace) + 2 * pad
                        + detailsMetrics.horizontalAdvance(more)
                    > room);
        }
    }

    // The header names the model: the 4 km runs alike, the global one, any other by its id, or
    // the caption given.
    void modelCaption_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two days") << "um4_60" << QString() << "модель UM 4 км";
        QTest::newRow("five days") << "um4_120" << QString() << "модель UM 4 км";
        QTest::newRow("global") << "gfs" << QString() << "модель GFS";
        QTest::newRow("another") << "icon7" << QString() << "модель icon7";
        QTest::newRow("given") << "gfs"
                               << "вне области модели UM — модель GFS"
                               << "вне области модели UM — модель GFS";
    }
    void modelCaption()
    {
        QFETCH(QString, model);
        QFETCH(QString, given);
        QFETCH(QString, shown);
        ModelForecast forecast = forecastWith({{Series::airTemperature, ramp(1, 5)}});
        forecast.model = model;
        const MeteogramChart chart(forecast, placeIn("UTC"), given);
        const MeteogramLayout layout = chart.layout(QRectF(0, 0, 1280, 800), kFirst);
        const QString expected =
            QStringLiteral("точка 54,71° с. ш., 20,51° в. д.  ·  %1  ·  %2").arg(shown, meteogramRunText(kFirst));
        QCOMPARE(layout.headerDetails, expected);
    }

    // Longer spans thin out the time axis so that it stays readable: labelled ticks every 6 or
    // 12 hours and wind arrows every 3 to 12, none of the labels on top of another. Arrows go on
    // steps, every so many of them: with three-hour steps two hours off the city's clock
    // (Kaliningrad) they still come at an even stride.
    void timeAxis_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("interval");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("tickHours");
        QTest::addColumn<int>("arrowHours");
        QTest::newRow("two days, 1920") << 60 << 3600 << 1920.0 << 6 << 3;
        QTest::newRow("two days, 960") << 60 << 3600 << 960.0 << 6 << 3;
        QTest::newRow("five days, 1920") << 120 << 3600 << 1920.0 << 6 << 3;
        QTest::newRow("five days, 960") << 120 << 3600 << 960.0 << 6 << 6;
        QTest::newRow("ten days, 1920") << 80 << 10800 << 1920.0 << 6 << 6;
        QTest::newRow("ten days, 960") << 80 << 10800 << 960.0 << 12 << 12;
        QTest::newRow("ten days, the chart of a 960 window") << 80 << 10800 << 720.0 << 12 << 12;
    }
    void timeAxis()
    {
        QFETCH(int, steps);
        QFETCH(int, interval);
        QFETCH(double, width);
        QFETCH(int, tickHours);
        QFETCH(int, arrowHours);
        const QByteArray zone("Europe/Kaliningrad");
        const QTimeZone tz(zone);
        const MeteogramChart chart(forecastWith({{Series::airTemperature, ramp(-3, 4, steps)},
                                                 {Series::windSpeed, constant(6, steps)},
                                                 {Series::windDirection, constant(250, steps)}},
                                                steps, kFirst, interval),
                                   placeIn(zone));
        const QRectF rect(0, 0, width, width * 0.75);
        const QDateTime now = kFirst.addSecs(3 * 3600 + 20 * 60);
        const MeteogramLayout layout = chart.layout(rect, now);
        // From the current hour to the last step, two days of the two-day run.
        QCOMPARE(layout.start, kFirst.addSecs(3 * 3600));
        QCOMPARE(layout.end,
                 steps == 60 ? layout.start.addSecs(48 * 3600) : kFirst.addSecs(qint64(steps - 1) * interval));
        QCOMPARE(layout.tickHours, tickHours);
        QCOMPARE(layout.arrowHours, arrowHours);

        const QFontMetricsF labels(MeteogramStyle::font(layout.fontPixels - 1));
        QVERIFY(layout.ticks.size() >= 2);
        for (int i = 1; i < layout.ticks.size(); ++i) {
            QCOMPARE(layout.ticks.at(i - 1).time.secsTo(layout.ticks.at(i).time), tickHours * 3600);
            QVERIFY(layout.ticks.at(i).x - layout.ticks.at(i - 1).x
                    >= labels.horizontalAdvance(QStringLiteral("00")) * 2);
        }
        const QFontMetricsF days(MeteogramStyle::font(layout.fontPixels - 1, true));
        QVERIFY(layout.days.size() >= steps * interval / 86400 - 1);
        for (int i = 1; i < layout.days.size(); ++i) {
            const MeteogramDayLabel &a = layout.days.at(i - 1);
            const MeteogramDayLabel &b = layout.days.at(i);
            QVERIFY(b.x - a.x >= (days.horizontalAdvance(a.text) + days.horizontalAdvance(b.text)) / 2 + 4);
        }

        // The arrows: an even stride of arrowHours over the whole span, on the same hour of the
        // city's clock each day.
        QVERIFY(layout.arrowSteps.size()
                >= int((layout.end.toSecsSinceEpoch() - layout.start.toSecsSinceEpoch()) / (arrowHours * 3600)));
        const auto timeOf = [&](int step) { return kFirst.addSecs(qint64(step) * interval); };
        QVERIFY(timeOf(layout.arrowSteps.front()) >= layout.start);
        QVERIFY(timeOf(layout.arrowSteps.front()) < layout.start.addSecs(arrowHours * 3600));
        QVERIFY(timeOf(layout.arrowSteps.back()) <= layout.end);
        for (int i = 1; i < layout.arrowSteps.size(); ++i)
            QCOMPARE(timeOf(layout.arrowSteps.at(i - 1)).secsTo(timeOf(layout.arrowSteps.at(i))), arrowHours * 3600);
        if (interval == 3600)
            QCOMPARE(timeOf(layout.arrowSteps.front()).toTimeZone(tz).time().hour() % arrowHours, 0);

        // On the pixels, an arrow above every arrow step away from the ends.
        const QImage image = render(chart, rect.size().toSize(), 1, now);
        const MeteogramPanelLayout *wind = layout.panel(MeteogramPanel::Wind);
        QVERIFY(wind && !wind->band.isEmpty());
        const QColor arrow = style().of(MeteogramMark::WindDirection).color;
        const double spacing = layout.x(timeOf(layout.arrowSteps.at(1))) - layout.x(timeOf(layout.arrowSteps.at(0)));
        for (int k = 1; k + 1 < layout.arrowSteps.size(); ++k) {
            const double x = layout.x(timeOf(layout.arrowSteps.at(k)));
            QVERIFY2(countNear(image, QRectF(x - spacing / 3, wind->band.top(), spacing * 2 / 3, wind->band.height()),
                               arrow, 30)
                         > 0,
                     qPrintable(QStringLiteral("arrow %1").arg(k)));
        }
    }

    // The temperature panel marks each local day's highest and lowest air temperature among its
    // steps in the span; not one at the day's edge where the curve goes on to a more extreme
    // value, nor in a day whose values are all equal. Three-hour steps from 00 UTC.
    void dailyExtremes_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("nowHours"); // after the first step
        QTest::addColumn<QList<int>>("highs"); // steps
        QTest::addColumn<QList<int>>("lows");
        const QList<double> v = {1, 2, 5, 3, 0, -1, 4, -6, 2, 2, 7, 7, 3, -4, -4, 0};
        QTest::newRow("UTC") << QByteArray("UTC") << v << 0 << QList<int>{2, 10} << QList<int>{7, 13};
        // Midnight in Moscow is at 21 UTC: step 7 opens the second day there.
        QTest::newRow("Moscow") << QByteArray("Europe/Moscow") << v << 0 << QList<int>{2, 10} << QList<int>{5, 7};
        QList<double> gap = v;
        gap[10] = kNaN;
        QTest::newRow("gap at a highest") << QByteArray("UTC") << gap << 0 << QList<int>{2, 11} << QList<int>{7, 13};
        QList<double> falling = v;
        falling[8] = -8;
        QTest::newRow("falling past midnight")
            << QByteArray("UTC") << falling << 0 << QList<int>{2, 10} << QList<int>{8};
        QTest::newRow("from the afternoon") << QByteArray("UTC") << v << 13 << QList<int>{6, 10} << QList<int>{7, 13};
        QList<double> flat = v;
        for (int i = 8; i < 16; ++i)
            flat[i] = 3;
        QTest::newRow("a flat day") << QByteArray("UTC") << flat << 0 << QList<int>{2} << QList<int>{7};
    }
    void dailyExtremes()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QList<double>, values);
        QFETCH(int, nowHours);
        QFETCH(QList<int>, highs);
        QFETCH(QList<int>, lows);
        const QDateTime first(QDate(2026, 12, 17), QTime(0, 0), QTimeZone::utc());
        const MeteogramChart chart(forecastWith({{Series::airTemperature, values}}, 16, first, 10800), placeIn(zone));
        const QSize size(1280, 800);
        const QDateTime now = first.addSecs(nowHours * 3600);
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(0, 0), size), now);
        QList<int> shownHighs;
        QList<int> shownLows;
        for (const MeteogramExtreme &e : layout.extremes) {
            (e.high ? shownHighs : shownLows) << e.step;
            QCOMPARE(e.value, values.at(e.step));
            QCOMPARE(e.text,
                     (e.value > 0 ? QStringLiteral("+") : QString()) + Chart::numberText(e.value, 0)
                         + QStringLiteral("°"));
        }
        std::sort(shownHighs.begin(), shownHighs.end());
        std::sort(shownLows.begin(), shownLows.end());
        QCOMPARE(shownHighs, highs);
        QCOMPARE(shownLows, lows);

        // Written where the layout says: above the curve for a highest, below for a lowest.
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Temperature);
        const QImage image = render(chart, size, 1, now);
        const QColor color = style().of(MeteogramMark::AirTemperature).color.darker(115);
        for (const MeteogramExtreme &e : layout.extremes) {
            QVERIFY(panel->plot.contains(e.box));
            const double y = panel->left.y(e.value, panel->plot);
            QVERIFY(e.high ? e.box.bottom() <= y : e.box.top() >= y);
            QVERIFY2(countNear(image, e.box, color, 40) > 0, qPrintable(e.text));
        }
    }

    // A panel none of whose series the model sends is left out and its room goes to the others:
    // the global model's ten days have no cloud base and no visibility. A panel shows only the
    // series that came, and its caption names only those.
    void absentPanels()
    {
        const ModelForecast gfs = answer(QStringLiteral("gfs-answer.json"));
        QCOMPARE(gfs.steps, 80);
        QCOMPARE(gfs.intervalSeconds, 10800);
        const QRectF rect(0, 0, 960, 720);
        const MeteogramLayout layout = MeteogramChart(gfs, placeIn("Europe/Kaliningrad")).layout(rect, gfs.firstStep);
        QList<MeteogramPanel> shown;
        for (const MeteogramPanelLayout &panel : layout.panels) {
            shown << panel.panel;
            QVERIFY(panel.hasValues);
        }
        QCOMPARE(
            shown,
            (QList<MeteogramPanel>{MeteogramPanel::Temperature, MeteogramPanel::Precipitation, MeteogramPanel::Pressure,
                                   MeteogramPanel::Wind, MeteogramPanel::Clouds, MeteogramPanel::Humidity}));
        QVERIFY(layout.timeAxis.top() - layout.panels.last().plot.bottom() < layout.panels.size());

        // The same forecast with a cloud base: the panels share the same room among one more.
        ModelForecast withBase = gfs;
        withBase.series.insert(Series::cloudBase01, QList<double>(80, 0.8));
        const MeteogramLayout based =
            MeteogramChart(withBase, placeIn("Europe/Kaliningrad")).layout(rect, gfs.firstStep);
        QVERIFY(based.panel(MeteogramPanel::CloudBase));
        QCOMPARE(based.panel(MeteogramPanel::CloudBase)->caption, QStringLiteral("Нижняя граница облаков, км"));
        QVERIFY(layout.panel(MeteogramPanel::Temperature)->plot.height()
                > based.panel(MeteogramPanel::Temperature)->plot.height() + 10);

        // Visibility alone: its own caption, its scale the only one.
        const MeteogramLayout visibility =
            MeteogramChart(forecastWith({{Series::visibility, ramp(500, 30000)}}), placeIn("UTC")).layout(rect, kFirst);
        const MeteogramPanelLayout *panel = visibility.panel(MeteogramPanel::CloudBase);
        QVERIFY(panel);
        QCOMPARE(panel->caption, QStringLiteral("Видимость, км"));
        QVERIFY(!panel->left.used && panel->right.used);
    }

    // Amounts are per step: the caption names the step's length and the bars are as wide as it
    // allows, the same share of it whatever it is.
    void perIntervalAmounts_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("caption");
        QTest::newRow("hour") << 3600 << "Осадки, мм/ч";
        QTest::newRow("three hours") << 10800 << "Осадки, мм/3 ч";
        QTest::newRow("six hours") << 21600 << "Осадки, мм/6 ч";
        QTest::newRow("half an hour") << 1800 << "Осадки, мм/30 мин";
    }
    void perIntervalAmounts()
    {
        QFETCH(int, interval);
        QFETCH(QString, caption);
        const int steps = int(48 * 3600 / interval) + 1;
        const MeteogramChart chart(forecastWith({{Series::precipitation, constant(1.5, steps)},
                                                 {Series::precipitationType, constant(1, steps)}},
                                                steps, kFirst, interval),
                                   placeIn("UTC"));
        const QSize size(1280, 800);
        const MeteogramLayout layout = chart.layout(QRectF(QPointF(0, 0), size), kFirst);
        const MeteogramPanelLayout *panel = layout.panel(MeteogramPanel::Precipitation);
        QVERIFY(panel);
        QCOMPARE(panel->caption, caption);
        const QImage image = render(chart, size, 1, kFirst);
        const QColor rain = style().of(MeteogramMark::Rain).color;
        const double step = layout.x(kFirst.addSecs(interval)) - layout.x(kFirst);
        const double y = panel->plot.bottom() - 3;
        for (int i = steps / 3; i < steps / 3 + 3; ++i) {
            const double x = layout.x(kFirst.addSecs(qint64(i) * interval));
            QCOMPARE(pixel(image, x - step * 0.25, y), rain);
            QCOMPARE(pixel(image, x + step * 0.25, y), rain);
            QVERIFY(pixel(image, x + step * 0.5, y) != rain);
        }
    }

    void texts()
    {
        QCOMPARE(meteogramRunText(QDateTime(QDate(2026, 10, 31), QTime(12, 0), QTimeZone::utc())),
                 QStringLiteral("прогон 31.10.2026 12 UTC"));
        // Given in another zone, the run is still written in UTC.
        QCOMPARE(meteogramRunText(QDateTime(QDate(2026, 11, 1), QTime(1, 0), QTimeZone(QByteArray("Europe/Moscow")))),
                 QStringLiteral("прогон 31.10.2026 22 UTC"));
        QCOMPARE(meteogramDayText(QDate(2026, 12, 17)), QStringLiteral("чт 17.12"));
        QCOMPARE(meteogramDayText(QDate(2026, 12, 20)), QStringLiteral("вс 20.12"));
    }

    // An empty chart (no forecast) paints its background and nothing else.
    void emptyChart()
    {
        const MeteogramChart chart;
        QVERIFY(!chart.isValid());
        const QImage image = render(chart, QSize(200, 100), 1, kFirst);
        QCOMPARE(countNear(image, QRectF(0, 0, 200, 100), style().background, 0), 200 * 100);
        QVERIFY(chart.layout(QRectF(0, 0, 200, 100), kFirst).panels.isEmpty());
        QVERIFY(!MeteogramChart(forecastWith({{Series::airTemperature, ramp(1, 2)}}, 1), placeIn("UTC")).isValid());
    }
};

QTEST_MAIN(TestMeteogramChart)
#include "tst_meteogramchart.moc"
