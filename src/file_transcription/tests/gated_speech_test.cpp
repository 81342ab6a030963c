#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"
#include "dorsk/whisper_cpp/engine.h"
#include "file_transcription/second_look.h"
#include "file_transcription/silence_gate.h"

namespace dorsk::file_transcription {
namespace {

using ::testing::HasSubstr;
using testing::must;

// A louder talker, a second of silence, then a quieter one, 20 dB down.
class QuieterTalker : public ::testing::Test {
 protected:
  QuieterTalker() {
    recording_ = testing::speech("jfk");
    louder_ends_ = samples_to_duration(recording_.size());
    recording_.resize(recording_.size() + kSpeechRate);
    quieter_begins_ = samples_to_duration(recording_.size());
    for (const float sample : testing::speech("budget")) recording_.push_back(sample / 10);
    heard_ = {{0s, louder_ends_}, {quieter_begins_, samples_to_duration(recording_.size())}};
  }

  /// What the second look makes of the first pass, the real model decoding again.
  std::string looked_again(Transcript segments) const {
    const auto engine =
        must(whisper_cpp::create_engine({testing::asset("whisper/ggml-tiny-q5_1.bin"), "en", 2}));
    std::string text;
    for (const TranscriptSegment& segment :
         must(look_again(*engine, recording_, {.timestamps = true}, std::move(segments), hear()))) {
      text += segment.text;
    }
    return text;
  }

  HearSpeech hear() const {
    return one_by_one([this](Duration, Duration) { return heard_; });
  }

  Samples recording_;
  Duration louder_ends_{};
  Duration quieter_begins_{};
  std::vector<HeardSpeech> heard_;
};

TEST_F(QuieterTalker, WhatALastWordStretchedOverIsHeardAgain) {
  // Whisper heard only the louder talker, and stretched the end of her last segment, and of its
  // last word, over the quieter speech, which then counts as covered.
  const Duration end = samples_to_duration(recording_.size());
  const Transcript first{{.text = " ask what you can do for your country.",
                          .words = {{" ask", 8s, 8300ms},
                                    {" what", 8300ms, 8600ms},
                                    {" you", 8600ms, 8800ms},
                                    {" can", 8800ms, 9s},
                                    {" do", 9s, 9200ms},
                                    {" for", 9200ms, 9400ms},
                                    {" your", 9400ms, 9700ms},
                                    {" country.", 9700ms, end}},
                          .start = 8s,
                          .end = end}};
  // Far more speech than its words, with a pause between, is heard again; so is the speech after
  // a segment that ends in the silence.
  Transcript ended = first;
  end_in_silence_after_words(ended, heard_);
  EXPECT_LT(ended[0].end, quieter_begins_);
  for (const Transcript& segments : {first, ended}) {
    const std::string text = looked_again(segments);
    EXPECT_THAT(text, HasSubstr("approve the budget")) << text;
    EXPECT_THAT(text, HasSubstr("for your country")) << text;
  }
}

TEST_F(QuieterTalker, AllOfItsSpeechIsHeardAgainWhereTheDetectorHeardOnlyItsStart) {
  // Whisper heard only the louder talker; the detector, only the first second of the quieter one.
  heard_.back().end = quieter_begins_ + 1s;
  const Transcript first{{.text =
                              " And so my fellow Americans, ask not what your country can do for"
                              " you, ask what you can do for your country.",
                          .start = 0s,
                          .end = louder_ends_}};
  const std::string text = looked_again(first);
  EXPECT_THAT(text, HasSubstr("approve the budget before the end of the month")) << text;
}

}  // namespace
}  // namespace dorsk::file_transcription
