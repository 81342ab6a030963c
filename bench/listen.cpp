// listen DETECTOR SECONDS: runs everything that comes before the engine on the sound server's
// microphone and loudspeakers. Prints the share of a core it took, and the speech chunks it found.

#include <ctime>

#include "dorsk/audio/echo.h"
#include "dorsk/audio/microphone.h"
#include "dorsk/audio/tee.h"
#include "dorsk/screencapture/system_audio.h"
#include "dorsk/sherpa/stages.h"

int main(int argc, char** argv) {
  using namespace dorsk;
  if (argc != 3) return EXIT_FAILURE;
  std::atomic<std::size_t> chunks = 0;
  TaskGroup workers;
  const auto detect_speech = [&](std::unique_ptr<AudioSource> source) {
    auto detector = sherpa::create_silero_segmenter(argv[1]).value();
    workers.spawn("detect", [&chunks, source = std::move(source),
                             detector = std::move(detector)](std::stop_token stop) {
      audio::Resampler resampler;
      while (const auto frame = source->next_frame(stop).value()) {
        const Samples samples = resampler.resample_frame(*frame);
        chunks += detector->accept(samples, frame->captured_at, frame_duration(*frame)).size();
      }
    });
  };

  const auto sound = platform::system_sound();
  const audio::Tee system = audio::spawn_tee(screencapture::start_system_audio_capture(*sound).value());
  detect_speech(std::make_unique<audio::BranchSource>(SourceInfo{}, system.first));
  detect_speech(std::make_unique<audio::EchoCancelledSource>(
      audio::open_default_microphone(*sound).value(), system.second,
      audio::create_echo_canceller().value()));

  const double seconds = std::stod(argv[2]);
  const std::clock_t start = std::clock();
  system_clock()->sleep_for(duration_from_seconds(seconds), {});
  fmt::print("{} {}\n", static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / seconds,
             chunks.load());
}
