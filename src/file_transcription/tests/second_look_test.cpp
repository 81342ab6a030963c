#include "file_transcription/second_look.h"

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"
#include "dorsk/whisper_cpp/engine.h"

namespace dorsk::file_transcription {
namespace {

using ::testing::HasSubstr;
using testing::must;

std::string text_of(const Transcript& segments) {
  std::string text;
  for (const TranscriptSegment& segment : segments) text += segment.text;
  return text;
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Two sentences with a second between: what a first pass that went wrong may have made of them
// is given, and the real model decodes again.
class SecondLook : public ::testing::Test {
 protected:
  SecondLook() {
    const Samples first = testing::speech("budget");
    const Samples second = testing::speech("jfk");
    recording_ = first;
    recording_.resize(first.size() + kSpeechRate);
    second_starts_ = samples_to_duration(recording_.size());
    recording_.insert(recording_.end(), second.begin(), second.end());
  }

  Transcript look_again(Transcript segments, std::vector<HeardSpeech> heard = {}) {
    const auto engine =
        must(whisper_cpp::create_engine({testing::asset("whisper/ggml-tiny-q5_1.bin"), "en", 2}));
    const HearSpeech hear = [&](Duration from, Duration to) {
      std::vector<HeardSpeech> within;
      for (const HeardSpeech& speech : heard) {
        if (speech.end > from && speech.begin < to) within.push_back(speech);
      }
      return within;
    };
    return must(file_transcription::look_again(*engine, recording_, {.timestamps = true},
                                               std::move(segments), hear));
  }

  Samples recording_;
  Duration second_starts_{};
};

TEST_F(SecondLook, TheSpeechUnderALoopIsHeardAgain) {
  const std::string_view loop = " We need to approve the budget before the end of the month.";
  Transcript looping;
  for (const Duration start : {0s, 5s, 10s}) {
    looping.push_back({.text = std::string(loop), .start = start, .end = start + 4s});
  }
  const std::string text = text_of(look_again(looping));
  EXPECT_EQ(count_of(text, "budget"), 1) << text;
  EXPECT_THAT(text, HasSubstr("what you can do for your country"));
}

TEST_F(SecondLook, SpeechThatNoSegmentHasIsHeardAndWhatASegmentHasStaysOnce) {
  const Duration end = samples_to_duration(recording_.size());
  // Whisper ended the first sentence early, and then jumped over the second one.
  const Transcript first{{.text = " We need to approve the budget before the end of the month.",
                          .start = 0s,
                          .end = 2s}};
  // What the detector does not hear is not decoded again.
  EXPECT_EQ(look_again(first, {{0s, 2s}}), first);

  const std::string text = text_of(look_again(first, {{0s, 2800ms}, {second_starts_, end}}));
  EXPECT_EQ(count_of(text, "month"), 1) << text;
  EXPECT_THAT(text, HasSubstr("what you can do for your country"));
}

}  // namespace
}  // namespace dorsk::file_transcription
