// echo MICROPHONE LOUDSPEAKERS: prints by how many decibels cancellation lowers the second half of
// the microphone's recording.

#include "dorsk/audio/echo.h"

#include "dorsk/audio/media.h"
#include "dorsk/testing/assets.h"

int main(int argc, char** argv) {
  using namespace dorsk;
  if (argc != 3) return EXIT_FAILURE;
  const Samples mic = audio::decode_speech_recording(argv[1]).value().samples;
  Samples played = audio::decode_speech_recording(argv[2]).value().samples;
  // Padded with silence or cut to the microphone's length, so that the loop can take a block at
  // the same offset from both.
  played.resize(mic.size());

  constexpr std::size_t kBlock = kSpeechRate / 100;
  const auto canceller = audio::create_echo_canceller().value();
  Samples cleaned;
  for (std::size_t at = 0; at + kBlock <= mic.size(); at += kBlock) {
    // The reference goes in before the capture of the same block, so the canceller already has
    // what was played when it cleans that block.
    canceller->push_reference(SampleView(played).subspan(at, kBlock));
    std::ranges::copy(canceller->process_capture(SampleView(mic).subspan(at, kBlock)),
                      std::back_inserter(cleaned));
  }
  const auto second_half = [&](SampleView samples) {
    // The loop drops a last partial block, so both signals are cut to the cleaned length and
    // compared over the same stretch.
    return testing::level_db(samples.first(cleaned.size()).subspan(mic.size() / 2));
  };
  fmt::print("{}\n", second_half(mic) - second_half(cleaned));
}
