#pragma once

#include "dorsk/base/clock.h"
#include "dorsk/platform/desktop_input.h"

namespace dorsk::dictation {

/// Puts text into whichever program has the focus, the way a user would. For one thread.
class Paster {
 public:
  Paster(platform::DesktopInput& desktop, const Clock& clock) : desktop_(desktop), clock_(clock) {}

  /// Goes through the clipboard, and returns when the text that was there before is back. Where
  /// there was none, the pasted text stays.
  Result<> paste_into_frontmost_app(const std::string& text, const std::stop_token& stop);

 private:
  platform::DesktopInput& desktop_;
  const Clock& clock_;
  std::unique_ptr<platform::Clipboard> clipboard_;  ///< Kept, and with it what it holds.
};

}  // namespace dorsk::dictation
