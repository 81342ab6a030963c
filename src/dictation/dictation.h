#pragma once

#include <condition_variable>
#include <deque>

#include "dictation/dictation_run.h"
#include "dictation/paster.h"
#include "dorsk/platform/sound.h"
#include "session/live_sessions.h"

namespace dorsk::dictation {

struct DictationStatus {
  bool available = false;
  bool accessibility_ok = false;
  bool enabled = false;
  std::string hotkey;
};

Json to_json(const DictationStatus& status);

/// Push to talk: what is said while a global shortcut is held is pasted into the program that has
/// the focus. Safe to call from any thread.
class Dictation {
 public:
  Dictation(std::shared_ptr<platform::DesktopInput> desktop, platform::SoundSystem& sound,
            const session::LiveSettings& settings, const session::LiveSessions& sessions,
            const Clock& clock);

  DictationStatus dictation_status() const;
  /// A blank or absent `hotkey` keeps the last one. A failure leaves dictation disabled. Speech
  /// under a key that is still held is dropped.
  Result<DictationStatus> set_dictation_enabled(bool enabled,
                                                const std::optional<std::string>& hotkey);

 private:
  struct Runs {
    bool key_down = false;
    std::unique_ptr<DictationRun> held;
    std::deque<std::unique_ptr<DictationRun>> released;  ///< To be pasted, in order.
  };

  struct Setting {
    std::string hotkey = "CmdOrCtrl+Shift+D";
    /// Pastes while the shortcut's thread is free for the next press. Started with the first
    /// registration.
    Thread delivery;
    std::unique_ptr<platform::ShortcutRegistration> registration;  ///< Null while disabled.
  };

  Result<> register_hotkey(Setting& setting);
  void dictation_shortcut_handler(platform::KeyState key, const std::stop_token& stop);
  Result<> start_run(const std::stop_token& stop);
  std::unique_ptr<DictationRun> take_held_run();
  void deliver_runs(const std::stop_token& stop);

  std::shared_ptr<platform::DesktopInput> desktop_;
  platform::SoundSystem& sound_;
  const session::LiveSettings& settings_;
  const session::LiveSessions& sessions_;
  const Clock& clock_;
  Guarded<Runs> runs_;
  std::condition_variable_any runs_changed_;
  TaskGroup discarding_;
  Guarded<Setting> setting_;  ///< Last: its threads use all of the above.
};

}  // namespace dorsk::dictation
