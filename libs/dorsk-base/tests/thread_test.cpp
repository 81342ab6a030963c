/*
 * Checks how guarded values, threads, task groups and channels behave when a body panics, is told
 * to stop, spawns more work or finds its channel closed.
 */
#include "dorsk/base/thread.h"

#include <atomic>

#include "dorsk/base/channel.h"
#include "dorsk/base/clock.h"
#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

TEST(Guarded, APanicUnderTheLockPoisonsIt) {
  Guarded<int> value(1, {"library lock poisoned"});
  Thread("doomed", [&](std::stop_token) {
    auto guard = value.lock();
    *guard = 2;
    panic("half done");
  }).join();

  // The panic struck while the lock was held, so a plain access panics in turn, while
  // lock_ignoring_poison still shows the 2.
  EXPECT_EQ(testing::error_of(catch_panic([&] { return value.get(); })), "library lock poisoned");
  EXPECT_EQ(*value.lock_ignoring_poison(), 2);
}

TEST(Thread, AStopRequestWakesEveryKindOfWait) {
  Channel<int> silent;
  Thread receiver("receiver", [&](std::stop_token stop) { silent.receive(stop); });
  Thread sleeper("sleeper",
                 [](std::stop_token stop) { system_clock()->sleep_for(Duration::max(), stop); });
  for (Thread* thread : {&receiver, &sleeper}) {
    // This wait has to run out, which shows that the thread is still blocked; the 60 seconds below
    // are a bound, not an expected time.
    EXPECT_FALSE(thread->join_for(5ms));
    thread->request_stop();
    EXPECT_TRUE(thread->join_for(60s));
  }
}

TEST(TaskGroup, JoinWaitsForTasksThatTasksSpawn) {
  std::atomic<int> ran = 0;
  TaskGroup tasks;
  for (int i = 0; i < 20; ++i) {
    // An inner task may enter the group while join is already waiting for the outer ones, so a
    // single pass could leave ran below 20.
    tasks.spawn("outer",
                [&](std::stop_token) { tasks.spawn("inner", [&](std::stop_token) { ++ran; }); });
  }
  tasks.join();
  EXPECT_EQ(ran, 20);
}

TEST(Channel, DeliversWhatItHoldsAfterClosing) {
  Channel<int> channel;
  channel.send(1);
  channel.close();
  EXPECT_FALSE(channel.send(2));
  // Closing refuses new values but keeps the 1 already sent, so the end shows only once that is
  // taken.
  EXPECT_EQ(channel.receive(), 1);
  EXPECT_EQ(channel.receive(), std::nullopt);
}

}  // namespace
}  // namespace dorsk
