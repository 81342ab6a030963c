#pragma once

#include <functional>
#include <memory>

#include "dorsk/base/json.h"

namespace dorsk {

/// The way to the front end. Copies share it, and a copy stays safe to use after the application
/// is gone, so a thread that may outlive it takes its own. Safe to call from any thread.
class EventBus {
 public:
  /// Called for one event at a time, in the order of emission. It must not emit.
  using Listener = std::function<void(std::string_view name, const Json& payload)>;

  explicit EventBus(Listener listener = {});

  /// `name` is an area and a topic, as in "file://progress".
  void emit_to_frontend(std::string_view name, const Json& payload) const;

  /// From now on events are dropped, and the listener is not running.
  void disconnect() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace dorsk
