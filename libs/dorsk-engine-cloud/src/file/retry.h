#pragma once

#include "dorsk/cloud/file_engine.h"
#include "exchange.h"

namespace dorsk::cloud {

/// Sends the request until it is answered with something that waiting will not mend, or the
/// attempts are used up; gives the last exchange. `prepare`, if any, runs before each attempt.
CoreResult<Exchange> send_with_retries(
    const FileEngineConfig& config, const net::HttpRequest& request,
    const std::function<CoreResult<>(net::HttpRequest&)>& prepare = {});

}  // namespace dorsk::cloud
