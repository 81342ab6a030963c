/*
 * Connects the C functions to recognition tasks that run on threads of their own. While a
 * SpeechBridge lives, a guarded global holds the analyzer factory, the tasks by handle and the
 * threads. Starting registers a task and spawns its thread; feeding and stopping look the task up
 * by its handle. Without a bridge or a known handle the calls do nothing.
 */
#include "dorsk/speech/bridge.h"

#include <map>

#include "dorsk/base/numbers.h"
#include "dorsk/base/thread.h"
#include "dorsk/platform/languages.h"
#include "recognition_task.h"

namespace dorsk::speech {
namespace {

// Members are destroyed in reverse order, so the threads go before the tasks and the factory.
struct Sessions {
  AnalyzerFactory analyzers;
  std::map<void*, std::shared_ptr<RecognitionTask>> by_handle;
  TaskGroup threads;
};

/// C functions take no object, so the living bridge keeps its state here.
Guarded<std::unique_ptr<Sessions>> current_sessions;

// Returns a share in the task, so it stays alive after the lock is released, even if another
// thread stops it meanwhile.
std::shared_ptr<RecognitionTask> find_task(void* handle) {
  const auto sessions = current_sessions.lock();
  if (!*sessions) return nullptr;
  const auto found = (*sessions)->by_handle.find(handle);
  return found == (*sessions)->by_handle.end() ? nullptr : found->second;
}

// Null gives "en-US", "auto" the first preferred language or an empty text if there is none, and
// anything else passes unchanged.
std::string locale_identifier(const char* wanted) {
  if (!wanted) return "en-US";
  if (std::string_view(wanted) != "auto") return wanted;
  const std::vector<std::string> preferred = platform::preferred_languages();
  return preferred.empty() ? "" : preferred.front();
}

}  // namespace

SpeechBridge::SpeechBridge(AnalyzerFactory analyzers) {
  auto sessions = std::make_unique<Sessions>();
  sessions->analyzers = std::move(analyzers);
  current_sessions.set(std::move(sessions));
}

SpeechBridge::~SpeechBridge() { current_sessions.set(nullptr); }

}  // namespace dorsk::speech

using namespace dorsk;
using namespace dorsk::speech;

bool dorsk_applespeech_available() { return *current_sessions.lock() != nullptr; }

void* dorsk_applespeech_start(const char* locale, void* context, DorskSpeechCallback callback) {
  // Held to the end, so that the bridge cannot change between registering the task and starting
  // its thread.
  const auto guard = current_sessions.lock();
  Sessions* sessions = guard->get();
  if (!sessions || !callback) return nullptr;
  const auto task = std::make_shared<RecognitionTask>(context, callback);
  // The handle is the address of the task. The map and the thread each hold a share of it.
  sessions->by_handle.emplace(task.get(), task);
  // The locale is copied into a string before the thread starts, so the caller's pointer need not
  // outlast this call.
  sessions->threads.spawn(
      "speech", [task, analyzers = sessions->analyzers, locale = locale_identifier(locale)](
                    std::stop_token stop) { task->run_recognition(analyzers, locale, stop); });
  return task.get();
}

void dorsk_applespeech_feed(void* handle, const float* samples, std::ptrdiff_t count, double rate) {
  // The handle is only compared with the map's keys and not followed, so null or one already given
  // up finds no task.
  const auto task = find_task(handle);
  // A rate below one sample a second, or none at all, would make nothing of the samples.
  if (!task || !samples || count <= 0 || !(rate >= 1)) return;
  task->enqueue_samples({.samples = Samples(samples, samples + count),
                         .sample_rate = saturating_cast<std::uint32_t>(rate)});
}

void dorsk_applespeech_stop(void* handle) {
  const auto task = find_task(handle);
  if (!task) return;
  task->end_input();
  // The lock was released after find_task, so the bridge may be gone by now. Erasing drops only
  // the map's share; the thread keeps its own until it has finished.
  if (const auto sessions = current_sessions.lock(); *sessions) {
    (*sessions)->by_handle.erase(handle);
  }
}
