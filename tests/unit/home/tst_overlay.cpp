// The mask overlay's geometry and the forecast view's choices.
#include "app/logging.h"
#include "forecast/picturesource.h"
#include "ui/blendmode.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestOverlay : public QObject
{
    Q_OBJECT

private slots:
    void maskDestination_data()
    {
        QTest::addColumn<QRectF>("picture");
        QTest::addColumn<double>("amendment");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("strip removed: from the top") << QRectF(0, 0, 540, 660) << 0.0 << QRectF(0, 0, 540, 660);
        QTest::newRow("5.5 on a picture 660 high") << QRectF(0, 0, 540, 660) << 5.5 << QRectF(0, 120, 540, 540);
        QTest::newRow("negative: from the top") << QRectF(0, 0, 540, 660) << -3.0 << QRectF(0, 0, 540, 660);
        QTest::newRow("NaN: from the top")
            << QRectF(0, 0, 540, 660) << std::numeric_limits<double>::quiet_NaN() << QRectF(0, 0, 540, 660);
        // A box wider than the picture: the picture is centred and the mask stays on it.
        QTest::newRow("centred in a wider box") << QRectF(210, 20, 540, 660) << 5.5 << QRectF(210, 140, 540, 540);
        // A smaller box shows the picture scaled down; the strip's edge scales with it.
        QTest::newRow("scaled down by half") << QRectF(0, 165, 270, 330) << 5.5 << QRectF(0, 225, 270, 270);
    }
    void maskDestination()
    {
        QFETCH(QRectF, picture);
        QFETCH(double, amendment);
        QFETCH(QRectF, expected);
        QCOMPARE(BlendMode::maskDestination(picture, amendment), expected);
    }

    void pictureRect_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("same size") << QSizeF(540, 660) << QSizeF(540, 660) << QRectF(0, 0, 540, 660);
        QTest::newRow("wider box: centred, not enlarged")
            << QSizeF(740, 700) << QSizeF(540, 660) << QRectF(100, 20, 540, 660);
        QTest::newRow("smaller box: scaled down, aspect kept")
            << QSizeF(270, 660) << QSizeF(540, 660) << QRectF(0, 165, 270, 330);
        QTest::newRow("no picture yet") << QSizeF(100, 100) << QSizeF(0, 0) << QRectF(50, 50, 0, 0);
    }
    void pictureRect()
    {
        QFETCH(QSizeF, box);
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, expected);
        QCOMPARE(BlendMode::pictureRect(box, picture), expected);
    }

    void maskByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mask");
        QTest::newRow("540") << 540 << "assets/images/mgram_mask_540.png";
        QTest::newRow("630") << 630 << "assets/images/mgram_mask_630.png";
        QTest::newRow("0") << 0 << "assets/images/transp_mask.png";
        QTest::newRow("other") << 541 << "assets/images/transp_mask.png";
    }
    void maskByWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, mask);
        QCOMPARE(PictureSource::maskAssetFor(width), mask);
    }

    void amendmentText_data()
    {
        QTest::addColumn<bool>("hideAds");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("text");
        QTest::newRow("600 high") << false << 600 << "5.0";
        QTest::newRow("strip removed") << true << 600 << "0.0";
        QTest::newRow("660 high") << false << 660 << "5.5";
        QTest::newRow("no picture") << false << 0 << "0.0";
        QTest::newRow("610 high") << false << 610 << "5.083333333333333";
    }
    void amendmentText()
    {
        QFETCH(bool, hideAds);
        QFETCH(int, height);
        QFETCH(QString, text);
        QCOMPARE(logNumber(PictureSource::verticalAmendmentFor(hideAds, height)), text);
    }
};

QTEST_GUILESS_MAIN(TestOverlay)
#include "tst_overlay.moc"
