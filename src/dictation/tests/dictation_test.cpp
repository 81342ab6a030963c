/*
 * Tests pasting and the joining of recognised pieces without a real desktop, microphone or
 * recogniser. `FakeDesktop` holds one clipboard text that both the paster and a pretended user can
 * change. `ScriptedSpeech` plays the microphone or the recogniser from the same list of updates.
 */
#include "dictation/dictation_run.h"
#include "dictation/paster.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/testing.h"

namespace dorsk::dictation {
namespace {

using namespace testing;

/// A desktop whose focused program takes the clipboard's text only when it is waited for.
struct FakeDesktop final : platform::DesktopInput {
  // Keeps its text in the desktop, where a test can read it or change it behind the paster's back.
  struct SharedClipboard final : platform::Clipboard {
    explicit SharedClipboard(FakeDesktop& desktop) : desktop(desktop) {}
    std::optional<std::string> read_text(const std::stop_token&) override { return desktop.copied; }
    Result<> write_text(std::string text) override {
      desktop.copied = std::move(text);
      return {};
    }
    void wait_until_fetched(Duration, const std::stop_token&) override {
      // Records what a program would get during the wait, before the paster puts the old text
      // back.
      desktop.fetched = desktop.copied;
    }
    FakeDesktop& desktop;
  };

  Result<std::unique_ptr<platform::ShortcutRegistration>> register_shortcut(
      const platform::Shortcut&, platform::ShortcutHandler) override {
    return nullptr;
  }
  Result<std::unique_ptr<platform::Clipboard>> open_clipboard() override {
    return std::make_unique<SharedClipboard>(*this);
  }
  bool can_send_keys() override { return true; }
  Result<> send_paste_keystroke() override { return on_paste(); }

  std::optional<std::string> copied;
  std::optional<std::string> fetched;
  std::function<Result<>()> on_paste = [] { return Result<>(); };
};

TEST(Paster, PutsBackWhatWasOnTheClipboard) {
  FakeDesktop desktop;
  // Sleeping moves this clock on, so the paster's pause takes no real time.
  const ManualClock clock(ManualClock::Sleep::Advances);
  Paster paster(desktop, clock);

  // The clipboard starts without text, so there is nothing to put back and `first` stays.
  must(paster.paste_into_frontmost_app("first", {}));
  EXPECT_EQ(desktop.fetched, "first");
  EXPECT_EQ(desktop.copied, "first");

  // `second` is already on the clipboard when the keystroke fails, so `first` has to be restored
  // on this path too.
  desktop.on_paste = []() -> Result<> { return fail("no keys"); };
  EXPECT_EQ(error_of(paster.paste_into_frontmost_app("second", {})),
            "could not create the paste keystroke: no keys");
  EXPECT_EQ(desktop.copied, "first");

  // The copy happens between the write and the check: the paster reads `copied meanwhile` instead
  // of `third`, and so gives up restoring `first`.
  desktop.on_paste = [&] {
    desktop.copied = "copied meanwhile";
    return Result<>();
  };
  must(paster.paste_into_frontmost_app("third", {}));
  EXPECT_EQ(desktop.copied, "copied meanwhile");
}

/// Gives one frame for each update that the recogniser has, and then fails like a lost device.
struct ScriptedSpeech final : StreamingSession, AudioSource {
  explicit ScriptedSpeech(std::vector<StreamUpdate> updates) : updates(std::move(updates)) {}

  // `at` throws if more frames are fed than there are updates.
  StreamUpdate feed(std::uint32_t, SampleView) override { return updates.at(next++); }
  std::uint32_t sample_rate() const override { return kSpeechRate; }
  void reset() override {}

  SourceInfo info() const override { return {}; }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token) override {
    // With six updates, `next` from 0 to 5 gives a frame each, and the seventh call fails and ends
    // the capture.
    if (next++ == updates.size()) return audio_failure("unplugged");
    return AudioFrame{.samples = Samples(160), .sample_rate = kSpeechRate};
  }

  std::vector<StreamUpdate> updates;
  std::size_t next = 0;
};

TEST(DictationRun, JoinsThePiecesAsEachScriptWantsAndKeepsTheUnfinishedOne) {
  const std::vector<StreamUpdate> heard{{.text = "При"},
                                        {.text = " Привет ", .is_final = true},
                                        {.text = "мир", .is_final = true},
                                        {.text = ", hello", .is_final = true},
                                        {.text = "世界", .is_final = true},
                                        {.text = "and so"}};
  // Two objects, because the recogniser and the microphone each count with their own `next`.
  DictationRun run(std::make_unique<ScriptedSpeech>(heard),
                   std::make_unique<ScriptedSpeech>(heard));
  // `При` is replaced by the trimmed `Привет`; `мир` gets a space before it, while `, hello` and
  // `世界` get none. `and so` never became final, yet `finish` appends it.
  EXPECT_EQ(run.finish(), "Привет мир, hello世界 and so");
}

}  // namespace
}  // namespace dorsk::dictation
