/*
 * Runs bodies on named threads whose end can be awaited with a time limit, and keeps groups of
 * threads that are stopped and joined together. A running thread and its Thread object share a
 * Completion, whose flag is set after the body and wakes join_for. TaskGroup reads the same flag
 * through finished to drop ended threads as it adopts new ones.
 */
#include "dorsk/base/thread.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>

namespace dorsk {
namespace {

std::atomic<bool> thread_was_detached = false;

}  // namespace

struct Thread::Completion {
  Guarded<bool> done;
  std::condition_variable_any changed;
};

void Thread::start(const std::string& name, std::function<void(std::stop_token)> body) {
  constexpr std::size_t kLongestName = 15;  // The kernel's limit.
  // Shared ownership, since a detached thread may still set the flag after its Thread object is
  // gone.
  completion_ = std::make_shared<Completion>();
  thread_ = std::jthread([name = name.substr(0, kLongestName), body = std::move(body),
                          completion = completion_](std::stop_token stop) mutable {
    pthread_setname_np(pthread_self(), name.c_str());
    (void)catch_panic([&] { body(std::move(stop)); });
    // Releases what the body captured before the end is announced, so whoever sees the flag finds
    // that already gone.
    body = nullptr;
    completion->done.set(true);
    completion->changed.notify_all();
  });
}

bool Thread::finished() const { return !completion_ || completion_->done.get(); }

void Thread::join() {
  if (thread_.joinable()) thread_.join();
}

bool Thread::join_for(Duration limit) {
  if (completion_) {
    auto done = completion_->done.lock();
    if (!completion_->changed.wait_for(done, limit, [&] { return *done; })) return false;
  }
  join();
  return true;
}

void Thread::detach() {
  if (!thread_.joinable()) return;
  thread_was_detached = true;
  thread_.detach();
}

bool Thread::any_detached() { return thread_was_detached; }

TaskGroup::~TaskGroup() {
  request_stop();
  join();
}

void TaskGroup::join() {
  // Destroying a batch joins it; its tasks may have spawned more meanwhile.
  for (std::list<Thread> batch;; batch.clear()) {
    // The lock lasts only for the swap, so tasks can still spawn into the group while the batch is
    // joined.
    batch.swap(*threads_.lock_ignoring_poison());
    if (batch.empty()) return;
  }
}

void TaskGroup::adopt(Thread thread) {
  auto threads = threads_.lock();
  threads->remove_if([](const Thread& other) { return other.finished(); });
  threads->push_back(std::move(thread));
}

}  // namespace dorsk
