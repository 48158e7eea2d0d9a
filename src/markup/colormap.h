// colorMap: the fixed table of colour names that markup colour targets may use.
#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

struct NamedColor
{
    QString name;
    QRgb value; // 0xAARRGGBB
};

// The 60 names in their stored order: the Material hues (shade 500) and their accents (A200),
// brown, grey and blueGrey, black and white, then the light (shade 100) and dark (shade 800)
// variants with darkGreenAccent among them. Built at the first use, unchanged afterwards.
const QList<NamedColor> &colorMap();

// The colour stored under exactly this name (case matters), or nothing.
std::optional<QRgb> lookupColor(const QString &name);
