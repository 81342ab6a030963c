#pragma once

#include "dorsk/net/http.h"

namespace dorsk::net {

/// Reads a body of server-sent events to its end. `on_data` gets what follows "data:" on each such
/// line, trimmed, as soon as the line is complete; its failure ends the reading.
Result<> read_event_stream(HttpResponse& response,
                           const std::function<Result<>(std::string_view)>& on_data);

}  // namespace dorsk::net
