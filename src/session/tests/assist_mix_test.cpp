/*
 * Feeds the assistant's mixer from two in-memory channels and checks the weights, the limits and
 * the end of the mix.
 */
#include "session/assist_mix.h"

#include "dorsk/testing/testing.h"

namespace dorsk::session {
namespace {

using namespace dorsk::testing;

class AssistMix : public ::testing::Test {
 protected:
  static void push(FrameChannel& tap, std::size_t count, float level) {
    tap.push_frame({Samples(count, level), 3s, AssistMixSource::kRate});
  }
  Samples mix_with_primary(std::size_t count, float level) {
    push(*primary, count, level);
    return must(mix.next_frame({}))->samples;
  }

  std::shared_ptr<FrameChannel> primary = std::make_shared<FrameChannel>();
  std::shared_ptr<FrameChannel> secondary = std::make_shared<FrameChannel>();
  AssistMixSource mix{primary, secondary};
};

TEST_F(AssistMix, WeighsTheLouderStreamMoreAndNeverWaitsForTheSecondary) {
  push(*secondary, 200, 0.6F);
  const Samples mixed = mix_with_primary(480, 0.2F);
  ASSERT_EQ(mixed.size(), 480);
  // The secondary has 200 samples, so index 199 is the last with both: 0.05 + 0.45 = 0.5. From
  // index 200 the primary stands alone at 0.05.
  EXPECT_NEAR(mixed[199], 0.25 * 0.2 + 0.75 * 0.6, 1e-5);
  EXPECT_NEAR(mixed[200], 0.25 * 0.2, 1e-5);

  push(*secondary, 200, 0.6F);
  primary->close_frame_channel();
  // The secondary still holds 200 samples, yet the closed primary ends the mix.
  EXPECT_FALSE(must(mix.next_frame({})));
}

TEST_F(AssistMix, KeepsTheSecondaryWithinHalfASecondAndNeverClips) {
  push(*secondary, 3000, -3.0F);
  push(*secondary, 12'000, 3.0F);
  // Of the 15,000 samples queued, the first 3,000 at -3.0 must be gone, and the rest come out
  // limited to 1.0.
  EXPECT_THAT(mix_with_primary(12'000, 0), ::testing::Each(1.0F));
  EXPECT_THAT(mix_with_primary(100, 0), ::testing::Each(0.0F));
}

}  // namespace
}  // namespace dorsk::session
