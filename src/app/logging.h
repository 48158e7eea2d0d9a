// The console log: time-stamped lines (debugPrintEx) and the few plain lines that bypass it.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Writes "[YYYY-MM-DD HH:MM:SS.mmm] message" (three more digits when the microseconds are
// not zero) to standard output, one line per call, flushed, in call order. Every writer here keeps
// a message on its one line: control characters in it (line breaks, NUL, other C0 controls, DEL,
// C1 controls, U+2028 and U+2029) are written as "\n", "\r", "\t", "\xHH" or "\uHHHH".
void debugPrintEx(const QString &message);

// Writes the message as it stands, without a time stamp (dialog trace lines, launch failures).
void plainPrint(const QString &message);

// The line debugPrintEx writes for a local date-time with the given sub-millisecond microseconds.
QString formatLogLine(const QDateTime &localTime, int microsWithinMilli, const QString &message);

// Every written line also goes to the sink while one is installed (tests read the log through it).
using LogSink = std::function<void(const QString &line)>;
void setLogSink(LogSink sink);

// A real number as the log writes it: always with a decimal point for whole values (5.0, 0.0, -3.0),
// the shortest exact form otherwise (5.5, 0.125).
QString logNumber(double value);

// Reports a handler that stopped on bad data: one line on standard error; the app goes on.
void reportError(const QString &what);
