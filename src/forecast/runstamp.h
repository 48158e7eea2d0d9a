// Run stamps: a model run's start as the app writes it, YYYYMMDDHH in UTC (forecastDate, the
// picture address, the cache). Made from a run time, read from the map page, read back as a time.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The four map-page variables whose digits, joined in this order, make the picture source's run
// stamp (forecastDate).
inline constexpr const char *kRunStampVariables[] = {"UM_SYYYY", "UM_SMM", "UM_SDD", "UM_SST"};

// The run as forecastDate holds it: YYYYMMDDHH in UTC; empty for an invalid date-time.
QString runStamp(const QDateTime &runUtc);

// The four run-stamp variables of a map page joined: year, month, day, start hour ("2024030506"),
// as the page gives them: a page without the script prefix gives "", one without a variable a
// shorter text, and nothing checks that the digits make a date and hour.
QString runStampOf(const QString &pageBody);

// The time a run stamp YYYYMMDDHH stands for, in UTC; nothing for a stamp that is not ten digits
// of a real date and an hour from 00 to 23 (such a stamp is never shown as a date nor cached).
std::optional<QDateTime> runStampTime(const QString &run);
