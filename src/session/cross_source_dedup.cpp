/*
 * Remembers the final system segments of the last few seconds and reports a microphone segment
 * whose text nearly matches one of them; a system segment is never reported itself.
 */
#include "session/cross_source_dedup.h"

#include <ranges>

namespace dorsk::session {
namespace {

constexpr Duration kWindow = 5s;
/// Both sides may well say "yes".
constexpr std::size_t kShortestCompared = 6;
constexpr float kSimilarity = 0.8F;

}  // namespace

bool CrossSourceDedup::is_repeat(const TranscriptSegment& segment) {
  NormalizedText text = normalize_text(segment.text);
  const auto state = state_.lock_ignoring_poison();
  auto& recent = state->recent;
  state->latest_end = std::max(state->latest_end, segment.end);
  // A final that ended at 10 s goes once some segment ends after 15 s. `latest_end` never falls,
  // so an older segment that arrives late does not move the window back.
  while (!recent.empty() && saturating_add(recent.front().end, kWindow) < state->latest_end) {
    recent.pop_front();
  }

  if (text.size() < kShortestCompared) return false;
  if (segment.source == SourceKind::Mic) {
    return find_near_duplicate(recent | std::views::transform(&Heard::text), text, kSimilarity);
  }
  if (segment.source == SourceKind::System && segment.is_final) {
    recent.push_back({segment.end, std::move(text)});
  }
  return false;
}

}  // namespace dorsk::session
