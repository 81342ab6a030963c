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

constexpr std::string_view kBudget = " We need to approve the budget before the end of the month.";
constexpr std::string_view kCountry =
    " And so my fellow Americans, ask not what your country can do for you, ask what you can do"
    " for your country.";

// Sentences with a second between: what a first pass that went wrong may have made of them is
// given, and the real model decodes again.
class SecondLook : public ::testing::Test {
 protected:
  SecondLook() { say({"budget", "jfk"}); }

  void say(std::initializer_list<std::string_view> names) {
    recording_.clear();
    starts_.clear();
    for (const std::string_view name : names) {
      if (!recording_.empty()) recording_.resize(recording_.size() + kSpeechRate);
      starts_.push_back(samples_to_duration(recording_.size()));
      const Samples sentence = testing::speech(std::string(name));
      recording_.insert(recording_.end(), sentence.begin(), sentence.end());
    }
  }

  Duration end() const { return samples_to_duration(recording_.size()); }

  Transcript look_again(Transcript segments, std::vector<HeardSpeech> heard = {}) {
    const auto engine =
        must(whisper_cpp::create_engine({testing::asset("whisper/ggml-tiny-q5_1.bin"), "en", 2}));
    const HearSpeech hear = one_by_one([&](Duration from, Duration to) {
      std::vector<HeardSpeech> within;
      for (const HeardSpeech& speech : heard) {
        if (speech.end > from && speech.begin < to) within.push_back(speech);
      }
      return within;
    });
    return must(file_transcription::look_again(*engine, recording_, {.timestamps = true},
                                               std::move(segments), hear));
  }

  Samples recording_;
  std::vector<Duration> starts_;
};

TEST_F(SecondLook, TheSpeechUnderALoopIsHeardAgain) {
  Transcript looping;
  for (const Duration start : {0s, 5s, 10s}) {
    looping.push_back({.text = std::string(kBudget), .start = start, .end = start + 4s});
  }
  const std::string text = text_of(look_again(looping));
  EXPECT_EQ(count_of(text, "budget"), 1) << text;
  EXPECT_THAT(text, HasSubstr("what you can do for your country"));
}

TEST_F(SecondLook, TheSpeechUnderASegmentThatItsWordsCannotFillIsHeardAgain) {
  // Whisper jumped over the second sentence within the times of the first.
  const Transcript stretched{{.text = std::string(kBudget), .start = 0s, .end = end()}};
  const std::string text = text_of(look_again(stretched, {{0s, 2900ms}, {starts_[1], end()}}));
  EXPECT_EQ(count_of(text, "month"), 1) << text;
  EXPECT_THAT(text, HasSubstr("what you can do for your country"));
}

TEST_F(SecondLook, ASentenceSaidTwiceStaysTwiceWhereWhisperPutTheNextTextOnItsSecondSaying) {
  say({"budget", "budget", "jfk"});
  // Whisper wrote the second saying once, and its next text there; the speech of that text has
  // no segment.
  const Transcript slid{{.text = std::string(kBudget), .start = 0s, .end = 2800ms},
                        {.text = std::string(kCountry), .start = starts_[1], .end = starts_[2]}};
  const std::string text = text_of(
      look_again(slid, {{0s, 2900ms}, {starts_[1], starts_[1] + 2900ms}, {starts_[2], end()}}));
  EXPECT_EQ(count_of(text, "month"), 2) << text;
  EXPECT_EQ(count_of(text, "for your country"), 1) << text;
}

/// Where each sentence begins in `text`, in order: none where it is not there.
std::vector<std::size_t> places_of(std::string_view text,
                                   std::initializer_list<std::string_view> sentences) {
  std::vector<std::size_t> places;
  std::size_t from = 0;
  for (const std::string_view sentence : sentences) {
    from = text.find(sentence, from);
    if (from == std::string_view::npos) break;
    places.push_back(from++);
  }
  return places;
}

/// Whether each segment starts once the one before it has ended, give or take Whisper's own
/// few hundred milliseconds.
bool in_speech_order(const Transcript& segments) {
  static constexpr Duration kWhispersOwn = 500ms;
  return std::ranges::adjacent_find(segments, [](const auto& before, const auto& after) {
           return after.start + kWhispersOwn < before.end;
         }) == segments.end();
}

TEST_F(SecondLook, ASentenceSaidTwiceAndWrittenOnceOverBothSayingsComesOutTwiceInOrder) {
  say({"budget", "budget", "jfk"});
  const std::vector<HeardSpeech> heard{
      {0s, starts_[1] - 1s}, {starts_[1], starts_[2] - 1s}, {starts_[2], end()}};
  const Transcript once{{.text = std::string(kBudget), .start = 0s, .end = starts_[2] - 1s},
                        {.text = std::string(kCountry), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(once, heard);
  const std::string text = text_of(mended);
  EXPECT_EQ(
      places_of(text, {"approve the budget", "approve the budget", "for your country"}).size(), 3)
      << text;
  EXPECT_TRUE(in_speech_order(mended)) << text;
}

TEST_F(SecondLook, ASentenceSaidTwiceStaysWhereWhisperWroteOnlyTheEndOfTheFirstSaying) {
  say({"jfk", "jfk", "budget"});
  const std::vector<HeardSpeech> heard{
      {0s, starts_[1] - 1s}, {starts_[1], starts_[2] - 1s}, {starts_[2], end()}};
  // Its end over the whole of the first saying; the second one whole.
  const Transcript tail{
      {.text = " ask what you can do for your country.", .start = 0s, .end = starts_[1] - 1s},
      {.text = std::string(kCountry), .start = starts_[1], .end = starts_[2] - 1s},
      {.text = std::string(kBudget), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(tail, heard);
  const std::string text = text_of(mended);
  EXPECT_EQ(places_of(text, {"fellow Americans", "fellow Americans", "approve the budget"}).size(),
            3)
      << text;
  EXPECT_TRUE(in_speech_order(mended)) << text;
}

TEST_F(SecondLook, SpeechThatNoSegmentHasIsHeardAndWhatASegmentHasStaysOnce) {
  // Whisper ended the first sentence early, and then jumped over the second one.
  const Transcript first{{.text = std::string(kBudget), .start = 0s, .end = 2s}};
  // What the detector does not hear is not decoded again.
  EXPECT_EQ(look_again(first, {{0s, 2s}}), first);

  const std::string text = text_of(look_again(first, {{0s, 2800ms}, {starts_[1], end()}}));
  EXPECT_EQ(count_of(text, "month"), 1) << text;
  EXPECT_THAT(text, HasSubstr("what you can do for your country"));
}

}  // namespace
}  // namespace dorsk::file_transcription
