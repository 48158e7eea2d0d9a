// The Qt Quick items in a real window (software scene graph): what the window shows is the chart
// drawn for the item's size at the window's pixel ratio, magnified and panned as the view says,
// and it follows every change of size, zoom, offset and chart. A saved picture of the drawing
// stands in for it at the first frame only when it was saved for the same drawing.
#include "chart/meteogramchart.h"
#include "sampleforecast.h"
#include "ui/meteogramitem.h"
#include "ui/savedraster.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

namespace {

// What the item should show: the content laid out for `layout`, magnified and moved.
template<typename Paint>
QImage expected(QSizeF view, double dpr, double zoom, QPointF offset, Paint paint)
{
    QImage image(QSize(int(std::ceil(view.width() * dpr)), int(std::ceil(view.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(MeteogramStyle::standard().background);
    QPainter painter(&image);
    painter.setClipRect(QRectF(QPointF(0, 0), view));
    painter.translate(-offset);
    painter.scale(zoom, zoom);
    paint(&painter, QRectF(QPointF(0, 0), view));
    return image;
}

// The share of pixels of `part` (the top-left corner of `shown`) that differ visibly.
double differing(const QImage &shown, const QImage &part)
{
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = part.convertToFormat(QImage::Format_RGB32);
    if (a.width() < b.width() || a.height() < b.height())
        return 1;
    qint64 different = 0;
    for (int y = 0; y < b.height(); ++y) {
        const QRgb *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            const int d = std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x]))
                + std::abs(qBlue(la[x]) - qBlue(lb[x]));
            if (d > 12)
                ++different;
        }
    }
    return double(different) / (double(b.width()) * b.height());
}

// A controller as the app will have one: it hands the chart to QML as a property.
class ChartSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MeteogramChart chart READ chart NOTIFY chartChanged)

public:
    MeteogramChart chart() const { return m_chart; }
    void setChart(const MeteogramChart &chart)
    {
        m_chart = chart;
        emit chartChanged();
    }

signals:
    void chartChanged();

private:
    MeteogramChart m_chart;
};

// An item that counts its drawings.
class CountingItem : public MeteogramItem
{
public:
    using MeteogramItem::MeteogramItem;
    int drawings = 0;

protected:
    void paintContent(QPainter *painter, const QRectF &rect) override
    {
        ++drawings;
        MeteogramItem::paintContent(painter, rect);
    }
};

} // namespace

class TestMeteogramItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void init()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(900, 600);
        m_window->setColor(Qt::magenta);
    }
    void cleanup()
    {
        m_window.reset();
        ZoomedPaintedItem::setRasterDirectory({});
    }

    // The chart fills the item and is laid out anew for each size (never a scaled picture), and
    // a zoomed, panned view shows the magnified part of the chart laid out for the view's size.
    void chartFollowsSizeAndZoom()
    {
        const MeteogramChart chart = SampleForecast::chart();
        const QDateTime now = SampleForecast::now();
        auto *item = new MeteogramItem(m_window->contentItem());
        item->setSize(QSizeF(640, 420));
        item->setChart(chart);
        item->setNow(now);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const double dpr = m_window->devicePixelRatio();
        const auto paintChart = [&](QPainter *p, const QRectF &r) { chart.paint(p, r, now); };

        const QImage first = m_window->grabWindow();
        QCOMPARE(first.size(), QSize(int(900 * dpr), int(600 * dpr)));
        QVERIFY(differing(first, expected(QSizeF(640, 420), dpr, 1, {}, paintChart)) < 0.001);

        item->setSize(QSizeF(880, 560));
        const QImage resized = m_window->grabWindow();
        QVERIFY(differing(resized, expected(QSizeF(880, 560), dpr, 1, {}, paintChart)) < 0.001);
        QVERIFY(differing(resized, first.copy(0, 0, int(880 * dpr), int(560 * dpr))) > 0.05);

        QSignalSpy zoomSpy(item, &ZoomedPaintedItem::zoomChanged);
        item->setZoom(2.0);
        item->setContentX(500);
        item->setContentY(260);
        QCOMPARE(zoomSpy.count(), 1);
        const QImage zoomed = m_window->grabWindow();
        const QImage want = expected(QSizeF(880, 560), dpr, 2.0, QPointF(500, 260), paintChart);
        QVERIFY(differing(zoomed, want) < 0.001);
        QVERIFY(differing(zoomed, resized) > 0.05);

        // A zoom that is not a whole number, and back to the whole chart.
        item->setZoom(1.37);
        item->setContentX(123);
        item->setContentY(45);
        QVERIFY(differing(m_window->grabWindow(), expected(QSizeF(880, 560), dpr, 1.37, QPointF(123, 45), paintChart))
                < 0.001);
        item->setZoom(1);
        item->setContentX(0);
        item->setContentY(0);
        QVERIFY(differing(m_window->grabWindow(), resized) < 0.001);
    }

    // Text drawn at zoom 2 is drawn, not magnified: the zoomed picture has as many sharp edges
    // as the unzoomed one has (a magnified texture would blur every edge over two pixels).
    void zoomRedrawsSharp()
    {
        const MeteogramChart chart = SampleForecast::chart();
        auto *item = new MeteogramItem(m_window->contentItem());
        item->setSize(QSizeF(900, 600));
        item->setChart(chart);
        item->setNow(SampleForecast::now());
        item->setZoom(2.0);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QImage zoomed = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
        // Columns where the colour jumps by more than half the range between neighbours.
        int jumps = 0;
        for (int y = 0; y < zoomed.height(); y += 3) {
            const QRgb *line = reinterpret_cast<const QRgb *>(zoomed.constScanLine(y));
            for (int x = 1; x < zoomed.width(); ++x) {
                if (std::abs(qGray(line[x]) - qGray(line[x - 1])) > 128)
                    ++jumps;
            }
        }
        // The same count on a copy magnified by 2 from the unzoomed drawing.
        const QImage plain =
            expected(QSizeF(450, 300), m_window->devicePixelRatio(), 1, {}, [&](QPainter *p, const QRectF &) {
                chart.paint(p, QRectF(0, 0, 900, 600), SampleForecast::now());
            });
        const QImage magnified = plain.scaled(zoomed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
        int blurredJumps = 0;
        for (int y = 0; y < magnified.height(); y += 3) {
            const QRgb *line = reinterpret_cast<const QRgb *>(magnified.constScanLine(y));
            for (int x = 1; x < magnified.width(); ++x) {
                if (std::abs(qGray(line[x]) - qGray(line[x - 1])) > 128)
                    ++blurredJumps;
            }
        }
        QVERIFY2(jumps > blurredJumps * 1.5, qPrintable(QStringLiteral("%1 vs %2").arg(jumps).arg(blurredJumps)));
    }

    void keyItem()
    {
        auto *item = new MeteogramKeyItem(m_window->contentItem());
        QCOMPARE(item->naturalSize(), MeteogramChart().keyImplicitSize());
        item->setSize(QSizeF(860, 420));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const double dpr = m_window->devicePixelRatio();
        const auto paintKey = [](QPainter *p, const QRectF &r) { MeteogramChart().paintKey(p, r); };
        QVERIFY(differing(m_window->grabWindow(), expected(QSizeF(860, 420), dpr, 1, {}, paintKey)) < 0.001);
        item->setZoom(1.5);
        item->setContentX(200);
        QVERIFY(differing(m_window->grabWindow(), expected(QSizeF(860, 420), dpr, 1.5, QPointF(200, 0), paintKey))
                < 0.001);
    }

    // The chart reaches the item through a QML binding to a controller's property, and a new
    // chart there repaints the item.
    void chartThroughQml()
    {
        ChartSource source;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("source"), &source);
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick\nimport Meteogram\n"
                                            "MeteogramItem { width: 700; height: 460; chart: source.chart;"
                                            " now: new Date(Date.UTC(2026, 11, 17, 9, 20)) }"),
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = qobject_cast<MeteogramItem *>(root.get());
        QVERIFY(item);
        QCOMPARE(item->now(), SampleForecast::now());
        item->setParentItem(m_window->contentItem());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(!item->chart().isValid());
        const double dpr = m_window->devicePixelRatio();
        const auto background = [](QPainter *, const QRectF &) {};
        QVERIFY(differing(m_window->grabWindow(), expected(QSizeF(700, 460), dpr, 1, {}, background)) < 0.001);

        const MeteogramChart chart = SampleForecast::chart();
        QSignalSpy chartSpy(item, &MeteogramItem::chartChanged);
        source.setChart(chart);
        QCOMPARE(chartSpy.count(), 1);
        QVERIFY(item->chart() == chart);
        const auto paintChart = [&](QPainter *p, const QRectF &r) { chart.paint(p, r, SampleForecast::now()); };
        QVERIFY(differing(m_window->grabWindow(), expected(QSizeF(700, 460), dpr, 1, {}, paintChart)) < 0.001);
        item->setParentItem(nullptr);
    }

    // The values box waits for the pointer to move over the chart: the first hover may be a
    // pointer resting where the window appeared, so it only marks where the pointer stands.
    void readoutWaitsForAMove()
    {
        ChartSource source;
        source.setChart(SampleForecast::chart());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("source"), &source);
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick\nimport Meteogram\n"
                                            "Item { width: 700; height: 460\n"
                                            " MeteogramItem { id: chart; anchors.fill: parent; chart: source.chart;"
                                            " now: new Date(Date.UTC(2026, 11, 17, 9, 20)) }\n"
                                            " ChartReadout { anchors.fill: parent; chart: chart } }"),
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        auto *hover = root->findChild<QObject *>(QStringLiteral("chartReadoutHover"));
        auto *box = root->findChild<QQuickItem *>(QStringLiteral("chartReadoutBox"));
        QVERIFY(hover && box);
        // The pointer rests where the chart then appears.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::mouseMove(m_window.get(), QPoint(350, 200));
        item->setParentItem(m_window->contentItem());
        QTRY_VERIFY(hover->property("hovered").toBool());
        QTest::qWait(50);
        QVERIFY(!box->isVisible());
        // A move shows the values.
        QTest::mouseMove(m_window.get(), QPoint(352, 200));
        QTRY_VERIFY(box->isVisible());
        item->setParentItem(nullptr);
    }

    // A saved picture of the very drawing the item is about to make is on screen in the first
    // frame, and the drawing replaces it in the next one.
    void savedRasterStandsInUntilDrawn()
    {
        QTemporaryDir dir;
        ZoomedPaintedItem::setRasterDirectory(dir.path());
        const MeteogramChart chart = SampleForecast::chart();
        MeteogramItem *item = chartItem(QSizeF(640, 420), chart, SampleForecast::now());
        const QImage stand = saveStandIn(item);
        QVERIFY(!stand.isNull());

        const QImage first = showFirstFrame();
        QVERIFY(differing(first, stand) < 0.001);
        QTRY_VERIFY(!item->showsSavedRaster());
        const double dpr = m_window->devicePixelRatio();
        const auto paintChart = [&](QPainter *p, const QRectF &r) { chart.paint(p, r, SampleForecast::now()); };
        QTRY_VERIFY(differing(m_window->grabWindow(), expected(QSizeF(640, 420), dpr, 1, {}, paintChart)) < 0.001);
    }

    void savedRasterUsedOnlyWhenItMatches_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("used");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("ten minutes later, the same hour") << "minutes" << true;
        QTest::newRow("the next hour") << "hour" << false;
        QTest::newRow("another forecast") << "forecast" << false;
        QTest::newRow("another place") << "place" << false;
        QTest::newRow("another size") << "size" << false;
        QTest::newRow("another name") << "name" << false;
        QTest::newRow("zoomed") << "zoom" << false;
    }
    // A picture saved for one drawing is never shown for another: the item draws at once.
    void savedRasterUsedOnlyWhenItMatches()
    {
        QFETCH(QString, change);
        QFETCH(bool, used);
        QTemporaryDir dir;
        ZoomedPaintedItem::setRasterDirectory(dir.path());
        MeteogramItem *item = chartItem(QSizeF(640, 420), SampleForecast::chart(), SampleForecast::now());
        const QImage stand = saveStandIn(item);
        QVERIFY(!stand.isNull());
        if (change == "minutes") {
            item->setNow(SampleForecast::now().addSecs(10 * 60));
        } else if (change == "hour") {
            item->setNow(SampleForecast::now().addSecs(60 * 60));
        } else if (change == "forecast") {
            item->setChart(SampleForecast::chart(59));
        } else if (change == "place") {
            MeteogramPlace place = SampleForecast::kaliningrad();
            place.name = QStringLiteral("Балтийск");
            item->setChart(MeteogramChart(SampleForecast::make(), place));
        } else if (change == "size") {
            item->setSize(QSizeF(640, 419));
        } else if (change == "name") {
            item->setRasterName(QStringLiteral("other"));
        } else if (change == "zoom") {
            item->setZoom(2);
        }
        const QImage first = showFirstFrame();
        if (used) {
            QVERIFY(differing(first, stand) < 0.001);
        } else {
            QVERIFY(!item->showsSavedRaster());
            QVERIFY(differing(first, stand) > 0.5);
        }
    }

    void damagedRasterIgnored_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("one byte changed") << "byte";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("symbolic link to a good picture") << "link";
        QTest::newRow("named pipe") << "fifo";
    }
    // A saved picture that does not check out is passed over: the first frame is the drawing.
    void damagedRasterIgnored()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        ZoomedPaintedItem::setRasterDirectory(dir.path());
        const MeteogramChart chart = SampleForecast::chart();
        MeteogramItem *item = chartItem(QSizeF(640, 420), chart, SampleForecast::now());
        QVERIFY(!saveStandIn(item).isNull());
        const QString path = item->rasterPath();
        const QByteArray native = QFile::encodeName(path);
        if (damage == "byte" || damage == "cut") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == "byte") {
                QVERIFY(file.seek(file.size() / 2));
                QVERIFY(file.write("\x01", 1) == 1);
            } else {
                QVERIFY(file.resize(file.size() - 4));
            }
        } else {
            const QString good = dir.filePath(QStringLiteral("good.raster"));
            QVERIFY(QFile::rename(path, good));
            if (damage == "link")
                QVERIFY(::symlink(QFile::encodeName(good).constData(), native.constData()) == 0);
            else
                QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        }
        const QImage first = showFirstFrame();
        QVERIFY(!item->showsSavedRaster());
        const auto paintChart = [&](QPainter *p, const QRectF &r) { chart.paint(p, r, SampleForecast::now()); };
        QVERIFY(differing(first, expected(QSizeF(640, 420), m_window->devicePixelRatio(), 1, {}, paintChart)) < 0.001);
    }

    void drawingIsSaved_data()
    {
        QTest::addColumn<QSizeF>("rasterSize");
        QTest::newRow("at the item's size") << QSizeF();
        QTest::newRow("at the size the next start shows it at") << QSizeF(640, 380);
    }
    // A whole drawing is saved (at rasterSize when that is set) as the next start will draw it; a
    // zoomed one is not.
    void drawingIsSaved()
    {
        QFETCH(QSizeF, rasterSize);
        QTemporaryDir dir;
        ZoomedPaintedItem::setRasterDirectory(dir.path());
        const MeteogramChart chart = SampleForecast::chart();
        MeteogramItem *item = chartItem(QSizeF(640, 420), chart, SampleForecast::now());
        item->setZoom(1.5);
        item->setRasterSize(rasterSize);
        QSignalSpy saved(item, &ZoomedPaintedItem::rasterSaved);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(!saved.wait(600));
        QVERIFY(!QFile::exists(item->rasterPath()));

        item->setZoom(1);
        QVERIFY(saved.wait(3000));
        // The picture is the one the next start shows first: this forecast from the cache, which
        // keeps its past (the fresh chart's own picture would never match that start's chart).
        const MeteogramChart cached = chart.keepingPast();
        item->setChart(cached);
        const QSizeF size = rasterSize.isEmpty() ? QSizeF(640, 420) : rasterSize;
        const QImage picture = SavedRaster::load(item->rasterPath(), item->rasterKey(size));
        QVERIFY(!picture.isNull());
        const auto paintCached = [&](QPainter *p, const QRectF &r) { cached.paint(p, r, SampleForecast::now()); };
        QVERIFY(differing(picture, expected(size, m_window->devicePixelRatio(), 1, {}, paintCached)) < 0.001);
        if (!rasterSize.isEmpty())
            QVERIFY(SavedRaster::load(item->rasterPath(), item->rasterKey(item->size())).isNull());
    }

    // A stretched time axis is drawn at the item's size for its window (not magnified), moved by
    // drags within the span, and never saved as the start's picture; asking for the readout
    // draws nothing again.
    void stretchedTimeAxis()
    {
        const MeteogramChart chart = SampleForecast::chart();
        const QDateTime now = SampleForecast::now();
        auto *item = new CountingItem(m_window->contentItem());
        item->setSize(QSizeF(640, 420));
        item->setChart(chart);
        item->setNow(now);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const double dpr = m_window->devicePixelRatio();
        const QRectF rect(0, 0, 640, 420);
        const MeteogramTimeWindow span = chart.span(now);
        const QImage whole = m_window->grabWindow();
        QVERIFY(item->rasterKey(item->size()).isValid());

        QSignalSpy stretched(item, &MeteogramItem::timeWindowChanged);
        const MeteogramLayout before = item->currentLayout();
        const double middle = (before.plotLeft + before.plotRight) / 2;
        item->stretchTime(4, middle);
        QCOMPARE(stretched.count(), 1);
        QVERIFY(item->isTimeStretched());
        const MeteogramTimeWindow window = item->timeWindow();
        QCOMPARE(window.length(), span.length() / 4);
        // The moment under the pointer stays under it.
        QVERIFY(std::abs(item->currentLayout().x(before.startSecs + (before.endSecs - before.startSecs) / 2) - middle)
                < 1);
        const QImage zoomed = m_window->grabWindow();
        QVERIFY(differing(zoomed,
                          expected(rect.size(), dpr, 1, {},
                                   [&](QPainter *p, const QRectF &r) { chart.paint(p, r, now, window); }))
                < 0.001);
        QVERIFY(differing(zoomed, whole) > 0.05);
        // A stretched drawing is not the start's picture.
        QVERIFY(!item->rasterKey(item->size()).isValid());

        // The readout's questions answer from the layout drawn, and draw nothing.
        const int drawings = item->drawings;
        const MeteogramLayout L = chart.layout(rect, now, window);
        for (double x = L.plotLeft; x <= L.plotRight; x += 37) {
            const int step = item->stepAt(x);
            QCOMPARE(step, chart.stepAt(x, L));
            QVERIFY(step >= 0);
            QCOMPARE(item->stepX(step), L.x(chart.stepTime(step)));
            QCOMPARE(item->readoutAt(step).value(QStringLiteral("timeText")).toString(), chart.readout(step).timeText);
        }
        m_window->grabWindow();
        QCOMPARE(item->drawings, drawings);

        // A drag to the right shows earlier hours; a long one stops at the span's ends.
        item->panTime(100);
        QVERIFY(item->timeWindow().from < window.from);
        QCOMPARE(item->timeWindow().length(), window.length());
        item->panTime(-1e6);
        QCOMPARE(item->timeWindow().to, span.to);
        item->panTime(1e6);
        QCOMPARE(item->timeWindow().from, span.from);

        // Shrunk back to the span, or reset: the whole chart again.
        item->stretchTime(0.1, middle);
        QVERIFY(!item->isTimeStretched());
        item->stretchTime(3, middle);
        QVERIFY(item->isTimeStretched());
        item->resetTime();
        QVERIFY(!item->isTimeStretched());
        QVERIFY(item->rasterKey(item->size()).isValid());
        QVERIFY(differing(m_window->grabWindow(), whole) < 0.001);
    }

private:
    // A chart item that keeps its drawing as "chart".
    MeteogramItem *chartItem(QSizeF size, const MeteogramChart &chart, const QDateTime &now)
    {
        auto *item = new MeteogramItem(m_window->contentItem());
        item->setSize(size);
        item->setChart(chart);
        item->setNow(now);
        item->setRasterName(QStringLiteral("chart"));
        return item;
    }

    // Saves a plain green picture, unlike any drawing, for the item's drawing as it stands.
    static QImage saveStandIn(const ZoomedPaintedItem *item)
    {
        const SavedRasterKey key = item->rasterKey(item->size());
        if (!key.isValid())
            return {};
        QImage stand(key.pixels, QImage::Format_ARGB32_Premultiplied);
        stand.fill(QColor(0, 200, 0));
        stand.setDevicePixelRatio(key.devicePixelRatio);
        return SavedRaster::save(item->rasterPath(), key, stand) ? stand : QImage();
    }

    // Shows the window and returns its first frame as it was on screen: grabbed as it is swapped,
    // before anything queued meanwhile runs.
    QImage showFirstFrame()
    {
        QImage frame;
        bool grabbing = false;
        const QMetaObject::Connection connection = connect(m_window.get(), &QQuickWindow::frameSwapped, this, [&] {
            if (grabbing)
                return;
            grabbing = true;
            frame = m_window->grabWindow();
        });
        m_window->show();
        // A null frame tells the caller that none came.
        (void)QTest::qWaitFor([&] { return !frame.isNull(); }, 5000);
        disconnect(connection);
        return frame;
    }

    std::unique_ptr<QQuickWindow> m_window;
};

QTEST_MAIN(TestMeteogramItem)
#include "tst_meteogramitem.moc"
