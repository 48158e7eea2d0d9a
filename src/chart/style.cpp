/*
 * Gives the style table its values: panel captions with their units, the chart's font, and the one
 * standard table of colours, pens and labels that MeteogramStyle::standard() builds once and
 * returns by reference. The table is a function-local static, so it is built on first use and
 * shared by every later caller. Its marks list is indexed by MeteogramStyle::of() through the
 * MeteogramMark value, so the list must follow the enum's order exactly; a debug-build assertion
 * checks this after the list is built.
 */
#include "chart/style.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

// Every caption is "Name, unit". The readout takes the unit as the text after the last ", ", so a
// caption with a second comma before its unit would cut the unit short. Pressure and wind take
// their unit from the chosen MeteogramUnits; the other panels have a fixed unit.
QString MeteogramStyle::caption(MeteogramPanel panel, const MeteogramUnits &units)
{
    switch (panel) {
    case MeteogramPanel::Temperature:
        return QStringLiteral("Температура, °C");
    case MeteogramPanel::Precipitation:
        return QStringLiteral("Осадки, мм/ч");
    case MeteogramPanel::Pressure:
        return QStringLiteral("Давление, ") + MeteogramUnits::label(units.pressure);
    case MeteogramPanel::Wind:
        return QStringLiteral("Ветер, ") + MeteogramUnits::label(units.wind);
    case MeteogramPanel::Clouds:
        return QStringLiteral("Облачность, %");
    case MeteogramPanel::CloudBase:
        return QStringLiteral("Нижняя граница облаков и видимость, км");
    case MeteogramPanel::Humidity:
        return QStringLiteral("Влажность, %");
    }
    // Reached only for a value outside the enum's listed panels, and gives an empty caption.
    return {};
}

QString MeteogramStyle::timeCaption()
{
    return QStringLiteral("Время");
}

QFont MeteogramStyle::font(qreal pixelSize, bool bold)
{
    QFont f = QGuiApplication::font();
    f.setStyleHint(QFont::SansSerif);
    // Qt needs a pixel size above zero, so the size is rounded and kept at least 1: 12.5 gives 13,
    // and 0.3 gives 1 rather than 0.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setBold(bold);
    return f;
}

const MeteogramStyle &MeteogramStyle::standard()
{
    // A lambda runs once to fill this static, and the language makes that first initialisation
    // happen only once even when several threads call at once.
    static const MeteogramStyle style = [] {
        using M = MeteogramMark;
        using P = MeteogramPanel;
        using S = Shape;
        MeteogramStyle s;
        s.background = QColor(0xFF, 0xFF, 0xFF);
        s.plotBackground = QColor(0xFF, 0xFF, 0xFF);
        s.text = QColor(0x26, 0x32, 0x38);
        s.mutedText = QColor(0x60, 0x6F, 0x7A);
        s.grid = QColor(0xE4, 0xE8, 0xEC);
        s.dayLine = QColor(0x9A, 0xA8, 0xB2);
        s.frame = QColor(0xB8, 0xC2, 0xCA);
        // An invalid QColor marks "no fill": lines and bars that have no translucent area beside
        // them take it as their fill.
        const auto none = QColor();
        // There is one entry per MeteogramMark, in the enum's order. Bars, layers and dashes are
        // filled with color and have width 0 with Qt::NoPen. Night and Now belong to no panel
        // (nullopt) because they span the time axis. Night's fill equals its colour and is opaque.
        s.marks = {
            {M::AirTemperature, P::Temperature, S::Line, QColor(0xD3, 0x2F, 0x2F), none, 2.2, Qt::SolidLine,
             QStringLiteral("температура воздуха")},
            {M::TemperatureRange, P::Temperature, S::Area, QColor(0xEF, 0x9A, 0x9A), QColor(0xE5, 0x39, 0x35, 0x2E), 0,
             Qt::NoPen, QStringLiteral("от минимума до максимума за час")},
            {M::FeelsLike, P::Temperature, S::Line, QColor(0xF5, 0x7C, 0x00), none, 1.6, Qt::DashLine,
             QStringLiteral("ощущается как")},
            {M::DewPoint, P::Temperature, S::Line, QColor(0x2E, 0x7D, 0x32), none, 1.4, Qt::SolidLine,
             QStringLiteral("точка росы")},
            {M::ZeroLine, P::Temperature, S::Line, QColor(0x15, 0x65, 0xC0), none, 1.2, Qt::SolidLine,
             QStringLiteral("0 °C")},
            {M::Rain, P::Precipitation, S::Bar, QColor(0x1E, 0x88, 0xE5), none, 0, Qt::NoPen, QStringLiteral("дождь")},
            {M::Snow, P::Precipitation, S::Bar, QColor(0x95, 0x75, 0xCD), none, 0, Qt::NoPen, QStringLiteral("снег")},
            {M::Sleet, P::Precipitation, S::Bar, QColor(0x26, 0xA6, 0x9A), none, 0, Qt::NoPen,
             QStringLiteral("мокрый снег")},
            {M::PrecipitationOther, P::Precipitation, S::Bar, QColor(0x90, 0xA4, 0xAE), none, 0, Qt::NoPen,
             QStringLiteral("вид не указан")},
            {M::PrecipitationMax, P::Precipitation, S::BarOutline, QColor(0x78, 0x90, 0x9C),
             QColor(0x78, 0x90, 0x9C, 0x30), 1.0, Qt::SolidLine, QStringLiteral("максимум за час")},
            {M::PrecipitationProbability, P::Precipitation, S::Line, QColor(0x39, 0x49, 0xAB), none, 1.1, Qt::SolidLine,
             QStringLiteral("вероятность, % (шкала справа)")},
            {M::Storm, P::Precipitation, S::Bolt, QColor(0xFF, 0xB3, 0x00), QColor(0xE6, 0x51, 0x00), 0.8,
             Qt::SolidLine, QStringLiteral("гроза")},
            {M::Pressure, P::Pressure, S::Line, QColor(0x5D, 0x40, 0x37), none, 1.8, Qt::SolidLine,
             QStringLiteral("давление на уровне моря")},
            {M::WindSpeed, P::Wind, S::Line, QColor(0x00, 0x79, 0x6B), none, 2.0, Qt::SolidLine,
             QStringLiteral("средняя скорость")},
            {M::WindGust, P::Wind, S::Line, QColor(0x4D, 0xB6, 0xAC), QColor(0x4D, 0xB6, 0xAC, 0x30), 1.4, Qt::DashLine,
             QStringLiteral("порывы")},
            {M::WindDirection, P::Wind, S::Arrow, QColor(0x37, 0x47, 0x4F), none, 1.3, Qt::SolidLine,
             QStringLiteral("направление (куда дует)")},
            {M::CloudHigh, P::Clouds, S::Layer, QColor(0xA7, 0xCB, 0xE8), none, 0, Qt::NoPen,
             QStringLiteral("верхний ярус")},
            {M::CloudMedium, P::Clouds, S::Layer, QColor(0x8F, 0xA3, 0xB1), none, 0, Qt::NoPen,
             QStringLiteral("средний ярус")},
            {M::CloudLow, P::Clouds, S::Layer, QColor(0x5B, 0x6D, 0x78), none, 0, Qt::NoPen,
             QStringLiteral("нижний ярус")},
            {M::Fog, P::Clouds, S::Layer, QColor(0xC9, 0xA8, 0x4C), none, 0, Qt::NoPen, QStringLiteral("туман")},
            {M::CloudTotal, P::Clouds, S::Line, QColor(0x21, 0x21, 0x21), QColor(0x78, 0x90, 0x9C, 0x24), 1.2,
             Qt::SolidLine, QStringLiteral("общая, % (шкала справа)")},
            {M::CloudBase01, P::CloudBase, S::Dash, QColor(0xCF, 0xD8, 0xDC), none, 0, Qt::NoPen,
             QStringLiteral("облака от 1 %")},
            {M::CloudBase25, P::CloudBase, S::Dash, QColor(0xAE, 0xBC, 0xC4), none, 0, Qt::NoPen,
             QStringLiteral("облака от 25 %")},
            {M::CloudBase45, P::CloudBase, S::Dash, QColor(0x8A, 0x9C, 0xA7), none, 0, Qt::NoPen,
             QStringLiteral("облака от 45 %")},
            {M::CloudBase65, P::CloudBase, S::Dash, QColor(0x5F, 0x74, 0x80), none, 0, Qt::NoPen,
             QStringLiteral("облака от 65 %")},
            {M::CloudBase79, P::CloudBase, S::Dash, QColor(0x2F, 0x3E, 0x46), none, 0, Qt::NoPen,
             QStringLiteral("облака от 79 %")},
            {M::Visibility, P::CloudBase, S::Line, QColor(0x8E, 0x24, 0xAA), none, 1.6, Qt::SolidLine,
             QStringLiteral("видимость (шкала справа)")},
            {M::Humidity, P::Humidity, S::Line, QColor(0x02, 0x88, 0xD1), QColor(0x02, 0x88, 0xD1, 0x1C), 1.8,
             Qt::SolidLine, QStringLiteral("относительная влажность")},
            {M::Night, std::nullopt, S::Area, QColor(0xE9, 0xEE, 0xF5), QColor(0xE9, 0xEE, 0xF5), 0, Qt::NoPen,
             QStringLiteral("ночь (от заката до восхода)")},
            {M::Now, std::nullopt, S::Line, QColor(0xFF, 0x6D, 0x00), none, 1.5, Qt::SolidLine,
             QStringLiteral("сейчас")},
        };
        // of() indexes marks by int(mark), so an entry that is out of place or missing would
        // return another mark's style. This catches that in debug builds only.
        for (int i = 0; i < s.marks.size(); ++i)
            Q_ASSERT(int(s.marks.at(i).mark) == i);
        return s;
    }();
    return style;
}
