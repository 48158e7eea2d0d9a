// The chart in other units and its exports: the units table, the chart's values, scales and
// captions in mmHg and km/h, the values file against a fixture answer read independently, and the
// PNG, SVG and PDF files as a viewer would open them.
#include "chart/chartdata.h"
#include "chart/meteogramchart.h"
#include "sampleforecast.h"
#include "ui/chartexport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const MeteogramUnits kMetric;
const MeteogramUnits kOther{PressureUnit::MillimetreOfMercury, WindUnit::KilometrePerHour};

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(METEOGRAM_TEST_DATA "/model/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

MeteogramChart fixtureChart(const QString &name, const MeteogramUnits &units = {})
{
    const Expected<ModelForecast> read = readSeriesAnswer(fixture(name), 1793448000);
    if (!read)
        qFatal("%s: %s", qPrintable(name), qPrintable(read.error()));
    return MeteogramChart(*read, SampleForecast::kaliningrad(), {}, units);
}

// A small forecast of pressure (Pa) and wind (m/s) only.
MeteogramChart pressureAndWind(const QList<double> &pressurePa, const QList<double> &wind,
                               const MeteogramUnits &units = {})
{
    ModelForecast f;
    f.run = SampleForecast::run();
    f.firstStep = SampleForecast::run();
    f.intervalSeconds = 3600;
    f.steps = int(pressurePa.size());
    f.model = QStringLiteral("um4_60");
    f.series.insert(Series::seaLevelPressure, pressurePa);
    f.series.insert(Series::windSpeed, wind);
    f.series.insert(Series::windGust, wind);
    return MeteogramChart(f, SampleForecast::kaliningrad(), {}, units);
}

// RFC 4180 rows: quoted cells may hold commas and doubled quotes; lines end in CRLF.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell); // an unterminated last line shows as a row of its own
    return rows;
}

// The texts of the <text> elements of an SVG document; fails on malformed XML.
QStringList svgTexts(const QByteArray &svg, QString *error)
{
    QXmlStreamReader xml(svg);
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    if (xml.hasError())
        *error = xml.errorString();
    return texts;
}

QString panelCaption(const MeteogramLayout &layout, MeteogramPanel panel)
{
    for (const MeteogramPanelLayout &p : layout.panels) {
        if (p.panel == panel)
            return p.caption;
    }
    return {};
}

QStringList keyHeadings(const MeteogramChart &chart)
{
    QStringList headings;
    for (const MeteogramKeyEntry &e : chart.keyLayout(QRectF(0, 0, 360, 900)).entries) {
        if (!e.mark)
            headings << e.text;
    }
    return headings;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestChartExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void unitsTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("label");
        QTest::newRow("hPa") << "hPa" << 1.0 << "гПа";
        QTest::newRow("mmHg") << "mmHg" << 0.750062 << "мм рт. ст.";
        QTest::newRow("m/s") << "m/s" << 1.0 << "м/с";
        QTest::newRow("km/h") << "km/h" << 3.6 << "км/ч";
    }
    void unitsTable()
    {
        QFETCH(QString, name);
        QFETCH(double, factor);
        QFETCH(QString, label);
        if (const auto p = MeteogramUnits::pressureFromName(name)) {
            QCOMPARE(MeteogramUnits::factor(*p), factor);
            QCOMPARE(MeteogramUnits::label(*p), label);
            QCOMPARE(MeteogramUnits::name(*p), name);
            QVERIFY(!MeteogramUnits::windFromName(name));
        } else {
            const auto w = MeteogramUnits::windFromName(name);
            QVERIFY(w);
            QCOMPARE(MeteogramUnits::factor(*w), factor);
            QCOMPARE(MeteogramUnits::label(*w), label);
            QCOMPARE(MeteogramUnits::name(*w), name);
        }
    }

    // Values convert after the physical limits are applied in гПа and м/с: 750 мм рт. ст. is an
    // ordinary pressure, 840 гПа (below the limit) stays a gap, and a gap stays one.
    void chartValuesInOtherUnits()
    {
        const QList<double> pa = {101325, 100000, 84000, kNaN, 102000};
        const QList<double> ms = {10, 0, 2.5, kNaN, 30};
        for (const bool converted : {false, true}) {
            // Made in the units, or converted afterwards: the same numbers.
            const MeteogramChart chart =
                converted ? pressureAndWind(pa, ms).inUnits(kOther) : pressureAndWind(pa, ms, kOther);
            QCOMPARE(chart.units(), kOther);
            const MeteogramChart::Data &d = *chart.data();
            const double expectedPressure[] = {760.0003, 750.062, kNaN, kNaN, 765.0632};
            const double expectedWind[] = {36, 0, 9, kNaN, 108};
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(std::isnan(d.at(Chart::Pressure, i)), std::isnan(expectedPressure[i]));
                if (!std::isnan(expectedPressure[i]))
                    QVERIFY2(std::abs(d.at(Chart::Pressure, i) - expectedPressure[i]) < 1e-3,
                             qPrintable(QString::number(i)));
                QCOMPARE(std::isnan(d.at(Chart::Wind, i)), std::isnan(expectedWind[i]));
                QCOMPARE(std::isnan(d.at(Chart::Gust, i)), std::isnan(expectedWind[i]));
                if (!std::isnan(expectedWind[i])) {
                    QVERIFY(std::abs(d.at(Chart::Wind, i) - expectedWind[i]) < 1e-9);
                    QVERIFY(std::abs(d.at(Chart::Gust, i) - expectedWind[i]) < 1e-9);
                }
            }
        }
        // Back to гПа and м/с: the numbers and the drawing key of the original.
        const MeteogramChart metric = pressureAndWind(pa, ms);
        const MeteogramChart back = metric.inUnits(kOther).inUnits(kMetric);
        QVERIFY(std::abs(back.data()->at(Chart::Pressure, 0) - 1013.25) < 1e-9);
        QVERIFY(std::abs(back.data()->at(Chart::Wind, 4) - 30) < 1e-9);
        QCOMPARE(back.drawingKey(SampleForecast::now()), metric.drawingKey(SampleForecast::now()));
        QVERIFY(metric.inUnits(kMetric) == metric);
    }

    // A saved picture of the chart in one set of units never stands in for another.
    void drawingKeyFollowsUnits()
    {
        const MeteogramChart chart(SampleForecast::make(), SampleForecast::kaliningrad());
        QSet<QByteArray> keys;
        for (const auto p : {PressureUnit::Hectopascal, PressureUnit::MillimetreOfMercury}) {
            for (const auto w : {WindUnit::MetrePerSecond, WindUnit::KilometrePerHour})
                keys.insert(chart.inUnits({p, w}).drawingKey(SampleForecast::now()));
        }
        QCOMPARE(keys.size(), 4);
    }

    // The captions, the scales and the key's headings name the units; the scales span the
    // converted values.
    void captionsScalesAndKey()
    {
        const MeteogramChart metric(SampleForecast::make(), SampleForecast::kaliningrad());
        const QRectF rect(0, 0, 1200, 900);
        const MeteogramLayout a = metric.layout(rect, SampleForecast::now());
        const MeteogramLayout b = metric.inUnits(kOther).layout(rect, SampleForecast::now());
        QCOMPARE(panelCaption(a, MeteogramPanel::Pressure), QStringLiteral("Давление, гПа"));
        QCOMPARE(panelCaption(a, MeteogramPanel::Wind), QStringLiteral("Ветер, м/с"));
        QCOMPARE(panelCaption(b, MeteogramPanel::Pressure), QStringLiteral("Давление, мм рт. ст."));
        QCOMPARE(panelCaption(b, MeteogramPanel::Wind), QStringLiteral("Ветер, км/ч"));
        for (const MeteogramPanelLayout &p : b.panels) {
            if (p.panel == MeteogramPanel::Pressure) {
                // The sample's pressure runs around 1000 гПа, i.e. about 750 мм рт. ст.
                QVERIFY2(p.left.min > 700 && p.left.max < 800,
                         qPrintable(QStringLiteral("%1..%2").arg(p.left.min).arg(p.left.max)));
            } else if (p.panel == MeteogramPanel::Wind) {
                const auto metricWind = std::find_if(a.panels.cbegin(), a.panels.cend(),
                                                     [](const auto &q) { return q.panel == MeteogramPanel::Wind; });
                QVERIFY(p.left.max > metricWind->left.max * 3);
            }
        }
        QVERIFY(keyHeadings(metric).contains(QStringLiteral("Давление, гПа")));
        const QStringList other = keyHeadings(metric.inUnits(kOther));
        QVERIFY(other.contains(QStringLiteral("Давление, мм рт. ст.")));
        QVERIFY(other.contains(QStringLiteral("Ветер, км/ч")));
        QVERIFY(!other.contains(QStringLiteral("Ветер, м/с")));
    }

    void formatOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format"); // -1: none
        QTest::newRow("png") << "/tmp/a.png" << int(ChartExport::Format::Png);
        QTest::newRow("upper case") << "/tmp/a.SVG" << int(ChartExport::Format::Svg);
        QTest::newRow("pdf") << "a.b.pdf" << int(ChartExport::Format::Pdf);
        QTest::newRow("csv") << "values.csv" << int(ChartExport::Format::Csv);
        QTest::newRow("jpeg") << "a.jpg" << -1;
        QTest::newRow("no extension") << "/tmp/png" << -1;
        QTest::newRow("dot directory") << "/tmp/x.png/" << -1;
    }
    void formatOf()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        const auto found = ChartExport::formatOf(path);
        QCOMPARE(found ? int(*found) : -1, format);
    }

    // The values file of a fixture answer against the answer read on its own: every step a row,
    // every series a column with its unit, each value converted and rounded, gaps empty.
    void csvAgainstFixture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("other");
        QTest::newRow("5 days, гПа, м/с") << "um4_120-answer.json" << false;
        QTest::newRow("5 days, мм рт. ст., км/ч") << "um4_120-answer.json" << true;
        QTest::newRow("2 days with a no-value marker") << "um4_60-answer.json" << false;
    }
    void csvAgainstFixture()
    {
        QFETCH(QString, file);
        QFETCH(bool, other);
        const MeteogramChart chart = fixtureChart(file, other ? kOther : kMetric);
        const QList<QStringList> rows = parseCsv(ChartExport::csv(chart));
        const QJsonObject data = QJsonDocument::fromJson(fixture(file)).object().value("data").toObject();
        const int steps = data.value("airtmp_point").toObject().value("data").toArray().size();
        QCOMPARE(rows.size(), steps + 1);

        // The columns: header -> the answer's series, its factor and its decimals.
        struct Expect
        {
            QString series;
            double factor;
            int decimals;
        };
        const QString pressure = other ? "мм рт. ст." : "гПа";
        const QString wind = other ? "км/ч" : "м/с";
        const double pf = 0.01 * (other ? 0.750062 : 1.0);
        const double wf = other ? 3.6 : 1.0;
        const QHash<QString, Expect> expected = {
            {"Температура воздуха, °C", {"airtmp_point", 1, 1}},
            {"Температура воздуха, минимум за шаг, °C", {"airtmp_min", 1, 1}},
            {"Давление на уровне моря, " + pressure, {"slpres_point", pf, 1}},
            {"Ветер, средняя скорость, " + wind, {"wind10_sd_true_prev_point", wf, 1}},
            {"Ветер, порывы, " + wind, {"wind_gust_max", wf, 1}},
            {"Осадки, мм/ч", {"pcpttl_aver", 1, 2}},
            {"Облачность общая, %", {"cldtot_aver", 100, 0}},
            {"Нижняя граница облаков от 25 %, км", {"cldbse25", 1, 2}},
            {"Видимость, км", {"visibl_min", 0.001, 2}},
        };
        const QStringList header = rows.first();
        QCOMPARE(header.at(0), QStringLiteral("Время (Europe/Kaliningrad)"));
        QCOMPARE(header.at(1), QStringLiteral("Время (UTC)"));
        // One column a series the chart reads: nothing the chart does not show (snow depth, the
        // ground temperatures), nothing twice.
        QCOMPARE(QSet<QString>(header.cbegin(), header.cend()).size(), header.size());
        int present = 0;
        for (int s = 0; s < Chart::SeriesCount; ++s)
            present += chart.data()->has(Chart::Sx(s)) ? 1 : 0;
        QCOMPARE(header.size(), 2 + present);
        int checked = 0;
        int gaps = 0;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QJsonArray raw = data.value(it->series).toObject().value("data").toArray();
            if (raw.isEmpty()) {
                QVERIFY2(!header.contains(it.key()), qPrintable(it.key()));
                continue;
            }
            const qsizetype column = header.indexOf(it.key());
            QVERIFY2(column >= 2, qPrintable("no column " + it.key()));
            for (int i = 0; i < steps; ++i) {
                const QString cellText = rows.at(i + 1).at(column);
                const double v = raw.at(i).toDouble(kNaN);
                if (!std::isfinite(v) || v < -1e6) { // the service's no-value marker
                    QCOMPARE(cellText, QString());
                    ++gaps;
                    continue;
                }
                bool ok = false;
                const double written = cellText.toDouble(&ok);
                QVERIFY2(ok, qPrintable(QStringLiteral("%1 row %2: \"%3\"").arg(it.key()).arg(i).arg(cellText)));
                // A decimal point and the column's decimals exactly.
                QCOMPARE(cellText.contains(u'.') ? int(cellText.size() - cellText.indexOf(u'.') - 1) : 0, it->decimals);
                QVERIFY2(std::abs(written - v * it->factor) <= 0.5 * std::pow(10.0, -it->decimals) + 1e-9,
                         qPrintable(QStringLiteral("%1 row %2: %3 for %4").arg(it.key()).arg(i).arg(cellText).arg(v)));
                ++checked;
            }
        }
        QVERIFY(checked > steps * 5);
        if (file.startsWith("um4_60"))
            QVERIFY(gaps > 0); // the fixture's marker in the first cloud base 25 %
        // The times: hourly from the first step, in Kaliningrad's time (UTC+2) and in UTC.
        QCOMPARE(rows.at(1).at(0), QStringLiteral("2026-10-31T14:00:00+02:00"));
        QCOMPARE(rows.at(1).at(1), QStringLiteral("2026-10-31T12:00:00Z"));
        QCOMPARE(rows.at(steps).at(1),
                 QDateTime::fromSecsSinceEpoch(1793448000 + qint64(steps - 1) * 3600, Qt::UTC).toString(Qt::ISODate));
        for (const QStringList &row : rows)
            QCOMPARE(row.size(), header.size());
    }

    void csvOfEmptyChart() { QVERIFY(ChartExport::csv(MeteogramChart()).isEmpty()); }

    // The picture is the chart at its size and the key beside it, times the pixel ratio.
    void png_data()
    {
        QTest::addColumn<QSizeF>("chartSize");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("1x") << QSizeF(900, 600) << 1.0;
        QTest::newRow("2x") << QSizeF(900, 600) << 2.0;
        QTest::newRow("1.5x, odd size") << QSizeF(801, 457) << 1.5;
    }
    void png()
    {
        QFETCH(QSizeF, chartSize);
        QFETCH(qreal, dpr);
        const MeteogramChart chart(SampleForecast::make(), SampleForecast::kaliningrad());
        const QString path = m_dir.filePath(QStringLiteral("chart-%1.png").arg(QTest::currentDataTag()));
        QCOMPARE(ChartExport::write(path, chart, chartSize, dpr, SampleForecast::now()), QString());
        QImage image(path);
        QVERIFY(!image.isNull());
        const double keyWidth = std::ceil(chart.keyImplicitSize().width());
        QCOMPARE(image.size(),
                 QSize(int(std::ceil((chartSize.width() + keyWidth) * dpr - 1e-6)),
                       int(std::ceil(chartSize.height() * dpr - 1e-6))));
        // The chart's own drawing at that ratio, on the right of the key.
        QImage own(QSize(int(std::ceil(chartSize.width() * dpr)), int(std::ceil(chartSize.height() * dpr))),
                   QImage::Format_ARGB32_Premultiplied);
        own.setDevicePixelRatio(dpr);
        own.fill(Qt::white);
        QPainter painter(&own);
        chart.paint(&painter, QRectF(QPointF(0, 0), chartSize), SampleForecast::now());
        painter.end();
        const int x0 = int(std::round(keyWidth * dpr));
        int differing = 0;
        const QImage right = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < own.height(); y += 3) {
            for (int x = 0; x + x0 < right.width() && x < own.width(); x += 3)
                differing += right.pixel(x + x0, y) != own.pixel(x, y) ? 1 : 0;
        }
        // A whole-pixel offset at 1x and 2x draws the same pixels; 1.5x shifts by half a pixel.
        QVERIFY2(differing < (dpr == 1.5 ? own.width() * own.height() / 9 / 10 : 1),
                 qPrintable(QString::number(differing)));
    }

    // SVG and PDF are drawn as vectors: the labels are text in them.
    void svg_data()
    {
        QTest::addColumn<bool>("other");
        QTest::newRow("гПа, м/с") << false;
        QTest::newRow("мм рт. ст., км/ч") << true;
    }
    void svg()
    {
        QFETCH(bool, other);
        const MeteogramChart chart(SampleForecast::make(), SampleForecast::kaliningrad(), {}, other ? kOther : kMetric);
        const QString path = m_dir.filePath(QStringLiteral("chart-%1.svg").arg(other));
        QCOMPARE(ChartExport::write(path, chart, QSizeF(1000, 700), 2.0, SampleForecast::now()), QString());
        QString error;
        const QStringList texts = svgTexts(readAll(path), &error);
        QCOMPARE(error, QString());
        const QString pressure = other ? "Давление, мм рт. ст." : "Давление, гПа";
        const QString wind = other ? "Ветер, км/ч" : "Ветер, м/с";
        // Once in the chart's caption, once as the key's heading.
        QCOMPARE(texts.count(pressure), 2);
        QCOMPARE(texts.count(wind), 2);
        QVERIFY(texts.contains(QStringLiteral("температура воздуха")));
        QVERIFY(texts.contains(QStringLiteral("Калининград")));
        // The size is the picture's in logical pixels.
        QXmlStreamReader xml(readAll(path));
        while (xml.readNext() != QXmlStreamReader::StartElement) { }
        QCOMPARE(xml.name(), QLatin1String("svg"));
        const QSizeF picture = ChartExport::pictureSize(chart, QSizeF(1000, 700));
        QCOMPARE(xml.attributes().value("viewBox").toString(),
                 QStringLiteral("0 0 %1 %2").arg(picture.width()).arg(picture.height()));
    }

    void pdf()
    {
        const MeteogramChart chart(SampleForecast::make(), SampleForecast::kaliningrad(), {}, kOther);
        const QString path = m_dir.filePath(QStringLiteral("chart.pdf"));
        QCOMPARE(ChartExport::write(path, chart, QSizeF(1000, 700), 1.0, SampleForecast::now()), QString());
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        // The text as a reader extracts it (poppler-utils comes with scripts/setup).
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is missing: run scripts/setup");
        QProcess reader;
        reader.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(reader.exitCode(), 0);
        const QString text = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
        QVERIFY2(text.contains(QStringLiteral("Давление, мм рт. ст.")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("Ветер, км/ч")));
        QVERIFY(text.contains(QStringLiteral("Калининград")));
        // The page is the picture's size, a logical pixel a point.
        QProcess info;
        info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {path});
        QVERIFY(info.waitForFinished(60000));
        const QSizeF picture = ChartExport::pictureSize(chart, QSizeF(1000, 700));
        const QString pageInfo = QString::fromUtf8(info.readAllStandardOutput()).simplified();
        QVERIFY2(pageInfo.contains(QStringLiteral("Page size: %1 x %2 pts").arg(picture.width()).arg(picture.height())),
                 qPrintable(pageInfo));
    }

    // A write that cannot be done says why and leaves no file, nor a half one.
    void failedWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("validChart");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such folder") << "missing/chart.png" << true << "missing/chart.png";
        QTest::newRow("unknown extension") << "chart.jpg" << true << ".png, .svg, .pdf, .csv";
        QTest::newRow("no chart") << "empty.csv" << false << "no chart";
    }
    void failedWrites()
    {
        QFETCH(QString, name);
        QFETCH(bool, validChart);
        QFETCH(QString, reason);
        const MeteogramChart chart =
            validChart ? MeteogramChart(SampleForecast::make(), SampleForecast::kaliningrad()) : MeteogramChart();
        const QString path = m_dir.filePath(name);
        const QString failure = ChartExport::write(path, chart, QSizeF(800, 600), 1.0, SampleForecast::now());
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QVERIFY(!QFile::exists(path));
    }

    // A file in place is replaced only by a whole new one.
    void replacesExistingFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("existing.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();
        const MeteogramChart chart = fixtureChart(QStringLiteral("um4_60-answer.json"));
        QCOMPARE(ChartExport::write(path, chart, QSizeF(), 1.0, SampleForecast::now()), QString());
        QCOMPARE(readAll(path), ChartExport::csv(chart));
    }
};

QTEST_MAIN(TestChartExport)
#include "tst_chartexport.moc"
