// The forecast loads' view of a finished request (app/network.h): the failure a load ends with.
#pragma once

#include "app/network.h"
#include "forecast/expected.h"

// The failure of a request that got no answer (result.answered() is false): Timeout when it ran
// out of time (silence or its deadline), Network when the transfer broke, BadAnswer for an address
// that cannot be requested or a body over its cap.
Failure requestFailure(const HttpResult &result);

// The failure of an answer whose status is not the one the load needs.
Failure statusFailure(const HttpResult &result);
