/*
 * Holds a caller's audio back until the analyzer has its assets and its rate is known, then
 * resamples it into the stream that the analyzer reads. The held chunks, the converter and the
 * ended flag share one lock, which keeps held audio ahead of newer audio. A run closes with a null
 * text, preceded by an empty final result if it failed.
 */
#include "recognition_task.h"

#include "dorsk/base/log.h"

namespace dorsk::speech {

void RecognitionTask::enqueue_samples(AudioFrame chunk) {
  const auto intake = intake_.lock();
  if (intake->ended) return;
  if (intake->converter) {
    stream_.send(intake->converter->resample_frame(chunk));
    return;
  }
  std::size_t held = 0;
  for (const AudioFrame& earlier : intake->pending) held += earlier.samples.size();
  // The check comes before the chunk is added. With chunks of 8000 samples at 16 kHz, the fourth
  // finds 24000 held and is kept; the fifth finds 32000 and is dropped.
  if (held < std::size_t{2} * chunk.sample_rate) intake->pending.push_back(std::move(chunk));
}

void RecognitionTask::end_input() {
  const auto intake = intake_.lock();
  intake->ended = true;
  // Without a converter the held audio has not been sent yet, so `open_stream` closes the stream
  // after sending it.
  if (intake->converter) stream_.close();
}

void RecognitionTask::open_stream(std::uint32_t rate) {
  const auto intake = intake_.lock();
  audio::Resampler& converter = intake->converter.emplace(rate);
  for (const AudioFrame& chunk : std::exchange(intake->pending, {})) {
    stream_.send(converter.resample_frame(chunk));
  }
  if (intake->ended) stream_.close();
}

Result<> RecognitionTask::recognise(Analyzer& analyzer, const std::stop_token& stop) {
  TRY(analyzer.install_assets(stop));
  open_stream(analyzer.sample_rate());
  const auto report = [this](const std::string& text, bool is_final) {
    callback_(context_, text.c_str(), is_final);
  };
  return analyzer.analyze(stream_, report, stop);
}

void RecognitionTask::run_recognition(const AnalyzerFactory& analyzers, const std::string& locale,
                                      const std::stop_token& stop) {
  const auto ran = catch_panic([&] { return recognise(*analyzers(locale), stop); });
  // After a failure the caller may still be feeding; this makes `enqueue_samples` drop what comes.
  end_input();
  if (!ran || !*ran) {
    // The caller hears of no errors, so the log is the only place to look.
    kAppLog.warn("dorsk: on-device speech failed: {}", ran ? ran->error() : ran.error());
    callback_(context_, "", true);
  }
  callback_(context_, nullptr, true);
}

}  // namespace dorsk::speech
