/*
 * Tests the dispatcher through a client that sends requests as a host would, with small commands
 * of each kind. Answers reach the client through one channel in the order they are given, and
 * `call` takes the next one, whichever request it belongs to. So a `call` made while another
 * command waits also shows that the waiting one has not been answered yet.
 */
#include "commands/tests/command_client.h"

#include "dorsk/base/clock.h"
#include "dorsk/testing/testing.h"

namespace dorsk::commands {
namespace {

// `client` is declared last and so destroyed first: its dispatcher may still run handlers as it
// ends, and these use the members above it.
class Dispatch : public ::testing::Test {
 protected:
  CommandTable table() {
    CommandTable commands;
    commands.quick("add", {"a", "b"},
                   [](int a, std::optional<int> b) { return a + b.value_or(1); });
    // Panics while `guard` is held, which is what poisons the lock.
    commands.quick("break_lock", {}, [this] {
      const auto guard = field.lock();
      panic("broken");
    });
    // Sleeps for far longer than a test lasts, so in practice it is the stop that ends it.
    commands.task("wait", {}, [](const std::stop_token& stop) -> Result<> {
      system_clock()->sleep_for(24h, stop);
      return fail("stopped");
    });
    commands.staged("set_then_wait", Lane::None, {"value"}, [this](int value) {
      field.set(value);
      return [](const std::stop_token& stop) -> Result<> {
        system_clock()->sleep_for(24h, stop);
        return fail("stopped");
      };
    });
    commands.quick("field", {}, [this] { return *field.lock(); });
    add_lane_commands(commands);
    return commands;
  }

  /// Each adds its value to `applied`; a task with `held` first waits until `release` or the exit.
  void add_lane_commands(CommandTable& commands) {
    const auto apply = [this](int value) {
      applied.lock()->push_back(value);
      return value;
    };
    commands.task("apply", Lane::DownloadSettings, {"value", "held"},
                  [this, apply](int value, std::optional<bool> held,
                                const std::stop_token& stop) -> Result<int> {
                    // A missing `held` is unequal to true and does not wait. `receive` yields
                    // nothing when the stop comes first, and then no value is applied.
                    if (held == true && !release.receive(stop)) return fail("stopped");
                    return apply(value);
                  });
    commands.quick("apply_now", Lane::DownloadSettings, {"value"}, apply);
    commands.staged("set_then_apply", Lane::DownloadSettings, {"value"}, [this, apply](int value) {
      field.set(value);
      return [apply, value](const std::stop_token&) { return apply(value); };
    });
    commands.task("other_lane", Lane::Update, {}, [] { return true; });
  }

  // Builds the arguments for a lane command and runs nothing: `apply(2)` gives `{"value": 2}`.
  Json apply(int value) { return Json::object({{"value", value}}); }

  void send(const std::string& name, Json args = {}) { client.send(name, std::move(args)); }
  Json call(const std::string& name, Json args = {}) { return client.call(name, std::move(args)); }

  Guarded<int> field;
  Guarded<std::vector<int>> applied;
  Channel<std::monostate> release;
  CommandClient client{table()};
};

TEST_F(Dispatch, ArgumentsAreCheckedBeforeTheHandlerRuns) {
  EXPECT_EQ(call("add", Json::object({{"a", 2}})), 3);
  // With no arguments at all, `a` is missed first; `b` is optional and falls back to 1.
  EXPECT_EQ(call("add")["error"],
            "invalid args `a` for command `add`: command add missing required key a");
  EXPECT_EQ(call("add", Json::object({{"a", 2}, {"b", "3"}}))["error"],
            "invalid args `b` for command `add`: invalid type: string, expected i32");
  EXPECT_EQ(call("Add")["error"], "command Add not found");
}

TEST_F(Dispatch, APanicIsAnsweredAndPoisonsOnlyItsLock) {
  EXPECT_EQ(call("break_lock")["error"], "task panicked: broken");
  // The second call fails at the lock that the first one poisoned, before it reaches its own
  // panic.
  EXPECT_EQ(call("break_lock")["error"], "state lock poisoned");
  // `add` does not touch that lock, so it still gives 1 + 1.
  EXPECT_EQ(call("add", Json::object({{"a", 1}})), 2);
}

TEST_F(Dispatch, ASlowTaskDelaysNothingAndIsAnsweredAtExit) {
  send("wait");
  // `wait` was sent first, yet the first answer is that of `add`.
  EXPECT_EQ(call("add", Json::object({{"a", 1}})), 2);
  client.stop();
  EXPECT_EQ(client.answer_left().value()["error"], "stopped");
  EXPECT_EQ(call("add")["error"], "the application is exiting");
}

TEST_F(Dispatch, AStagedCommandBeginsInOrderAndWaitsOnItsOwnThread) {
  // A missing argument is answered at once, and neither stage runs.
  EXPECT_EQ(call("set_then_wait")["error"],
            "invalid args `value` for command `set_then_wait`: command set_then_wait missing "
            "required key value");
  send("set_then_wait", Json::object({{"value", 5}}));
  // The first stage has set the field by now, though the second still sleeps and its request has
  // no answer.
  EXPECT_EQ(call("field"), 5);
  client.stop();
  EXPECT_EQ(client.answer_left().value()["error"], "stopped");
}

TEST_F(Dispatch, ALanesCommandsTakeEffectInTheOrderSentWhileOthersRunFreely) {
  // Holds the lane until `release`, so the next three have to queue behind it.
  send("apply", Json::object({{"value", 1}, {"held", true}}));
  send("apply", apply(2));
  send("apply_now", apply(3));
  send("set_then_apply", apply(4));
  // The first stage of `set_then_apply` runs on the dispatch thread although its lane is busy, so
  // the field is 4 while nothing has been applied.
  EXPECT_EQ(call("field"), 4);
  EXPECT_EQ(call("other_lane"), true);
  EXPECT_EQ(call("add", Json::object({{"a", 1}})), 2);
  EXPECT_TRUE(applied.lock()->empty());

  // One message is enough, as only the first task was sent with `held`.
  release.send({});
  for (const int value : {1, 2, 3, 4}) EXPECT_EQ(client.next_answer(), value);
  EXPECT_EQ(*applied.lock(), (std::vector<int>{1, 2, 3, 4}));
  // Once the lane is free, its quick command runs in its place among the others again.
  EXPECT_EQ(call("apply_now", apply(5)), 5);
}

TEST_F(Dispatch, TheExitAnswersWhatWaitsInALane) {
  send("apply", Json::object({{"value", 1}, {"held", true}}));
  send("apply_now", apply(2));
  client.stop();
  EXPECT_EQ(client.answer_left().value()["error"], "stopped");
  // The stop ends the held task, but the quick command behind it takes no token: it still runs and
  // answers with its value.
  EXPECT_EQ(client.answer_left().value(), 2);
}

}  // namespace
}  // namespace dorsk::commands
