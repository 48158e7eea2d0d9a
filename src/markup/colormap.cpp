// colorMap: the fixed table of colour names.
#include "markup/colormap.h"

#include "app/palette.h"

#include <QHash>

const QList<NamedColor> &colorMap()
{
    static const QList<NamedColor> table = {
        // Material hues at shade 500, each followed by its accent at A200.
        {QStringLiteral("red"), Palette::red},
        {QStringLiteral("redAccent"), 0xFFFF5252},
        {QStringLiteral("pink"), 0xFFE91E63},
        {QStringLiteral("pinkAccent"), 0xFFFF4081},
        {QStringLiteral("purple"), 0xFF9C27B0},
        {QStringLiteral("purpleAccent"), 0xFFE040FB},
        {QStringLiteral("deepPurple"), 0xFF673AB7},
        {QStringLiteral("deepPurpleAccent"), 0xFF7C4DFF},
        {QStringLiteral("indigo"), 0xFF3F51B5},
        {QStringLiteral("indigoAccent"), 0xFF536DFE},
        {QStringLiteral("blue"), Palette::blue},
        {QStringLiteral("blueAccent"), 0xFF448AFF},
        {QStringLiteral("lightBlue"), 0xFF03A9F4},
        {QStringLiteral("lightBlueAccent"), 0xFF40C4FF},
        {QStringLiteral("cyan"), 0xFF00BCD4},
        {QStringLiteral("cyanAccent"), 0xFF18FFFF},
        {QStringLiteral("teal"), 0xFF009688},
        {QStringLiteral("tealAccent"), 0xFF64FFDA},
        {QStringLiteral("green"), 0xFF4CAF50},
        {QStringLiteral("greenAccent"), 0xFF69F0AE},
        {QStringLiteral("lightGreen"), 0xFF8BC34A},
        {QStringLiteral("lightGreenAccent"), 0xFFB2FF59},
        {QStringLiteral("lime"), 0xFFCDDC39},
        {QStringLiteral("limeAccent"), 0xFFEEFF41},
        {QStringLiteral("yellow"), 0xFFFFEB3B},
        {QStringLiteral("yellowAccent"), 0xFFFFFF00},
        {QStringLiteral("amber"), 0xFFFFC107},
        {QStringLiteral("amberAccent"), 0xFFFFD740},
        {QStringLiteral("orange"), 0xFFFF9800},
        {QStringLiteral("orangeAccent"), 0xFFFFAB40},
        {QStringLiteral("deepOrange"), 0xFFFF5722},
        {QStringLiteral("deepOrangeAccent"), 0xFFFF6E40},
        // Hues without accents, at shade 500.
        {QStringLiteral("brown"), 0xFF795548},
        {QStringLiteral("grey"), 0xFF9E9E9E},
        {QStringLiteral("blueGrey"), 0xFF607D8B},
        {QStringLiteral("black"), 0xFF000000},
        {QStringLiteral("white"), 0xFFFFFFFF},
        // Light (shade 100) and dark (shade 800) variants; the one accent variant is light green
        // at A400.
        {QStringLiteral("lightPink"), 0xFFF8BBD0},
        {QStringLiteral("darkPink"), 0xFFAD1457},
        {QStringLiteral("lightPurple"), 0xFFE1BEE7},
        {QStringLiteral("darkPurple"), 0xFF6A1B9A},
        {QStringLiteral("lightIndigo"), 0xFFC5CAE9},
        {QStringLiteral("darkIndigo"), 0xFF283593},
        {QStringLiteral("lightBlueGrey"), 0xFFCFD8DC},
        {QStringLiteral("darkBlueGrey"), 0xFF37474F},
        {QStringLiteral("lightTeal"), 0xFFB2DFDB},
        {QStringLiteral("darkTeal"), 0xFF00695C},
        {QStringLiteral("darkGreenAccent"), 0xFF76FF03},
        {QStringLiteral("lightYellow"), 0xFFFFF9C4},
        {QStringLiteral("darkYellow"), 0xFFF9A825},
        {QStringLiteral("lightAmber"), 0xFFFFECB3},
        {QStringLiteral("darkAmber"), 0xFFFF8F00},
        {QStringLiteral("lightOrange"), 0xFFFFE0B2},
        {QStringLiteral("darkOrange"), 0xFFEF6C00},
        {QStringLiteral("lightDeepOrange"), 0xFFFFCCBC},
        {QStringLiteral("darkDeepOrange"), 0xFFD84315},
        {QStringLiteral("lightBrown"), 0xFFD7CCC8},
        {QStringLiteral("darkBrown"), 0xFF4E342E},
        {QStringLiteral("lightGrey"), 0xFFF5F5F5},
        {QStringLiteral("darkGrey"), 0xFF424242},
    };
    return table;
}

std::optional<QRgb> lookupColor(const QString &name)
{
    static const QHash<QString, QRgb> byName = [] {
        QHash<QString, QRgb> hash;
        for (const NamedColor &entry : colorMap())
            hash.insert(entry.name, entry.value);
        return hash;
    }();
    const auto it = byName.constFind(name);
    if (it == byName.constEnd())
        return std::nullopt;
    return *it;
}
