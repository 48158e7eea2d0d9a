/*
 * Maps the two unit enums to conversion factors, Russian labels and stored names, and maps stored
 * names back to units. Each function tests only for the non-default unit, so any other value falls
 * to hectopascals or metres per second. fromNames keeps the default for any name it does not
 * recognise.
 */
#include "chart/units.h"

double MeteogramUnits::factor(PressureUnit unit)
{
    // 1 гПа = 100 Па; 1 мм рт. ст. = 133.322 Па.
    return unit == PressureUnit::MillimetreOfMercury ? 0.750062 : 1.0;
}

double MeteogramUnits::factor(WindUnit unit)
{
    // The factor is 3.6 because one metre per second is 3600 m per hour, which is 3.6 km/h.
    return unit == WindUnit::KilometrePerHour ? 3.6 : 1.0;
}

QString MeteogramUnits::label(PressureUnit unit)
{
    return unit == PressureUnit::MillimetreOfMercury ? QStringLiteral("мм рт. ст.") : QStringLiteral("гПа");
}

QString MeteogramUnits::label(WindUnit unit)
{
    return unit == WindUnit::KilometrePerHour ? QStringLiteral("км/ч") : QStringLiteral("м/с");
}

QString MeteogramUnits::name(PressureUnit unit)
{
    return unit == PressureUnit::MillimetreOfMercury ? QStringLiteral("mmHg") : QStringLiteral("hPa");
}

QString MeteogramUnits::name(WindUnit unit)
{
    return unit == WindUnit::KilometrePerHour ? QStringLiteral("km/h") : QStringLiteral("m/s");
}

std::optional<PressureUnit> MeteogramUnits::pressureFromName(const QString &name)
{
    for (const PressureUnit unit : {PressureUnit::Hectopascal, PressureUnit::MillimetreOfMercury}) {
        if (name == MeteogramUnits::name(unit))
            return unit;
    }
    return std::nullopt;
}

std::optional<WindUnit> MeteogramUnits::windFromName(const QString &name)
{
    for (const WindUnit unit : {WindUnit::MetrePerSecond, WindUnit::KilometrePerHour}) {
        if (name == MeteogramUnits::name(unit))
            return unit;
    }
    return std::nullopt;
}

MeteogramUnits MeteogramUnits::fromNames(const QString &pressure, const QString &wind)
{
    MeteogramUnits units;
    // value_or falls back to the default member just set, so "bar" for pressure gives Hectopascal
    // while a valid wind name still takes effect.
    units.pressure = pressureFromName(pressure).value_or(units.pressure);
    units.wind = windFromName(wind).value_or(units.wind);
    return units;
}
