/*
 * Turns speech under a held shortcut into pasted text. A press starts a run that listens, the
 * release moves that run to a queue, and the delivery thread takes runs from the queue in order,
 * waits for their text and pastes it. `runs_` carries the state between the shortcut's handler and
 * the delivery thread, and `runs_changed_` wakes the latter. Changing the setting replaces the
 * registration and drops the run still held, but not those already released.
 */
#include "dictation/dictation.h"

#include "dorsk/base/log.h"
#include "dorsk/base/text.h"
#include "dorsk/speech/bridge.h"
#include "dorsk/speech/session.h"
#include "session/open_sources.h"

namespace dorsk::dictation {

Json to_json(const DictationStatus& status) {
  return Json::object({{"available", status.available},
                       {"accessibilityOk", status.accessibility_ok},
                       {"enabled", status.enabled},
                       {"hotkey", status.hotkey}});
}

Dictation::Dictation(std::shared_ptr<platform::DesktopInput> desktop, platform::SoundSystem& sound,
                     const session::LiveSettings& settings, const session::LiveSessions& sessions,
                     const Clock& clock)
    : desktop_(std::move(desktop)),
      sound_(sound),
      settings_(settings),
      sessions_(sessions),
      clock_(clock) {}

DictationStatus Dictation::dictation_status() const {
  const bool available = dorsk_applespeech_available();
  const bool can_paste = desktop_->can_send_keys();
  // Whether dictation is enabled is read off the registration, so no separate flag can disagree
  // with it.
  const auto setting = setting_.lock();
  return {available, can_paste, setting->registration != nullptr, setting->hotkey};
}

Result<DictationStatus> Dictation::set_dictation_enabled(bool enabled,
                                                         const std::optional<std::string>& hotkey) {
  {
    // The block ends this lock before `dictation_status` below takes it again.
    const auto setting = setting_.lock();
    if (hotkey && !is_blank(*hotkey)) setting->hotkey = *hotkey;
    // Dropped even when enabling again, so that a failed registration leaves dictation disabled
    // rather than on the old key.
    setting->registration.reset();
    // The key's release would never arrive now.
    if (auto run = take_held_run()) {
      // The empty task just takes ownership, so the run need not be destroyed here under the lock.
      discarding_.spawn("dictation-stop", [run = std::move(run)](std::stop_token) {});
    }
    if (enabled) TRY(register_hotkey(*setting));
  }
  return dictation_status();
}

Result<> Dictation::register_hotkey(Setting& setting) {
  if (!dorsk_applespeech_available()) {
    return fail("dictation needs on-device speech, which is not running");
  }
  const auto shortcut = platform::parse_shortcut(setting.hotkey);
  if (!shortcut) return fail("invalid hotkey: {}", setting.hotkey);
  auto registration = desktop_->register_shortcut(
      *shortcut, std::bind_front(&Dictation::dictation_shortcut_handler, this));
  if (!registration) return fail("could not register the hotkey: {}", registration.error());
  setting.registration = std::move(*registration);
  // A running delivery thread is kept across hotkey changes, so sentences already released are
  // still pasted.
  if (setting.delivery.finished()) {
    setting.delivery = Thread("dictation", std::bind_front(&Dictation::deliver_runs, this));
  }
  return {};
}

void Dictation::dictation_shortcut_handler(platform::KeyState key, const std::stop_token& stop) {
  if (key == platform::KeyState::Pressed) {
    // Set before the session starts, so that an earlier sentence is already held back while the
    // microphone opens.
    runs_.lock()->key_down = true;
    const Result<> started = start_run(stop);
    if (!started) kAppLog.warn("dorsk: dictation start skipped: {}", started.error());
  } else if (auto run = take_held_run()) {
    // After a press that failed to start there is no run to queue, but `take_held_run` has still
    // cleared `key_down`. It also notified before this push, so the queue needs a notification of
    // its own.
    runs_.lock()->released.push_back(std::move(run));
    runs_changed_.notify_all();
  }
}

Result<> Dictation::start_run(const std::stop_token& stop) {
  if (sessions_.is_running()) return fail("stop the live session before dictating");
  // Comes before the microphone, which therefore stays closed when speech cannot start.
  auto speech = TRY(
      speech::start_apple_speech_session(settings_.language.get()).map_error(format_core_error));
  session::OpenSources sources = TRY(session::open_sources(sound_, {.system = std::nullopt}, stop));
  auto run = std::make_unique<DictationRun>(std::move(speech), std::move(sources.mic));
  runs_.lock()->held = std::move(run);
  return {};
}

// Marks the key as up and moves the run out, which leaves null behind: a second call finds
// nothing.
std::unique_ptr<DictationRun> Dictation::take_held_run() {
  const auto runs = runs_.lock();
  runs->key_down = false;
  runs_changed_.notify_all();
  if (runs->held) runs->held->stop_listening();
  return std::move(runs->held);
}

void Dictation::deliver_runs(const std::stop_token& stop) {
  const auto next_released = [&]() -> std::unique_ptr<DictationRun> {
    auto runs = runs_.lock();
    // On a stop the wait returns the condition itself, so null comes back only when the queue is
    // empty.
    if (!runs_changed_.wait(runs, stop, [&] { return !runs->released.empty(); })) return nullptr;
    auto run = std::move(runs->released.front());
    runs->released.pop_front();
    return run;
  };
  // While the shortcut is held for the next sentence, no keystroke reaches another program.
  const auto wait_for_free_keyboard = [&] {
    auto runs = runs_.lock();
    runs_changed_.wait(runs, stop, [&] { return !runs->key_down; });
  };

  Paster paster(*desktop_, clock_);
  while (const auto run = next_released()) {
    // Waits for the recogniser without holding `runs_`, so the next press can start meanwhile.
    const std::string text = run->finish();
    if (text.empty()) continue;
    // Checked after `finish`, during which the key may have gone down again. The wait also ends on
    // a stop, hence the test that follows.
    wait_for_free_keyboard();
    if (stop.stop_requested()) return;
    const Result<> pasted = paster.paste_into_frontmost_app(text, stop);
    if (!pasted) kAppLog.warn("dorsk: dictation paste failed: {}", pasted.error());
  }
}

}  // namespace dorsk::dictation
