// The chart told in words: a short Russian summary of the forecast for the accessible
// description of the chart (what a screen reader says instead of the picture).
#pragma once

#include "chart/meteogramchart.h"

#include <QDateTime>
#include <QString>

// "Калининград: сегодня днём до +9 °C, ночью +6, осадки 3,0 мм, ветер до 8 м/с; завтра …".
//
// Only the steps from the place's current hour at `now` on are told (what the chart shows first).
// They are grouped by days of the place's time zone, told as "сегодня", "завтра", then the
// weekday ("суббота"; with the date, "четверг 24.12", once a weekday would come round again).
// A day's daytime is 09:00–21:00 local time and its night 21:00 to 09:00 of the next day, so a
// day and the night after it go together; the hours before 09:00 belong to that day's night
// before, except today's, which are told as "утром". A step counts where its time falls.
// Per part: the highest air temperature of a daytime ("днём до +9 °C"), the lowest of a night or
// a morning ("ночью +6"); per day: the sum of the step amounts ("осадки 3,0 мм", "без осадков";
// one decimal below 10 mm) and the strongest wind and gust ("ветер до 8 м/с, порывы до 14 м/с"),
// each told only where the forecast has the series. Numbers are whole (the amounts aside), with
// a true minus and a plus. An empty chart gives an empty text; a chart whose steps all lie before
// `now` says that it has none left.
QString meteogramSummary(const MeteogramChart &chart, const QDateTime &now);
