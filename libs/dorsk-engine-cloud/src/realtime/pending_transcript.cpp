/*
 * Collects deltas and completed lines into utterances, and queues each one when the flush rule
 * says it is due. Events come in through apply; next_update hands out one queued utterance per
 * call, or a preview of the current one. Time matters only in next_update, since apply checks with
 * a quiet time of zero.
 */
#include "realtime/pending_transcript.h"

#include "dorsk/core/spoken_text.h"

namespace dorsk::cloud {
namespace {

constexpr Duration kEndOfUtterancePause = 1200ms;
constexpr Duration kOtherLinePatience = 2s;

}  // namespace

bool PendingTranscript::apply(const RealtimeEvent& event, Instant now) {
  using enum RealtimeEvent::Kind;
  switch (event.kind) {
    case TextDelta: text_.so_far += event.text; break;
    case AuxDelta: aux_.so_far += event.text; break;
    case TextDone: complete(text_, event.text); break;
    case AuxDone: complete(aux_, event.text); break;
    case Failed:
    case Error: finish_utterance(); return true;
    case Ignored: return false;
  }
  last_event_at_ = now;
  // With no quiet time AfterQuiet is never due here, and Paired needs both lines.
  if (!is_due(0s)) return false;
  finish_utterance();
  return true;
}

StreamUpdate PendingTranscript::next_update(Instant now) {
  // Under AfterQuiet, text last changed at 0 ms is still a preview at 1199 ms and final at 1200
  // ms.
  if (is_due(now - last_event_at_)) finish_utterance();
  if (finished_.empty()) return {text_.so_far, second_line(aux_.so_far)};
  StreamUpdate oldest = std::move(finished_.front());
  finished_.pop_front();
  return oldest;
}

std::optional<StreamUpdate> PendingTranscript::take_rest() {
  finish_utterance();
  std::string text;
  std::string aux;
  for (const StreamUpdate& utterance : std::exchange(finished_, {})) {
    append_spoken_text(text, utterance.text);
    append_spoken_text(aux, utterance.aux_text.value_or(""));
  }
  if (text.empty() && aux.empty()) return std::nullopt;
  return StreamUpdate{std::move(text), second_line(aux), true};
}

void PendingTranscript::complete(Line& line, const std::string& text) {
  // A line that is done twice belongs to the next utterance.
  if (line.done && (&line == &text_ || rule_ != FlushRule::OnFinal)) finish_utterance();
  // so_far is set too, because previews read it while the other line is awaited.
  line = {text, text};
}

bool PendingTranscript::is_due(Duration quiet) const {
  switch (rule_) {
    case FlushRule::AfterQuiet:
      return quiet >= kEndOfUtterancePause && !(text_.so_far.empty() && aux_.so_far.empty());
    case FlushRule::Paired:
      return quiet >= kOtherLinePatience ? text_.done || aux_.done : text_.done && aux_.done;
    case FlushRule::OnFinal: break;
  }
  return text_.done.has_value();
}

std::optional<std::string> PendingTranscript::second_line(const std::string& text) const {
  if (rule_ == FlushRule::OnFinal || text.empty()) return std::nullopt;
  return text;
}

void PendingTranscript::finish_utterance() {
  // Queues even an empty utterance; take_rest drops a result with no text at all.
  finished_.push_back({text_.best(), second_line(aux_.best()), true});
  text_ = aux_ = {};
}

}  // namespace dorsk::cloud
