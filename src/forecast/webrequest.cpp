#include "forecast/webrequest.h"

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
    return Failure{result.errorText, FailureKind::Status, result.status};
}
