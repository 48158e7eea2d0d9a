#include "app/jsonint.h"

#include <climits>
#include <cmath>

std::optional<int> jsonInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range test comes first: converting an out-of-range double to an integer is undefined.
    if (!(d >= INT_MIN && d <= INT_MAX) || d != std::trunc(d))
        return std::nullopt;
    return int(d);
}
