#include "commands/dispatcher.h"

namespace dorsk::commands {
namespace {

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
  switch (command->way) {
    case Command::Way::Quick:
      return call.resolver(run(*command, call.request, tasks_.stop_token()));
    case Command::Way::Task: {
      const std::string name = call.request.name;
      return start_task(
          name, call.resolver,
          [command, request = std::move(call.request)](const std::stop_token& stop) mutable {
            return run(*command, request, stop);
          });
    }
    case Command::Way::Staged: {
      Result<Command::Rest, Json> rest = begin(*command, call.request, tasks_.stop_token());
      if (!rest) return call.resolver(fail(std::move(rest.error())));
      return start_task(call.request.name, call.resolver, std::move(*rest));
    }
  }
}

void Dispatcher::start_task(const std::string& name, const Resolver& resolver, Command::Rest body) {
  const Result<> started = catch_panic([&] {
    tasks_.spawn(name, [resolver, body = std::move(body)](const std::stop_token& stop) {
      resolver(run_rest(body, stop));
    });
  });
  if (!started) resolver(fail(started.error()));
}

}  // namespace dorsk::commands
