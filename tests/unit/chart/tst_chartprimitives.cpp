// The chart's own line stroker (rectangles and discs filled with the brush) against QPainter's
// stroke with a QPen of the same width, caps, joins and dashes: they must cover the same pixels.
// The convex fill that cuts long slanted pieces into strips must give the pixels of one piece.
#include "chart/primitives.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using Points = std::vector<QPointF>;

// The line drawn black on white at a pixel ratio, by the chart's stroker or with a QPen.
QImage drawn(const Points &points, double width, bool dashed, double dpr, bool withPen)
{
    QImage image(int(200 * dpr), int(100 * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (withPen) {
        // Dashes of 3.5 and gaps of 2.5 widths, flat at their ends, round at the turns.
        QPen pen(Qt::black, width, Qt::SolidLine, dashed ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
        if (dashed)
            pen.setDashPattern({3.5, 2.5});
        p.setPen(pen);
        p.drawPolyline(points.data(), int(points.size()));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        Chart::strokeLine(&p, points.data(), int(points.size()), width, dashed ? width * 3.5 : 0, width * 2.5);
    }
    return image;
}

// A convex polygon filled black on white at a pixel ratio and a fractional offset, whole by
// QPainter or through Chart::fillConvex.
QImage filled(const Points &corners, double dpr, bool inStrips)
{
    QImage image(int(420 * dpr), int(300 * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(0.37, 0.61);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (inStrips)
        Chart::fillConvex(&p, Chart::PixelGrid(&p), corners.data(), int(corners.size()));
    else
        p.drawConvexPolygon(corners.data(), int(corners.size()));
    return image;
}

} // namespace

class TestChartPrimitives : public QObject
{
    Q_OBJECT

private slots:
    void strokeCoversThePensPixels_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<double>("dpr");
        // The chart's lines: nearly level runs, steep steps, sharp turns, one segment.
        const Points gentle = {{10, 50}, {40, 46}, {70, 44}, {100, 47}, {130, 53}, {160, 55}, {190, 52}};
        const Points steps = {{10, 80}, {30, 80}, {40, 20}, {70, 20}, {80, 75}, {120, 75}, {125, 30}, {190, 35}};
        const Points zigzag = {{10, 20}, {25, 80}, {40, 20}, {55, 80}, {70, 20}, {85, 80}, {100, 20}};
        const Points segment = {{15, 30}, {185, 70}};
        for (double dpr : {1.0, 2.0}) {
            for (bool dashed : {false, true}) {
                const QByteArray suffix = QByteArray(dashed ? " dashed" : " solid") + " dpr " + QByteArray::number(dpr);
                QTest::addRow("gentle 2.2%s", suffix.constData()) << gentle << 2.2 << dashed << dpr;
                QTest::addRow("steps 1.4%s", suffix.constData()) << steps << 1.4 << dashed << dpr;
                QTest::addRow("zigzag 2.0%s", suffix.constData()) << zigzag << 2.0 << dashed << dpr;
                QTest::addRow("segment 1.6%s", suffix.constData()) << segment << 1.6 << dashed << dpr;
            }
        }
    }

    // The two differ only along the edges (antialiasing) and where a dash meets a turn: under
    // 1 % of the ink. (Round ends and joins left out cost 1-1.5 %; dashes that restart at each
    // vertex, over 50 %.)
    void strokeCoversThePensPixels()
    {
        QFETCH(Points, points);
        QFETCH(double, width);
        QFETCH(bool, dashed);
        QFETCH(double, dpr);
        const QImage ours = drawn(points, width, dashed, dpr, false);
        const QImage pens = drawn(points, width, dashed, dpr, true);
        qint64 oursInk = 0;
        qint64 pensInk = 0;
        qint64 apart = 0;
        for (int y = 0; y < ours.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(ours.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(pens.constScanLine(y));
            for (int x = 0; x < ours.width(); ++x) {
                const int inkA = 255 - qGray(a[x]);
                const int inkB = 255 - qGray(b[x]);
                oursInk += inkA;
                pensInk += inkB;
                apart += std::abs(inkA - inkB);
            }
        }
        QVERIFY(pensInk > 0);
        const double share = double(apart) / double(std::max(oursInk, pensInk));
        const double ratio = double(oursInk) / double(pensInk);
        qInfo("%.1f %% of the ink apart, ink ratio %.3f", share * 100, ratio);
        QVERIFY2(share <= 0.01, qPrintable(QStringLiteral("%1 % of the ink apart").arg(share * 100)));
        QVERIFY2(std::abs(ratio - 1) <= 0.01, qPrintable(QStringLiteral("ink ratio %1").arg(ratio)));
    }

    void stripsGiveThePixelsOfTheWholePiece_data()
    {
        QTest::addColumn<Points>("corners");
        QTest::addColumn<double>("dpr");
        // Long thin pieces of lines at several slopes, a band's slanted cap, a tall triangle, a
        // hexagon, and a short piece that is drawn whole.
        const std::pair<const char *, Points> shapes[] = {
            {"gentle line", {{10.2, 40.3}, {400.7, 80.9}, {400.3, 82.6}, {9.8, 42.0}}},
            {"diagonal line", {{10.5, 10.5}, {290.3, 290.1}, {289.2, 291.2}, {9.4, 11.6}}},
            {"steep line", {{100.1, 5.3}, {160.4, 295.2}, {158.6, 295.6}, {98.3, 5.7}}},
            {"band cap", {{20.0, 150.0}, {380.0, 60.4}, {380.0, 150.0}}},
            {"triangle", {{200.3, 4.1}, {260.8, 280.7}, {140.2, 250.5}}},
            {"hexagon", {{50, 100}, {150, 30}, {300, 35}, {390, 120}, {300, 260}, {120, 240}}},
            {"short line", {{10, 10}, {30, 14}, {29.7, 15.5}, {9.7, 11.5}}},
        };
        for (double dpr : {1.0, 2.0}) {
            for (const auto &[name, corners] : shapes)
                QTest::addRow("%s dpr %g", name, dpr) << corners << dpr;
        }
    }

    // Strips meet on device pixel columns, so each pixel is covered by one strip alone: the
    // pixels differ from the whole polygon's by rounding only, with no seam where strips meet.
    void stripsGiveThePixelsOfTheWholePiece()
    {
        QFETCH(Points, corners);
        QFETCH(double, dpr);
        const QImage whole = filled(corners, dpr, false);
        const QImage strips = filled(corners, dpr, true);
        int worst = 0;
        qint64 ink = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(whole.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(strips.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x) {
                worst = std::max(worst, std::abs(qGray(a[x]) - qGray(b[x])));
                ink += 255 - qGray(a[x]);
            }
        }
        QVERIFY(ink > 0);
        QVERIFY2(worst <= 4, qPrintable(QStringLiteral("a pixel %1 grey levels apart").arg(worst)));
    }

    // A corner at infinity would ask for endless strips: the piece is handed to QPainter whole
    // (without that, the fill never ends).
    void cornerAtInfinityDrawnWhole()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const Points corners = {{10, 10}, {inf, 60}, {10, 61.5}};
        QCOMPARE(filled(corners, 1.0, true), filled(corners, 1.0, false));
    }
};

QTEST_MAIN(TestChartPrimitives)
#include "tst_chartprimitives.moc"
