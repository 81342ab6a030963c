/*
 * Has the offline engine transcribe one window of speech and makes a single segment of the pieces,
 * placed on the recording's timeline. Partials and finals go the same way, but only a final gets a
 * speaker and adds to the context that the engine is given for later windows. That context lives
 * on between calls, so their order matters.
 */
#include "dorsk/pipeline/window_transcriber.h"

#include <algorithm>

#include "dorsk/audio/dsp.h"
#include "dorsk/base/environment.h"
#include "dorsk/base/text.h"
#include "dorsk/core/pcm.h"
#include "dorsk/core/spoken_text.h"

namespace dorsk::pipeline {
namespace {

constexpr std::size_t kContextChars = 224;

// An unset variable compares unequal to all four words and so leaves the context on.
bool context_wanted() {
  const auto setting = env_var("DORSK_LIVE_CONTEXT");
  return setting != "0" && setting != "no" && setting != "off" && setting != "false";
}

/// What is neither text nor time is the first piece's.
TranscriptSegment merge(Transcript pieces) {
  // Needs at least one piece; the caller returns before this when there are none.
  TranscriptSegment merged = std::move(pieces.front());
  for (const TranscriptSegment& piece : std::span(pieces).subspan(1)) {
    append_spoken_text(merged.text, piece.text);
    merged.words.insert(merged.words.end(), piece.words.begin(), piece.words.end());
    merged.start = std::min(merged.start, piece.start);
    merged.end = std::max(merged.end, piece.end);
  }
  return merged;
}

}  // namespace

WindowTranscriber::WindowTranscriber(std::unique_ptr<OfflineEngine> engine, Config config)
    : engine_(std::move(engine)), config_(std::move(config)), use_context_(context_wanted()) {}

CoreResult<std::optional<TranscriptSegment>> WindowTranscriber::transcribe_window(
    std::uint64_t seq, SourceKind kind, const SpeechChunk& chunk, bool is_final,
    std::function<bool()> cancelled) {
  Samples samples =
      is_final && config_.quantize_finals ? from_pcm16(to_pcm16(chunk.samples)) : chunk.samples;
  // Works on a copy: the speaker is later found from the chunk's samples at their own level.
  audio::normalize_speech_level(samples);

  // Only a partial carries `cancelled`, so a final cannot be broken off through it.
  const TranscribeRequest request =
      is_final ? TranscribeRequest{seq, TranscribeRequest::LiveWindow{kind}}
               : TranscribeRequest{seq, TranscribeRequest::LivePartial{kind, std::move(cancelled)}};
  Transcript pieces = TRY(engine_->transcribe_with(samples, kSpeechRate, request));
  engine_->end_window();
  if (pieces.empty()) return std::nullopt;

  TranscriptSegment segment = merge(std::move(pieces));
  // A text of mere punctuation, such as "...", counts as no speech and stays out of the context.
  if (std::ranges::none_of(to_chars(segment.text), is_alphanumeric)) return std::nullopt;
  // The engine counts from the start of the window: 0.5 s in a chunk that starts at 3 s becomes
  // 3.5 s.
  shift_segment(segment, chunk.start);
  segment.utterance = seq;
  segment.is_final = is_final;
  segment.source = kind;
  if (is_final) {
    assign_speaker(segment, chunk.samples);
    extend_context(segment.text);
  }
  return segment;
}

void WindowTranscriber::assign_speaker(TranscriptSegment& segment, SampleView samples) const {
  if (!config_.speaker_assigner) return;
  if (const auto speaker = config_.speaker_assigner->embed(samples, kSpeechRate)) {
    segment.speaker = *speaker;
  }
}

void WindowTranscriber::extend_context(std::string_view text) {
  if (!use_context_) return;
  append_spoken_text(context_, text);
  // Keeps only the newest characters, so the context does not grow with the length of the
  // recording.
  context_ = std::string(last_chars(context_, kContextChars));
  engine_->set_context(context_);
}

}  // namespace dorsk::pipeline
