#include "forecast/webrequest.h"

#include <algorithm>

Failure requestFailure(const HttpResult &result)
{
    switch (result.outcome) {
    case HttpResult::Outcome::Timeout:
    case HttpResult::Outcome::DeadlinePassed:
        return Failure{result.errorText, FailureKind::Timeout, 0};
    case HttpResult::Outcome::Network:
        return Failure{result.errorText, FailureKind::Network, 0};
    case HttpResult::Outcome::Answered:
    case HttpResult::Outcome::BadAddress:
    case HttpResult::Outcome::TooLarge:
        break;
    }
    return Failure{result.errorText, FailureKind::BadAnswer, 0};
}

Failure statusFailure(const HttpResult &result)
{
    return Failure{result.errorText, FailureKind::Status, result.status,
                   retryAfterOf(result, QDateTime::currentDateTimeUtc())};
}

QDateTime retryAfterOf(const HttpResult &result, const QDateTime &now)
{
    if (!result.answered() || (result.status != 429 && result.status != 503))
        return {};
    QByteArray value;
    for (const auto &[name, text] : result.headers)
        if (name.compare("Retry-After", Qt::CaseInsensitive) == 0)
            value = text.trimmed();
    if (value.isEmpty())
        return {};
    QDateTime until;
    bool isNumber = value.size() <= 12;
    for (char c : value)
        isNumber = isNumber && c >= '0' && c <= '9';
    if (isNumber) {
        until = now.addSecs(std::min(value.toLongLong(), kMaxRetryAfterSeconds));
    } else {
        // An HTTP date: "Thu, 17 Dec 2026 15:42:00 GMT" (Qt reads the zone as an offset only).
        QString text = QString::fromLatin1(value);
        if (text.endsWith(QLatin1String(" GMT")))
            text = text.chopped(4) + QLatin1String(" +0000");
        until = QDateTime::fromString(text, Qt::RFC2822Date);
        if (until.isValid() && now.secsTo(until) > kMaxRetryAfterSeconds)
            until = now.addSecs(kMaxRetryAfterSeconds);
    }
    if (!until.isValid() || until <= now)
        return {};
    return until.toUTC();
}
