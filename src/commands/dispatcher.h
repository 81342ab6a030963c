#pragma once

#include <deque>

#include "commands/command_table.h"
#include "dorsk/base/channel.h"
#include "dorsk/base/thread.h"

namespace dorsk::commands {

/// The one entrance for every host. Requests are taken in order on a thread of its own, which runs
/// quick commands and the beginnings of staged ones itself, and starts tasks. The commands of one
/// lane run one after another, in the order they came, on a thread that the lane keeps while
/// any of them waits. Safe to call from any thread.
class Dispatcher {
 public:
  explicit Dispatcher(CommandTable table);
  ~Dispatcher();

  /// Returns at once. Every request is answered exactly once, whatever its handler does.
  void invoke_handler(CommandRequest request, const Resolver& resolver);

  /// Asks the running and the waiting commands to give up.
  void request_stop() { tasks_.request_stop(); }
  /// Refuses further requests and waits until the others are answered. For one thread at a time.
  void drain();

 private:
  struct Call {
    CommandRequest request;
    Resolver resolver;
  };
  /// What runs off the dispatch thread, and whom it answers.
  struct Job {
    std::string name;
    Resolver resolver;
    Command::Rest body;
  };
  struct LaneQueue {
    bool running = false;  ///< A thread of the lane runs its jobs; only it clears this.
    std::deque<Job> waiting;
  };

  void dispatch(Call call);
  bool lane_running(Lane lane);
  /// On a thread of its own, or of its lane: now if the lane is free, else after those waiting.
  void start(Lane lane, Job job);
  /// Runs `job`, and then those that wait in its lane.
  void run_lane(Lane lane, Job job, const std::stop_token& stop);
  /// None once the lane is free.
  std::optional<Job> next_in_lane(Lane lane);

  CommandTable table_;
  Channel<Call> calls_;
  /// Taken even when poisoned: the dispatcher carries on regardless, and a queue is never left
  /// half changed.
  Guarded<std::map<Lane, LaneQueue>> lanes_;
  TaskGroup tasks_;
  Thread thread_;
};

}  // namespace dorsk::commands
