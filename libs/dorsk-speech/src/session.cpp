/*
 * Turns the bridge's callbacks into a streaming session. The callback puts results into a shared
 * channel from the bridge's side, and the session takes them out when it is fed or finished, so
 * its queue of finals and its partial need no lock. The channel is owned jointly by the session
 * and the callback's context, so a result that comes after the session has gone still has
 * somewhere to go.
 */
#include "dorsk/speech/session.h"

#include <map>

#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"
#include "dorsk/core/spoken_text.h"
#include "dorsk/speech/bridge.h"

namespace dorsk::speech {
namespace {

using BridgeHandle = CHandle<void, dorsk_applespeech_stop>;
using Results = Channel<StreamUpdate>;

/// The callback's context. It belongs to the bridge, which may call after the session has gone.
using CallbackContext = std::shared_ptr<Results>;

void on_apple_speech_result(void* context, const char* text, bool is_final) {
  auto* results = static_cast<CallbackContext*>(context);
  if (text) {
    (*results)->send({.text = to_valid_utf8(text), .is_final = is_final});
  } else {
    // A null text is the last call, so the context is freed here, after the channel has been
    // closed through it.
    const std::unique_ptr<CallbackContext> last_use(results);
    (*results)->close();
  }
}

class AppleSpeechSession final : public StreamingSession {
 public:
  AppleSpeechSession(std::shared_ptr<Results> results, BridgeHandle handle, SessionOptions options)
      : results_(std::move(results)), handle_(std::move(handle)), options_(std::move(options)) {}

  std::uint32_t sample_rate() const override { return kSpeechRate; }

  // Passes the samples on, takes in the results that have already arrived without waiting for
  // more, and returns at most one update: the oldest queued final, or else a partial that differs
  // from the last one handed out.
  StreamUpdate feed(std::uint32_t rate, SampleView samples) override {
    dorsk_applespeech_feed(handle_.get(), samples.data(), std::ssize(samples), rate);
    while (auto result = results_->try_receive()) take(std::move(*result));
    // Before the end of the input, only a failure ends the results.
    if (results_->closed() && options_.on_failure) std::exchange(options_.on_failure, nullptr)();
    if (!finals_.empty()) {
      StreamUpdate update{.text = std::move(finals_.front()), .is_final = true};
      finals_.pop_front();
      // Lets a partial after this final be handed out even if its text equals the one before it.
      last_partial_.clear();
      return update;
    }
    if (partial_.empty() || partial_ == last_partial_) return {};
    last_partial_ = partial_;
    return {.text = partial_};
  }

  void reset() override {
    finals_.clear();
    partial_.clear();
    last_partial_.clear();
  }

  std::optional<StreamUpdate> finish() override {
    using std::chrono::steady_clock;
    // Dropping the handle stops the bridge's session, which ends the input. It has to come before
    // the wait, since the results close only after the recognition has ended.
    handle_.reset();
    // One deadline covers the whole loop: each wait gets only the time that is left, so a steady
    // flow of results cannot extend it.
    const auto deadline = steady_clock::now() + options_.finish_limit;
    while (auto result = results_->receive_for(deadline - steady_clock::now())) {
      take(std::move(*result));
    }
    StreamUpdate rest{.is_final = true};
    for (const std::string& text : finals_) append_spoken_text(rest.text, text);
    // A partial that no final has replaced in time is kept as the end of the text.
    append_spoken_text(rest.text, trim(partial_));
    reset();
    return rest.text.empty() ? std::nullopt : std::optional(rest);
  }

 private:
  void take(StreamUpdate result) {
    if (result.is_final && !is_blank(result.text)) finals_.emplace_back(trim(result.text));
    // A final replaces the partial that led up to it, even when it is blank and is not queued
    // itself.
    partial_ = result.is_final ? std::string() : std::move(result.text);
  }

  std::shared_ptr<Results> results_;
  BridgeHandle handle_;
  SessionOptions options_;
  std::deque<std::string> finals_;
  std::string partial_;
  std::string last_partial_;  ///< The one that `feed` has handed out.
};

// Looks the trimmed, lower-case language up in the table: " Ja " gives ja-JP. An unknown one with
// a hyphen, such as pt-PT, is taken for a locale and passed on as it is; others, such as xx,
// become en-US.
std::string speech_locale(std::string_view language) {
  static const std::map<std::string, std::string> kLocales{
      {"", "auto"},     {"auto", "auto"}, {"en", "en-US"}, {"zh", "zh-CN"},
      {"cmn", "zh-CN"}, {"yue", "zh-HK"}, {"ja", "ja-JP"}, {"ko", "ko-KR"},
      {"es", "es-ES"},  {"fr", "fr-FR"},  {"de", "de-DE"}, {"it", "it-IT"},
      {"pt", "pt-BR"},  {"ru", "ru-RU"},  {"ar", "ar-SA"}, {"hi", "hi-IN"}};
  language = trim(language);
  const auto known = kLocales.find(to_ascii_lower(language));
  if (known != kLocales.end()) return known->second;
  return contains(language, '-') ? std::string(language) : "en-US";
}

}  // namespace

CoreResult<std::unique_ptr<StreamingSession>> start_apple_speech_session(std::string_view language,
                                                                         SessionOptions options) {
  if (!dorsk_applespeech_available()) {
    return engine_failure("on-device speech is not running");
  }
  auto results = std::make_shared<Results>();
  auto context = std::make_unique<CallbackContext>(results);
  BridgeHandle handle(dorsk_applespeech_start(speech_locale(language).c_str(), context.get(),
                                              on_apple_speech_result));
  // If the start failed, `context` still owns the pointer and frees it on return. Otherwise
  // ownership passes to the callback, which frees it on the null text.
  if (!handle) return engine_failure("on-device speech could not start");
  (void)context.release();
  return std::make_unique<AppleSpeechSession>(std::move(results), std::move(handle),
                                              std::move(options));
}

}  // namespace dorsk::speech
