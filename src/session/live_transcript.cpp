/*
 * Collects a session's final segments under a generation number that decides whose words are still
 * accepted. `begin` issues the number; once `advance_generation` moves on, `append_final_segment`
 * refuses the old session, whose segments can then go through `deliver_late` to a callback until
 * `end_late`. Where both locks are needed, `late_` is taken before `state_`, and `state_` is free
 * again when a callback runs, so the callback may append here.
 */
#include "session/live_transcript.h"

#include <algorithm>

#include "session/snapshot.h"

namespace dorsk::session {

LiveTranscript::Generation LiveTranscript::begin(std::optional<std::string> recording_id,
                                                 bool confidential) {
  const auto state = state_.lock_ignoring_poison();
  state->in_use = true;
  state->confidential = confidential;
  // The content keeps its own copy of the number. If this returns 5 and `advance_generation` makes
  // it 6, a segment of 5 fails `append_final_segment` but still passes `append_late_segment`,
  // which compares with the content.
  state->content = {.session = ++state->generation, .recording_id = std::move(recording_id)};
  return state->generation;
}

void LiveTranscript::release() { state_.lock_ignoring_poison()->in_use = false; }

void LiveTranscript::forget_if_released() {
  const auto state = state_.lock_ignoring_poison();
  if (!state->in_use) state->content = {};
}

void LiveTranscript::advance_generation() { ++state_.lock_ignoring_poison()->generation; }

bool LiveTranscript::is_current(Generation generation) const {
  return state_.lock_ignoring_poison()->generation == generation;
}

bool LiveTranscript::append_final_segment(Generation generation, const TranscriptSegment& segment) {
  const auto state = state_.lock_ignoring_poison();
  if (state->generation != generation) return false;
  state->content.segments.push_back(segment);
  return true;
}

void LiveTranscript::set_late_delivery(LateDelivery deliver, LateEnded ended) {
  *late_.lock_ignoring_poison() = {std::move(deliver), std::move(ended)};
}

void LiveTranscript::begin_late(Generation session) {
  state_.lock_ignoring_poison()->stopping.insert(session);
}

void LiveTranscript::end_late(Generation session, LateEnd how) {
  const auto late = late_.lock_ignoring_poison();
  // A second call erases nothing and so reports nothing. Holding `late_` makes this wait for a
  // delivery in progress.
  if (!state_.lock_ignoring_poison()->stopping.erase(session)) return;
  if (late->ended) late->ended(session, how);
}

bool LiveTranscript::may_deliver(Generation session) const {
  const auto state = state_.lock_ignoring_poison();
  return state->generation == session || state->stopping.contains(session);
}

void LiveTranscript::deliver_late(Generation generation, const TranscriptSegment& segment) {
  const auto late = late_.lock_ignoring_poison();
  // Tested with `late_` held, so `end_late` cannot come between the test and the call. The
  // callback must not call `end_late` or `set_late_delivery`, which need that lock.
  if (!state_.lock_ignoring_poison()->stopping.contains(generation)) return;
  if (late->deliver) late->deliver(generation, segment);
}

bool LiveTranscript::append_late_segment(Generation generation, const TranscriptSegment& segment) {
  const auto state = state_.lock_ignoring_poison();
  if (state->content.session != generation) return false;
  state->content.segments.push_back(segment);
  return true;
}

void LiveTranscript::append_restored_segment(const std::string& recording_id,
                                             const std::string& origin,
                                             const TranscriptSegment& segment) {
  const auto state = state_.lock_ignoring_poison();
  TranscriptSnapshot& content = state->content;
  // A session without a recording has no id to match, so it takes no restored text.
  if (content.recording_id != recording_id || std::ranges::count(content.origins, origin)) return;
  content.segments.push_back(segment);
  content.origins.push_back(origin);
}

Result<> LiveTranscript::check(const State& state) {
  if (state.confidential) return fail("psychology_library_blocked");
  return {};
}

Result<> LiveTranscript::check_not_confidential() const { return check(*state_.lock()); }

Result<TranscriptSnapshot> LiveTranscript::snapshot() const {
  State copy = state_.get();
  TRY(check(copy));
  sort_by_start(copy.content.segments);
  return std::move(copy.content);
}

Transcript LiveTranscript::take_confidential() {
  const auto state = state_.lock_ignoring_poison();
  // The emptied content has session 0, which `begin` does not hand out from a counter that starts
  // at 1, so late segments of the sealed session are refused.
  Transcript segments = std::exchange(state->content, {}).segments;
  state->confidential = false;
  sort_by_start(segments);
  return segments;
}

}  // namespace dorsk::session
