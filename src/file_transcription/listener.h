#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "dorsk/core/engine.h"
#include "dorsk/core/signal_level.h"
#include "file_transcription/hearing.h"

// Stretches of a recording decoded again alone, each window once.

namespace dorsk::file_transcription {

/// Whether the words of `heard` take longer said briskly than the whole `window` they were heard
/// in: nobody said them there. Over a second or so of speech, Whisper alone may make up a sentence.
bool says_more_than_it_holds(const Transcript& heard, Duration window);

/// How a listener reads a window. A whole window, as the model learned to hear, hears speech that
/// the first decoding lost, such as a quieter talker, better than its audio alone does, so a doubt
/// is heard in whole windows. Its audio alone costs the encoder far less, and is enough to tell
/// whether the speech after a pause says a segment's own words.
enum class Reading : std::uint8_t { whole_window, only_the_audio };

/// Decodes stretches of the recording alone, window by window, each window once, and hears them.
/// A window ends where an earlier one did wherever it can: a stretch heard again with more around
/// it then decodes only what it gained.
class Listener {
 public:
  Listener(OfflineEngine& engine, SampleView samples, const TranscribeOptions& options,
           const HearSpeech& hear);

  std::vector<HeardSpeech> hear(Stretch stretch) const { return hear_one(hear_, stretch); }

  /// Each window of `piece` by itself, without prompt or carried context, read as `reading` says.
  CoreResult<Transcript> decode_alone(Stretch piece, Reading reading);

  /// Where to part the speech on either side of `pause`: where an earlier piece was parted within
  /// it, and else in its middle. The detector hears a pause a little otherwise in each stretch,
  /// so the same sayings heard again are then the windows decoded before.
  Duration cut_in(Stretch pause);

  /// How many windows it decoded, and how long they are together.
  std::size_t windows() const { return decoded_.size(); }
  Duration listened() const { return listened_; }

 private:
  /// Where the window from sample `at` of a piece that ends at `end` ends: at the farthest cut of
  /// an earlier window within its reach, unless that leaves it short; else in the last pause that
  /// the detector hears in its second half, so that each saying is heard whole in one window; and
  /// else at the quietest moment near its longest. Cut in the middle of a saying, Whisper may make
  /// up the end of one window and give the next one's first words the times of later speech.
  std::size_t window_end(std::size_t at, std::size_t end);

  /// Where to end a window that starts at sample `at` and cannot hold all that is left: in the
  /// last pause between sayings that the detector hears in its second half, or else in the last
  /// pause at which it parts speech there.
  std::optional<Duration> pause_to_end_in(std::size_t at);

  CoreResult<Transcript> decode_window(SampleRange window, Reading reading);

  OfflineEngine& engine_;
  SampleView samples_;
  TranscribeOptions options_;
  const HearSpeech& hear_;
  std::map<std::tuple<std::size_t, std::size_t, Reading>, Transcript> decoded_;
  std::set<std::size_t> cuts_;    ///< Where windows ended at a quiet moment, in samples.
  std::set<Duration> parted_at_;  ///< Where pieces were parted in a pause.
  Duration listened_{};
};

/// `span` cut in each pause of at least `pause` that the detector hears in it.
std::vector<Stretch> pieces_of(Listener& listener, Stretch span, std::span<const HeardSpeech> heard,
                               Duration pause);

}  // namespace dorsk::file_transcription
