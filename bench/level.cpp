// Writes a recording as the file road hands it to the engine, as a WAV of 32-bit floats: mono at
// 16 kHz, rumble removed and brought to the speech level. whisper-cli given this file decodes what
// the program decodes.

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "dorsk/audio/dsp.h"
#include "dorsk/audio/media.h"
#include "dorsk/base/file.h"

namespace {

void append_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string float_wav(dorsk::SampleView samples) {
  constexpr std::uint32_t kFloatFormat = 3;
  constexpr std::uint32_t kBytes = sizeof(float);
  const auto data_size = static_cast<std::uint32_t>(samples.size() * kBytes);
  std::string out = "RIFF";
  append_le(out, 36 + data_size, 4);
  out += "WAVEfmt ";
  append_le(out, 16, 4);
  append_le(out, kFloatFormat, 2);
  append_le(out, 1, 2);
  append_le(out, dorsk::kSpeechRate, 4);
  append_le(out, dorsk::kSpeechRate * kBytes, 4);
  append_le(out, kBytes, 2);
  append_le(out, 8 * kBytes, 2);
  out += "data";
  append_le(out, data_size, 4);
  out.append(reinterpret_cast<const char*>(samples.data()), data_size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dorsk;
  if (argc != 3) {
    std::fputs("usage: level RECORDING OUT.wav\n", stderr);
    return 2;
  }
  auto decoded = audio::decode_speech_recording(argv[1]);
  if (!decoded) {
    std::fputs("cannot decode the recording\n", stderr);
    return 1;
  }
  audio::normalize_speech_level(decoded->samples);
  return write_file(argv[2], float_wav(decoded->samples)) ? 0 : 1;
}
