#pragma once

#include "commands/command_table.h"
#include "dorsk/base/channel.h"
#include "dorsk/base/thread.h"

namespace dorsk::commands {

/// The one entrance for every host. Requests are taken in order on a thread of its own, which runs
/// quick commands and the beginnings of staged ones itself, and starts tasks. Safe to call from any
/// thread.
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

  void dispatch(Call call);
  void start_task(const std::string& name, const Resolver& resolver, Command::Rest body);

  CommandTable table_;
  Channel<Call> calls_;
  TaskGroup tasks_;
  Thread thread_;
};

}  // namespace dorsk::commands
