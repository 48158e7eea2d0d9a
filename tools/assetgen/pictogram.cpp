// The gestures help pictogram: a hand with two raised fingers over a downward arrow, the
// two-finger swipe that refreshes the forecast.
#include "drawing.h"

#include <QPainter>
#include <QPainterPath>

namespace AssetGen {

namespace {

QPainterPath roundedRect(qreal x, qreal y, qreal width, qreal height, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    return path;
}

} // namespace

QImage drawGesturePictogram()
{
    constexpr int kSize = 64;
    const QColor hand(0x54, 0x6E, 0x7A);
    const QColor arrow(0x21, 0x96, 0xF3);

    QImage picture(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // The hand, palm towards the viewer: index and middle finger raised, ring and little finger
    // folded, the thumb held out to the left.
    const QPainterPath index = roundedRect(12, 6, 9.5, 34, 4.75);
    const QPainterPath middle = roundedRect(23, 3, 9.5, 37, 4.75);
    const QPainterPath ring = roundedRect(34, 23, 8.5, 18, 4.25);
    const QPainterPath little = roundedRect(42.5, 28, 7.5, 15, 3.75);
    const QPainterPath palm = roundedRect(12, 31, 38, 28, 10);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-17, -4.75, 22, 9.5), 4.75, 4.75);
    thumb = QTransform().translate(16, 49).rotate(50).map(thumb);

    const QPainterPath silhouette = index.united(middle).united(ring).united(little).united(palm).united(thumb);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hand);
    painter.drawPath(silhouette);

    // Thin transparent gaps keep the fingers apart where they join the palm.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::transparent, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(22.2, 12), QPointF(22.2, 37));
    painter.drawLine(QPointF(33.2, 28), QPointF(33.2, 38));
    painter.drawLine(QPointF(42.5, 32), QPointF(42.5, 40));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // The swipe: a long downward arrow beside the hand.
    painter.setPen(QPen(arrow, 4, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(57, 6), QPointF(57, 48));
    QPainterPath tip;
    tip.moveTo(57, 60);
    tip.lineTo(51, 46);
    tip.lineTo(63, 46);
    tip.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrow);
    painter.drawPath(tip);

    painter.end();
    return picture;
}

} // namespace AssetGen
