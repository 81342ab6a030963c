#pragma once

#include <memory>

#include "dorsk/core/audio.h"
#include "frontend/event_bus.h"

namespace dorsk::session {

/// `source`, which sends `live://error` if it ends although nobody stopped it: the user would
/// otherwise talk on in the belief that the meeting is being recorded. Null stays null.
std::unique_ptr<AudioSource> watch_for_loss(std::unique_ptr<AudioSource> source, EventBus events);

}  // namespace dorsk::session
