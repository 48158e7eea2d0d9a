// The legend picture: the meteogram's seven panels, top to bottom, each with its caption and the
// key of the lines, bars and areas drawn in it.
#include "drawing.h"

#include "app/palette.h"
#include "meteogramlayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <QtMath>

#include <array>
#include <cmath>
#include <vector>

namespace AssetGen {

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 700;
constexpr int kHeaderHeight = 32;
constexpr QRgb kInk = 0xFF263238;
constexpr QRgb kRule = 0xFFCFC6B4;

// How a key's sample is drawn.
enum class Sample {
    Line, // a solid line
    Dashed, // a dashed line
    Band, // a pale area between two values
    Bars, // a few bars of a column chart
    Vane, // wind vanes: strokes with a dot at one end
    Area, // a filled area under a curve
    Hatched, // a hatched area
};

struct Key
{
    Sample sample;
    QRgb colour;
    const char *label;
};

struct Section
{
    std::vector<Key> keys;
};

// The keys of the seven panels, in the order of MeteogramLayout::kRussianCaptions.
const std::array<Section, MeteogramLayout::kPanelCount> &sections()
{
    static const std::array<Section, MeteogramLayout::kPanelCount> all = {{
        {{
            {Sample::Line, 0xFFD32F2F, "температура воздуха, °C"},
            {Sample::Band, 0xFFFFCDD2, "от минимума до максимума"},
            {Sample::Dashed, 0xFFFB8C00, "ощущаемая температура"},
            {Sample::Line, 0xFF388E3C, "точка росы"},
        }},
        {{
            {Sample::Bars, 0xFF1E88E5, "дождь, мм"},
            {Sample::Bars, 0xFF90CAF9, "снег, мм воды"},
            {Sample::Bars, 0xFF3949AB, "ливневые осадки, мм"},
        }},
        {{
            {Sample::Line, 0xFF37474F, "давление на уровне моря, гПа"},
        }},
        {{
            {Sample::Line, 0xFF6A1B9A, "средняя скорость, м/с"},
            {Sample::Dashed, 0xFFAB47BC, "порывы, м/с"},
        }},
        {{
            {Sample::Vane, 0xFF263238, "направление ветра"},
        }},
        {{
            {Sample::Bars, 0xFF78909C, "нижняя граница облаков, км"},
            {Sample::Dashed, 0xFF8E24AA, "видимость, км"},
        }},
        {{
            {Sample::Area, 0xFFB0BEC5, "общая облачность, %"},
            {Sample::Hatched, 0xFFFFF59D, "туман"},
        }},
    }};
    return all;
}

QFont legendFont(const QString &family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Draws one key's sample inside box (about 34 x 12).
void drawSample(QPainter &painter, const QRectF &box, const Key &key)
{
    const QColor colour = QColor::fromRgba(key.colour);
    const QColor edge = colour.darker(130);
    const qreal middle = box.center().y();
    painter.save();
    switch (key.sample) {
    case Sample::Line:
        painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.left() + 1, middle), QPointF(box.right() - 1, middle));
        break;
    case Sample::Dashed:
        painter.setPen(QPen(colour, 2.0, Qt::DashLine, Qt::FlatCap));
        painter.drawLine(QPointF(box.left() + 1, middle), QPointF(box.right() - 1, middle));
        break;
    case Sample::Band:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRect(box.adjusted(0, 1, 0, -1));
        break;
    case Sample::Bars: {
        painter.setPen(QPen(edge, 0.8));
        painter.setBrush(colour);
        const qreal barWidth = box.width() / 5;
        const std::array<qreal, 3> heights = {0.55, 1.0, 0.35};
        for (int i = 0; i < 3; ++i) {
            const qreal height = box.height() * heights[i];
            const qreal left = box.left() + barWidth * (0.5 + 1.5 * i);
            painter.drawRect(QRectF(left, box.bottom() - height, barWidth, height));
        }
        break;
    }
    case Sample::Vane: {
        // Three vanes at different angles, as the panel draws them along the time axis.
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(colour);
        const std::array<qreal, 3> angles = {30, 100, 150};
        for (int i = 0; i < 3; ++i) {
            const QPointF centre(box.left() + box.width() * (i + 0.5) / 3, middle);
            const qreal radians = qDegreesToRadians(angles[i]);
            const QPointF offset(std::sin(radians) * 4.5, -std::cos(radians) * 4.5);
            painter.drawLine(centre - offset, centre + offset);
            painter.drawEllipse(centre + offset, 1.6, 1.6);
        }
        break;
    }
    case Sample::Area: {
        QPainterPath area;
        area.moveTo(box.left(), box.bottom());
        area.lineTo(box.left(), box.top() + box.height() * 0.55);
        area.cubicTo(box.left() + box.width() * 0.35, box.top() - 1, box.left() + box.width() * 0.6,
                     box.top() + box.height() * 0.9, box.right(), box.top() + box.height() * 0.25);
        area.lineTo(box.right(), box.bottom());
        area.closeSubpath();
        painter.setPen(QPen(QColor(0x54, 0x6E, 0x7A), 1));
        painter.setBrush(colour);
        painter.drawPath(area);
        break;
    }
    case Sample::Hatched:
        painter.setPen(QPen(QColor(0x9E, 0x9D, 0x24), 0.8));
        painter.setBrush(colour);
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setBrush(QBrush(QColor(0x9E, 0x9D, 0x24), Qt::BDiagPattern));
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    }
    painter.restore();
}

// The largest size at most maxPixelSize at which text fits in width.
int fittingSize(const QString &family, const QString &text, qreal width, int maxPixelSize, bool bold)
{
    int size = maxPixelSize;
    while (size > 7 && QFontMetricsF(legendFont(family, size, bold)).horizontalAdvance(text) > width)
        --size;
    return size;
}

} // namespace

QImage drawLegend(const QString &family)
{
    QImage legend(kWidth, kHeight, QImage::Format_ARGB32);
    legend.fill(QColor::fromRgba(Palette::legendBackground));
    QPainter painter(&legend);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QColor ink = QColor::fromRgba(kInk);
    const QColor rule = QColor::fromRgba(kRule);

    painter.setPen(ink);
    painter.setFont(legendFont(family, 15, true));
    painter.drawText(QRectF(0, 0, kWidth, kHeaderHeight), Qt::AlignCenter, QStringLiteral("Обозначения"));

    constexpr qreal kMargin = 8;
    constexpr qreal kSampleWidth = 34;
    constexpr qreal kRowPitch = 17;
    const qreal sectionHeight = qreal(kHeight - kHeaderHeight) / MeteogramLayout::kPanelCount;
    const qreal labelLeft = kMargin + kSampleWidth + 8;
    const qreal labelWidth = kWidth - labelLeft - kMargin;

    for (int i = 0; i < MeteogramLayout::kPanelCount; ++i) {
        const qreal top = kHeaderHeight + i * sectionHeight;
        painter.setPen(QPen(rule, 1));
        painter.drawLine(QPointF(kMargin, top + 0.5), QPointF(kWidth - kMargin, top + 0.5));

        const QString caption = QString::fromUtf8(MeteogramLayout::kRussianCaptions[i]);
        painter.setPen(ink);
        painter.setFont(legendFont(family, fittingSize(family, caption, kWidth - 2 * kMargin, 14, true), true));
        painter.drawText(QRectF(kMargin, top + 4, kWidth - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter, caption);

        const Section &section = sections()[i];
        for (size_t k = 0; k < section.keys.size(); ++k) {
            const Key &key = section.keys[k];
            const qreal rowTop = top + 27 + k * kRowPitch;
            drawSample(painter, QRectF(kMargin, rowTop + 2, kSampleWidth, 12), key);
            const QString label = QString::fromUtf8(key.label);
            painter.setPen(ink);
            painter.setFont(legendFont(family, fittingSize(family, label, labelWidth, 12, false), false));
            painter.drawText(QRectF(labelLeft, rowTop, labelWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }
    painter.setPen(QPen(rule, 1));
    painter.drawLine(QPointF(kMargin, kHeight - 1.5), QPointF(kWidth - kMargin, kHeight - 1.5));
    painter.end();
    return legend;
}

} // namespace AssetGen
