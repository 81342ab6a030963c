#include "file_transcription/second_look.h"

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"
#include "dorsk/whisper_cpp/engine.h"

namespace dorsk::file_transcription {
namespace {

using ::testing::HasSubstr;
using testing::must;
using ::testing::Not;

std::string text_of(const Transcript& segments) {
  std::string text;
  for (const TranscriptSegment& segment : segments) text += segment.text;
  return text;
}

/// The starts of the segments that say `part`, in their order.
std::vector<Duration> starts_of(const Transcript& segments, std::string_view part) {
  std::vector<Duration> starts;
  for (const TranscriptSegment& segment : segments) {
    if (segment.text.find(part) != std::string::npos) starts.push_back(segment.start);
  }
  return starts;
}

/// `segment` with each of its words timed, one after another over its time.
TranscriptSegment with_words(TranscriptSegment segment) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < segment.text.size();) {
    const std::size_t end = std::min(segment.text.find(' ', at + 1), segment.text.size());
    words.push_back(segment.text.substr(at, end - at));
    at = end;
  }
  const Duration each = (segment.end - segment.start) / static_cast<int>(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Duration start = segment.start + each * static_cast<int>(i);
    segment.words.push_back({words[i], start, start + each});
  }
  return segment;
}

/// `segment` with its first word timed from its start to `until`, and the others one after another
/// from there: Whisper may stretch a word over the pause after it.
TranscriptSegment with_first_word_until(TranscriptSegment segment, Duration until) {
  segment = with_words(std::move(segment));
  std::vector<WordTiming>& words = segment.words;
  const Duration each = (segment.end - until) / static_cast<int>(words.size() - 1);
  words.front().end = until;
  for (std::size_t i = 1; i < words.size(); ++i) {
    words[i].start = until + each * static_cast<int>(i - 1);
    words[i].end = words[i].start + each;
  }
  return segment;
}

/// Expects each segment's timed words to begin where it does: parted from a segment of several
/// sayings, a part's words are spread over its own time, not crowded into its end.
void expect_words_begin_with_their_segments(const Transcript& segments) {
  for (const TranscriptSegment& segment : segments) {
    if (segment.words.empty()) continue;
    EXPECT_LT(segment.words.front().start - segment.start, 500ms) << segment.text;
  }
}

/// Whether each segment starts once the one before it has ended, give or take Whisper's own
/// few hundred milliseconds.
bool in_speech_order(const Transcript& segments) {
  static constexpr Duration kWhispersOwn = 500ms;
  return std::ranges::adjacent_find(segments, [](const auto& before, const auto& after) {
           return after.start + kWhispersOwn < before.end;
         }) == segments.end();
}

/// Whisper as it may go wrong: it does not hear `missed` of the recording, and over
/// `made_up_within` of speech read alone it makes up `made_up`. It counts the stretches it is
/// given to decode.
class Faulty final : public OfflineEngine {
 public:
  Faulty(OfflineEngine& engine, SampleView recording) : engine_(engine), recording_(recording) {}

  std::string name() const override { return engine_.name(); }
  bool carries_context() const override { return engine_.carries_context(); }
  CoreResult<Transcript> transcribe(SampleView samples, std::uint32_t rate) override {
    return engine_.transcribe(samples, rate);
  }
  CoreResult<Transcript> transcribe_long(SampleView samples, std::uint32_t rate,
                                         const TranscribeOptions& options) override {
    ++decoded;
    const Duration length = samples_to_duration(samples.size());
    const Duration from = samples_to_duration(samples.data() - recording_.data());
    (options.only_the_audio ? pieces : windows).push_back({from, from + length});
    if (options.only_the_audio && length <= made_up_within)
      return Transcript{{.text = made_up, .end = length}};
    Transcript heard = TRY(engine_.transcribe_long(samples, rate, options));
    std::erase_if(heard, [&](const TranscriptSegment& segment) {
      return from + segment.end > missed.from && from + segment.start < missed.to;
    });
    if (!runs_on.empty()) run_on(heard);
    if (!runs_late.empty()) run_late(heard);
    if (options.only_the_audio && !says_after_its_last.empty()) say_after_its_last(heard, length);
    return heard;
  }

  Stretch missed;
  Duration made_up_within{};
  std::string made_up = " The medicament man has been in the hospital for over a year.";
  /// Words whose segment, heard after another one, it writes on the end of that one instead.
  std::string runs_on;
  /// Words whose segment, heard before another one, it writes on the start of that one instead,
  /// at that one's time.
  std::string runs_late;
  /// What, reading a piece on its own audio, it writes in the moment after its last segment where
  /// the piece goes on so long.
  std::string says_after_its_last;
  std::size_t decoded = 0;
  /// Where each decoding in a whole window, and each on its own audio, began and ended in the
  /// recording.
  std::vector<Stretch> windows;
  std::vector<Stretch> pieces;

 private:
  void run_on(Transcript& heard) const {
    for (std::size_t i = 1; i < heard.size(); ++i) {
      if (heard[i].text.find(runs_on) == std::string::npos) continue;
      heard[i - 1].text += " " + heard[i].text;
      heard.erase(heard.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  void run_late(Transcript& heard) const {
    for (std::size_t i = 0; i + 1 < heard.size(); ++i) {
      if (heard[i].text.find(runs_late) == std::string::npos) continue;
      heard[i + 1].text = heard[i].text + " " + heard[i + 1].text;
      heard.erase(heard.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  void say_after_its_last(Transcript& heard, Duration length) const {
    constexpr Duration kMoment = 600ms;
    if (heard.empty() || heard.back().end + kMoment > length) return;
    const Duration after = heard.back().end;
    heard.push_back({.text = says_after_its_last, .start = after, .end = after + kMoment});
  }

  OfflineEngine& engine_;
  SampleView recording_;
};

constexpr std::string_view kBudget = " We need to approve the budget before the end of the month.";
constexpr std::string_view kContract = " Please send me the new contract on Monday morning.";
constexpr std::string_view kWeather =
    " The weather will be cold and windy for the rest of the week.";
constexpr std::string_view kCountry =
    " And so my fellow Americans, ask not what your country can do for you, ask what you can do"
    " for your country.";

// Sentences with a second between: what a first pass that went wrong may have made of them is
// given, and the real model decodes again.
class SecondLook : public ::testing::Test {
 protected:
  SecondLook() { say({"budget", "jfk"}); }

  /// The sentences, a second apart or as `pauses` says before each after the first; each saying
  /// as loud as `gains` says, or as recorded.
  void say(std::initializer_list<std::string_view> names, std::vector<float> gains = {},
           std::vector<Duration> pauses = {}) {
    recording_.clear();
    starts_.clear();
    ends_.clear();
    for (const std::string_view name : names) {
      if (!recording_.empty()) {
        const Duration pause = starts_.size() <= pauses.size() ? pauses[starts_.size() - 1] : 1s;
        recording_.resize(recording_.size() + duration_to_samples(pause));
      }
      starts_.push_back(samples_to_duration(recording_.size()));
      Samples sentence = testing::speech(std::string(name));
      const float gain = starts_.size() <= gains.size() ? gains[starts_.size() - 1] : 1;
      for (float& sample : sentence) sample *= gain;
      recording_.insert(recording_.end(), sentence.begin(), sentence.end());
      ends_.push_back(samples_to_duration(recording_.size()));
    }
  }

  Duration end() const { return samples_to_duration(recording_.size()); }

  /// A segment of `text` at the times of the `i`th sentence.
  TranscriptSegment over_saying(std::string_view text, std::size_t i) const {
    return {.text = std::string(text), .start = starts_[i], .end = ends_[i]};
  }

  /// Quiet for `length` before the first sentence.
  void quiet_before(Duration length) {
    recording_.insert(recording_.begin(), duration_to_samples(length), 0.0F);
    for (Duration& start : starts_) start += length;
    for (Duration& end : ends_) end += length;
  }

  Transcript look_again(Transcript segments, std::vector<HeardSpeech> heard = {}) {
    const auto engine =
        must(whisper_cpp::create_engine({testing::asset("whisper/ggml-tiny-q5_1.bin"), "en", 2}));
    Faulty faulty(*engine, recording_);
    faulty.missed = missed_;
    faulty.made_up_within = made_up_within_;
    faulty.runs_on = runs_on_;
    faulty.runs_late = runs_late_;
    faulty.says_after_its_last = says_after_its_last_;
    if (made_up_) faulty.made_up = *made_up_;
    const HearSpeech hear = one_by_one([&](Duration from, Duration to) {
      std::vector<HeardSpeech> within;
      for (const HeardSpeech& speech : heard) {
        if (speech.end > from && speech.begin < to) within.push_back(speech);
      }
      return within;
    });
    Transcript mended = must(file_transcription::look_again(
        faulty, recording_, {.timestamps = true}, std::move(segments), hear));
    decoded_ = faulty.decoded;
    windows_ = std::move(faulty.windows);
    return mended;
  }

  /// Each sentence, from its start to a second before the next one's.
  std::vector<HeardSpeech> heard_sayings() const {
    std::vector<HeardSpeech> heard;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      heard.push_back({starts_[i], i + 1 < starts_.size() ? starts_[i + 1] - 1s : end()});
    }
    return heard;
  }

  /// Expects the segments that say `part` to start where its sayings do, and the transcript to
  /// follow the speech.
  static void expect_said_at(const Transcript& mended, std::string_view part,
                             const std::vector<Duration>& sayings) {
    const std::vector<Duration> starts = starts_of(mended, part);
    ASSERT_EQ(starts.size(), sayings.size()) << part << " in" << text_of(mended);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      EXPECT_NEAR(to_seconds(starts[i]), to_seconds(sayings[i]), 1)
          << part << " in" << text_of(mended);
    }
    EXPECT_TRUE(in_speech_order(mended)) << text_of(mended);
  }

  /// Looks again at `first`, the detector hearing each sentence, and expects the same words, each
  /// part of `said` in a segment that starts where it was said.
  Transcript expect_the_same_words_where_said(
      const Transcript& first, std::initializer_list<std::pair<std::string_view, Duration>> said) {
    Transcript mended = look_again(first, heard_speech());
    EXPECT_EQ(text_of(mended), text_of(first));
    for (const auto& [part, at] : said) expect_said_at(mended, part, {at});
    return mended;
  }

  /// Expects the contract, the weather and the speech after the budget of `budget`, `contract`,
  /// `weather`, `jfk`, each where it was said.
  void expect_the_last_three_in_place(const Transcript& mended) const {
    expect_said_at(mended, "Monday", {starts_[1]});
    expect_said_at(mended, "week", {starts_[2]});
    expect_said_at(mended, "fellow Americans", {starts_[3]});
  }

  /// Expects the sentences of `weather`, `contract`, `budget`, each where it was said.
  void expect_weather_contract_and_budget_in_place(const Transcript& mended) const {
    expect_said_at(mended, "week", {0s});
    expect_said_at(mended, "Monday", {starts_[1]});
    expect_said_at(mended, "budget", {starts_[2]});
  }

  /// Each sentence, from its start to its end.
  std::vector<HeardSpeech> heard_speech() const {
    std::vector<HeardSpeech> heard;
    for (std::size_t i = 0; i < starts_.size(); ++i) heard.push_back({starts_[i], ends_[i]});
    return heard;
  }

  Samples recording_;
  std::vector<Duration> starts_;
  std::vector<Duration> ends_;
  /// How many stretches the last look decoded again, and where each began and ended.
  std::size_t decoded_ = 0;
  std::vector<Stretch> windows_;
  /// The faults of Whisper that decoding again meets.
  Stretch missed_;
  Duration made_up_within_{};
  std::optional<std::string> made_up_;
  std::string runs_on_;
  std::string runs_late_;
  std::string says_after_its_last_;
};

TEST(Spliced, WhatIsHeardInAPauseGoesBeforeTheMendOfTheSegmentAfterIt) {
  // Speech heard in each pause, and the segment after each parted, mended in either order.
  Transcript segments;
  std::vector<Mend> mends;
  for (int i = 0; i < 20; ++i) {
    const Duration start = 2s * i + 1s;
    const std::string text = " Segment " + std::to_string(i) + ".";
    const auto index = static_cast<std::size_t>(i);
    segments.push_back({.text = text, .start = start, .end = start + 1s});
    mends.push_back({{index, index + 1}, {{.text = text, .start = start, .end = start + 1s}}});
    mends.push_back(
        {{index, index}, {{.text = " Reply.", .start = start - 800ms, .end = start - 200ms}}});
  }
  for (const bool reversed : {false, true}) {
    std::vector<Mend> in_order = mends;
    if (reversed) std::ranges::reverse(in_order);
    const Transcript mended = spliced(segments, in_order);
    ASSERT_EQ(mended.size(), 40U);
    for (std::size_t i = 0; i < mended.size(); ++i) {
      EXPECT_EQ(mended[i].text, i % 2 == 0 ? " Reply." : segments[i / 2].text) << i;
      EXPECT_EQ(mended[i].start, 2s * static_cast<int>(i / 2) + (i % 2 == 0 ? 200ms : 1s)) << i;
    }
  }
}

TEST_F(SecondLook, TheSpeechUnderALoopIsHeardAgain) {
  Transcript looping;
  for (const Duration start : {0s, 5s, 10s}) {
    looping.push_back({.text = std::string(kBudget), .start = start, .end = start + 4s});
  }
  const Transcript mended = look_again(looping);
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[1]});
  EXPECT_THAT(text_of(mended), HasSubstr("what you can do for your country"));
}

TEST_F(SecondLook, TheSpeechUnderASegmentThatItsWordsCannotFillIsHeardAgain) {
  // Whisper jumped over the second sentence within the times of the first.
  const Transcript stretched{{.text = std::string(kBudget), .start = 0s, .end = end()}};
  const Transcript mended = look_again(stretched, {{0s, 2900ms}, {starts_[1], end()}});
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[1]});
  EXPECT_THAT(text_of(mended), HasSubstr("what you can do for your country"));
}

TEST_F(SecondLook, ASegmentWithALittleMoreSpeechThanItsWordsTakeSaidSlowlyIsHeardAgain) {
  say({"weather", "contract", "budget"});
  // Whisper's times slid: the last sentence has no text, and the one before it only some of its
  // words, over the speech of both, a little more than they take said slowly.
  const Transcript first{
      {.text = std::string(kWeather), .start = 0s, .end = ends_[0]},
      {.text = " the new contract on Monday.", .start = starts_[1], .end = end()}};
  const Transcript mended = look_again(first, heard_speech());
  expect_weather_contract_and_budget_in_place(mended);
}

TEST_F(SecondLook, ASentenceSaidTwiceStaysTwiceWhereWhisperPutTheNextTextOnItsSecondSaying) {
  say({"budget", "budget", "jfk"});
  // Whisper wrote the second saying once, and its next text there; the speech of that text has
  // no segment.
  const Transcript slid{{.text = std::string(kBudget), .start = 0s, .end = 2800ms},
                        {.text = std::string(kCountry), .start = starts_[1], .end = starts_[2]}};
  const Transcript mended =
      look_again(slid, {{0s, 2900ms}, {starts_[1], starts_[1] + 2900ms}, {starts_[2], end()}});
  expect_said_at(mended, "budget", {0s, starts_[1]});
  expect_said_at(mended, "fellow Americans", {starts_[2]});
}

TEST_F(SecondLook, ASentenceSaidTwiceAndWrittenOnceOverBothSayingsComesOutTwiceInOrder) {
  say({"budget", "budget", "jfk"});
  const Transcript once{{.text = std::string(kBudget), .start = 0s, .end = starts_[2] - 1s},
                        {.text = std::string(kCountry), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(once, heard_sayings());
  expect_said_at(mended, "budget", {0s, starts_[1]});
  expect_said_at(mended, "fellow Americans", {starts_[2]});
}

TEST_F(SecondLook, ASentenceSaidTwiceWithABreathInEachAndWrittenOnceComesOutTwice) {
  say({"budget", "budget", "jfk"});
  const Transcript once{{.text = std::string(kBudget), .start = 0s, .end = ends_[1]},
                        {.text = std::string(kCountry), .start = starts_[2], .end = end()}};
  // A breath before "the end of the month" in each saying, shorter than the pause between them.
  std::vector<HeardSpeech> heard;
  for (std::size_t i = 0; i < 2; ++i) {
    const Duration breath = starts_[i] + (ends_[i] - starts_[i]) * 7 / 10;
    heard.push_back({starts_[i], breath});
    heard.push_back({breath + 400ms, ends_[i]});
  }
  heard.push_back({starts_[2], end()});
  const Transcript mended = look_again(once, heard);
  expect_said_at(mended, "budget", {0s, starts_[1]});
  expect_said_at(mended, "fellow Americans", {starts_[2]});
}

TEST_F(SecondLook, ASentenceSaidTwiceStaysWhereWhisperWroteOnlyTheEndOfTheFirstSaying) {
  say({"jfk", "jfk", "budget"});
  // Its end over the whole of the first saying; the second one whole.
  const Transcript tail{
      {.text = " ask what you can do for your country.", .start = 0s, .end = starts_[1] - 1s},
      {.text = std::string(kCountry), .start = starts_[1], .end = starts_[2] - 1s},
      {.text = std::string(kBudget), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(tail, heard_sayings());
  expect_said_at(mended, "fellow Americans", {0s, starts_[1]});
  expect_said_at(mended, "budget", {starts_[2]});
}

TEST_F(SecondLook, WhereWhisperWroteTheNextSentenceTwiceOverASecondSayingBothSayingsStay) {
  say({"see", "see", "garden", "budget"});
  constexpr std::string_view kGarden =
      " My sister grows red flowers in the garden behind her house.";
  // Its times slid by a sentence: the next one on the second saying, and again, with the one
  // after it, on the speech of that one; what it wrote on its own speech is its first words.
  const Transcript slid{
      {.text = " Then we shall see, said he.", .start = 0s, .end = starts_[1] - 1s},
      {.text = std::string(kGarden), .start = starts_[1], .end = starts_[2] - 1s},
      {.text = " My sister", .start = starts_[2], .end = starts_[2] + 800ms},
      {.text = fmt::format("{}{}", kGarden, kBudget), .start = starts_[3], .end = end()}};
  const Transcript mended = look_again(slid, heard_sayings());
  expect_said_at(mended, "said he", {0s, starts_[1]});
  // Decoded with the saying before it, the sentence may begin in that saying's segment.
  EXPECT_EQ(starts_of(mended, "garden").size(), 1) << text_of(mended);
  expect_said_at(mended, "budget", {starts_[3]});
}

TEST_F(SecondLook, ATextInAlmostNoTimeIsHeardAgainWithTheSegmentsAroundIt) {
  say({"budget", "contract"}, {}, {2s});
  // Whisper made a sentence up in the pause, in a fraction of a second; or stamped the last words
  // of the first sentence so, at its end, the segment before having taken their time.
  const std::string made_up = " He has seen but the world is not so much of a sin.";
  const Duration pause = ends_[0] + 1s;
  const Transcript first_words{
      {.text = " We need to approve the budget before the end", .end = ends_[0]},
      {.text = " of the month.", .start = ends_[0], .end = ends_[0] + 80ms},
      over_saying(kContract, 1)};
  const Transcript made_up_in_the_pause{over_saying(kBudget, 0),
                                        {.text = made_up, .start = pause, .end = pause + 600ms},
                                        over_saying(kContract, 1)};
  for (const Transcript& first : {first_words, made_up_in_the_pause}) {
    const Transcript mended = look_again(first, heard_speech());
    SCOPED_TRACE(text_of(mended));
    EXPECT_THAT(text_of(mended), Not(HasSubstr("so much of a sin")));
    expect_said_at(mended, "budget", {starts_[0]});
    expect_said_at(mended, "new contract", {starts_[1]});
    for (const TranscriptSegment& segment : mended)
      EXPECT_GE(segment.end - segment.start, 500ms) << segment.text;
  }
}

TEST_F(SecondLook, SpeechWithoutASegmentHeardAgainAsOneSentenceWithABreathStaysOneSentence) {
  // Whisper jumped over the second sentence, which has a breath late in it.
  const Transcript first{{.text = std::string(kBudget), .start = 0s, .end = ends_[0]}};
  const Duration breath = starts_[1] + (ends_[1] - starts_[1]) * 7 / 10;
  const Transcript mended =
      look_again(first, {{0s, ends_[0]}, {starts_[1], breath}, {breath + 400ms, ends_[1]}});
  // Its decoding whole heard all of it, and the speech after the breath says its last words.
  const auto whole = std::ranges::find_if(mended, [](const TranscriptSegment& segment) {
    return segment.text.find("fellow Americans") != std::string::npos;
  });
  ASSERT_NE(whole, mended.end()) << text_of(mended);
  EXPECT_THAT(whole->text, HasSubstr("for your country")) << text_of(mended);
  expect_said_at(mended, "budget", {0s});
}

TEST_F(SecondLook, WhereTimesSlidByASentenceNoWordIsLostAtTheEndOfWhatIsHeardAgain) {
  say({"budget", "jfk", "weather"});
  // Whisper ended the second sentence's segment early, jumped over the rest of its speech, and
  // put the third sentence's first words on it; their own speech got only the last words.
  const Duration during = starts_[1];
  const Transcript slid{
      {.text = std::string(kBudget), .start = 0s, .end = ends_[0]},
      {.text = std::string(kCountry), .start = during, .end = during + 3s},
      {.text = " The weather will be cold and windy", .start = during + 6s, .end = ends_[1]},
      {.text = " for the rest of the week.", .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(slid, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[1]});
  EXPECT_THAT(text_of(mended), HasSubstr("do for your country. The weather will be cold"));
  expect_said_at(mended, "week", {starts_[2]});
}

TEST_F(SecondLook, TheFirstWordsOfTheSegmentThatASayingHeardToItsEndRunsIntoAreWrittenOnce) {
  say({"budget", "jfk", "weather"});
  // Whisper jumped over the first words of the second sentence, and its segment of the rest
  // runs on into the third sentence.
  const Duration rest = starts_[1] + 7s;
  const Transcript first{
      {.text = std::string(kBudget), .start = 0s, .end = ends_[0]},
      {.text = " ask what you can do for your country. The weather will be cold",
       .start = rest,
       .end = starts_[2] + 2s},
      {.text = " and windy for the rest of the week.", .start = starts_[2] + 2s, .end = end()}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "fellow Americans", {starts_[1]});
  expect_said_at(mended, "ask what you can do", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2] + 2s});
  EXPECT_THAT(text_of(mended), HasSubstr("The weather will be cold")) << text_of(mended);
}

TEST_F(SecondLook, EverySegmentBegunWithinTheSayingThatListeningAgainHeardToItsEndIsWrittenOnce) {
  // Whisper lost the first sentence and began the second late, in four segments. Heard again, the
  // speech without a segment runs on into the second sentence, which is heard to its end: all
  // four segments were said there, not only the two nearest.
  say({"budget", "jfk"});
  const Duration jfk = starts_[1];
  const Transcript first{{.text = " Ask not what your country", .start = jfk + 3s, .end = jfk + 5s},
                         {.text = " can do for you.", .start = jfk + 5s, .end = jfk + 7500ms},
                         {.text = " Ask what you can do", .start = jfk + 8s, .end = jfk + 9500ms},
                         {.text = " for your country.", .start = jfk + 9500ms, .end = end()}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {jfk});
  const std::string text = text_of(mended);
  EXPECT_EQ(text.find("you can do for"), text.rfind("you can do for")) << text;
}

TEST_F(SecondLook, ADoubtWidenedToASegmentThatBeganInTheMiddleOfASayingIsHeardFromItsStart) {
  // Whisper's times slid by a sentence: the budget's text lies over the end of the first saying,
  // the weather's over the budget, and nothing over the weather. Listening again there takes in
  // the segments whose words it heard, one after another, back to where the first saying was
  // parted in the middle: heard from there, Whisper may time its last words after later speech.
  say({"jfk", "budget", "weather"});
  const Duration parted = 7500ms;
  const Transcript first{{.text = " And so, my fellow Americans, ask not what your country can do "
                                  "for you,",
                          .start = 0s,
                          .end = parted},
                         {.text = std::string(kBudget), .start = parted, .end = ends_[0]},
                         {.text = std::string(kWeather), .start = starts_[1], .end = ends_[1]}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "fellow Americans", {0s});
  expect_said_at(mended, "budget", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2]});
  for (const Stretch window : windows_) {
    EXPECT_FALSE(window.from > 1s && window.from < ends_[0] - 1s)
        << "a window begins at " << to_seconds(window.from) << " s, within the first saying";
  }
}

TEST_F(SecondLook, AStretchHeardAgainInSeveralWindowsIsCutInAPauseBetweenSayings) {
  // Whisper went round over three sayings that take more than a window. Cut in the middle of
  // one, Whisper may make up the end of a window and give the next one's first words the times
  // of later speech.
  say({"jfk", "jfk", "jfk"});
  Transcript looping;
  for (std::size_t i = 0; i < 3; ++i) looping.push_back(over_saying(kBudget, i));
  const Transcript mended = look_again(looping, heard_speech());
  expect_said_at(mended, "fellow Americans", starts_);
  for (const Stretch window : windows_) {
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      EXPECT_FALSE(window.to > starts_[i] + 1s && window.to < ends_[i] - 1s)
          << "a window ends at " << to_seconds(window.to) << " s, within the saying from "
          << to_seconds(starts_[i]) << " s";
    }
  }
}

TEST_F(SecondLook, AReplyStaysWhereItsWordsAreHeardAgainOnlyLaterInTheStretch) {
  say({"agree", "yes", "budget", "jfk", "yes"});
  // Whisper jumped over the last three sayings, and decoding again does not hear the first reply.
  const Transcript first{
      {.text = " Does everyone agree with the plan?", .start = 0s, .end = ends_[0]},
      {.text = " Yes.", .start = starts_[1], .end = ends_[1]}};
  missed_ = {starts_[1], ends_[1]};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "plan", {0s});
  expect_said_at(mended, "Yes", {starts_[1], starts_[4]});
  expect_said_at(mended, "budget", {starts_[2]});
}

TEST_F(SecondLook, WordsMadeUpOverASecondOfSpeechReadAloneAreNotTaken) {
  // The second sentence's last words follow a pause: decoding them alone checks whether another
  // saying follows there. Read alone, they come out as other words: more than a second can hold,
  // or a few that it can, where the speech before the pause does not say all of the sentence.
  const Transcript first{{.text = std::string(kBudget), .start = 0s, .end = ends_[0]},
                         {.text = std::string(kCountry), .start = starts_[1], .end = end()}};
  made_up_within_ = 2s;
  for (const std::optional<std::string>& made_up :
       {std::optional<std::string>{}, std::optional<std::string>{" Thank you."}}) {
    made_up_ = made_up;
    const Transcript mended =
        look_again(first, {{0s, ends_[0]}, {starts_[1], end() - 1500ms}, {end() - 1s, end()}});
    EXPECT_EQ(mended, first) << text_of(mended);
  }
}

TEST_F(SecondLook, AQuieterTalkerAfterALouderOneIsHeardByItself) {
  // 40 dB quieter: decoded with the louder talker's last words, Whisper hears only those.
  say({"jfk", "budget"}, {1, 0.01F});
  const Transcript slid{
      {.text = " And so my fellow Americans, ask not what your country can do for you,",
       .start = 0s,
       .end = 6s},
      {.text = " ask what you can do for your country.", .start = 6s, .end = end()}};
  const Transcript mended = look_again(slid, heard_sayings());
  expect_said_at(mended, "fellow Americans", {0s});
  expect_said_at(mended, "budget", {starts_[1]});
}

TEST_F(SecondLook, ASentenceWithABreathInItThatDecodingAgainHearsTheSameStaysAsFirstDecoded) {
  // Said slowly, with a breath: as long as a sentence said twice, and a pause within.
  const Transcript first{{.text = std::string(kBudget), .start = 0s, .end = 2800ms},
                         {.text = std::string(kCountry), .start = starts_[1], .end = end()}};
  const Transcript mended =
      look_again(first, {{0s, 2800ms}, {starts_[1], starts_[1] + 3s}, {starts_[1] + 4s, end()}});
  EXPECT_EQ(mended, first) << text_of(mended);
}

TEST_F(SecondLook, SpeechThatNoSegmentHasIsHeardAndWhatASegmentHasStaysOnce) {
  // Whisper ended the first sentence early, and then jumped over the second one.
  const Transcript first{{.text = std::string(kBudget), .start = 0s, .end = 2s}};
  // What the detector does not hear is not decoded again.
  EXPECT_EQ(look_again(first, {{0s, 2s}}), first);

  const Transcript mended = look_again(first, {{0s, 2800ms}, {starts_[1], end()}});
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[1]});
  EXPECT_THAT(text_of(mended), HasSubstr("what you can do for your country"));
}

TEST_F(SecondLook, ALoopWhoseTimesFollowOtherSentencesOfLikeLengthIsHeardAgain) {
  say({"budget", "contract", "weather"}, {}, {800ms, 800ms});
  // One text three times, each over a sentence of its own: timing cannot tell this from a
  // sentence said three times, only listening again can.
  Transcript looping;
  for (std::size_t i = 0; i < starts_.size(); ++i) looping.push_back(over_saying(kBudget, i));
  const Transcript mended = look_again(looping, heard_speech());
  expect_said_at(mended, "budget", {starts_[0]});
  expect_said_at(mended, "contract", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2]});
}

TEST_F(SecondLook, WordsThatWhisperWroteAheadOfTheirSpeechAndWentRoundOnAreWrittenOnce) {
  // The first segment goes on into the second sentence's first words and round in a loop; the
  // second segment has those words again, at their own time.
  const Transcript ahead{
      {.text = std::string(kBudget) + " And so my fellow Americans of the country of the country"
                                      " of the country.",
       .start = 0s,
       .end = ends_[0]},
      {.text = std::string(kCountry), .start = starts_[1], .end = end()}};
  const Transcript mended = look_again(ahead, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[1]});
  EXPECT_THAT(text_of(mended), Not(HasSubstr("of the country of the country")));
}

TEST_F(SecondLook, TheLastWordsOfASegmentThatEndedEarlyBeforeAWidenedDoubtAreWrittenOnce) {
  say({"budget", "contract", "weather", "jfk"}, {}, {500ms, 500ms, 500ms});
  // Whisper ended three segments early, and then went round in a loop: listening again there
  // widens over one segment after another, each heard at the seam, until it stops at its limit
  // within the first sentence's last words.
  const auto early = [&](std::string_view text, std::size_t i) {
    return TranscriptSegment{.text = std::string(text), .start = starts_[i], .end = ends_[i] - 1s};
  };
  const Transcript first{
      early(kBudget, 0),
      early(kContract, 1),
      early(kWeather, 2),
      {.text = " And so my fellow Americans of the country of the country of the country.",
       .start = starts_[3],
       .end = end()}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "month", {0s});
  expect_the_last_three_in_place(mended);
}

TEST_F(SecondLook, ASentenceWrittenEarlyBeforeAWidenedDoubtLeavesTheSpeechUnderItToItsOwnWords) {
  say({"budget", "contract", "weather", "jfk"}, {}, {500ms, 500ms, 500ms});
  // Whisper's times slid by a sentence, each text over the speech of the one before, and then it
  // went round in a loop. Listening again there widens one segment at a time until it stops at
  // its limit just before the contract is said, whose words the first segment has.
  const Transcript first{
      over_saying(kContract, 0), over_saying(kWeather, 1),
      over_saying(" And so my fellow Americans.", 2),
      over_saying(
          " Ask not what your country can do for you, ask not what your country can do for you,"
          " ask not what your country can do.",
          3)};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_the_last_three_in_place(mended);
}

TEST_F(SecondLook, ASentenceWrittenAgainASegmentLaterIsHeardAgainWhereItWasFirstWritten) {
  // Whisper wrote the third sentence early, over the first one's speech, and again where it was
  // said; each text fits the speech under it. A sentence said twice with another between stays
  // twice.
  say({"book", "contract", "weather"});
  Transcript mended =
      look_again({over_saying(kWeather, 0), over_saying(kContract, 1), over_saying(kWeather, 2)},
                 heard_speech());
  expect_said_at(mended, "book", {0s});
  expect_said_at(mended, "week", {starts_[2]});
  say({"weather", "contract", "weather"});
  mended =
      look_again({over_saying(kWeather, 0), over_saying(kContract, 1), over_saying(kWeather, 2)},
                 heard_speech());
  expect_said_at(mended, "week", {0s, starts_[2]});
  expect_said_at(mended, "Monday", {starts_[1]});
}

TEST_F(SecondLook, ATextMadeUpAroundTheWordsOfASegmentBeforeIsHeardAgain) {
  // Prompted with the first sentence, Whisper made up a text around its words over the speech of
  // the third, which fits it in length.
  say({"weather", "contract", "budget"});
  const Transcript first{
      over_saying(kWeather, 0), over_saying(kContract, 1),
      over_saying(" And so the weather will be cold and windy for the rest of the week.", 2)};
  const Transcript mended = look_again(first, heard_speech());
  expect_weather_contract_and_budget_in_place(mended);
}

TEST_F(SecondLook, ATextInDoubtWrittenAgainRightAfterIsHeardAgainWithIt) {
  // Whisper wrote a short text over the first sentence, which its words cannot fill, and the same
  // again over the second, which they can.
  say({"jfk", "contract", "weather"});
  const std::string_view glad = " I am glad to be here.";
  const Transcript mended = look_again(
      {over_saying(glad, 0), over_saying(glad, 1), over_saying(kWeather, 2)}, heard_speech());
  EXPECT_THAT(text_of(mended), Not(HasSubstr("glad")));
  expect_said_at(mended, "fellow Americans", {0s});
  expect_said_at(mended, "Monday", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2]});
}

TEST_F(SecondLook,
       WhereTheEndOfASentenceIsWrittenTwiceOverItsSpeechTheSentencesBeforeAreHeardAgain) {
  // Whisper wrote the start of the speech a sentence early, over the weather said again, and then
  // its end twice over the speech: the second saying of the weather has no text.
  say({"weather", "weather", "jfk"});
  const Duration speech = starts_[2];
  const Duration half = (ends_[2] - speech) / 2;
  const std::string_view its_end = " ask what you can do for your country.";
  const Transcript first{
      over_saying(kWeather, 0),
      over_saying(" And so my fellow Americans, ask not what your country can do for you,", 1),
      {.text = std::string(its_end), .start = speech, .end = speech + half},
      {.text = std::string(its_end), .start = speech + half, .end = ends_[2]}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "week", {0s, starts_[1]});
  expect_said_at(mended, "fellow Americans", {speech});
  expect_said_at(mended, "for your country", {speech});
}

TEST_F(SecondLook, WhereListeningAgainHearsASegmentsWordsAtItsTimeTheFirstDecodingsWordingStays) {
  // Whisper wrote the contract again over the budget's speech, which makes a doubt of all four.
  // Heard again, each sentence said twice comes out about as written; the first decoding, guided
  // by the text before, wrote it best.
  const std::string_view weather =
      " The weather will be cold and windy for all the rest of the week.";
  say({"weather", "contract", "weather", "budget"});
  const Transcript mended = look_again({over_saying(weather, 0), over_saying(kContract, 1),
                                        over_saying(weather, 2), over_saying(kContract, 3)},
                                       heard_speech());
  expect_said_at(mended, "all the rest of the week", {0s, starts_[2]});
  expect_said_at(mended, "Monday", {starts_[1]});
  expect_said_at(mended, "budget", {starts_[3]});
}

TEST_F(SecondLook, AWordWrittenAgainAtTheStartOfTheNextSegmentIsWrittenOnce) {
  // Whisper's times slid: it wrote the budget's last word again at the start of the contract,
  // and the weather again two segments on, which makes a doubt of all four. Heard again, the
  // contract says its words but for that one, which the budget heard.
  say({"weather", "budget", "contract", "weather"});
  const Transcript mended =
      look_again({over_saying(kWeather, 0), over_saying(kBudget, 1),
                  over_saying(" month. Please send me the new contract on Monday morning.", 2),
                  over_saying(kWeather, 3)},
                 heard_speech());
  const std::string text = text_of(mended);
  EXPECT_EQ(text.find("month"), text.rfind("month")) << text;
  expect_said_at(mended, "budget", {starts_[1]});
  expect_said_at(mended, "Monday", {starts_[2]});
  expect_said_at(mended, "week", {0s, starts_[3]});
}

TEST_F(SecondLook, SpeechThatTwoDoubtsReachIsHeardByOneAndWrittenOnce) {
  // Whisper went round over the first sentence and the last, and wrote the last one's text early
  // over the second half of the contract. Listening again over the first loop hears the contract
  // to its end; over the second, it takes in the early text, whose start lies within the
  // contract.
  say({"budget", "contract", "weather"});
  const Duration contract_middle = starts_[1] + (ends_[1] - starts_[1]) / 2;
  const Transcript first{over_saying(" In the house of the house of the house of the house.", 0),
                         {.text = std::string(kWeather), .start = contract_middle, .end = ends_[1]},
                         over_saying(" And then, and then, and then, and then, and then.", 2)};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "Monday", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2]});
}

TEST_F(SecondLook, AShortReplyStaysWhereWhisperStretchedItOverAQuieterTalker) {
  say({"agree", "yes", "weather"}, {1, 1, 0.1F}, {100ms, 500ms});
  // The reply's speech ends within half a second of where the question's segment ends.
  std::vector<HeardSpeech> heard = heard_speech();
  heard[1] = {starts_[1], starts_[1] + 400ms};
  const Transcript stretched{
      {.text = " Does everyone agree with the plan?", .start = 0s, .end = starts_[1]},
      {.text = " Yes.", .start = starts_[1], .end = end()}};
  const Transcript mended = look_again(stretched, heard);
  expect_said_at(mended, "plan", {0s});
  expect_said_at(mended, "Yes", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2]});
}

TEST_F(SecondLook, AShortReplyWhoseLettersLieInTheSentenceBeforeStays) {
  say({"dont_know", "no", "budget"}, {}, {800ms, 2s});
  // The detector hears a little more than the reply, as it does.
  const std::vector<HeardSpeech> heard{
      {0s, ends_[0]}, {starts_[1], ends_[1] + 600ms}, {starts_[2], end()}};
  const Transcript first{{.text = " I don't know what you mean.", .start = 0s, .end = ends_[0]},
                         {.text = std::string(kBudget), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(first, heard);
  expect_said_at(mended, "know", {0s});
  expect_said_at(mended, "No", {starts_[1]});
  expect_said_at(mended, "budget", {starts_[2]});
}

TEST_F(SecondLook, AReplyTwiceHalfASecondApartWrittenOnceComesOutTwice) {
  say({"yes", "yes", "budget"}, {}, {500ms, 1s});
  const Transcript once{{.text = " Yes.", .start = 0s, .end = ends_[1]},
                        {.text = std::string(kBudget), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(once, heard_speech());
  expect_said_at(mended, "Yes", {0s, starts_[1]});
  expect_said_at(mended, "budget", {starts_[2]});
}

TEST_F(SecondLook, AReplyUnderASegmentThatEndsLongAfterItsWordsStays) {
  say({"budget", "right", "weather"}, {}, {600ms, 1s});
  const Transcript late{{.text = std::string(kBudget), .start = 0s, .end = ends_[1]},
                        {.text = std::string(kWeather), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(late, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "Right", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2]});
}

TEST_F(SecondLook, ASentenceUnderASegmentWhoseLastWordsAreHeardOtherwiseAloneStays) {
  say({"budget", "agree", "weather"});
  // Whisper stretched the first sentence over the question after it, which it did not write, and
  // wrote its last words otherwise than they are heard alone.
  const Transcript first{
      {.text = " We need to approve the budget before the end of Monte Moss.", .end = ends_[1]},
      over_saying(kWeather, 2)};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "plan", {starts_[1]});
  expect_said_at(mended, "week", {starts_[2]});
}

TEST_F(SecondLook, ASentenceUnderTheSegmentBeforeItWhoseFirstWordIsHeardOnlyInContextStays) {
  say({"budget", "agree"});
  // Whisper stretched the first sentence over the question after it, which it did not write, and
  // began it with a word that it heard only with the text before to guide it.
  const Transcript first{{.text = " Therefore" + std::string(kBudget), .end = end()}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "Therefore We need", {0s});
  expect_said_at(mended, "plan", {starts_[1]});
}

TEST_F(SecondLook, ASentenceUnderTheSegmentAfterItWhoseLastWordsAreCutOffStays) {
  say({"weather", "budget"});
  // Whisper wrote only the second sentence, from where the first starts, and its times end before
  // its last words do: heard alone, the speech after the pause leaves them out.
  const Transcript first{{.text = std::string(kBudget), .end = ends_[1] - 1500ms}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "windy", {0s});
  expect_said_at(mended, "budget", {starts_[1]});
  EXPECT_THAT(text_of(mended), HasSubstr("end of the month")) << text_of(mended);
}

TEST_F(SecondLook, ASentenceBetweenTwoThatWhisperWroteAsOneStaysBetweenThem) {
  // The question follows the first sentence after a breath, too short to part two sayings, or
  // after a pause that parts them.
  for (const Duration after_the_first : {Duration(500ms), Duration(1s)}) {
    SCOPED_TRACE(to_millis(after_the_first));
    say({"weather", "agree", "jfk"}, {}, {after_the_first, 1s});
    // Whisper began the last sentence with the first one's last words, and jumped over the
    // question between them.
    const Duration last_words = 1700ms;
    const Transcript first{{.text = " The weather will be cold and windy", .end = last_words},
                           with_words({.text = " for the rest of the week." + std::string(kCountry),
                                       .start = last_words,
                                       .end = end()})};
    const Transcript mended = look_again(first, heard_speech());
    expect_said_at(mended, "windy", {0s});
    expect_said_at(mended, "plan", {starts_[1]});
    expect_said_at(mended, "fellow Americans", {starts_[2]});
    EXPECT_THAT(text_of(mended), HasSubstr("rest of the week")) << text_of(mended);
  }
}

TEST_F(SecondLook, ASegmentOfTwoSentencesIsPartedWhereTheFirstEndsThoughItsStartIsHeardOtherwise) {
  say({"agree", "budget"});
  // Whisper wrote both sentences as one. Alone, the first is heard with words of its own before
  // it and others at its start, as "and must last taken." for "was last taken.", but for its end.
  made_up_within_ = ends_[0] + 600ms;
  made_up_ = " And so does every one agree with the plan?";
  const Transcript first{with_words(
      {.text = " Does everyone agree with the plan?" + std::string(kBudget), .end = end()})};
  expect_the_same_words_where_said(first, {{"plan", 0s}, {"budget", starts_[1]}});
}

TEST_F(SecondLook, TheLastWordsOfASentenceUnderTheStartOfTheNextSegmentAreWrittenOnce) {
  say({"weather", "jfk"});
  // Whisper's times end the first sentence before its last words are said, and begin the next
  // segment there: heard alone, the speech before the pause under it says those words again.
  const Duration early = ends_[0] - 1200ms;
  const Transcript first{{.text = std::string(kWeather), .end = early},
                         with_words({.text = std::string(kCountry), .start = early, .end = end()})};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "week", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[1]});
}

TEST_F(SecondLook, ASentenceWhoseFirstWordsAreUnderTheSegmentsBeforeIsHeardWhole) {
  say({"weather", "budget", "jfk"});
  // Whisper's times for the second sentence begin after its first words, which the segment before
  // reaches over, and it stretched the sentence over the speech after it. Or it wrote the first
  // words apart, stamped a little late and so under the segment before too.
  const Duration late = starts_[1] + 700ms;
  const Duration slid = starts_[1] + 1500ms;
  const Transcript one{{.text = std::string(kWeather), .end = slid},
                       {.text = std::string(kBudget), .start = slid, .end = end()}};
  const Transcript two{
      {.text = std::string(kWeather), .end = late},
      {.text = " We need to approve", .start = late, .end = slid},
      {.text = " the budget before the end of the month.", .start = slid, .end = end()}};
  for (const Transcript& first : {one, two}) {
    SCOPED_TRACE(first.size());
    const Transcript mended = look_again(first, heard_speech());
    expect_said_at(mended, "windy", {0s});
    expect_said_at(mended, "We need to approve", {starts_[1]});
    expect_said_at(mended, "fellow Americans", {starts_[2]});
  }
}

TEST_F(SecondLook, ASentenceWrittenOverTheSpeechBeforeItIsHeardWhereItWasSaid) {
  say({"weather", "agree", "budget"});
  // Whisper wrote the question over the first sentence, and the last sentence over the question.
  const Transcript slid{
      over_saying(" Does everyone agree with the plan?", 0),
      with_words({.text = std::string(kBudget), .start = starts_[1], .end = end()})};
  const Transcript mended = look_again(slid, heard_speech());
  expect_said_at(mended, "windy", {0s});
  expect_said_at(mended, "plan", {starts_[1]});
  expect_said_at(mended, "budget", {starts_[2]});
}

TEST_F(SecondLook, ASentenceThatWhisperWritesOnTheEndOfTheOneBeforeComesOutOnce) {
  say({"budget", "agree", "jfk"});
  // Whisper jumped over the last two sentences. Decoded again, the second one is written on the
  // end of the first, whose time ends before the second is said.
  runs_on_ = "agree";
  const Transcript skipping{{.text = std::string(kBudget), .start = 0s, .end = end()}};
  const Transcript mended = look_again(skipping, heard_speech());
  const std::string text = text_of(mended);
  EXPECT_THAT(text, HasSubstr("month. Does everyone agree")) << text;
  EXPECT_EQ(text.find("agree"), text.rfind("agree")) << text;
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[2]});
}

TEST_F(SecondLook, ASentenceThatWhisperWritesOnTheStartOfTheNextOneComesOutOnce) {
  say({"budget", "weather"});
  // Whisper went round in a loop. Decoded again, the first sentence is written on the start of
  // the second, at the second's time, so that its own speech has no segment.
  Transcript looping;
  for (const Duration start : {0s, 2s, 4s}) {
    looping.push_back({.text = std::string(kBudget), .start = start, .end = start + 2s});
  }
  runs_late_ = "budget";
  const Transcript mended = look_again(looping, heard_speech());
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "weather", {0s});
}

TEST_F(SecondLook, AReplyWhoseSegmentBeginsOverTheQuestionBeforeItKeepsTheQuestion) {
  say({"agree", "yes", "budget"}, {}, {600ms, 1s});
  // Whisper wrote only the reply, from where the question starts.
  const Transcript early{{.text = " Yes.", .start = 0s, .end = ends_[1]},
                         {.text = std::string(kBudget), .start = starts_[2], .end = end()}};
  const Transcript mended = look_again(early, heard_speech());
  expect_said_at(mended, "plan", {0s});
  expect_said_at(mended, "Yes", {starts_[1]});
  expect_said_at(mended, "budget", {starts_[2]});
}

TEST_F(SecondLook, TheFirstWordsOfASentenceUnderTheSegmentBeforeItAreWrittenOnceWhereSaid) {
  // Whisper stamped the second sentence late, and the first one's segment runs on over its
  // first words.
  const Duration late = starts_[1] + 1200ms;
  const Transcript first{{.text = std::string(kBudget), .start = 0s, .end = late},
                         {.text = std::string(kCountry), .start = late, .end = end()}};
  const Transcript mended =
      expect_the_same_words_where_said(first, {{"budget", 0s}, {"And so", starts_[1]}});
  EXPECT_LT(mended.front().end, starts_[1]);
}

TEST_F(SecondLook, TheLastWordsOfASegmentSaidAfterAPauseStartWhereTheyWereSaid) {
  say({"jfk", "contract"});
  // Whisper wrote the first words of the second sentence on the end of the first one's segment,
  // after the pause between them.
  const Duration parted = starts_[1] + 1200ms;
  const Transcript first{
      with_words({.text = std::string(kCountry) + " Please send me the new", .end = parted}),
      with_words({.text = " contract on Monday morning.", .start = parted, .end = end()})};
  const Transcript mended = expect_the_same_words_where_said(
      first, {{"fellow Americans", 0s}, {"Please send me the new", starts_[1]}});
  for (const TranscriptSegment& segment : mended) {
    std::string words;
    for (const WordTiming& word : segment.words) words += word.text;
    EXPECT_EQ(words, segment.text);
  }
}

TEST_F(SecondLook, TheLastWordsOfASegmentSaidWithTheNextOnesFirstStartWhereTheyWereSaid) {
  say({"jfk", "contract"});
  // Whisper wrote the first words of the second sentence on the end of the first one's segment,
  // timed them after the pause, and ended the segment just after the second sentence began.
  const Duration ended = starts_[1] + 400ms;
  TranscriptSegment first_one = with_words(over_saying(kCountry, 0));
  first_one.text += " Please send";
  first_one.end = ended;
  first_one.words.push_back({" Please", starts_[1], starts_[1] + 200ms});
  first_one.words.push_back({" send", starts_[1] + 200ms, ended});
  const Transcript first{first_one, with_words({.text = " me the new contract on Monday morning.",
                                                .start = ended,
                                                .end = end()})};
  expect_the_same_words_where_said(first, {{"fellow Americans", 0s}, {"Please send", starts_[1]}});
}

TEST_F(SecondLook, TheLastWordOfASegmentTimedInThePauseAfterItStartsWhereItWasSaid) {
  say({"jfk", "contract"}, {}, {2s});
  // Whisper wrote the first word of the second sentence on the end of the first one's segment,
  // timed it in the pause after that, ended the segment there, and began the next one late.
  const Duration ended = ends_[0] + 1s;
  TranscriptSegment first_one = with_words(over_saying(kCountry, 0));
  first_one.text += " Please";
  first_one.end = ended;
  first_one.words.push_back({" Please", ended - 300ms, ended});
  const Transcript first{first_one,
                         with_words({.text = " send me the new contract on Monday morning.",
                                     .start = starts_[1] + 500ms,
                                     .end = end()})};
  expect_the_same_words_where_said(first, {{"fellow Americans", 0s}, {"Please", starts_[1]}});
}

TEST_F(SecondLook, TheFirstWordsOfASegmentThatEndTheSentenceBeforeStayWhereTheyWereSaid) {
  say({"contract", "jfk"});
  // Whisper wrote the last words of the first sentence at the start of the second one's segment,
  // and timed them before the pause.
  const Duration written = ends_[0] - 1s;
  TranscriptSegment second = with_words(over_saying(kCountry, 1));
  second.text = " Monday morning." + second.text;
  second.start = written;
  second.words.insert(second.words.begin(), {{" Monday", written, written + 500ms},
                                             {" morning.", written + 500ms, ends_[0]}});
  const Transcript first{
      with_words({.text = " Please send me the new contract on", .end = written}), second};
  expect_the_same_words_where_said(first,
                                   {{"Monday morning", written}, {"fellow Americans", starts_[1]}});
}

TEST_F(SecondLook, SayingsWrittenAsOneSegmentArePartedWhereEachWasSaid) {
  // Whisper wrote sayings a second apart as one segment, its words timed evenly over them: a
  // sentence said twice, and three sentences, each after the first shorter than the words before
  // it, so that no side of a pause holds them all.
  struct Case {
    std::initializer_list<std::string_view> names;
    std::vector<std::string_view> texts;
    /// Words of each sentence, and which of the sayings said them.
    std::vector<std::pair<std::string_view, std::vector<std::size_t>>> said_by;
  };
  const Case cases[] = {
      {{"contract", "contract"}, {kContract, kContract}, {{"Monday", {0, 1}}}},
      {{"contract", "budget", "weather"},
       {kContract, kBudget, kWeather},
       {{"Monday", {0}}, {"budget", {1}}, {"week", {2}}}},
  };
  for (const Case& one : cases) {
    say(one.names);
    std::string text;
    for (const std::string_view part : one.texts) text += part;
    const Transcript first{with_words({.text = text, .end = end()})};
    const Transcript mended = look_again(first, heard_speech());
    EXPECT_EQ(text_of(mended), text_of(first));
    for (const auto& [words, sayings] : one.said_by) {
      std::vector<Duration> starts;
      for (const std::size_t i : sayings) starts.push_back(starts_[i]);
      expect_said_at(mended, words, starts);
    }
    expect_words_begin_with_their_segments(mended);
  }
}

TEST_F(SecondLook, AWordSaidBeforeAPauseAndWrittenWithTheSentenceAfterItStaysBeforeIt) {
  say({"right", "budget"}, {}, {3s});
  // Whisper wrote a reply and the sentence after it as one segment from the reply on, its words
  // timed evenly over both; and so with quotes, one of which it wrote apart from the word it
  // closes.
  for (const std::string& text : {" Right." + std::string(kBudget),
                                  " \"Right. \" \"" + std::string(kBudget.substr(1)) + "\""}) {
    const Transcript first{with_words({.text = text, .end = end()})};
    expect_the_same_words_where_said(first, {{"Right", 0s}, {"budget", starts_[1]}});
  }
}

TEST_F(SecondLook, ASentenceWrittenOtherwiseWithTheNextAfterAPauseStaysBeforeThePause) {
  say({"agree", "budget"}, {}, {2s});
  // Whisper wrote the question otherwise than it is heard alone, in as many words or parted into
  // others, and the sentence after the pause with it as one segment, its words timed evenly over
  // both.
  for (const std::string_view question :
       {" Do all of you accept this plan?", " Doze evry one a grease with the plant?"}) {
    const Transcript first{
        with_words({.text = std::string(question) + std::string(kBudget), .end = end()})};
    expect_the_same_words_where_said(first, {{"plan", 0s}, {"budget", starts_[1]}});
  }
}

TEST_F(SecondLook, WhatWhisperAloneWritesAfterTheSpeechBeforeAPauseLeavesTheSentenceBeforeIt) {
  say({"agree", "budget"}, {}, {2s});
  // Whisper wrote the question and the sentence after the pause as one segment. Read alone, the
  // speech before the pause comes out as the question, and in the quiet after it Whisper writes
  // the question again after words of its own, or a word that begins the next sentence.
  const Transcript first{with_words(
      {.text = " Does everyone agree with the plan?" + std::string(kBudget), .end = end()})};
  for (const char* after : {" I said, does everyone agree with the plan?", " We."}) {
    says_after_its_last_ = after;
    expect_the_same_words_where_said(first, {{"agree", 0s}, {"We need", starts_[1]}});
  }
}

TEST_F(SecondLook, ASentencesLastWordsWithTheFirstTimedOverThePauseAfterThemStayBeforeIt) {
  say({"agree", "budget"}, {}, {2s});
  // Whisper ended the question's segment before its last words, and wrote them with the sentence
  // after the pause, the first of them timed from where it was said to where that sentence begins.
  const Transcript first{
      with_words({.text = " Does everyone agree", .end = 1100ms}),
      with_first_word_until(
          {.text = " with the plan?" + std::string(kBudget), .start = 1100ms, .end = end()},
          starts_[1])};
  expect_the_same_words_where_said(first, {{"plan?", 1100ms}, {"We need", starts_[1]}});
}

TEST_F(SecondLook, ASentenceWhoseLastWordIsWrittenOtherwiseWithTheNextStaysBeforeThePause) {
  say({"agree", "budget"}, {}, {2s});
  // Whisper wrote the question's last word as a longer one than it is heard alone, and the
  // sentence after the pause with it as one segment. What follows the question is the sentence
  // after the pause, not that word too.
  const Transcript first{with_words(
      {.text = " Does everyone agree with the internationalisation?" + std::string(kBudget),
       .end = end()})};
  expect_the_same_words_where_said(first, {{"agree", 0s}, {"budget", starts_[1]}});
}

TEST_F(SecondLook, TwoSentencesWrittenAsOneOverTheSecondsSpeechStartWhereEachWasSaid) {
  say({"contract", "budget"});
  // Whisper wrote both sentences as one segment, stamped where the second was said, and gave the
  // first one's speech none. Heard again, the words are the same, and each has its own time.
  const Transcript first{with_words(
      {.text = std::string(kContract) + std::string(kBudget), .start = starts_[1], .end = end()})};
  const Transcript mended =
      expect_the_same_words_where_said(first, {{"Monday", 0s}, {"budget", starts_[1]}});
  expect_words_begin_with_their_segments(mended);
}

TEST_F(SecondLook, ASegmentBegunInThePauseBeforeItsSentenceStartsWhereItWasSaid) {
  say({"budget", "jfk"}, {}, {3s});
  // Whisper began the second sentence's segment where the first one's ended, 3 s before it was
  // said.
  const Transcript first{over_saying(kBudget, 0),
                         {.text = std::string(kCountry), .start = ends_[0], .end = end()}};
  const Transcript mended =
      expect_the_same_words_where_said(first, {{"budget", 0s}, {"fellow Americans", starts_[1]}});
  EXPECT_GT(mended.back().start, ends_[0] + 2s);

  // The first sentence's fading end, which the detector hears run on into the second's segment,
  // is no start of the second sentence.
  std::vector<HeardSpeech> fading = heard_speech();
  fading.front().end += 300ms;
  expect_said_at(look_again(first, fading), "fellow Americans", {starts_[1]});

  // Where the detector hears the sentence begin only after its first words, those words, heard
  // alone, keep its start.
  std::vector<HeardSpeech> late = heard_speech();
  late.back().begin += 1500ms;
  const Transcript said_at_once{over_saying(kBudget, 0), over_saying(kCountry, 1)};
  EXPECT_EQ(look_again(said_at_once, late), said_at_once);
}

TEST_F(SecondLook, TheFirstSoundsOfTheNextSentenceUnderASegmentsEndAreLeftToIt) {
  say({"budget", "jfk"}, {}, {1300ms});
  // Whisper ended the first sentence's segment a little into the next sentence. That bit of
  // speech is no saying of its own: heard alone, a model may make up words for it.
  const Duration into_the_next = starts_[1] + 270ms;
  const Transcript first{{.text = std::string(kBudget), .start = 0s, .end = into_the_next},
                         {.text = std::string(kCountry), .start = into_the_next, .end = end()}};
  EXPECT_EQ(look_again(first, heard_speech()), first);
  EXPECT_EQ(decoded_, 0);
}

TEST_F(SecondLook, ATextThatListeningAgainDoesNotHearStaysInOrderWhateverItsScript) {
  quiet_before(3s);
  // Whisper wrote a sentence over the quiet and the speech of two, and decoded again they say
  // other words: the sentence may have been said in the quiet, too softly for decoding alone.
  for (const std::string_view text :
       {" The meeting is adjourned until next week.", "我们需要在月底前批准预算。"}) {
    const Transcript first{{.text = std::string(text), .start = 0s, .end = end()}};
    const Transcript mended = look_again(first, heard_sayings());
    EXPECT_EQ(starts_of(mended, text).size(), 1) << text_of(mended);
    EXPECT_LT(to_seconds(starts_of(mended, text).front()), to_seconds(starts_[0]));
    expect_said_at(mended, "budget", {starts_[0]});
    expect_said_at(mended, "fellow Americans", {starts_[1]});
  }
}

TEST_F(SecondLook, ATextThatListeningAgainDoesNotHearGoesBackBeforeTheSentencesWrittenAfterIt) {
  say({"agree", "think", "jfk"}, {}, {300ms, 1s});
  // Whisper's times slid: the reply was stamped a little into the next sentence, and that one
  // later still. Decoded again, the reply is not heard, and the sentence starts just before the
  // reply's time.
  missed_ = {starts_[1], ends_[1]};
  const Duration slid = starts_[2] + 300ms;
  const Transcript first{
      {.text = " Does everyone agree with the plan?", .start = 0s, .end = ends_[0]},
      {.text = " \"Do you think so?\" he asked.", .start = slid, .end = slid + 5s},
      {.text = std::string(kCountry), .start = slid + 5s, .end = end()}};
  const Transcript mended = look_again(first, heard_speech());
  expect_said_at(mended, "plan", {0s});
  expect_said_at(mended, "think so", {starts_[1]});
  expect_said_at(mended, "fellow Americans", {starts_[2]});
}

TEST_F(SecondLook, ATextWhoseSpeechWasAllHeardAsOtherWordsIsNotPutBack) {
  // After a loop, Whisper wrote an earlier sentence again over speech that decoding again hears
  // as the words of another: it has no speech of its own left.
  const Transcript first{
      {.text = std::string(kBudget), .start = 0s, .end = ends_[0]},
      {.text = " I tell thee the truth.", .start = starts_[1] + 2s, .end = end()}};
  const Transcript mended = look_again(first, heard_sayings());
  EXPECT_THAT(starts_of(mended, "truth"), ::testing::IsEmpty()) << text_of(mended);
  expect_said_at(mended, "budget", {0s});
  expect_said_at(mended, "fellow Americans", {starts_[1]});
}

TEST_F(SecondLook, ATextWrittenOverTheSpeechOfAnotherIsNotPutBackIntoThePauseAfterIt) {
  say({"budget", "jfk", "weather"}, {}, {1s, 4s});
  // Whisper wrote words that nobody said over the end of a sentence, and nobody speaks in the
  // pause after it: there is room for them, but no speech.
  const Transcript first{
      over_saying(kBudget, 0),
      {.text = " I tell thee the truth.", .start = starts_[1] + 2s, .end = ends_[1]},
      over_saying(kWeather, 2)};
  const Transcript mended = look_again(first, heard_speech());
  EXPECT_THAT(starts_of(mended, "truth"), ::testing::IsEmpty()) << text_of(mended);
  expect_said_at(mended, "fellow Americans", {starts_[1]});
  expect_said_at(mended, "windy", {starts_[2]});
}

}  // namespace
}  // namespace dorsk::file_transcription
