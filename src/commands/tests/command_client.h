#pragma once

#include "commands/dispatcher.h"
#include "dorsk/base/channel.h"

namespace dorsk::commands {

/// A dispatcher fed as a host feeds it, whose answers are taken in the order they come: a result,
/// or `{"error": …}`.
class CommandClient {
 public:
  explicit CommandClient(CommandTable table) : dispatcher_(std::move(table)) {}

  void send(const std::string& name, Json args = {}) {
    dispatcher_.invoke_handler({name, std::move(args)}, [this](Answer answer) {
      answers_.send(answer ? *answer : Json::object({{"error", answer.error()}}));
    });
  }

  Json call(const std::string& name, Json args = {}) {
    send(name, std::move(args));
    return next_answer();
  }

  Json next_answer() { return answers_.receive().value(); }
  /// Asks every command to stop and waits until all are answered.
  void stop() {
    dispatcher_.request_stop();
    dispatcher_.drain();
  }
  /// After `stop`.
  std::optional<Json> answer_left() { return answers_.try_receive(); }

 private:
  Channel<Json> answers_;  ///< Outlives the dispatcher, which answers what is left when it ends.
  Dispatcher dispatcher_;
};

}  // namespace dorsk::commands
