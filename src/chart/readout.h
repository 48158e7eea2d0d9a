// The values under the pointer: what the chart shows at one of its steps, in Russian words, for
// the box that follows the cursor over the chart.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One drawn series at a step: "температура воздуха", "−3,2", "°C". The value is "—" where the
// series has a gap (or the service's no-value marker); the unit is empty for words ("снег").
struct MeteogramReadoutRow
{
    QString label;
    QString value;
    QString unit;

    bool operator==(const MeteogramReadoutRow &) const = default;
};

// The chart at one step: its time and every series it draws, panel by panel, top to bottom.
struct MeteogramReadout
{
    int step = -1; // -1: no step (an empty chart, a step out of range)
    QDateTime time; // UTC
    QString timeText; // in the place's time zone, e.g. "чт, 17 декабря, 15:00"
    QList<MeteogramReadoutRow> rows;

    bool isValid() const { return step >= 0; }
};

// "чт, 17 декабря, 15:00" for a moment on the clock of `local`'s time zone.
QString meteogramReadoutTimeText(const QDateTime &local);
