/*
 * Wraps an audio source so that its end or failure raises a live error unless a stop was
 * requested, and hands each result on unchanged.
 */
#include "session/watched_source.h"

#include "session/events.h"

namespace dorsk::session {
namespace {

class WatchedSource final : public AudioSource {
 public:
  WatchedSource(std::unique_ptr<AudioSource> source, EventBus events)
      : source_(std::move(source)), events_(std::move(events)) {}

  SourceInfo info() const override { return source_->info(); }

  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) override {
    auto frame = source_->next_frame(stop);
    // An error and an empty frame both count as the end. The token is asked after the call, so a
    // stop that arrives during the wait is not taken for a loss.
    if ((!frame || !*frame) && !stop.stop_requested()) {
      emit_live_error(events_,
                      fmt::format("audio: {} was lost and is no longer recorded", info().name));
    }
    return frame;
  }

 private:
  std::unique_ptr<AudioSource> source_;
  EventBus events_;
};

}  // namespace

std::unique_ptr<AudioSource> watch_for_loss(std::unique_ptr<AudioSource> source, EventBus events) {
  if (!source) return nullptr;
  return std::make_unique<WatchedSource>(std::move(source), std::move(events));
}

}  // namespace dorsk::session
