#include "media/sample_buffer.h"

#include <algorithm>

namespace dorsk::audio {
namespace {

/// What a header claims beyond this is believed only once the audio has borne out this much.
constexpr Duration kBelievedAtFirst = 1h;
/// A larger claim is not worth the memory it would ask for, even after an hour proved true.
constexpr Duration kBelievedAtMost = 24h;

/// Room for `declared` of audio, with a margin so that a header a little off costs no growing.
std::size_t room_for(Duration declared) {
  if (declared <= 0ns) return 0;
  const Duration room = declared + declared / 64 + 1s;
  return static_cast<std::size_t>(room / 1ms) * kSpeechRate / 1000;
}

}  // namespace

SampleBuffer::SampleBuffer(Duration declared) : declared_(declared) {
  samples_.reserve(room_for(std::min(declared, kBelievedAtFirst)));
}

void SampleBuffer::append(SampleView samples) {
  const std::size_t needed = samples_.size() + samples.size();
  if (needed > samples_.capacity()) samples_.reserve(room_to_grow_to(needed));
  samples_.insert(samples_.end(), samples.begin(), samples.end());
}

/// A header that has held for its first hour is likely to be right about the rest, and growing to
/// all of it at once copies the least. Past what the header claims, a quarter more at a time.
std::size_t SampleBuffer::room_to_grow_to(std::size_t needed) const {
  const std::size_t declared_room = room_for(std::min(declared_, kBelievedAtMost));
  if (declared_room >= needed) return declared_room;
  return std::max(needed, samples_.capacity() + samples_.capacity() / 4);
}

}  // namespace dorsk::audio
