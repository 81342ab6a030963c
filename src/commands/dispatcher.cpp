/*
 * Takes calls from any thread into a channel, and lets one dispatch thread look up each command
 * and decide where it runs. Quick commands run on that thread unless their lane is busy; tasks,
 * and the rest of staged commands, run on spawned threads. A lane has at most one job running, and
 * later ones wait in its queue. The outcome goes to the call's resolver, also when the command is
 * unknown, panics or can't be started.
 */
#include "commands/dispatcher.h"

namespace dorsk::commands {
namespace {

// The Answer sits inside catch_panic's own result, and TRY unwraps only the outer one: a panic
// becomes a failed answer, and the thread carries on.
Answer run(const Command& command, CommandRequest& request, const std::stop_token& stop) {
  return TRY(catch_panic([&] { return command.run(request, stop); }));
}

Answer run_rest(const Command::Rest& rest, const std::stop_token& stop) {
  return TRY(catch_panic([&] { return rest(stop); }));
}

Result<Command::Rest, Json> begin(const Command& command, CommandRequest& request,
                                  const std::stop_token& stop) {
  return TRY(catch_panic([&] { return command.begin(request, stop); }));
}

}  // namespace

// The thread starts inside the initialiser list and uses the channel, the lanes and the tasks, so
// those members must be declared before it.
Dispatcher::Dispatcher(CommandTable table)
    : table_(std::move(table)), thread_("dispatch", [this](const std::stop_token&) {
        while (auto call = calls_.receive()) dispatch(std::move(*call));
      }) {}

Dispatcher::~Dispatcher() {
  // The stop is requested first, so that running commands that watch their token can finish early
  // instead of holding up the drain.
  request_stop();
  drain();
}

void Dispatcher::invoke_handler(CommandRequest request, const Resolver& resolver) {
  if (!calls_.send({std::move(request), resolver})) resolver(fail("the application is exiting"));
}

void Dispatcher::drain() {
  // The order matters: closing the channel lets the dispatch loop end, and only when that thread,
  // which is the one that starts tasks, has gone can the tasks be joined for good.
  calls_.close();
  thread_.join();
  tasks_.join();
}

void Dispatcher::dispatch(Call call) {
  const Command* command = table_.find(call.request.name);
  if (!command) return call.resolver(fail("command {} not found", call.request.name));
  std::string name = call.request.name;
  switch (command->way) {
    case Command::Way::Quick:
      // A quick command run here doesn't mark its lane as running. It needn't, because only this
      // thread starts jobs, so nothing can enter the lane before it returns.
      if (!lane_running(command->lane)) {
        return call.resolver(run(*command, call.request, tasks_.stop_token()));
      }
      [[fallthrough]];
    case Command::Way::Task:
      return start(
          command->lane,
          {std::move(name), call.resolver,
           [command, request = std::move(call.request)](const std::stop_token& stop) mutable {
             return run(*command, request, stop);
           }});
    case Command::Way::Staged: {
      // The beginning runs even while the lane is busy, and only the rest queues. A beginning that
      // fails is answered at once and never enters the lane.
      Result<Command::Rest, Json> rest = begin(*command, call.request, tasks_.stop_token());
      if (!rest) return call.resolver(fail(std::move(rest.error())));
      return start(command->lane, {std::move(name), call.resolver, std::move(*rest)});
    }
  }
}

bool Dispatcher::lane_running(Lane lane) {
  if (lane == Lane::None) return false;
  const auto lanes = lanes_.lock_ignoring_poison();
  const auto queue = lanes->find(lane);
  return queue != lanes->end() && queue->second.running;
}

void Dispatcher::start(Lane lane, Job job) {
  if (lane != Lane::None) {
    const auto lanes = lanes_.lock_ignoring_poison();
    LaneQueue& queue = (*lanes)[lane];
    if (queue.running) return queue.waiting.push_back(std::move(job));
    // Set before the thread is spawned, so that the next call for this lane already finds it busy
    // and queues.
    queue.running = true;
  }
  // The job is moved into the new thread's closure, so its name and resolver are copied first; the
  // resolver is still needed if spawning fails.
  const std::string name = job.name;
  const Resolver resolver = job.resolver;
  const Result<> started = catch_panic([&] {
    tasks_.spawn(name, [this, lane, job = std::move(job)](const std::stop_token& stop) mutable {
      run_lane(lane, std::move(job), stop);
    });
  });
  if (started) return;
  // Only this thread adds to a lane, so none waits behind a job that never started.
  if (lane != Lane::None) (*lanes_.lock_ignoring_poison())[lane].running = false;
  resolver(fail(started.error()));
}

// One thread works through the lane: if B and C arrive while A runs, it runs A, then B, then C.
// The lock is held only while the next job is fetched, so new ones can queue meanwhile.
void Dispatcher::run_lane(Lane lane, Job job, const std::stop_token& stop) {
  for (std::optional<Job> next = std::move(job); next; next = next_in_lane(lane)) {
    next->resolver(run_rest(next->body, stop));
  }
}

std::optional<Dispatcher::Job> Dispatcher::next_in_lane(Lane lane) {
  if (lane == Lane::None) return std::nullopt;
  const auto lanes = lanes_.lock_ignoring_poison();
  LaneQueue& queue = (*lanes)[lane];
  // Finding the queue empty and clearing `running` happen under one lock. Otherwise a job could be
  // queued between the two steps, behind a thread that is about to leave, and would wait until
  // another job came to the lane.
  if (queue.waiting.empty()) {
    queue.running = false;
    return std::nullopt;
  }
  Job job = std::move(queue.waiting.front());
  queue.waiting.pop_front();
  return job;
}

}  // namespace dorsk::commands
