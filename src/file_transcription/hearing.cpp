/*
 * Wraps a voice detector so that it can be asked about many stretches at once, with or without a
 * memory, and takes measures of the speech it finds. A piece of speech may reach over the edges of
 * the stretch asked about, so the measures clip it to the stretch or skip it when it lies outside.
 */
#include "file_transcription/hearing.h"

#include <algorithm>
#include <map>
#include <memory>

namespace dorsk::file_transcription {

HearSpeech one_by_one(std::function<std::vector<HeardSpeech>(Duration from, Duration to)> hear) {
  return [hear = std::move(hear)](std::span<const Stretch> stretches) {
    std::vector<std::vector<HeardSpeech>> heard;
    for (const Stretch& stretch : stretches) heard.push_back(hear(stretch.from, stretch.to));
    return heard;
  };
}

HearSpeech remembering(HearSpeech hear) {
  using Heard = std::map<std::pair<Duration, Duration>, std::vector<HeardSpeech>>;
  // Copies of the returned function share one memory through the pointer.
  return [hear = std::move(hear),
          heard = std::make_shared<Heard>()](std::span<const Stretch> stretches) {
    std::vector<Stretch> unheard;
    for (const Stretch stretch : stretches) {
      // Only an exact match counts: after 0 to 30 s, a request for 0 to 31 s is heard anew. A
      // stretch repeated within one request is heard once.
      if (heard->contains({stretch.from, stretch.to}) ||
          std::ranges::find(unheard, stretch) != unheard.end())
        continue;
      unheard.push_back(stretch);
    }
    const std::vector<std::vector<HeardSpeech>> found = hear(unheard);
    for (std::size_t i = 0; i < unheard.size(); ++i)
      heard->emplace(std::pair(unheard[i].from, unheard[i].to), found[i]);
    std::vector<std::vector<HeardSpeech>> all;
    for (const Stretch stretch : stretches) all.push_back(heard->at({stretch.from, stretch.to}));
    return all;
  };
}

Duration middle_of(Stretch stretch) { return stretch.from + (stretch.to - stretch.from) / 2; }

std::vector<HeardSpeech> hear_one(const HearSpeech& hear, Stretch stretch) {
  return hear({&stretch, 1}).front();
}

std::optional<Duration> last_speech_ends(const HearSpeech& hear, Duration from, Duration to) {
  std::optional<Duration> end;
  for (const HeardSpeech& speech : hear_one(hear, {from, to})) {
    if (speech.end <= from || speech.begin >= to) continue;
    // From 10 s to 20 s, speech at 8 to 12 s gives 2 s, and speech at 18 to 23 s then gives 10 s.
    end = std::max(end.value_or(Duration{}), std::min(speech.end, to) - from);
  }
  return end;
}

std::optional<Duration> first_speech_begins(const HearSpeech& hear, Stretch stretch) {
  // A window's worth at a time: speech seldom begins later.
  constexpr Duration kAtATime = 30s;
  // A stretch of 70 s is heard as 30, 30 and 10 s, and later parts are not heard once speech is
  // found.
  for (Duration from = stretch.from; from < stretch.to; from += kAtATime) {
    const Duration to = std::min(from + kAtATime, stretch.to);
    for (const HeardSpeech& speech : hear_one(hear, {from, to})) {
      if (speech.end > from && speech.begin < to) return std::max(speech.begin, from);
    }
  }
  return std::nullopt;
}

Duration speech_within(Stretch stretch, std::span<const HeardSpeech> heard) {
  Duration speech{};
  for (const HeardSpeech& piece : heard) {
    // A piece outside the stretch gives a negative length, which counts as zero.
    speech +=
        std::max(std::min(piece.end, stretch.to) - std::max(piece.begin, stretch.from), Duration{});
  }
  return speech;
}

std::vector<Stretch> pauses_within(Stretch stretch, std::span<const HeardSpeech> heard,
                                   Duration shortest) {
  std::vector<Stretch> pauses;
  std::optional<Duration> spoken_until;
  for (const HeardSpeech& speech : heard) {
    const Duration begin = std::max(speech.begin, stretch.from);
    const Duration end = std::min(speech.end, stretch.to);
    if (end <= begin) continue;
    // With speech at 1 to 3 s and 4 to 9 s, a shortest pause of 1 s gives 3 to 4 s. Silence before
    // the first piece or after the last is not a pause here.
    if (spoken_until && begin - *spoken_until >= shortest) pauses.push_back({*spoken_until, begin});
    // The later end is kept, so a short piece inside a longer one does not open a false pause.
    spoken_until = std::max(spoken_until.value_or(end), end);
  }
  return pauses;
}

}  // namespace dorsk::file_transcription
