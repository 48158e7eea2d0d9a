// Reading integers out of JSON documents that come from outside.
#pragma once

#include <QJsonValue>

#include <optional>

// The value as an int when it is a JSON number with an integral value in int's range.
std::optional<int> jsonInt(const QJsonValue &value);
