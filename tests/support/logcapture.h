// LogCapture: collects every log line written while it lives.
#pragma once

#include "app/logging.h"

#include <QStringList>

class LogCapture
{
public:
    LogCapture()
    {
        setLogSink([this](const QString &line) { m_lines << line; });
    }
    ~LogCapture() { setLogSink({}); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The lines with their "[date-time] " stamp removed (plain lines stay as written).
    QStringList messages() const
    {
        QStringList out;
        for (const QString &line : m_lines) {
            const qsizetype end = line.startsWith(QLatin1Char('[')) ? line.indexOf(QStringLiteral("] ")) : -1;
            out << (end > 0 ? line.mid(end + 2) : line);
        }
        return out;
    }
    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
