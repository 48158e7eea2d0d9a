// Sunrise and sunset for a point, so that the meteogram can shade the nights.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>

// The sun's day at one point on one date, by the NOAA solar equations (Meeus' low-precision sun):
// sunrise and sunset are the moments the sun's upper limb touches a flat horizon with standard
// refraction (apparent altitude -0.833 deg), about a minute from almanac values at mid latitudes.
// The date is the solar day whose noon falls nearest to 12:00 UTC minus longitude / 15 hours.
struct SunDay
{
    enum Kind {
        Normal, // the sun rises and sets
        PolarDay, // the sun stays above the horizon the whole day
        PolarNight, // the sun stays below the horizon the whole day
    };
    Kind kind = Normal;
    QDateTime sunrise; // UTC; invalid unless kind is Normal
    QDateTime sunset; // UTC; invalid unless kind is Normal
    QDateTime solarNoon; // UTC, always valid for a valid date

    bool isNormal() const { return kind == Normal; }
};

// Latitude north positive, longitude east positive, in degrees.
SunDay sunDay(QDate date, double latitude, double longitude);

// A span of time in Unix seconds, from <= to.
struct TimeSpan
{
    qint64 from = 0;
    qint64 to = 0;
};

// The nights (sun below the horizon) that overlap [from, to] (Unix seconds, UTC), cut to it, in
// order. Polar nights join the nights around them; polar days leave no night.
QList<TimeSpan> nightsBetween(qint64 from, qint64 to, double latitude, double longitude);
