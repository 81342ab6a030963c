#pragma once

#include "dorsk/core/transcript.h"

// Texts that Whisper might give for a few sentences, and segments made of them.

namespace dorsk::file_transcription::sample_texts {

using namespace std::chrono_literals;

constexpr std::string_view kSpeech =
    " Margaret said, as he returned from showing his guest downstairs, that she could not help"
    " watching his face with some anxiety when the master made his confession of having been a"
    " shop boy. I really liked that account of himself better than anything else he said.";
constexpr std::string_view kOther =
    " The budget was approved in March, after a long meeting in which every department argued"
    " for its own share, and the director finally promised a review of the travel costs before"
    " the summer holidays began.";
constexpr std::string_view kLine = " You don't mean that you thought me so silly?";

/// Segments of the given texts, each four seconds long with a second between.
inline Transcript spoken(std::initializer_list<std::string_view> texts) {
  Transcript segments;
  Duration start{};
  for (const std::string_view text : texts) {
    segments.push_back({.text = std::string(text), .start = start, .end = start + 4s});
    start += 5s;
  }
  return segments;
}

}  // namespace dorsk::file_transcription::sample_texts
