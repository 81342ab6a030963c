#include "dictation/paster.h"

namespace dorsk::dictation {

Result<> Paster::paste_into_frontmost_app(const std::string& text, const std::stop_token& stop) {
  if (!clipboard_) {
    auto opened = desktop_.open_clipboard();
    if (!opened) return fail("clipboard unavailable: {}", opened.error());
    clipboard_ = std::move(*opened);
  }
  std::optional<std::string> before = clipboard_->read_text(stop);
  if (const auto written = clipboard_->write_text(text); !written) {
    return fail("set clipboard: {}", written.error());
  }

  const Result<> typed = desktop_.send_paste_keystroke();
  if (typed) {
    // A busy program that came for the text only after it was replaced, by the old one or by the
    // next sentence, would paste that.
    clipboard_->wait_until_fetched(5s, stop);
    clock_.sleep_for(180ms, stop);
    if (clipboard_->read_text(stop) != text) before.reset();  // The user has copied something.
  }
  if (before) (void)clipboard_->write_text(std::move(*before));
  if (!typed) return fail("could not create the paste keystroke: {}", typed.error());
  return {};
}

}  // namespace dorsk::dictation
