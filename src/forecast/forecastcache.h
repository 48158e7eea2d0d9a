// ForecastCache: the last good forecast of each city and source on disk, so that a city shows its
// forecast at once at start and offline, dated by the helpers below.
#pragma once

#include "app/source.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// One file per city, source and variant in the cache directory, "<city id>.model.fc",
// "<city id>.picture.fc" or, for a variant (the model source's other models: "um4_120", "gfs"),
// "<city id>.model-<variant>.fc": a first line of compact JSON metadata ended by "\n", then the
// payload. A variant is up to 32 of a-z, 0-9 and "_"; the empty variant is the source's first
// (um4_60 for the model source), whose files have no "variant" member and read as they always did.
//
//   {"city":1,"col":"241","fetched":"2026-12-17T11:00:05.123Z","format":"meteogram-forecast-cache",
//    "length":48213,"row":"339","run":"2026121706","sha1":"<40 hex digits of the payload's SHA-1>",
//    "source":"model","version":1}
//
// (keys in QJsonObject's order; a reader takes them in any order; a variant's file has
// "variant":"<variant>" besides, and a file whose variant is not the one asked for is bad). "fetched" is UTC with
// milliseconds, "length" the payload's size in bytes.
//
// A file is replaced atomically (written as a new file in the directory, then renamed over the
// old one), so a reader sees the old file or the new one, and a symbolic link at the path is
// replaced, never written through. Only regular files are read: anything else at a path (a link,
// a directory, a pipe, a socket, a device) is deleted on load with one "-> WARNING: " log line,
// or, when it cannot be (a directory with files in it), named once in a warning, and that city
// and source are not cached for the run. A file that cannot be read or does not check out (no
// metadata line, another format or version, a city or source other than its name says, a run
// stamp that is no date and hour, a length other than the bytes that follow, a wrong checksum) is
// deleted on load with one "-> WARNING: " log line.
//
// Recency: at most kMaxCities cities are kept; a store that brings in one more drops the cities
// least recently shown (every file of theirs). A city's recency is the newest modification time
// of its files; markShown sets it on all of them. markShown
// sets it; a store keeps the time the city's files already had (storing is not showing), and a city
// new to the cache starts as just shown, since the app stores the forecast it is showing.
//
// Nothing is held in memory between calls: load reads the one file asked for; store and markShown
// list the directory's names and times, never other files' contents. Failures never throw: an
// unwritable directory (missing rights, a file in its place, a full disk) makes store() return
// false, with one warning line per directory for the whole run.
class ForecastCache
{
public:
    static constexpr int kMaxCities = 64;
    static constexpr int kFormatVersion = 1;

    struct Entry
    {
        int cityId = 0; // the catalogue id, > 0
        QString row; // the city's grid row and column texts, as the catalogue gives them
        QString col;
        Forecast::Source source = Forecast::Source::Model;
        QByteArray payload; // the model's JSON as received, or the decoded picture as PNG
        QDateTime fetched; // when the answer came, in any time zone (stored and returned as UTC)
        QString run; // the model run stamp, YYYYMMDDHH
        QString variant; // empty, or the model the payload is of (isVariant)
    };

    // The cache lives in `directory`, created on the first store.
    explicit ForecastCache(const QString &directory);

    // The app's cache directory: "<CacheLocation>/forecasts".
    static QString defaultDirectory();

    QString directory() const { return m_directory; }
    QString filePath(int cityId, Forecast::Source source, const QString &variant = QString()) const;
    // Whether a text can be a variant: up to 32 of a-z, 0-9 and "_" (empty too).
    static bool isVariant(const QString &variant);

    // Writes the entry in place of the city's earlier one of that source, then drops the least
    // recently shown cities beyond kMaxCities (never the city just stored). False when the entry is
    // malformed (city id not > 0, empty payload, invalid fetch time, run not a runStampTime; logged),
    // cannot be written (logged once per directory and run), or a directory that cannot be deleted
    // stands at the entry's path (logged once per path and run).
    bool store(const Entry &entry);

    // The city's last stored entry of that source, or nothing: no entry, an entry stored for another
    // row or column (kept: a later store replaces it), a missing directory (quietly), a bad file
    // (deleted, logged), or anything but a regular file at the path (never opened for reading;
    // deleted when it can be, logged).
    std::optional<Entry> load(int cityId, const QString &row, const QString &col, Forecast::Source source,
                              const QString &variant = QString()) const;

    // The city's forecast is on screen: it becomes the most recently shown city. Quiet no-op when
    // the city has no files.
    void markShown(int cityId);

    // Deletes the city's entry of that source, which load() gave but which cannot be shown (its
    // payload does not read), with one "-> WARNING: " line saying why.
    void discard(int cityId, Forecast::Source source, const QString &why, const QString &variant = QString()) const;

private:
    QString m_directory;
};

// The log line for a forecast shown from the cache, without the leading "-> ":
// "Cached forecast: run 2026121706, saved 2026-12-17T14:00:05" (the fetch time in local time).
QString cachedForecastLogText(const QString &run, const QDateTime &fetched);

// How long ago, in Russian words with the numeral's proper form: "только что" under a minute (and
// for a fetch time after `now`, as when the clock has been set back), "N мин назад", "N ч назад"
// under a day, then "вчера" while the fetch's date is yesterday's on the place's clock, and after
// that the whole days gone by: "1 день назад", "2 дня назад", "5 дней назад", "21 день назад".
QString ageWords(const QDateTime &fetched, const QDateTime &now, const QTimeZone &zone);

// The line under the title for a forecast shown from the cache:
// "Прогноз от 17.12 14:00 — 3 ч назад": the fetch time on the place's clock (`zone`), then its
// age at `now` by ageWords().
QString cachedForecastAgeText(const QDateTime &fetched, const QDateTime &now, const QTimeZone &zone);
