#pragma once

#include <functional>
#include <optional>
#include <variant>

#include "dorsk/core/transcript.h"

// The two interfaces behind which every recogniser sits. An engine is used by one thread at a
// time and takes mono samples.

namespace dorsk {

struct TranscribeOptions {
  /// Told a percentage from 0 to 100, on the transcribing thread. May be empty.
  std::function<void(std::uint32_t)> progress;
  /// Asked now and then, from any thread; once it says yes the engine may give up with an error.
  /// May be empty.
  std::function<bool()> cancelled;
  std::string prompt;
  bool timestamps = false;
  bool accurate = false;
  /// Whether an engine that `carries_context` may guide each window with the text before it,
  /// in this call or an earlier one. Off, a stretch is decoded on its own; whisper.cpp, given a
  /// `prompt`, still carries the text within one call.
  bool carry_context = true;
  /// Whether an engine that carries the context forgets the text of earlier calls, and guides
  /// each window of this one only with the text before it in this call.
  bool forget_earlier_calls = false;
  /// Whether an engine that reads audio in windows of a fixed length may read only the audio it
  /// is given: far quicker for a piece much shorter than a window, and a little less sure.
  /// whisper.cpp still reads whole windows with tiny, which on less loses words, and reads a
  /// whole window quickly.
  bool only_the_audio = false;
  /// Whether an engine writes no more text than the audio's length can hold: a piece cut from a
  /// recording may end mid-word, and a model that goes round on it would go on to its limit.
  bool text_within_its_length = false;
  /// Where a voice detector hears the audio's last speech end, if anywhere: an engine that reads
  /// on window by window need not read past it, where it could only hear words in the quiet. Asked
  /// at most once, when the engine could read on, since listening has its cost. May be empty.
  std::function<std::optional<Duration>()> speech_ends;
  /// Asked with the text of each window that an engine reading window by window has written,
  /// before it reads on: whether that text goes round in a loop. Once it says yes, the engine
  /// stops and leaves that window out, for the caller to decode on from there without the text
  /// that led into the loop. May be empty.
  std::function<bool(std::string_view)> window_goes_round;
  /// Asked before each window after the first that an engine reading window by window would read,
  /// with where its text so far reaches: whether a long silence follows there. Whisper times the
  /// words of a window begun in a long silence seconds early, some where nobody speaks yet. Once it
  /// says yes, the engine stops, for the caller to decode on from a little before the speech after
  /// the silence. May be empty.
  std::function<bool(Duration)> silence_follows;
};

struct TranscribeRequest {
  struct LiveWindow {
    SourceKind source;
  };
  /// The speech so far of an utterance that goes on, shown while it is spoken.
  struct LivePartial {
    SourceKind source;
    /// Asked now and then; once it says yes the engine may stop and recognise nothing. May be
    /// empty.
    std::function<bool()> cancelled;
  };
  struct FileWindow {
    TranscribeOptions options;
  };

  std::uint64_t part = 0;  ///< The window's number.
  std::variant<LiveWindow, LivePartial, FileWindow> mode;
};

/// Turns a finished buffer into segments whose times count from its first sample. Recognising
/// nothing is no failure. The caller sets `source`, `is_final` and `utterance` as it needs them.
class OfflineEngine {
 public:
  virtual ~OfflineEngine() = default;

  virtual std::string name() const = 0;
  virtual CoreResult<Transcript> transcribe(SampleView samples, std::uint32_t rate) = 0;

  /// A whole file, for an engine that `wants_whole_file`.
  virtual CoreResult<Transcript> transcribe_long(SampleView samples, std::uint32_t rate,
                                                 const TranscribeOptions& /*options*/) {
    return transcribe(samples, rate);
  }

  /// One finished window of live speech or of a file, or a partial window of live speech.
  virtual CoreResult<Transcript> transcribe_with(SampleView samples, std::uint32_t rate,
                                                 const TranscribeRequest& /*request*/) {
    return transcribe(samples, rate);
  }

  virtual bool wants_whole_file() const { return false; }
  /// Whether a file's text guides the decoding of what follows it, so that one mistake can
  /// spread, and `TranscribeOptions::carry_context` can stop it.
  virtual bool carries_context() const { return false; }
  /// The user's settings for live windows.
  virtual void set_decoding(std::string_view /*prompt*/, bool /*accurate*/) {}
  /// What the live session has heard so far, to guide the next window.
  virtual void set_context(std::string_view /*context*/) {}
  /// Follows every live window or partial that was transcribed.
  virtual void end_window() {}
};

struct StreamUpdate {
  /// The utterance so far, or the one that just ended; empty when there is nothing to show.
  std::string text;
  std::optional<std::string> aux_text;
  bool is_final = false;

  bool operator==(const StreamUpdate&) const = default;
};

/// A recogniser that is fed continuously.
class StreamingSession {
 public:
  virtual ~StreamingSession() = default;

  /// Returns at once with what the recogniser has now, which may repeat the last answer.
  virtual StreamUpdate feed(std::uint32_t rate, SampleView samples) = 0;
  /// The rate it wants to be fed at.
  virtual std::uint32_t sample_rate() const = 0;
  /// Drops the utterance in progress and the results not yet handed out.
  virtual void reset() = 0;
  virtual void send_text(std::string_view /*text*/) {}
  virtual void request_response() {}
  /// Ends the input; gives the final text that was still pending.
  virtual std::optional<StreamUpdate> finish() { return std::nullopt; }
};

}  // namespace dorsk
