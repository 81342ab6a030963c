/*
 * Feeds the buffer consecutive numbers and takes them back as one block, so a lost, repeated or
 * swapped sample shows as a wrong value at its index. Each case also caps the capacity of the
 * result, because the declared length may be missing, too short or far too long.
 */
#include "media/sample_buffer.h"

#include <numeric>

#include "dorsk/testing/testing.h"

namespace dorsk::audio {
namespace {

constexpr std::size_t kSecond = kSpeechRate;

TEST(SampleBuffer, EverySampleComesOutInOrderInRoomThatNeverDoubles) {
  const struct {
    const char* name;
    Duration declared;
    std::vector<std::size_t> appends;
    // In samples. 200 appends of 1600 may take 200 * 2000 + 1600 = 401600, a quarter to spare plus
    // one append; doubling from 1600 would reach 409600.
    std::size_t most_room;
  } cases[] = {
      {"no length declared", -1s, std::vector<std::size_t>(200, 1600), 200 * 2000 + 1600},
      {"a length too short", 1s, std::vector<std::size_t>(100, 1600), 100 * 2000 + 1600},
      {"the true length", 10s, std::vector<std::size_t>(100, 1600), 12 * kSecond},
      {"six hours for one second", 6h, std::vector<std::size_t>(10, 1600),
       std::size_t{61} * 60 * kSecond},
      {"one append larger than the rest", -1s, {10 * kSecond, 3}, 10 * kSecond * 5 / 4},
  };
  for (const auto& [name, declared, appends, most_room] : cases) {
    SCOPED_TRACE(name);
    SampleBuffer blocks(declared);
    float next = 0;
    for (const std::size_t count : appends) {
      Samples samples(count);
      std::iota(samples.begin(), samples.end(), next);
      next += static_cast<float>(count);
      blocks.append(samples);
    }
    const Samples all = std::move(blocks).take();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(next));
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] != static_cast<float>(i)) FAIL() << "sample " << i << " is " << all[i];
    }
    // Checks capacity because size would not show room reserved and never filled.
    EXPECT_LE(all.capacity(), most_room);
  }
}

TEST(SampleBuffer, NothingAppendedIsNothing) { EXPECT_TRUE(SampleBuffer(1h).take().empty()); }

}  // namespace
}  // namespace dorsk::audio
