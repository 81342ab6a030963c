/*
 * Runs one thread that is paced by audio frames: for each it forwards waiting lines, feeds the
 * audio, shows the answer so far and decides whether to ask. `hear` and `hint_now` only leave
 * something for that thread to pick up with the next frame.
 */
#include "assist/realtime_assistant.h"

#include "assist/events.h"

namespace dorsk::assist {
namespace {

constexpr Duration kRequestInterval = 15s;
constexpr Duration kAnswerPatience = 30s;

}  // namespace

RealtimeAssistant::RealtimeAssistant(std::unique_ptr<StreamingSession> model,
                                     std::shared_ptr<AudioSource> audio,
                                     std::shared_ptr<const Clock> clock, EventBus events)
    : model_(std::move(model)),
      audio_(std::move(audio)),
      clock_(std::move(clock)),
      events_(std::move(events)),
      last_request_(clock_->now()),
      thread_("realtime-assist", [this](const std::stop_token& stop) { run(stop); }) {}

void RealtimeAssistant::run(const std::stop_token& stop) {
  const auto model = std::move(model_);  // It hangs up when the audio ends, too.
  while (!stop.stop_requested()) {
    // A read error ends the run just as the end of the audio does.
    const auto frame = audio_->next_frame(stop).value_or(std::nullopt);
    if (!frame) return;
    while (const auto line = lines_.try_receive()) {
      model->send_text(*line);
      fresh_text_ = true;
    }
    show(model->feed(frame->sample_rate, frame->samples));
    ask_if_due(*model);
  }
}

void RealtimeAssistant::show(const StreamUpdate& update) {
  const std::string_view text = update.text;
  if (update.is_final) {
    if (!is_blank(text)) emit_assist_text(events_, text);
    emitted_ = 0;
    // Updates carry the answer so far, so only what follows the first `emitted_` characters is
    // new: after "Да", "Да, ok" yields ", ok". A shorter text yields nothing.
    answering_ = false;
  } else if (const auto news = text.substr(first_chars(text, emitted_).size()); !news.empty()) {
    emit_assist_delta(events_, news);
    emitted_ += char_count(news);
  }
}

void RealtimeAssistant::ask_if_due(StreamingSession& model) {
  const Instant now = clock_->now();
  // Returns before the hint is taken, so a hint given during an answer stays pending.
  if (answering_ && now - last_request_ < kAnswerPatience) return;
  answering_ = hint_.exchange(false) || (fresh_text_ && now - last_request_ >= kRequestInterval);
  if (!answering_) return;
  model.request_response();
  last_request_ = now;
  fresh_text_ = false;
}

}  // namespace dorsk::assist
