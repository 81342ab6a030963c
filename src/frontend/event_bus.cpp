/*
 * Passes events to one listener, which all copies of the bus share.
 */
#include "frontend/event_bus.h"

#include "dorsk/base/guarded.h"

namespace dorsk {

struct EventBus::Shared {
  Guarded<Listener> listener;
};

EventBus::EventBus(Listener listener) : shared_(std::make_shared<Shared>()) {
  shared_->listener.set(std::move(listener));
}

void EventBus::emit_to_frontend(std::string_view name, const Json& payload) const {
  // Held during the call, so events do not overlap and `disconnect` waits for a running listener.
  const auto listener = shared_->listener.lock_ignoring_poison();
  if (*listener) (*listener)(name, payload);
}

void EventBus::disconnect() const { *shared_->listener.lock_ignoring_poison() = nullptr; }

}  // namespace dorsk
