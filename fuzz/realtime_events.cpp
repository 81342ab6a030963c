// Each line is one message of a provider; every protocol and mode reads them all.

#include "dorsk/base/text.h"
#include "fuzzing.h"
#include "realtime/pending_transcript.h"

using namespace dorsk;
using namespace dorsk::cloud;

namespace {

Dialect openai(RealtimeMode mode) { return openai_dialect({.mode = mode}); }

// Plays the messages through one transcript on a simulated clock, so the input alone decides the
// timing.
void converse(const Dialect& dialect, const std::vector<Json>& messages) {
  PendingTranscript pending(dialect.flush_rule);
  std::vector<std::string> completed;
  std::string handed_out;
  Instant now;
  for (const Json& message : messages) {
    const RealtimeEvent event = dialect.parse_realtime_event(message);
    if (event.kind == RealtimeEvent::Kind::TextDone) completed.push_back(event.text);
    pending.apply(event, now);
    if (event.text.size() % 2 == 0) continue;  // The next message comes before the next audio.
    // The text's length also sets the pause: 3 bytes move the clock on by 1.5 s, while an even
    // length, 0 included, skips this step.
    const StreamUpdate update = pending.next_update(now += 500ms * event.text.size());
    // Only final text is collected, as an interim update can still change.
    if (update.is_final) handed_out += update.text;
  }
  handed_out += pending.take_rest().value_or(StreamUpdate()).text;

  fuzzing::require(is_valid_utf8(handed_out));
  // No completed text may get lost, whatever the pauses; order and repeats are not checked.
  for (const std::string& text : completed) fuzzing::require(contains(handed_out, trim(text)));
}

}  // namespace

FUZZ(bytes) {
  using enum RealtimeMode;
  static const Dialect dialects[] = {openai(Transcription),    openai(Model),
                                     openai(Assist),           openai(Translation),
                                     speechmatics_dialect({}), gemini_dialect({})};
  std::vector<Json> messages;
  for (const std::string_view line : split(bytes, '\n')) {
    // Lines that are not JSON are dropped, so the rest still form a conversation.
    if (auto message = Json::parse(line)) messages.push_back(std::move(*message));
  }
  for (const Dialect& dialect : dialects) converse(dialect, messages);
}
