/*
 * Copies one source's frames into two channels from a thread of its own. The thread's function
 * owns the source and shares the channels with the returned Tee.
 */
#include "dorsk/audio/tee.h"

#include "dorsk/base/log.h"
#include "dorsk/base/scope.h"

namespace dorsk::audio {
namespace {

void fan_out(AudioSource& source, FrameChannel& first, FrameChannel& second, std::stop_token stop) {
  // Closes both channels on every way out, be it a stop, the end of the source or an error, so
  // that readers learn that nothing more will come.
  const ScopeExit close_branches([&] {
    first.close_frame_channel();
    second.close_frame_channel();
  });
  while (!stop.stop_requested()) {
    auto frame = source.next_frame(stop);
    if (!frame) {
      print_diagnostic("dorsk: tee source error, closing branches: {}",
                       format_core_error(frame.error()));
    }
    if (!frame || !*frame) return;
    first.push_frame(**frame);
    // Only the last use may move the frame, since the first push needs it whole.
    second.push_frame(std::move(**frame));
  }
}

}  // namespace

Tee spawn_tee(std::unique_ptr<AudioSource> source) {
  auto first = std::make_shared<FrameChannel>();
  auto second = std::make_shared<FrameChannel>();
  Thread thread("tee", [source = std::move(source), first, second](std::stop_token stop) {
    fan_out(*source, *first, *second, std::move(stop));
  });
  return {std::move(thread), std::move(first), std::move(second)};
}

}  // namespace dorsk::audio
