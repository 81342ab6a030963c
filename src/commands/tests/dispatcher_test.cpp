#include "commands/tests/command_client.h"

#include "dorsk/base/clock.h"
#include "dorsk/testing/testing.h"

namespace dorsk::commands {
namespace {

class Dispatch : public ::testing::Test {
 protected:
  CommandTable table() {
    CommandTable commands;
    commands.quick("add", {"a", "b"},
                   [](int a, std::optional<int> b) { return a + b.value_or(1); });
    commands.quick("break_lock", {}, [this] {
      const auto guard = field.lock();
      panic("broken");
    });
    commands.task("wait", {}, [](const std::stop_token& stop) -> Result<> {
      system_clock()->sleep_for(24h, stop);
      return fail("stopped");
    });
    commands.staged("set_then_wait", {"value"}, [this](int value) {
      field.set(value);
      return [](const std::stop_token& stop) -> Result<> {
        system_clock()->sleep_for(24h, stop);
        return fail("stopped");
      };
    });
    commands.quick("field", {}, [this] { return *field.lock(); });
    return commands;
  }

  void send(const std::string& name, Json args = {}) { client.send(name, std::move(args)); }
  Json call(const std::string& name, Json args = {}) { return client.call(name, std::move(args)); }

  Guarded<int> field;
  CommandClient client{table()};
};

TEST_F(Dispatch, ArgumentsAreCheckedBeforeTheHandlerRuns) {
  EXPECT_EQ(call("add", Json::object({{"a", 2}})), 3);
  EXPECT_EQ(call("add")["error"],
            "invalid args `a` for command `add`: command add missing required key a");
  EXPECT_EQ(call("add", Json::object({{"a", 2}, {"b", "3"}}))["error"],
            "invalid args `b` for command `add`: invalid type: string, expected i32");
  EXPECT_EQ(call("Add")["error"], "command Add not found");
}

TEST_F(Dispatch, APanicIsAnsweredAndPoisonsOnlyItsLock) {
  EXPECT_EQ(call("break_lock")["error"], "task panicked: broken");
  EXPECT_EQ(call("break_lock")["error"], "state lock poisoned");
  EXPECT_EQ(call("add", Json::object({{"a", 1}})), 2);
}

TEST_F(Dispatch, ASlowTaskDelaysNothingAndIsAnsweredAtExit) {
  send("wait");
  EXPECT_EQ(call("add", Json::object({{"a", 1}})), 2);
  client.stop();
  EXPECT_EQ(client.answer_left().value()["error"], "stopped");
  EXPECT_EQ(call("add")["error"], "the application is exiting");
}

TEST_F(Dispatch, AStagedCommandBeginsInOrderAndWaitsOnItsOwnThread) {
  EXPECT_EQ(call("set_then_wait")["error"],
            "invalid args `value` for command `set_then_wait`: command set_then_wait missing "
            "required key value");
  send("set_then_wait", Json::object({{"value", 5}}));
  EXPECT_EQ(call("field"), 5);
  client.stop();
  EXPECT_EQ(client.answer_left().value()["error"], "stopped");
}

}  // namespace
}  // namespace dorsk::commands
