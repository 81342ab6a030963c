#pragma once

#include <atomic>

#include "dorsk/base/channel.h"
#include "dorsk/base/clock.h"
#include "dorsk/base/thread.h"
#include "dorsk/core/engine.h"
#include "frontend/event_bus.h"
#include "session/assist_port.h"

namespace dorsk::assist {

/// Lets a realtime model listen to a call and read its transcript, and emits what it answers.
///
/// It asks for an answer on a hint, and otherwise at most every 15 seconds, and only after new
/// lines. An answer in progress holds both back for up to 30 seconds.
class RealtimeAssistant final : public session::Assistant {
 public:
  RealtimeAssistant(std::unique_ptr<StreamingSession> model, std::shared_ptr<AudioSource> audio,
                    std::shared_ptr<const Clock> clock, EventBus events);

  void hear(std::string line) override { lines_.send(std::move(line)); }
  void hint_now() override { hint_ = true; }

 private:
  void run(const std::stop_token& stop);
  void show(const StreamUpdate& update);
  void ask_if_due(StreamingSession& model);

  Channel<std::string> lines_;
  std::atomic<bool> hint_ = false;

  // The thread's own.
  std::unique_ptr<StreamingSession> model_;
  std::shared_ptr<AudioSource> audio_;
  std::shared_ptr<const Clock> clock_;
  EventBus events_;
  std::size_t emitted_ = 0;  ///< Characters of the answer in progress.
  bool fresh_text_ = false;
  bool answering_ = false;
  Instant last_request_;

  Thread thread_;
};

}  // namespace dorsk::assist
