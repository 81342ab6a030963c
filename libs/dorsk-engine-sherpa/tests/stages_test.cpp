/*
 * Runs the stages around recognition on model files from the test assets: cutting speech at
 * pauses, removing noise, telling voices apart and diarizing a recording. Live stages get their
 * audio in small blocks, as they would from a microphone, and are checked by time, length or noise
 * level. The last tests fix which inputs are errors: silence, a stop request, and damaged or
 * foreign models.
 */
#include "dorsk/sherpa/stages.h"

#include <random>

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"
#include "known_voices.h"

namespace dorsk::sherpa {
namespace {

using namespace testing;

// Gives the folder, since the speaker functions look for their models in it by file name.
Path speaker_models() { return asset("toolkit/speakers/embedding.onnx").parent_path(); }

/// Like a microphone's: 10 ms each.
template <class Take>
void for_each_block(SampleView samples, Take take) {
  // 160 samples are 10 ms at 16 kHz. A shorter rest at the end is dropped.
  for (; samples.size() >= 160; samples = samples.subspan(160)) take(samples.first(160));
}

TEST(SileroSegmenter, ShowsSpeechInProgressAndCutsItAtPauses) {
  // Lays out silence up to 2 s, the first recording, silence up to 8 s, then the second recording
  // with no pause after it.
  Samples samples(2 * kSpeechRate);
  std::ranges::copy(speech("budget"), std::back_inserter(samples));
  samples.resize(8 * kSpeechRate);
  std::ranges::copy(speech("weather"), std::back_inserter(samples));

  const auto segmenter = must(create_silero_segmenter(asset("toolkit/silero_vad.onnx")));
  std::vector<SpeechChunk> chunks;
  std::optional<SpeechChunk> first_partial;
  for_each_block(samples, [&](SampleView block) {
    std::ranges::move(segmenter->accept(block, 0s, 10ms), std::back_inserter(chunks));
    if (!first_partial) first_partial = segmenter->current();
  });
  ASSERT_TRUE(first_partial);
  // The first partial appears once 0.4 s of speech is there.
  EXPECT_EQ(first_partial->samples.size(), 6400U);
  EXPECT_NEAR(to_seconds(first_partial->start), 2, 0.3);
  // Only the first recording has been followed by a pause. The second is still open, and `flush`
  // has to hand it out.
  ASSERT_EQ(chunks.size(), 1U);
  EXPECT_NEAR(to_seconds(chunks[0].start), 2, 0.3);

  EXPECT_TRUE(segmenter->is_speaking());
  EXPECT_NEAR(to_seconds(segmenter->flush().at(0).start), 8, 0.3);
  EXPECT_FALSE(segmenter->is_speaking());
}

TEST(SileroSegmenter, HearsAStreamAfterAResetAsIfItWereNew) {
  Samples samples(kSpeechRate);
  std::ranges::copy(speech("budget"), std::back_inserter(samples));
  samples.resize(samples.size() + kSpeechRate);
  // Notes the start and length of each chunk, so that two runs can be compared exactly.
  const auto heard = [&](Segmenter& segmenter, SampleView stream) {
    std::vector<std::pair<Duration, std::size_t>> chunks;
    const auto keep = [&](const std::vector<SpeechChunk>& finished) {
      for (const SpeechChunk& chunk : finished)
        chunks.emplace_back(chunk.start, chunk.samples.size());
    };
    for_each_block(stream, [&](SampleView block) { keep(segmenter.accept(block, 0s, 10ms)); });
    keep(segmenter.flush());
    return chunks;
  };
  const Path model = asset("toolkit/silero_vad.onnx");
  const auto fresh = must(create_silero_segmenter(model));
  const auto used = must(create_silero_segmenter(model));
  // Left in the middle of speech, at a later time than the stream to come.
  for_each_block(SampleView(samples).first(samples.size() / 2),
                 [&](SampleView block) { used->accept(block, 0s, 10ms); });
  used->reset();
  EXPECT_FALSE(used->is_speaking());
  const auto expected = heard(*fresh, samples);
  // Makes sure that the comparison below is not between two empty lists.
  ASSERT_EQ(expected.size(), 1U);
  EXPECT_EQ(heard(*used, samples), expected);
}

TEST(GtcrnDenoiser, RemovesNoiseFromLiveBlocksAndKeepsTheSpeechInPlace) {
  const Samples clean = speech("budget");
  Samples noisy = clean;
  // The fixed seed gives the same noise on every run.
  std::mt19937 random(1);
  for (float& sample : noisy) sample += std::normal_distribution<float>(0, 0.05F)(random);

  const auto denoiser = must(create_gtcrn_denoiser(asset("toolkit/gtcrn/gtcrn_simple.onnx")));
  Samples out;
  for_each_block(noisy, [&](SampleView block) {
    const Samples done = denoiser->process(block, kSpeechRate);
    // A failed ASSERT leaves only this lambda, so the blocks after it are still processed.
    ASSERT_EQ(done.size(), block.size());
    out.insert(out.end(), done.begin(), done.end());
  });
  // The output lags by the denoiser's delay. Without this cut, each sample would be compared with
  // the wrong one of `clean`.
  out.erase(out.begin(), out.begin() + denoiser->delay(kSpeechRate));

  // Works on a copy and takes the level of what differs from the clean speech. `samples` may be
  // shorter than `clean` but not longer.
  const auto error_db = [&](Samples samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] -= clean[i];
    return level_db(samples);
  };
  EXPECT_LT(error_db(out), error_db(noisy) - 5);
}

TEST(KnownVoices, OnlyLongStretchesOpenOrMoveAVoice) {
  KnownVoices voices(0.5F);
  EXPECT_EQ(voices.identify({5, 0, 0}, false), 0U);
  // A short stretch gets the nearest known voice, however unlike it is. The same vector from a
  // long stretch opens voice 1 on the next line.
  EXPECT_EQ(voices.identify({0, 1, 0}, false), 0U);
  EXPECT_EQ(voices.identify({0, 1, 0}, true), 1U);
  EXPECT_EQ(voices.identify({1, 1, 0}, false), 1U);  // The later of equals.
  // The cosine to {5, 0, 0} is 2/√13, about 0.55 and just over the threshold of 0.5, so this is
  // voice 0 and moves it.
  EXPECT_EQ(voices.identify({2, 0, 3}, true), 0U);
  // To {5, 0, 0} itself the cosine would be 1/√5, about 0.45, and a new voice would open.
  EXPECT_EQ(voices.identify({1, 0, 2}, true), 0U);  // Close only to where the last moved it.
  // A vector of zeros has no direction and resembles no voice, so a long stretch of it opens the
  // third.
  EXPECT_EQ(voices.identify({0, 0, 0}, true), 2U);
}

TEST(SpeakerIdentifier, KnowsAVoiceAgain) {
  const auto identifier = must(create_speaker_identifier(speaker_models()));
  std::vector<std::uint32_t> speakers;
  for (const char* name : {"budget", "weather", "contract", "garden"}) {
    speakers.push_back(must(identifier->embed(speech(name), kSpeechRate)));
  }
  // Numbers are given in the order in which voices are first heard: the first and third recordings
  // share one voice, the second and fourth the other.
  EXPECT_THAT(speakers, ::testing::ElementsAre(0, 1, 0, 1));
  EXPECT_EQ(error_of(identifier->embed({}, kSpeechRate)).message,
            "speaker embedding: Embedding extractor is not ready");
}

TEST(Diarization, SilenceIsAnErrorAndNothingIsNot) {
  // An empty recording gives an empty result, while a second of silence is an error.
  EXPECT_THAT(must(diarize_recording(speaker_models(), {})), ::testing::IsEmpty());
  EXPECT_EQ(error_of(diarize_recording(speaker_models(), Samples(kSpeechRate))).message,
            "diarization failed: No segments found or invalid pointer.");
}

TEST(Diarization, CanBeStopped) {
  const std::stop_source stop;
  // The stop is requested before the work starts, which must still end in the error and not in a
  // partial result.
  stop.request_stop();
  EXPECT_EQ(error_of(diarize_recording(speaker_models(), speech("jfk"), stop.get_token())).message,
            "diarization failed: cancelled");
}

TEST(ToolkitStages, ADamagedOrForeignFileIsAnError) {
  const std::string foreign = must(read_file(asset("toolkit/paraformer/model.int8.onnx")));
  // Nothing at all, the first 300 bytes of a graph, and a whole graph made for another task.
  for (const std::string& bytes : {std::string(), foreign.substr(0, 300), foreign}) {
    const TempDir dir;
    must(write_file(dir / "embedding.onnx", bytes));
    // The segmentation model is a good one, so the embedding model alone can make the diarization
    // fail.
    std::filesystem::copy(speaker_models() / "segmentation.onnx", dir.path());
    EXPECT_FALSE(create_speaker_identifier(dir.path()));
    EXPECT_FALSE(create_gtcrn_denoiser(dir / "embedding.onnx"));
    EXPECT_FALSE(create_silero_segmenter(dir / "embedding.onnx"));
    // The recording is empty, which is no error with good models: the models are thus checked even
    // when there is nothing to diarize.
    EXPECT_EQ(error_of(diarize_recording(dir.path(), {})).message,
              "diarization init: Failed to initialize offline speaker diarization");
  }
}

}  // namespace
}  // namespace dorsk::sherpa
