#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include "dorsk/base/duration.h"
#include "dorsk/base/result.h"
#include "dorsk/platform/shortcut.h"

namespace dorsk::platform {

enum class KeyState { Pressed, Released };

/// Called on the registration's own thread; the token is stopped when the registration ends.
/// Presses and releases alternate: a key that repeats while it is held is pressed once.
using ShortcutHandler = std::function<void(KeyState, const std::stop_token&)>;

/// Destroying it gives the keys back and waits for a handler that is running.
class ShortcutRegistration {
 public:
  virtual ~ShortcutRegistration() = default;
};

/// The plain text of the desktop's clipboard, for one thread. What it has written may be there
/// only for as long as it lives.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  /// None when the clipboard holds no text, or its owner does not answer.
  virtual std::optional<std::string> read_text(const std::stop_token& stop) = 0;
  virtual Result<> write_text(std::string text) = 0;
  /// Waits until some program has fetched the text written last, but at most for `limit`.
  virtual void wait_until_fetched(Duration limit, const std::stop_token& stop) = 0;
};

/// The keyboard and the clipboard, whichever program has the focus. Needs no window and no main
/// loop. Safe to call from any thread.
class DesktopInput {
 public:
  virtual ~DesktopInput() = default;

  /// Fails when another program has taken the shortcut.
  virtual Result<std::unique_ptr<ShortcutRegistration>> register_shortcut(
      const Shortcut& shortcut, ShortcutHandler handler) = 0;

  virtual Result<std::unique_ptr<Clipboard>> open_clipboard() = 0;

  virtual bool can_send_keys() = 0;
  /// Ctrl+V, also while the user still holds other modifiers down.
  virtual Result<> send_paste_keystroke() = 0;
};

/// X11. Every call connects anew, and losing the display never ends the process.
std::shared_ptr<DesktopInput> system_desktop_input();

}  // namespace dorsk::platform
