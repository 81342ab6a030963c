// Decodes a file to 16 kHz mono, as file transcription does.

#include "dorsk/audio/media.h"
#include "dorsk/base/log.h"

int main(int argc, char** argv) {
  const auto recording = dorsk::audio::decode_speech_recording(argc > 1 ? argv[1] : "");
  if (!recording) dorsk::print_diagnostic("{}", format_core_error(recording.error()));
  return recording ? EXIT_SUCCESS : EXIT_FAILURE;
}
