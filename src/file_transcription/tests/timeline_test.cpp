/*
 * Checks the timeline arithmetic around transcription with made-up samples and cues, so no engine
 * runs and the expected times can be worked out by hand. Two clocks are in play: gate_speech drops
 * long silences and returns spans that tie gated time to recording time, and
 * restore_recording_times uses such spans to map cues back. keep_to_heard_speech and
 * end_in_silence_after_words instead take cues already in recording time and move their edges
 * against the stretches where speech was heard. Sample offsets assume 16,000 samples a second.
 */
#include "dorsk/core/accumulating_segmenter.h"
#include "dorsk/testing/testing.h"
#include "file_transcription/silence_gate.h"
#include "file_transcription/speaker_labels.h"
#include "file_transcription/windows.h"

namespace dorsk::file_transcription {
namespace {

TEST(SplitFileWindows, CutsAtTheQuietestMomentNearThirtySeconds) {
  Samples samples(1'000'000, 0.5F);
  std::fill_n(samples.begin() + 100'000, 320, 0.0F);  // Too early to count.
  std::fill_n(samples.begin() + 484'000, 320, 0.1F);
  std::vector<std::size_t> sizes;
  for (const SampleView window : split_file_windows(samples)) sizes.push_back(window.size());
  // A cut is sought from 29.5 s on, sample 472,000, so the quieter dip at 100,000 is passed over.
  // The second window is equally loud throughout and is cut at the earliest allowed point; the
  // sizes must add up to the whole input.
  EXPECT_THAT(sizes, ::testing::ElementsAre(484'000, 472'000, 44'000));
  EXPECT_THAT(split_file_windows({}), ::testing::IsEmpty());
}

TEST(RestoreRecordingTimes, ASmallErrorDoesNotStretchACueOverTheSilence) {
  // Each span holds recording start, gated start and length, so gated 3 s is both 13 s and 60 s in
  // the recording.
  const std::vector<pipeline::GatedSpan> spans{{10s, 0s, 3s}, {60s, 3s, 3s}, {90s, 6s, 3s}};
  Transcript cues{{.words = {{"late", 2900ms, 3200ms}}, .start = 0s, .end = 3200ms},
                  {.start = 2800ms, .end = 6s},
                  {.start = 4s, .end = 8s}};
  restore_recording_times(cues, spans);
  // The first cue runs 200 ms past the seam and is held at 13 s; the second starts 200 ms before
  // it and moves to 60 s. The third covers seconds on both sides, so it does span the cut: 4 s
  // becomes 61 s and 8 s becomes 92 s.
  EXPECT_EQ(cues, (Transcript{{.words = {{"late", 12900ms, 13s}}, .start = 10s, .end = 13s},
                              {.start = 60s, .end = 63s},
                              {.start = 61s, .end = 92s}}));
}

// Silence with a constant tone in each given range. Ranges must lie within `length`, as the fills
// are not bounds-checked.
Samples with_tones(Duration length, std::initializer_list<std::pair<Duration, Duration>> tones) {
  Samples samples(duration_to_samples(length));
  for (const auto& [from, to] : tones)
    std::fill(samples.begin() + duration_to_samples(from),
              samples.begin() + duration_to_samples(to), 0.5F);
  return samples;
}

TEST(GateSpeech, KeepsSomeOfTheRecordingAroundEachStretchAndJoinsWhatThenTouches) {
  const Samples recording = with_tones(12s, {{2s, 3s}, {3600ms, 4s}, {10s, 11s}});
  AccumulatingSegmenter segmenter({.threshold = 0.1F}, 300ms);
  const GatedSpeech gated = gate_speech(segmenter, recording, {});

  using pipeline::GatedSpan;
  // Each stretch keeps 800 ms before and 400 ms after it. The first tone is thus kept to 3.4 s and
  // the second from 2.8 s, so they merge into 1.2 s to 4.4 s.
  EXPECT_EQ(gated.spans, (std::vector<GatedSpan>{{1200ms, 0s, 3200ms}, {9200ms, 3200ms, 2200ms}}));
  EXPECT_THAT(gated.heard,
              ::testing::ElementsAre(::testing::FieldsAre(2s, 4s), ::testing::FieldsAre(10s, 11s)));
  const SampleView all(recording);
  Samples expected(all.begin() + 19'200, all.begin() + 70'400);
  expected.insert(expected.end(), all.begin() + 147'200, all.begin() + 182'400);
  EXPECT_EQ(gated.samples, expected);

  // Whisper ends a segment in the next speech and starts one in the last: each stays on its own
  // side of the silence.
  Transcript cues{
      {.words = {{" early", 1200ms, 2s}}, .start = 1200ms, .end = 4400ms},
      {.start = 10200ms, .end = 11400ms},
      {.words = {{" on", 3s, 4s}, {" next", 10500ms, 10700ms}}, .start = 2s, .end = 10700ms},
      {.start = 3400ms, .end = 11s}};
  // Cues may reach 400 ms before and 300 ms after a heard stretch. The third cue shares 2 s with
  // the first stretch and 0.7 s with the second, so it stays with the first, and its stray word
  // shrinks to nothing at 4.3 s.
  keep_to_heard_speech(cues, gated.heard);
  EXPECT_EQ(cues,
            (Transcript{
                {.words = {{" early", 1600ms, 2s}}, .start = 1600ms, .end = 4300ms},
                {.start = 10200ms, .end = 11300ms},
                {.words = {{" on", 3s, 4s}, {" next", 4300ms, 4300ms}}, .start = 2s, .end = 4300ms},
                {.start = 9600ms, .end = 11s}}));

  // The tones, at 0.5, never reach this threshold.
  AccumulatingSegmenter deaf({.threshold = 1}, 300ms);
  EXPECT_THAT(gate_speech(deaf, recording, {}).spans, ::testing::IsEmpty());
}

TEST(GateSpeech, CutsOutNoSilenceShorterThanASecond) {
  // Kept around the speech, 2.4 s to 4.2 s would leave 0.8 s to cut.
  const Samples recording = with_tones(8s, {{2s, 3s}, {5s, 6s}});
  AccumulatingSegmenter segmenter({.threshold = 0.1F}, 300ms);
  const GatedSpeech gated = gate_speech(segmenter, recording, {});
  EXPECT_EQ(gated.spans, (std::vector<pipeline::GatedSpan>{{1200ms, 0s, 5200ms}}));
  EXPECT_EQ(gated.samples, Samples(recording.begin() + 19'200, recording.begin() + 102'400));
}

TEST(EndInSilenceAfterWords, ASegmentEndsOnTheSideOfASilenceWhereItsLastWordBegins) {
  // Silences from 4 s to 6 s and from 9 s to 11 s, their middles at 5 s and 10 s.
  const std::vector<HeardSpeech> heard{{0s, 4s}, {6s, 9s}, {11s, 14s}};
  struct Case {
    const char* what;
    Duration last_word;
    Duration end;
    Duration ended;
  };
  // An end moves to the middle of a silence only if the last word begins before that middle and
  // the end lies beyond the silence. From 7 s to 13 s, the silence from 9 s to 11 s is crossed,
  // giving 10 s.
  const Case cases[] = {
      {"stretched over the next speech", 3500ms, 8500ms, 5s},
      {"stretched over two more", 3500ms, 13s, 5s},
      {"stretched over the speech after its own", 7s, 13s, 10s},
      {"its last word in the next speech", 6200ms, 8500ms, 8500ms},
      {"its last word begun late in the silence", 5200ms, 8500ms, 8500ms},
      {"ending in the silence", 3500ms, 5800ms, 5800ms},
      {"ending where the next speech begins", 3500ms, 6s, 6s},
      {"in the last speech", 12s, 14s, 14s},
  };
  for (const auto& [what, last_word, end, ended] : cases) {
    Transcript segments{
        {.words = {{" first", 1s, 2s}, {" last", last_word, end}}, .start = 1s, .end = end}};
    end_in_silence_after_words(segments, heard);
    EXPECT_EQ(segments[0].end, ended) << what;
    EXPECT_EQ(segments[0].words.back().end, ended) << what;
    EXPECT_EQ(segments[0].words.front(), (WordTiming{" first", 1s, 2s})) << what;
  }

  // Without words nothing shows where its text ends, and without a cut nothing was cut.
  const Transcript untimed{{.start = 1s, .end = 8500ms}};
  Transcript segments = untimed;
  end_in_silence_after_words(segments, heard);
  EXPECT_EQ(segments, untimed);
  const Transcript one_stretch{{.words = {{" last", 3500ms, 8500ms}}, .start = 1s, .end = 8500ms}};
  segments = one_stretch;
  // A single stretch has no silence between stretches to end in.
  end_in_silence_after_words(segments, std::span(heard).first(1));
  EXPECT_EQ(segments, one_stretch);
}

TEST(LabelSpeakers, WordsInAPauseStayWithTheirNeighbours) {
  const std::vector<SpeakerTurn> turns{{1s, 2s, 0}, {3s, 4s, 0}, {5s, 6s, 1}};
  const TranscriptSegment heard{
      .words = {
          {" So", 0s, 1s}, {" I", 1s, 2s}, {" said", 2s, 3s}, {" no.", 3s, 4s}, {" Why?", 5s, 6s}}};
  // " said" falls between two turns of speaker 0 and " So" before any turn; both join that
  // speaker's segment, whose text loses its leading space.
  const Transcript labelled = label_speakers({heard}, turns);
  ASSERT_EQ(labelled.size(), 2U);
  EXPECT_EQ(std::tie(labelled[0].text, labelled[0].speaker), std::tuple("So I said no.", 0U));
  EXPECT_EQ(std::tie(labelled[1].text, labelled[1].speaker), std::tuple("Why?", 1U));
}

}  // namespace
}  // namespace dorsk::file_transcription
