// The console log.
#include "app/logging.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

LogSink &sink()
{
    static LogSink s;
    return s;
}

// Outside text (service answers, the configuration, preferences, the catalogue) reaches the log
// inside messages; a line break in it would let that text add lines of its own. Control
// characters are written as escapes: \n, \r, \t, others as \xHH (C0, DEL, C1) or \uHHHH (the
// Unicode line and paragraph separators). A line without them is written as it stands.
QString escapeControls(const QString &text)
{
    const auto isControl = [](char16_t c) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c))
            escaped += ch;
        else if (c == u'\n')
            escaped += QLatin1String("\\n");
        else if (c == u'\r')
            escaped += QLatin1String("\\r");
        else if (c == u'\t')
            escaped += QLatin1String("\\t");
        else if (c <= 0xff)
            escaped += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            escaped += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return escaped;
}

void writeLine(const QString &unescaped)
{
    const QString line = escapeControls(unescaped);
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (sink())
        sink()(line);
}

} // namespace

QString formatLogLine(const QDateTime &localTime, int microsWithinMilli, const QString &message)
{
    QString stamp = localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (microsWithinMilli != 0)
        stamp += QStringLiteral("%1").arg(microsWithinMilli, 3, 10, QLatin1Char('0'));
    return QLatin1Char('[') + stamp + QStringLiteral("] ") + message;
}

QString logNumber(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void debugPrintEx(const QString &message)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    writeLine(formatLogLine(local, int(micros % 1000), message));
}

void plainPrint(const QString &message)
{
    writeLine(message);
}

void setLogSink(LogSink s)
{
    sink() = std::move(s);
}

void reportError(const QString &what)
{
    const QString line = escapeControls(QStringLiteral("ERROR: ") + what);
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (sink())
        sink()(line);
}
