#include "file_transcription/sayings_in_a_segment.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "file_transcription/segment_parts.h"
#include "file_transcription/speech_after_its_words.h"
#include "file_transcription/speech_measures.h"
#include "file_transcription/speech_under_segments.h"
#include "file_transcription/spoken_words.h"

namespace dorsk::file_transcription {

namespace {

/// The pauses between two sayings under `segment`, each with a word's worth of speech on either
/// side, after Whisper's times begin its first word: the words before one may end the saying
/// before, or be a saying of their own written with the next. Whisper may time the first word on
/// over the pause after it ("Anon." to where "What has happened to me?" begins).
std::vector<Stretch> pauses_between_its_sayings(const TranscriptSegment& segment,
                                                std::span<const HeardSpeech> heard) {
  std::vector<Stretch> between;
  if (segment.words.empty()) return between;
  const Stretch times{segment.start, segment.end};
  for (const Stretch pause : pauses_within(times, heard, kPauseBetweenSayings)) {
    if (speech_within({times.from, pause.from}, heard) >= kShortestWord &&
        speech_within({pause.to, times.to}, heard) >= kShortestWord &&
        segment.words.front().start < pause.from)
      between.push_back(pause);
  }
  return between;
}

/// Whether the speech after `pause` under `segment` could hold the words `rest`, said briskly or
/// slowly.
bool holds_the_rest(const TranscriptSegment& segment, Stretch pause,
                    std::span<const NormalizedText> rest, std::span<const HeardSpeech> heard) {
  const Duration after = speech_within({pause.to, segment.end}, heard);
  return after >= briskest_speech_of(rest) && after <= slowest_speech_of(rest);
}

/// Whether all the words of `rest`, a segment or its last part, were said after `pause`: the
/// speech after it could hold them, and heard alone to the end of `rest` it begins with them.
CoreResult<bool> all_said_after(Listener& listener, const TranscriptSegment& rest, Stretch pause,
                                std::span<const HeardSpeech> heard) {
  if (!holds_the_rest(rest, pause, words_of(rest.text), heard)) return false;
  const Transcript after =
      TRY(listener.decode_alone({middle_of(pause), rest.end}, Reading::only_the_audio));
  return begins_with_the_words_of(text_of(after), rest.text);
}

/// How many of the first sayings of `before`, the speech before `pause` heard alone from where
/// `rest` begins, say its first words, where those after them say other words: a saying of its
/// own, which Whisper did not write, between them and the rest of its words. None, where no saying
/// says its first words and all were said after the pause. All, where none says other words.
CoreResult<std::size_t> sayings_of_its_first_words(Listener& listener,
                                                   const TranscriptSegment& rest,
                                                   const Transcript& before, Stretch pause,
                                                   std::span<const HeardSpeech> heard) {
  const std::span sayings(before);
  const auto others_follow = [&](std::size_t own) {
    return another_saying_than(rest, text_of(sayings.subspan(own)));
  };
  for (std::size_t own = sayings.size() - 1; own > 0; --own) {
    if (others_follow(own) && words_after_beginning(rest.text, text_of(sayings.first(own))))
      return own;
  }
  if (others_follow(0) && !says_any_of_its_first_words(rest.text, text_of(before)) &&
      TRY(all_said_after(listener, rest, pause, heard)))
    return 0;
  return sayings.size();
}

/// How many of the first words of `text` Whisper wrote as a sentence, not all of them, of about as
/// many letters as `heard`; the nearest in length where several are. Alone, a model may part the
/// same speech into other words ("of code unto do so." for "of cold untiduzzo.").
std::optional<std::size_t> its_first_sentence_as_long_as(std::string_view text,
                                                         std::string_view heard) {
  const std::vector<std::string_view> spaced = spaced_words(text);
  const std::size_t letters = normalize_text(heard).size();
  const auto apart = [&](std::string_view first) {
    const std::size_t its = normalize_text(first).size();
    return its > letters ? its - letters : letters - its;
  };
  std::optional<std::size_t> nearest;
  std::size_t nearest_apart = 0;
  std::string first;
  for (std::size_t count = 1; count < spaced.size(); ++count) {
    first += spaced[count - 1];
    if (!ends_a_sentence(spaced[count - 1]) || !about_as_long(first, heard)) continue;
    if (nearest && apart(first) >= nearest_apart) continue;
    nearest = count;
    nearest_apart = apart(first);
  }
  return nearest;
}

/// The first words of a segment that the speech before a pause says, and the words after them.
struct FirstWords {
  std::size_t count;
  std::vector<NormalizedText> after;
};

/// The words of `rest` after its first `count`.
FirstWords after_its_first(const TranscriptSegment& rest, std::size_t count) {
  std::vector<NormalizedText> words = words_of(rest.text);
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count));
  return {count, std::move(words)};
}

/// How many of the first words of `rest`, a segment or its last part, `said` says, the speech
/// before a pause heard alone, and the words after them; none where it says all of them, or none.
/// Alone, it may hear them a little otherwise; a word or two, such as the last of the sentence
/// before, as they stand ("taken." in "taken. But she said"). It may hear the first ones otherwise
/// where it ends with the same two words as they, as they stand ("code and to do so." for "called
/// on to do so."), or all of them, where Whisper wrote them as a sentence of about as many letters
/// ("hates towards this people." for "heads towards this figure.").
std::optional<FirstWords> its_first_words_in(const TranscriptSegment& rest, std::string_view said) {
  constexpr std::size_t kLastWords = 2;
  const std::size_t first = first_words_heard_as(rest.text, said);
  if (words_after_beginning(rest.text, said)) return after_its_first(rest, first);
  const std::vector<NormalizedText> words = words_of(rest.text);
  const std::vector<NormalizedText> heard = words_of(said);
  const auto said_as_they_stand = [&](std::size_t count, std::span<const NormalizedText> part) {
    return count >= part.size() && count < words.size() &&
           std::ranges::equal(part, std::span(words).first(count).last(part.size()));
  };
  if (!heard.empty() && said_as_they_stand(heard.size(), heard))
    return after_its_first(rest, heard.size());
  if (first >= kLastWords && heard.size() >= kLastWords &&
      said_as_they_stand(first, std::span(heard).last(kLastWords)))
    return after_its_first(rest, first);
  if (heard.empty() || spaced_words(rest.text).size() != words.size()) return std::nullopt;
  const auto sentence = its_first_sentence_as_long_as(rest.text, said);
  if (!sentence) return std::nullopt;
  return after_its_first(rest, *sentence);
}

/// Whether the detector hears no speech at the times of `written`, which a decoding alone wrote:
/// what Whisper made of the quiet after the speech it was given ("Bye!" in the pause after "best
/// of all."), not a word said.
bool written_where_nobody_speaks(const TranscriptSegment& written,
                                 std::span<const HeardSpeech> heard) {
  return speech_within({written.start, written.end}, heard) == Duration{};
}

/// What stays of `segment`, parted at each of `pauses` before which the speech, heard alone from
/// where the segment or its last part begins, says only the first words of that part, and after
/// which the speech could hold the rest of them: those were said before the pause. A saying of
/// its own heard there after those words, or in place of them where all were said after the
/// pause, stays between the parts. Where no decoding says so, it stays.
CoreResult<Transcript> parted_between_its_sayings(Listener& listener,
                                                  const TranscriptSegment& segment,
                                                  std::span<const Stretch> pauses,
                                                  std::span<const HeardSpeech> heard) {
  Transcript parted;
  TranscriptSegment rest = segment;
  for (const Stretch pause : pauses) {
    if (pause.from <= rest.start) continue;
    Transcript before =
        TRY(listener.decode_alone({rest.start, middle_of(pause)}, Reading::only_the_audio));
    std::erase_if(before, [&](const TranscriptSegment& written) {
      return written_where_nobody_speaks(written, heard);
    });
    if (before.empty()) continue;
    const std::size_t own = TRY(sayings_of_its_first_words(listener, rest, before, pause, heard));
    Transcript between(before.begin() + static_cast<std::ptrdiff_t>(own), before.end());
    if (own == 0) {
      append(parted, std::move(between));
      const Duration end = rest.end;
      rest = fitted(std::move(rest), middle_of(pause), end);
      continue;
    }
    const auto said = its_first_words_in(rest, text_of(std::span(before).first(own)));
    if (!said || !holds_the_rest(rest, pause, said->after, heard)) continue;
    Transcript two = parted_before_its_last(rest, words_of(rest.text).size() - said->count, pause);
    if (two.size() < 2) break;  // Nothing tells where to part it.
    const Stretch first_part{two.front().start,
                             between.empty() ? two.front().end : between.front().start};
    parted.push_back(fitted(std::move(two.front()), first_part.from, first_part.to));
    append(parted, std::move(between));
    rest = std::move(two.back());
  }
  parted.push_back(std::move(rest));
  return parted;
}

/// Whether `before`, the segment ahead of `segment`, says the words of a saying of other words
/// than the segment's that `parts`, what stays of it parted between its sayings, holds.
bool says_a_saying_heard_within(const TranscriptSegment& before, const TranscriptSegment& segment,
                                const Transcript& parts) {
  return std::ranges::any_of(parts, [&](const TranscriptSegment& part) {
    return another_saying_than(segment, part.text) && hear_the_same(before.text, part.text);
  });
}

/// Leaves out of `parts`, what stays of `segment` parted between its sayings, each saying heard
/// within it that says the last words of `before`, the segment ahead of it, but not all of its
/// words: the end of that saying, which Whisper's times ended early, not a saying of its own.
void leave_out_its_end(Transcript& parts, const TranscriptSegment& before,
                       const TranscriptSegment& segment) {
  std::erase_if(parts, [&](const TranscriptSegment& part) {
    return another_saying_than(segment, part.text) &&
           holds_among_its_last_words(before.text, part.text) &&
           !hear_the_same(before.text, part.text);
  });
}

/// Where the last of `parted`, the segment ahead of `segment`, says the words of a saying that
/// `parts`, what stays of that one parted between its sayings, heard within it, its own time is
/// heard alone, to where `segment` begins; where that says other words, they stay in its place.
/// Whisper wrote the saying early, over the speech of another sentence, and each text after it a
/// sentence late.
CoreResult<> heard_where_written_early(Listener& listener, Transcript& parted,
                                       const TranscriptSegment& segment, const Transcript& parts) {
  if (parted.empty() || !says_a_saying_heard_within(parted.back(), segment, parts)) return {};
  const Stretch own_time{parted.back().start, std::max(parted.back().end, segment.start)};
  Transcript own = TRY(listener.decode_alone(own_time, Reading::whole_window));
  if (own.empty() || says_more_than_it_holds(own, own_time.to - own_time.from) ||
      !says_other_words_than(parted.back().text, text_of(own)))
    return {};
  parted.pop_back();
  append(parted, std::move(own));
  return {};
}

}  // namespace

CoreResult<Transcript> parted_between_sayings(Listener& listener, const Transcript& segments,
                                              Duration length, const HearSpeech& hear) {
  std::vector<std::size_t> timed;
  std::vector<Stretch> asked;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].words.empty()) continue;
    timed.push_back(i);
    asked.push_back(heard_under(segments, i, length));
  }
  const std::vector<std::vector<HeardSpeech>> heard = hear(asked);
  Transcript parted;
  std::size_t next = 0;
  for (std::size_t k = 0; k < timed.size(); ++k) {
    const std::size_t index = timed[k];
    const std::vector<Stretch> pauses = pauses_between_its_sayings(segments[index], heard[k]);
    if (pauses.empty()) continue;
    std::ranges::copy(std::span(segments).subspan(next, index - next), std::back_inserter(parted));
    Transcript parts = TRY(parted_between_its_sayings(listener, segments[index], pauses, heard[k]));
    if (!parted.empty()) leave_out_its_end(parts, parted.back(), segments[index]);
    TRY(heard_where_written_early(listener, parted, segments[index], parts));
    append(parted, std::move(parts));
    next = index + 1;
  }
  std::ranges::copy(std::span(segments).subspan(next), std::back_inserter(parted));
  return parted;
}

}  // namespace dorsk::file_transcription
