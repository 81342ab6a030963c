#pragma once

#include <atomic>
#include <memory>

#include "dorsk/base/channel.h"
#include "dorsk/core/engine.h"

namespace dorsk::testing {

/// A test's hold on the engines made from it. They name each window by its length, as in "300 ms",
/// unless an answer is queued.
struct EngineScript {
  Channel<CoreResult<Transcript>> answers;
  /// While set, a call waits for an answer to be queued, or for `answers` to be closed.
  std::atomic<bool> blocks = false;
  std::atomic<int> calls = 0;
  Guarded<std::vector<std::string>> contexts;

  void say(std::string text) { answers.send(Transcript{{.text = std::move(text)}}); }
  void fail_with(CoreError::Kind kind) { answers.send(fail(CoreError(kind, "injected"))); }
};

/// For faults and timing that a real engine cannot be made to show.
class ScriptedEngine final : public OfflineEngine {
 public:
  explicit ScriptedEngine(std::shared_ptr<EngineScript> script) : script_(std::move(script)) {}

  std::string name() const override { return "scripted"; }

  CoreResult<Transcript> transcribe(SampleView samples, std::uint32_t rate) override {
    const bool blocks = script_->blocks;
    ++script_->calls;
    if (auto answer = blocks ? script_->answers.receive() : script_->answers.try_receive()) {
      return std::move(*answer);
    }
    const Duration length = samples_to_duration(samples.size(), rate);
    return Transcript{{.text = fmt::format("{} ms", to_millis(length)), .end = length}};
  }

  void set_context(std::string_view context) override {
    script_->contexts.lock()->emplace_back(context);
  }

 private:
  std::shared_ptr<EngineScript> script_;
};

}  // namespace dorsk::testing
