// The units the chart can show pressure and wind in, their Russian names and the factors from the
// units the chart reads the forecast into (гПа, м/с). The names are also the stored preference
// values and what the QML side passes around.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

enum class PressureUnit { Hectopascal, MillimetreOfMercury };
enum class WindUnit { MetrePerSecond, KilometrePerHour };

struct MeteogramUnits
{
    PressureUnit pressure = PressureUnit::Hectopascal;
    WindUnit wind = WindUnit::MetrePerSecond;

    bool operator==(const MeteogramUnits &) const = default;

    // A factor from гПа or м/с to the unit.
    static double factor(PressureUnit unit);
    static double factor(WindUnit unit);
    // The Russian unit as labels show it: "гПа", "мм рт. ст."; "м/с", "км/ч".
    static QString label(PressureUnit unit);
    static QString label(WindUnit unit);
    // The stored names: "hPa", "mmHg"; "m/s", "km/h".
    static QString name(PressureUnit unit);
    static QString name(WindUnit unit);
    // The unit of a stored name; none for any other text.
    static std::optional<PressureUnit> pressureFromName(const QString &name);
    static std::optional<WindUnit> windFromName(const QString &name);
    // The units of two names; a name that is none of them gives that quantity's default.
    static MeteogramUnits fromNames(const QString &pressure, const QString &wind);
};
