#include "file_transcription/speech_after_its_words.h"

#include <algorithm>
#include <iterator>

#include "dorsk/base/text.h"
#include "file_transcription/segment_parts.h"
#include "file_transcription/speech_measures.h"
#include "file_transcription/spoken_words.h"

namespace dorsk::file_transcription {

namespace {

/// How many of the last words of `segment` `heard`, the speech after the pause heard alone, says,
/// where the speech before the pause is no more than the rest of them take said slowly: its words
/// went on over it.
std::optional<std::size_t> its_last_words_in(const TranscriptSegment& segment,
                                             const GoingOn& going_on, std::string_view heard) {
  const auto before = words_before_ending(segment.text, heard);
  if (!before || going_on.speech_before > slowest_speech_of(*before)) return std::nullopt;
  return last_words_heard_as(segment.text, heard);
}

/// How many words `heard` has, where `segment` ends with them as they stand, fewer than all of its
/// own, and the speech before the pause is no more than the rest of them take said slowly:
/// however few, heard alone after the pause they are no chance.
std::optional<std::size_t> its_last_words_as_they_stand(const TranscriptSegment& segment,
                                                        const GoingOn& going_on,
                                                        std::string_view heard) {
  const std::vector<NormalizedText> words = words_of(segment.text);
  const std::vector<NormalizedText> last = words_of(heard);
  if (last.empty() || last.size() >= words.size() ||
      !std::ranges::equal(last, std::span(words).last(last.size())))
    return std::nullopt;
  const std::span rest = std::span(words).first(words.size() - last.size());
  if (going_on.speech_before > slowest_speech_of(rest)) return std::nullopt;
  return last.size();
}

/// The texts of `heard` that say other words than `segment`.
Transcript unsaid_by(const TranscriptSegment& segment, const Transcript& heard) {
  Transcript unsaid;
  std::ranges::copy_if(heard, std::back_inserter(unsaid), [&](const TranscriptSegment& other) {
    return says_other_words_than(segment.text, other.text);
  });
  return unsaid;
}

/// Whether the speech from `cut` on is where the words of `next` begin, before Whisper's time for
/// them: heard alone up to the end of `next`, it begins with its words, and none of its own.
CoreResult<bool> begins_the_next(Listener& listener, Duration cut, const TranscriptSegment& next) {
  const Transcript joined = TRY(listener.decode_alone({cut, next.end}, Reading::only_the_audio));
  return begins_with_the_words_of(text_of(joined), next.text);
}

/// Whether `before`, the speech before a pause heard alone, says all the words of `segment`, to
/// its last, or all but the first of several, which Whisper may hear only with the text before to
/// guide it. Nearly the same letters are not enough: a side that left out the segment's last words
/// may have heard others a few letters longer.
bool says_all_before(const Transcript& before, const TranscriptSegment& segment) {
  const std::string text = text_of(before);
  if (!end_alike(text, segment.text)) return false;
  if (hear_the_same(text, segment.text)) return true;
  const std::vector<std::string_view> words = spaced_words(segment.text);
  if (words.size() < kSeveralWords) return false;
  std::string but_the_first;
  for (const std::string_view word : std::span(words).subspan(1)) but_the_first += word;
  return hear_the_same(text, but_the_first);
}

/// Whether `after`, the speech after a pause heard alone, says all the words of `segment`, from
/// its first.
bool says_all_after(const Transcript& after, const TranscriptSegment& segment) {
  const std::string text = text_of(after);
  return hear_the_same(text, segment.text) && begin_alike(text, segment.text);
}

/// Whether `after`, the speech after a pause heard alone, begins with the words of `segment` and
/// says no others, and `before`, the speech before the pause, is another saying: one that Whisper
/// did not write, under the segment's first times. Alone, the speech after may leave out the
/// segment's last words, where Whisper's times for it end before those do.
bool said_after_another_saying(const Transcript& before, const Transcript& after,
                               const TranscriptSegment& segment) {
  const std::string heard_after = text_of(after);
  return begins_with_the_words_of(heard_after, segment.text) &&
         !says_other_words_than(segment.text, heard_after) &&
         another_saying_than(segment, text_of(before));
}

/// Whether `before`, the speech before a pause heard alone, says nearly the letters of `segment`,
/// and `after`, the speech after it, is another saying: one that Whisper did not write, stretching
/// the segment over it. Whisper may have written the segment's last words otherwise than they are
/// heard alone, so they need not be alike.
bool said_before_another_saying(const Transcript& before, const Transcript& after,
                                const TranscriptSegment& segment) {
  return hear_the_same(text_of(before), segment.text) &&
         another_saying_than(segment, text_of(after));
}

/// What `heard` says before the words of `next`, which it ends with, taken word by word as the
/// last words are; none where it ends otherwise.
std::optional<std::string> said_before(const Transcript& heard, const TranscriptSegment& next) {
  const std::string text = text_of(heard);
  if (!words_before_ending(text, next.text)) return std::nullopt;
  const std::vector<NormalizedText> words = words_of(text);
  const std::size_t theirs = last_words_heard_as(text, next.text);
  if (theirs >= words.size()) return std::nullopt;
  std::string said;
  for (const NormalizedText& word : std::span(words).first(words.size() - theirs))
    said += " " + to_utf8(word);
  return said;
}

/// What stays of `segment`, whose speech after its pause runs on into `next`. That speech is heard
/// alone to the end of `next`; where it says the segment's last words before those of `next`,
/// they were said there, and the segment is parted before them. Otherwise it stays.
CoreResult<Transcript> parted_before_what_runs_into(Listener& listener,
                                                    const TranscriptSegment& segment,
                                                    const GoingOn& going_on,
                                                    const TranscriptSegment& next) {
  const Transcript heard =
      TRY(listener.decode_alone({middle_of(going_on.pause), next.end}, Reading::only_the_audio));
  const std::optional<std::string> first = said_before(heard, next);
  if (!first) return Transcript{segment};
  auto count = its_last_words_in(segment, going_on, *first);
  if (!count) count = its_last_words_as_they_stand(segment, going_on, *first);
  if (!count) return Transcript{segment};
  Transcript parted = parted_before_its_last(segment, *count, going_on.pause);
  // Said after a pause that lasts beyond the segment's end, they go where their speech begins,
  // for as long as they take said slowly, up to the next segment.
  if (parted.size() == 2 && going_on.pause.to > segment.end) {
    TranscriptSegment& last = parted.back();
    const Duration begins =
        std::max(going_on.pause.from, saturating_sub(going_on.pause.to, kLateOnset));
    move_segment_into(last, begins,
                      std::clamp(next.start, begins, begins + slowest_speech_of(last.text)));
  }
  return parted;
}

/// `segment` ended before `pause` and `next` begun with the speech after it, which says the first
/// words of `next`: Whisper stretched `segment` over them and stamped `next` late.
Transcript next_begun_after_the_pause(TranscriptSegment segment, TranscriptSegment next,
                                      Stretch pause) {
  move_segment_into(segment, segment.start, std::max(segment.start, pause.from));
  const Duration begins = std::max(pause.from, saturating_sub(pause.to, kLateOnset));
  if (begins < next.start) move_segment_into(next, begins, next.end);
  return {std::move(segment), std::move(next)};
}

}  // namespace

CoreResult<Transcript> heard_after_the_pause(Listener& listener, const TranscriptSegment& segment,
                                             const GoingOn& going_on) {
  return listener.decode_alone({middle_of(going_on.pause), segment.end}, Reading::only_the_audio);
}

bool says_only_its_last_words(const TranscriptSegment& segment, const GoingOn& going_on,
                              const Transcript& after) {
  return after.empty() || (unsaid_by(segment, after).empty() &&
                           its_last_words_in(segment, going_on, text_of(after)));
}

bool another_saying_than(const TranscriptSegment& segment, std::string_view heard) {
  return words_of(heard).size() >= kSeveralWords && says_other_words_than(segment.text, heard);
}

CoreResult<Mend> parted_after_its_words(Listener& listener, const Transcript& segments,
                                        const GoingOn& going_on, bool next_is_free) {
  const std::size_t index = going_on.index;
  const TranscriptSegment& segment = segments[index];
  const TranscriptSegment* next = index + 1 < segments.size() ? &segments[index + 1] : nullptr;
  const auto its_own = [&](Transcript kept) { return Mend{{index, index + 1}, std::move(kept)}; };
  if (going_on.after == After::the_next_ones_words)
    return its_own(TRY(parted_before_what_runs_into(listener, segment, going_on, *next)));
  const Duration cut = middle_of(going_on.pause);
  Transcript after = TRY(heard_after_the_pause(listener, segment, going_on));
  if (says_only_its_last_words(segment, going_on, after)) {
    if (after.empty()) return its_own({segment});
    return its_own(parted_before_its_last(
        segment, *its_last_words_in(segment, going_on, text_of(after)), going_on.pause));
  }
  if (next && !unsaid_by(segment, after).empty() && TRY(begins_the_next(listener, cut, *next))) {
    if (!next_is_free) return its_own({segment});
    return Mend{{index, index + 2}, next_begun_after_the_pause(segment, *next, going_on.pause)};
  }
  Transcript before = TRY(listener.decode_alone({segment.start, cut}, Reading::only_the_audio));
  Transcript kept;
  if (says_all_before(before, segment) || said_before_another_saying(before, after, segment)) {
    kept.push_back(fitted(segment, segment.start, going_on.pause.from));
    append(kept, std::move(after));
  } else if (says_all_after(after, segment) || said_after_another_saying(before, after, segment)) {
    kept = std::move(before);
    kept.push_back(fitted(segment, going_on.pause.to, segment.end));
  } else {
    kept.push_back(segment);
  }
  return its_own(std::move(kept));
}

}  // namespace dorsk::file_transcription
