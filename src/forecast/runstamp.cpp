// Run stamps: made, read from the map page, read back as a time.
#include "forecast/runstamp.h"

#include "forecast/meteoquery.h"

#include <QRegularExpression>

QString runStamp(const QDateTime &runUtc)
{
    if (!runUtc.isValid())
        return {};
    return runUtc.toUTC().toString(QStringLiteral("yyyyMMddHH"));
}

QString runStampOf(const QString &pageBody)
{
    QString stamp;
    for (const char *name : kRunStampVariables)
        stamp += getMeteoJSVarS(pageBody, QLatin1String(name));
    return stamp;
}

std::optional<QDateTime> runStampTime(const QString &run)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})(\d\d)(\d\d)(\d\d)$)"));
    const QRegularExpressionMatch match = pattern.match(run);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).toInt();
    if (!date.isValid() || hour > 23)
        return std::nullopt;
    return QDateTime(date, QTime(hour, 0), Qt::UTC);
}
