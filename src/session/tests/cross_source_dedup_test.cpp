/*
 * Runs a table of segments from two sources through one filter and checks which of them it calls
 * repeats.
 */
#include "session/cross_source_dedup.h"

#include "dorsk/testing/testing.h"

namespace dorsk::session {
namespace {

TEST(CrossSourceDedup, DropsOnlyMicrophoneTextThatTheSystemAudioHasJustFinished) {
  constexpr auto kMic = SourceKind::Mic;
  constexpr auto kSystem = SourceKind::System;
  const struct {
    SourceKind source;
    const char* text;
    Duration end;
    bool is_final;
    bool repeat;
  } steps[] = {
      {kSystem, "Hello, everyone, let us start", 1s, false, false},
      {kMic, "hello everyone let us start", 1s, true, false},
      {kSystem, "Hello, everyone, let us start", 2s, true, false},
      {kSystem, "Hello, everyone, let us start", 2s, true, false},
      {kSystem, "Yes.", 2s, true, false},
      {kMic, "Yes.", 2s, true, false},
      {kMic, "Good morning to you all", 3s, true, false},
      {kMic, "hallo everyone, let's start", 3s, false, true},
      {kMic, "hello everyone let us start", 7s, true, true},
      {kMic, "hello everyone let us start", 7001ms, true, false},
  };
  // One object takes all the rows in order, so each result rests on the rows before it. The first
  // microphone line is kept because the system audio's text was only partial by then. The text
  // finished at 2s still matches at 7s but not at 7001ms, so the span is five seconds with its end
  // included.
  CrossSourceDedup dedup;
  for (const auto& [source, text, end, is_final, repeat] : steps) {
    EXPECT_EQ(dedup.is_repeat({.text = text, .end = end, .is_final = is_final, .source = source}),
              repeat)
        << text << " at " << to_millis(end);
  }
}

}  // namespace
}  // namespace dorsk::session
