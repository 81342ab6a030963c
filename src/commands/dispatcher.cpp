#include "commands/dispatcher.h"

namespace dorsk::commands {
namespace {

Answer run(const Command& command, CommandRequest& request, const std::stop_token& stop) {
  return TRY(catch_panic([&] { return command.run(request, stop); }));
}

}  // namespace

Dispatcher::Dispatcher(CommandTable table)
    : table_(std::move(table)), thread_("dispatch", [this](const std::stop_token&) {
        while (auto call = calls_.receive()) dispatch(std::move(*call));
      }) {}

Dispatcher::~Dispatcher() {
  request_stop();
  drain();
}

void Dispatcher::invoke_handler(CommandRequest request, const Resolver& resolver) {
  if (!calls_.send({std::move(request), resolver})) resolver(fail("the application is exiting"));
}

void Dispatcher::drain() {
  calls_.close();
  thread_.join();
  tasks_.join();
}

void Dispatcher::dispatch(Call call) {
  const Command* command = table_.find(call.request.name);
  if (!command) return call.resolver(fail("command {} not found", call.request.name));
  if (command->way == Command::Way::Quick) {
    return call.resolver(run(*command, call.request, tasks_.stop_token()));
  }
  const Resolver resolver = call.resolver;
  const std::string name = call.request.name;
  const Result<> started = catch_panic([&] {
    tasks_.spawn(name, [command, call = std::move(call)](const std::stop_token& stop) mutable {
      call.resolver(run(*command, call.request, stop));
    });
  });
  if (!started) resolver(fail(started.error()));
}

}  // namespace dorsk::commands
