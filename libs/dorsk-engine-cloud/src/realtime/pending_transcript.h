#pragma once

#include <deque>

#include "realtime/dialect.h"

namespace dorsk::cloud {

/// What a session has received and not yet handed out: the finished utterances, in order, and the
/// one in progress.
class PendingTranscript {
 public:
  explicit PendingTranscript(FlushRule rule) : rule_(rule) {}

  /// True when the event has finished an utterance, as a failure does too.
  bool apply(const RealtimeEvent& event, Instant now);

  /// The oldest finished utterance, or else the one in progress.
  StreamUpdate next_update(Instant now);

  /// Everything that is left, as one final update.
  std::optional<StreamUpdate> take_rest();

 private:
  struct Line {
    std::string so_far;
    std::optional<std::string> done;

    const std::string& best() const { return done ? *done : so_far; }
  };

  void complete(Line& line, const std::string& text);
  bool is_due(Duration quiet) const;
  std::optional<std::string> second_line(const std::string& text) const;
  void finish_utterance();

  FlushRule rule_;
  std::deque<StreamUpdate> finished_;
  Line text_;
  Line aux_;
  Instant last_event_at_;
};

}  // namespace dorsk::cloud
