/*
 * Checks the path of audio before recognition: the frame channel's queue and wake-ups, frame
 * lengths, and the cutting of sound into chunks. A last test covers the parsing of counts from
 * settings.
 */
#include "dorsk/base/thread.h"
#include "dorsk/core/accumulating_segmenter.h"
#include "dorsk/core/frame_channel.h"
#include "dorsk/core/tuning.h"
#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

TEST(FrameChannel, DropsTheOldestWhenFullAndDrainsAfterClosing) {
  // With room for two, the third push drops the frame of 1s. The one of 4s comes after closing and
  // is not queued.
  FrameChannel channel(2);
  for (Duration time : {1s, 2s, 3s}) channel.push_frame({.captured_at = time});
  channel.close_frame_channel();
  channel.push_frame({.captured_at = 4s});

  EXPECT_EQ(channel.recv_frame()->captured_at, 2s);
  EXPECT_EQ(channel.recv_frame()->captured_at, 3s);
  EXPECT_FALSE(channel.recv_frame());
}

TEST(FrameChannel, ClosingOrAStopRequestWakesTheReceiver) {
  FrameChannel channel;
  Thread stopped("stopped", [&](std::stop_token stop) { channel.recv_frame(stop); });
  Thread closed("closed", [&](std::stop_token) { channel.recv_frame(); });
  stopped.request_stop();
  // Joined before the channel is closed, so only the stop request can have woken this thread.
  EXPECT_TRUE(stopped.join_for(60s));
  channel.close_frame_channel();
  EXPECT_TRUE(closed.join_for(60s));
}

TEST(AudioFrame, DurationToleratesMissingFormat) {
  EXPECT_EQ(frame_duration({Samples(960), 0s, 48000, 2}), 10ms);
  // Zero channels count as one: 960 / 48000 is 20 ms. A zero rate gives no length.
  EXPECT_EQ(frame_duration({Samples(960), 0s, 48000, 0}), 20ms);
  EXPECT_EQ(frame_duration({Samples(960), 0s, 0, 1}), 0ms);
}

/// Feeds 100 ms blocks, '#' voiced and '.' quiet, and gives each chunk's start and length.
std::vector<std::pair<Duration, Duration>> chunks_of(const std::string& blocks) {
  AccumulatingSegmenter segmenter({0.01F}, 700ms);
  std::vector<std::pair<Duration, Duration>> spans;
  Duration time{};
  for (char block : blocks) {
    for (const auto& chunk :
         segmenter.accept(Samples(1600, block == '#' ? -0.02F : 0.005F), time, 100ms)) {
      // Blocks of 1600 samples last 100 ms. The voiced ones are negative, so loudness must ignore
      // the sign.
      spans.emplace_back(chunk.start, samples_to_duration(chunk.samples.size()));
    }
    time += 100ms;
  }
  return spans;
}

TEST(AccumulatingSegmenter, ClosesAChunkAfterSilenceOrThirtySeconds) {
  using ::testing::ElementsAre;
  using ::testing::Pair;
  // Six quiet blocks are 600 ms, short of the 700 ms that close a chunk.
  EXPECT_THAT(chunks_of("........##......"), ElementsAre());
  // The 500 ms pause does not close the chunk, and its length is that of the three voiced blocks
  // alone.
  EXPECT_THAT(chunks_of("..##.....#......."), ElementsAre(Pair(200ms, 300ms)));
  // Of 65 seconds, the last five stay in a chunk that is still open.
  EXPECT_THAT(chunks_of(std::string(650, '#')), ElementsAre(Pair(0s, 30s), Pair(30s, 30s)));
}

TEST(Tuning, OnlyAPositiveCountOverridesTheDefault) {
  EXPECT_EQ(parse_env_count(" +4 ", 2), 4);
  for (const char* text : {"0", "-1", "+", "many"}) EXPECT_EQ(parse_env_count(text, 2), 2);
  EXPECT_EQ(parse_env_count(std::nullopt, 0), 1);
}

}  // namespace
}  // namespace dorsk
