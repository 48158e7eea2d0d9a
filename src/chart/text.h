// The chart's texts in Russian: numbers with a true minus and a decimal comma, coordinates, the
// header's run, the time axis' days and the cloud panel's row labels.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace Chart {

// Every hyphen-minus of text made a minus sign (U+2212).
QString minusSign(QString text);
// A number with `decimals` decimals, a decimal comma, no group separator and never "−0".
QString numberText(double value, int decimals);
// "54,71° с. ш., 20,51° в. д.".
QString coordinateText(double latitude, double longitude);
// The decimals that write every multiple of step exactly (2.5 -> 1, 0.25 -> 2), at most 3.
int decimalsFor(double step);
// The cloud panel's rows, top to bottom: high, medium and low clouds, fog.
const QString &cloudRowLabel(int row);

} // namespace Chart

// The header's text for a run: "прогон 31.10.2026 12 UTC".
QString meteogramRunText(const QDateTime &runUtc);
// A zone's offset from UTC: "UTC" for none, "UTC+3", "UTC−1" (a true minus), "UTC+5:30".
QString meteogramUtcOffsetText(int offsetSeconds);
// Whose clock the time axis follows: "время местное, Калининград, UTC+2", the offset being the
// place's zone's at `at` (the chart's first hour); without a name "время местное, UTC+2".
QString meteogramClockCaption(const QString &placeName, const QTimeZone &zone, const QDateTime &at);
// The short day label in Russian: "чт 17.12".
QString meteogramDayText(QDate date);
// The header's name of a model by its id: "модель UM 4 км" for the 4 km runs ("um4_60",
// "um4_120"), "модель GFS" for "gfs", "модель <id>" for any other; empty for no id.
QString meteogramModelCaption(const QString &model);
// The unit of an amount per step of the given length: "мм/ч" for an hour, "мм/3 ч" for three,
// "мм/30 мин" for half an hour, "мм/90 с" for a length of no whole minutes.
QString meteogramAmountUnit(int intervalSeconds);
// The length of a step as a label says "за …": "час" for an hour, "3 ч" for three, "30 мин" for
// half an hour, "90 с" for a length of no whole minutes.
QString meteogramStepText(int intervalSeconds);
