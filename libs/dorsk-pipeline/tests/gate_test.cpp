#include "dorsk/pipeline/gate.h"

#include "dorsk/testing/testing.h"

namespace dorsk::pipeline {
namespace {

TEST(Gate, TimesReturnToTheRecordingsTimeline) {
  const GatedSpan spans[] = {{1s, 0s, 2s}, {5s, 2s, 3s}};
  const struct {
    Duration start, end, remapped_start, remapped_end;
  } cases[] = {
      {1500ms, 2s, 2500ms, 3s},  // An end on the border stays in the first span.
      {2s, 3s, 5s, 6s},          // A start there moves to the second.
      {2s, 2s, 5s, 5s},          // Both at once must not run backwards.
      {0s, 9s, 1s, 8s},
  };
  for (const auto& c : cases) {
    Transcript segments{{.words = {{"w", c.start, c.end}}, .start = c.start, .end = c.end}};
    remap_gated_timestamps(segments, spans);
    EXPECT_EQ(segments[0], (TranscriptSegment{.words = {{"w", c.remapped_start, c.remapped_end}},
                                              .start = c.remapped_start,
                                              .end = c.remapped_end}));
  }
}

}  // namespace
}  // namespace dorsk::pipeline
