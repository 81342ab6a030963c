#include "dorsk/core/recogniser_threads.h"

#include <deque>

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

// What /proc/stat and /proc/self/stat say on a machine of four processors.
constexpr const char* kSystemStat =
    "cpu  1000 20 300 5000 100 0 40 0 0 0\n"
    "cpu0 250 5 75 1250 25 0 10 0 0 0\n"
    "cpu1 250 5 75 1250 25 0 10 0 0 0\n"
    "cpu2 250 5 75 1250 25 0 10 0 0 0\n"
    "cpu3 250 5 75 1250 25 0 10 0 0 0\n"
    "intr 123 0 0\n"
    "ctxt 456\n";
// The command holds spaces and a parenthesis; the terminal's group is -1.
constexpr const char* kOwnStat =
    "4242 (tallowick (x) y) S 1 4242 4242 0 -1 4194304 100 0 0 0 70 30 0 0 20 0 9 0 1 2 3";

TEST(ProcessorLoad, ReadsTheKernelsCounters) {
  const auto ticks = parse_processor_ticks(kSystemStat, kOwnStat);
  ASSERT_TRUE(ticks);
  EXPECT_EQ(ticks->total, 6460U);
  EXPECT_EQ(ticks->idle, 5100U);
  EXPECT_EQ(ticks->own, 100U);
  EXPECT_EQ(ticks->processors, 4U);
  for (const auto& [system, own] : {std::pair{"", kOwnStat},
                                    {kSystemStat, ""},
                                    {"cpu  1 2\ncpu0 1 2\n", kOwnStat},
                                    {kSystemStat, "1 (a) S"}})
    EXPECT_FALSE(parse_processor_ticks(system, own)) << system << " / " << own;
}

ProcessorTicks after(const ProcessorTicks& from, std::uint64_t seconds, double busy_elsewhere,
                     double busy_here) {
  // 100 ticks a second on each processor.
  const std::uint64_t elapsed = seconds * 100 * from.processors;
  const auto ticks = [&](double processors) {
    return static_cast<std::uint64_t>(processors * static_cast<double>(seconds) * 100);
  };
  return {.total = from.total + elapsed,
          .idle = from.idle + elapsed - ticks(busy_elsewhere + busy_here),
          .own = from.own + ticks(busy_here),
          .processors = from.processors};
}

TEST(ProcessorLoad, CountsWhatOtherProgramsKeepBusy) {
  const ProcessorTicks start{.total = 1000, .idle = 900, .own = 10, .processors = 16};
  EXPECT_NEAR(*processors_busy_elsewhere(start, after(start, 2, 4, 0)), 4, 0.01);
  // The process's own threads are no load: they are what is being sized.
  EXPECT_NEAR(*processors_busy_elsewhere(start, after(start, 2, 3, 12)), 3, 0.01);
  EXPECT_NEAR(*processors_busy_elsewhere(start, after(start, 1, 0, 16)), 0, 0.01);
  // Too soon to tell, or counters that went back (a reading of another boot, say).
  EXPECT_FALSE(processors_busy_elsewhere(start, start));
  EXPECT_FALSE(processors_busy_elsewhere(after(start, 1, 0, 0), start));
}

TEST(RecogniserThreads, LeavesTheCoresThatOthersUse) {
  ProcessorTicks now{.total = 0, .idle = 0, .own = 0, .processors = 15};
  std::deque<std::optional<ProcessorTicks>> readings;
  RecogniserThreads threads(15, [&] {
    if (!readings.empty()) {
      now = *readings.front();
      readings.pop_front();
    }
    return now;
  });
  // Busy elsewhere, then the count: alone every core; beside a few busy programs the rest;
  // on a machine that is all busy, two all the same.
  for (const auto& [busy, expected] :
       {std::pair{0.0, 15}, {4.0, 11}, {3.6, 11}, {15.0, 2}, {14.0, 2}, {11.0, 4}, {0.2, 15}}) {
    readings.push_back(after(now, 1, busy, 15 - busy));
    EXPECT_EQ(threads.now(), expected) << busy;
  }
  // A moment later there is nothing new to tell: the last count holds.
  readings.push_back(now);
  EXPECT_EQ(threads.now(), 15);
  // Where the counters cannot be read, the last count holds as well.
  RecogniserThreads unreadable(8, [] { return std::nullopt; });
  EXPECT_EQ(unreadable.now(), 8);
  EXPECT_EQ(RecogniserThreads(3).now(), 3);
  EXPECT_EQ(RecogniserThreads(2, [&] { return now; }).now(), 2);
}

}  // namespace
}  // namespace dorsk
