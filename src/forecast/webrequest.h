// The forecast loads' view of a finished request (app/network.h): the failure a load ends with.
#pragma once

#include "app/network.h"
#include "forecast/expected.h"

// The failure of a request that got no answer (result.answered() is false): Timeout when it ran
// out of time (silence or its deadline), Network when the transfer broke, BadAnswer for an address
// that cannot be requested or a body over its cap.
Failure requestFailure(const HttpResult &result);

// The failure of an answer whose status is not the one the load needs; a 429 or 503 with a
// Retry-After header gives the time it names (retryAfterOf).
Failure statusFailure(const HttpResult &result);

// When a 429 or 503 answer asks to be asked again, counted from `now`: Retry-After as whole
// seconds or as an HTTP date, at most kMaxRetryAfterSeconds ahead (a longer wait is taken as that
// long). Invalid for another status, no header, an unreadable one, or a time not after `now`.
QDateTime retryAfterOf(const HttpResult &result, const QDateTime &now);
inline constexpr qint64 kMaxRetryAfterSeconds = 24 * 3600;
