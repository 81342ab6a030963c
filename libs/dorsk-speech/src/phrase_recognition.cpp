/*
 * Cuts incoming audio into phrases and has the engine transcribe each finished one as a final
 * result. While a phrase is still being spoken, what there is of it is transcribed again now and
 * then and reported as not final. Time here is counted from the samples received, not taken from a
 * clock.
 */
#include "dorsk/speech/phrase_recognition.h"

#include "dorsk/audio/dsp.h"
#include "dorsk/core/annotations.h"
#include "dorsk/core/spoken_text.h"

namespace dorsk::speech {
namespace {

constexpr Duration kBetweenVolatileResults = 1s;

CoreResult<std::string> text_of(OfflineEngine& engine, SpeechChunk phrase) {
  audio::normalize_speech_level(phrase.samples);
  const Transcript heard = TRY(engine.transcribe(phrase.samples, kSpeechRate));
  std::string text;
  for (const TranscriptSegment& segment : heard) {
    append_spoken_text(text, without_annotations(segment.text));
  }
  return text;
}

}  // namespace

CoreResult<> recognise_phrases(Segmenter& segmenter, OfflineEngine& engine, Channel<Samples>& input,
                               const Analyzer::ResultSink& report, const std::stop_token& stop) {
  const auto report_finals = [&](std::vector<SpeechChunk> phrases) -> CoreResult<> {
    for (SpeechChunk& phrase : phrases) report(TRY(text_of(engine, std::move(phrase))), true);
    return {};
  };
  Duration position{};
  Duration last_volatile{};
  while (const auto block = input.receive(stop)) {
    if (stop.stop_requested()) break;
    const Duration length = samples_to_duration(block->size());
    TRY(report_finals(segmenter.accept(*block, position, length)));
    position += length;

    // Outside speech the mark moves along, so a phrase gets its first volatile result only after a
    // second of its own audio.
    if (!segmenter.is_speaking()) last_volatile = position;
    // Volatile results are optional work: they are skipped while blocks are waiting or once the
    // input is closed.
    const bool has_time = input.size() == 0 && !input.closed();
    if (!has_time || position - last_volatile < kBetweenVolatileResults) continue;
    last_volatile = position;
    if (auto phrase = segmenter.current()) report(TRY(text_of(engine, std::move(*phrase))), false);
  }
  // A stop drops the unfinished phrase, whereas the end of the input makes it a final one.
  if (stop.stop_requested()) return {};
  return report_finals(segmenter.flush());
}

}  // namespace dorsk::speech
