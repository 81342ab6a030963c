// Prints the share of a core that everything before the engine takes, and the chunks of speech that
// it found.
//   listen DETECTOR           the processing alone, on recordings in memory
//   listen DETECTOR SECONDS   in real time, from the sound server's microphone and loudspeakers

#include <ctime>

#include "dorsk/audio/echo.h"
#include "dorsk/audio/microphone.h"
#include "dorsk/audio/tee.h"
#include "dorsk/screencapture/system_audio.h"
#include "dorsk/sherpa/stages.h"
#include "dorsk/testing/assets.h"

namespace {

using namespace dorsk;

/// Both sources of a meeting, each with its detector.
class Listeners {
 public:
  // Index 0 is the system's sound as it comes, and index 1 the microphone with the reference
  // cancelled out of it. Each has its own detector and resampler.
  Listeners(const Path& detector, std::unique_ptr<AudioSource> mic,
            std::shared_ptr<FrameChannel> system, std::shared_ptr<FrameChannel> reference)
      : listeners_{
            {std::make_unique<audio::BranchSource>(SourceInfo{}, std::move(system)),
             sherpa::create_silero_segmenter(detector).value()},
            {std::make_unique<audio::EchoCancelledSource>(std::move(mic), std::move(reference),
                                                          audio::create_echo_canceller().value()),
             sherpa::create_silero_segmenter(detector).value()}} {}

  // Runs until the source yields no frame. The listener is bound by reference, so its resampler
  // and detector carry their state from one call to the next; one index must therefore not be
  // listened to by two threads at once.
  void listen(std::size_t which, const std::stop_token& stop) {
    auto& [source, detector, resampler] = listeners_[which];
    while (const auto frame = source->next_frame(stop).value()) {
      const Samples samples = resampler.resample_frame(*frame);
      chunks_ += detector->accept(samples, frame->captured_at, frame_duration(*frame)).size();
    }
  }

  void measure(Duration audio_length, const std::function<void()>& work) const {
    // std::clock counts the processor time of the whole process, so the work of other threads is
    // included while this one sleeps. For example, 0.6 s of it over 60 s of audio prints 0.01.
    const std::clock_t start = std::clock();
    work();
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    fmt::print("{} {}\n", seconds / to_seconds(audio_length), chunks_.load());
  }

 private:
  struct Listener {
    std::unique_ptr<AudioSource> source;
    std::unique_ptr<Segmenter> detector;
    audio::Resampler resampler{kSpeechRate};
  };

  Listener listeners_[2];
  // Atomic because in a live run both listening threads add to it.
  std::atomic<std::size_t> chunks_ = 0;
};

void listen_live(const Path& detector, Duration length) {
  const auto sound = platform::system_sound();
  // The system's sound is needed twice: to find speech in it, and as the reference for the
  // microphone's echo.
  const auto tee = audio::spawn_tee(screencapture::start_system_audio_capture(*sound).value());
  Listeners listeners(detector, audio::open_default_microphone(*sound).value(), tee.first,
                      tee.second);
  // Declared after the listeners, so it is destroyed before them; its threads use them by
  // reference.
  TaskGroup threads;
  for (std::size_t which : {0, 1}) {
    // The index is captured by value, as the loop variable is gone before the thread ends.
    threads.spawn("listen", [&, which](std::stop_token stop) { listeners.listen(which, stop); });
  }
  listeners.measure(length, [&] { system_clock()->sleep_for(length, {}); });
}

void listen_to_recordings(const Path& detector) {
  constexpr std::uint32_t kRate = 48000;
  constexpr std::size_t kBlock = kRate / 100;
  constexpr std::size_t kTurn = 5 * kRate;
  constexpr std::size_t kLength = 12 * kTurn;
  Samples far = audio::resample_linear(testing::speech("budget"), kSpeechRate, kRate);
  Samples near = audio::resample_linear(testing::speech("weather"), kSpeechRate, kRate);
  // Both recordings become loops of 10 s, two turns each. The near one starts with a turn of
  // silence, so its speech begins 5 s into the loop.
  far.resize(2 * kTurn);
  near.insert(near.begin(), kTurn, 0);
  near.resize(2 * kTurn);

  const auto channel = [] { return std::make_shared<FrameChannel>(); };
  const auto mic = channel(), system = channel(), reference = channel();
  Listeners listeners(detector, std::make_unique<audio::BranchSource>(SourceInfo{}, mic), system,
                      reference);
  // A stop requested in advance keeps listen from waiting on an empty channel. The frames come
  // from this same thread, so a wait would never end.
  std::stop_source no_waiting;
  no_waiting.request_stop();
  listeners.measure(samples_to_duration(kLength, kRate), [&] {
    for (std::size_t at = 0; at < kLength; at += kBlock) {
      const auto frame_of = [&](const Samples& samples) {
        // The loops hold 480,000 samples, a multiple of the block's 480, so a block never runs
        // past the end: at 480,000 it starts again from 0, while the frame's time goes on.
        const auto first = samples.begin() + at % samples.size();
        return AudioFrame{{first, first + kBlock}, samples_to_duration(at, kRate), kRate};
      };
      system->push_frame(frame_of(far));
      // Pushed before the microphone is listened to, so the canceller can have the reference for
      // the same moment.
      reference->push_frame(frame_of(far));
      mic->push_frame(frame_of(near));
      for (std::size_t which : {0, 1}) listeners.listen(which, no_waiting.get_token());
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) listen_to_recordings(argv[1]);
  if (argc == 3) listen_live(argv[1], duration_from_seconds(std::stod(argv[2])));
  return argc == 2 || argc == 3 ? EXIT_SUCCESS : EXIT_FAILURE;
}
