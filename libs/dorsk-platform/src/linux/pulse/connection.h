#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <stop_token>
#include <string>

#include "dorsk/base/result.h"
#include "dorsk/base/scope.h"

namespace dorsk::platform::pulse {

// The server resolves these names to whichever device is the default at that moment.
inline constexpr std::string_view kDefaultSource = "@DEFAULT_SOURCE@";
inline constexpr std::string_view kDefaultMonitor = "@DEFAULT_MONITOR@";

/// A connection to the sound server with an event loop of its own. It has no thread: libpulse's
/// callbacks run inside `run_until`. Used by one thread at a time.
class Connection {
 public:
  static Result<Connection> open(std::stop_token stop);

  pa_context* context() const { return context_.get(); }
  std::string last_error() const;

  /// Handles events until `done`. Fails when the connection is lost or a stop is requested.
  Result<> run_until(const std::function<bool()>& done, std::stop_token stop);
  /// Takes over a request that has just been made, and waits for its last callback.
  Result<> await(pa_operation* request, std::stop_token stop);

 private:
  Connection() = default;
  static void close(pa_context* context);

  CHandle<pa_mainloop, pa_mainloop_free> loop_;
  CHandle<pa_context, close> context_;
};

}  // namespace dorsk::platform::pulse
