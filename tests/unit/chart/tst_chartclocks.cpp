// The chart on the home page: laid out clear of the floating buttons at every window size, the
// time axis naming whose clock it follows, and a cached forecast keeping its time scale with the
// hours gone veiled grey.
#include "sampleforecast.h"
#include "ui/myhomepagestate.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Everything of the chart that a button must not cover, with what it is for the message.
QList<std::pair<QString, QRectF>> drawnParts(const MeteogramLayout &L)
{
    QList<std::pair<QString, QRectF>> parts;
    parts.append({QStringLiteral("the header's place"), L.headerPlaceRect});
    if (!L.headerDetails.isEmpty())
        parts.append({QStringLiteral("the header's details"), L.headerDetailsRect});
    for (const MeteogramPanelLayout &p : L.panels) {
        const QString name = p.caption;
        parts.append({name + QStringLiteral(": caption"), p.captionRect});
        parts.append({name + QStringLiteral(": plot"), p.plot});
        if (!p.band.isEmpty())
            parts.append({name + QStringLiteral(": arrows"), p.band});
        parts.append({name + QStringLiteral(": left labels"), p.leftLabels});
        if (!p.rightLabels.isEmpty())
            parts.append({name + QStringLiteral(": right labels"), p.rightLabels});
    }
    for (const MeteogramTick &tick : L.ticks)
        parts.append({QStringLiteral("time label ") + tick.label, tick.labelRect});
    for (const MeteogramDayLabel &day : L.days)
        parts.append({QStringLiteral("day label ") + day.text, day.rect});
    parts.append({QStringLiteral("the clock's caption"), L.clockRect});
    return parts;
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

MeteogramChart chartFor(const QByteArray &zone, const QString &name)
{
    MeteogramPlace place = SampleForecast::kaliningrad();
    place.name = name;
    place.timeZone = QTimeZone(zone);
    return MeteogramChart(SampleForecast::make(), place);
}

// Mean lightness of the image inside r.
double lightness(const QImage &image, const QRect &r)
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += QColor(image.pixel(x, y)).lightnessF();
    return sum / (r.width() * r.height());
}

} // namespace

class TestChartClocks : public QObject
{
    Q_OBJECT

private slots:
    // The page as MyHomePage lays it out: the key panel (a quarter of a landscape page from 720 px
    // wide), the title line (its length switch beside the title or under it) and, for a cached
    // forecast, the age line, then the chart. The buttons come from MyHomePageState, as the page
    // places them.
    void buttonsKeepClear_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<bool>("arrows");
        QTest::addColumn<bool>("ads");
        const QList<QSizeF> sizes = {{480, 360},   {720, 540}, {960, 720}, {1280, 800},
                                     {1920, 1080}, {600, 450}, {480, 800}, {700, 1000}};
        for (const QSizeF &size : sizes) {
            const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name)) << size << false << false;
            QTest::newRow(qPrintable(name + QStringLiteral(" with favourite arrows"))) << size << true << false;
        }
        QTest::newRow("960x720 with the advertising button") << QSizeF(960, 720) << true << true;
        QTest::newRow("480x360 with the advertising button") << QSizeF(480, 360) << true << true;
    }
    void buttonsKeepClear()
    {
        QFETCH(QSizeF, page);
        QFETCH(bool, arrows);
        QFETCH(bool, ads);
        const MeteogramChart chart = SampleForecast::chart();
        const double keyPanel = page.width() > page.height() && page.width() >= 720 ? page.width() / 4 : 0;
        const QList<QRectF> buttons = MyHomePageState::floatingButtonRects(page, arrows, ads);
        QCOMPARE(buttons.size(), 2 + (arrows ? 2 : 0) + (ads ? 1 : 0));
        for (const double title : {24.0, 48.0, 72.0}) {
            for (const double ageLine : {0.0, 30.0}) {
                const QPointF origin(keyPanel, title + ageLine);
                const QSizeF size(page.width() - keyPanel, page.height() - origin.y());
                const QVariantList keepClear =
                    MyHomePageState::chartKeepClear(page.width(), page.height(), origin.x(), origin.y(), arrows, ads);
                QList<QRectF> rects;
                for (const QVariant &r : keepClear)
                    rects.append(r.toRectF());
                const MeteogramLayout L = chart.layout(QRectF(QPointF(0, 0), size), SampleForecast::now(), {}, rects);
                const QString where = QStringLiteral("title %1, age line %2").arg(title).arg(ageLine);
                QCOMPARE(L.panels.size(), 7);
                // Still a chart: the plots keep most of the width, every panel some height.
                QVERIFY2(L.plotRight - L.plotLeft >= size.width() * 0.45, qPrintable(where));
                for (const MeteogramPanelLayout &p : L.panels)
                    QVERIFY2(p.plot.height() >= 8, qPrintable(where + QStringLiteral(" ") + p.caption));
                QVERIFY(!L.ticks.isEmpty());
                QVERIFY2(L.clockCaption.contains(QStringLiteral("UTC+2")), qPrintable(L.clockCaption));
                for (const QRectF &button : rects) {
                    for (const auto &[name, part] : drawnParts(L)) {
                        QVERIFY2(!part.isEmpty(), qPrintable(where + QStringLiteral(": empty ") + name));
                        QVERIFY2(!button.intersects(part),
                                 qPrintable(QStringLiteral("%1: the button at %2 covers %3 at %4")
                                                .arg(where, rectText(button), name, rectText(part))));
                    }
                }
            }
        }
    }

    // The header's texts narrow for a button beside the header alone; the panels keep their width.
    void buttonBesideTheHeaderOnly()
    {
        const MeteogramChart chart = SampleForecast::chart();
        const QRectF rect(0, 0, 960, 600);
        const MeteogramLayout free = chart.layout(rect, SampleForecast::now());
        const QRectF button(900, 2, 56, 20);
        QVERIFY(button.intersects(free.headerDetailsRect));
        const MeteogramLayout L = chart.layout(rect, SampleForecast::now(), {}, {button});
        QVERIFY(!button.intersects(L.headerDetailsRect));
        QVERIFY(!L.headerDetails.isEmpty());
        QCOMPARE(L.plotRight, free.plotRight);
        QCOMPARE(L.plotLeft, free.plotLeft);
    }

    void clockCaption_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Kaliningrad") << QByteArray("Europe/Kaliningrad") << QStringLiteral("Калининград")
                                     << QStringLiteral("время местное, Калининград, UTC+2");
        QTest::newRow("Moscow") << QByteArray("Europe/Moscow") << QStringLiteral("Москва")
                                << QStringLiteral("время местное, Москва, UTC+3");
        QTest::newRow("UTC") << QByteArray("UTC") << QStringLiteral("Рейкьявик")
                             << QStringLiteral("время местное, Рейкьявик, UTC");
        QTest::newRow("Kolkata, half an hour") << QByteArray("Asia/Kolkata") << QStringLiteral("Калькутта")
                                               << QStringLiteral("время местное, Калькутта, UTC+5:30");
        QTest::newRow("Sao Paulo, west: a true minus") << QByteArray("America/Sao_Paulo") << QStringLiteral("Сан-Паулу")
                                                       << QStringLiteral("время местное, Сан-Паулу, UTC\u22123");
        QTest::newRow("St John's, west and a half hour")
            << QByteArray("America/St_Johns") << QStringLiteral("Сент-Джонс")
            << QStringLiteral("время местное, Сент-Джонс, UTC\u22123:30");
        QTest::newRow("Kathmandu, a quarter") << QByteArray("Asia/Kathmandu") << QStringLiteral("Катманду")
                                              << QStringLiteral("время местное, Катманду, UTC+5:45");
        QTest::newRow("no name") << QByteArray("Europe/Moscow") << QString() << QStringLiteral("время местное, UTC+3");
    }
    void clockCaption()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QVERIFY(QTimeZone(zone).isValid());
        const MeteogramLayout L = chartFor(zone, name).layout(QRectF(0, 0, 1280, 800), SampleForecast::now());
        QCOMPARE(L.clockCaption, expected);
        // Under the day labels, inside the chart.
        QVERIFY(!L.days.isEmpty());
        QVERIFY(L.clockRect.top() >= L.days.front().rect.bottom() - 1);
        QVERIFY(QRectF(0, 0, 1280, 800).contains(L.clockRect));
    }

    // The offset is the one at the chart's start: summer time counts in summer.
    void clockCaptionFollowsSummerTime()
    {
        ModelForecast forecast = SampleForecast::make();
        const QDateTime july(QDate(2026, 7, 1), QTime(6, 0), QTimeZone::utc());
        forecast.run = july;
        forecast.firstStep = july;
        MeteogramPlace place = SampleForecast::kaliningrad();
        place.name = QStringLiteral("Варшава");
        place.timeZone = QTimeZone(QByteArrayLiteral("Europe/Warsaw"));
        const MeteogramLayout L = MeteogramChart(forecast, place).layout(QRectF(0, 0, 1280, 800), july.addSecs(3600));
        QCOMPARE(L.clockCaption, QStringLiteral("время местное, Варшава, UTC+2"));
        const MeteogramLayout winter =
            chartFor("Europe/Warsaw", QStringLiteral("Варшава")).layout(QRectF(0, 0, 1280, 800), SampleForecast::now());
        QCOMPARE(winter.clockCaption, QStringLiteral("время местное, Варшава, UTC+1"));
    }

    // A fresh chart starts at the current hour; the same forecast from the cache keeps its first
    // step, and the hours before now lie under a veil, one per panel, from the plots' left edge to
    // the "now" line.
    void pastVeil()
    {
        const MeteogramChart fresh = SampleForecast::chart();
        const MeteogramChart cached = fresh.keepingPast();
        QVERIFY(cached.keepsPast());
        QVERIFY(cached != fresh);
        QVERIFY(cached.drawingKey(SampleForecast::now()) != fresh.drawingKey(SampleForecast::now()));
        const QRectF rect(0, 0, 1280, 800);
        const QDateTime now = SampleForecast::now(); // 3 h 20 min after the first step

        const MeteogramLayout F = fresh.layout(rect, now);
        QCOMPARE(F.start, QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::utc()));
        QVERIFY(F.past.isEmpty());

        const MeteogramLayout C = cached.layout(rect, now);
        QCOMPARE(C.start, SampleForecast::run());
        // The same scale as fresh from the first step: two days.
        QCOMPARE(C.endSecs - C.startSecs, F.endSecs - F.startSecs);
        QCOMPARE(C.past.size(), C.panels.size());
        const double nowX = C.plotLeft + (C.plotRight - C.plotLeft) * (200.0 * 60) / double(C.endSecs - C.startSecs);
        for (int i = 0; i < C.panels.size(); ++i) {
            const MeteogramPanelLayout &p = C.panels[i];
            const QRectF &veil = C.past[i];
            QCOMPARE(veil.left(), C.plotLeft);
            QVERIFY(qAbs(veil.right() - nowX) < 0.01);
            QCOMPARE(veil.top(), p.band.isEmpty() ? p.plot.top() : p.band.top());
            QCOMPARE(veil.bottom(), p.plot.bottom());
        }
        // Before its first step nothing is past; after its end all of it is.
        QVERIFY(cached.layout(rect, SampleForecast::run().addSecs(-600)).past.isEmpty());
        const MeteogramLayout after = cached.layout(rect, SampleForecast::run().addDays(5));
        QCOMPARE(after.past.size(), after.panels.size());
        QCOMPARE(after.past.front().right(), after.plotRight);
    }

    // The veil greys what lies under it and nothing beside it.
    void pastVeilIsDrawn()
    {
        const MeteogramChart cached = SampleForecast::chart().keepingPast();
        const QRectF rect(0, 0, 1280, 800);
        const auto draw = [&](const QDateTime &now) {
            QImage image(rect.size().toSize(), QImage::Format_RGB32);
            QPainter painter(&image);
            cached.paint(&painter, rect, now);
            return image;
        };
        // Nothing past yet, then 3 h 20 min past; the scale is the same in both.
        const QImage before = draw(SampleForecast::run());
        const QImage later = draw(SampleForecast::now());
        const MeteogramLayout L = cached.layout(rect, SampleForecast::now());
        const QRectF veil = L.past.front();
        const QRect inside = veil.adjusted(2, 2, -4, -2).toAlignedRect();
        QVERIFY(inside.width() > 10);
        QVERIFY2(lightness(later, inside) < lightness(before, inside) - 0.1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(lightness(later, inside)).arg(lightness(before, inside))));
        const QRect beyond = QRectF(veil.right() + 8, veil.top() + 2, 200, veil.height() - 4).toAlignedRect();
        QCOMPARE(later.copy(beyond), before.copy(beyond));
    }
};

QTEST_MAIN(TestChartClocks)
#include "tst_chartclocks.moc"
