/*
 * Builds a WAV file in memory: a fixed header, then the samples as 16-bit PCM. The size is checked
 * before anything is written, because the header holds it in 32-bit fields.
 */
#include "file/wav.h"

#include <utility>

#include "dorsk/core/pcm.h"

namespace dorsk::cloud {
namespace {

// 12 bytes for RIFF and WAVE, 24 for the "fmt " chunk and 8 for the head of "data".
constexpr std::size_t kHeaderSize = 44;

// Lowest byte first: 16000 in 4 bytes is 80 3E 00 00.
std::string little_endian(std::uint64_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

}  // namespace

CoreResult<std::string> encode_wav_pcm16(SampleView samples, std::uint32_t rate) {
  const std::size_t data_size = samples.size() * 2;
  if (rate == 0) return engine_failure("audio without a sample rate");
  if (!std::in_range<std::uint32_t>(kHeaderSize + data_size)) {
    return engine_failure("the audio is too long to upload");
  }
  std::string wav;
  wav.reserve(kHeaderSize + data_size);
  // The RIFF size leaves out its own first 8 bytes: 16000 samples are 32000 bytes of data and give
  // 32036.
  wav += "RIFF" + little_endian(kHeaderSize - 8 + data_size, 4) + "WAVE";
  wav += "fmt " + little_endian(16, 4);
  wav += little_endian(1, 2) + little_endian(1, 2);               // Integer PCM, one channel.
  wav += little_endian(rate, 4) + little_endian(rate * 2ULL, 4);  // Samples and bytes a second.
  wav += little_endian(2, 2) + little_endian(16, 2);              // Bytes and bits a sample.
  wav += "data" + little_endian(data_size, 4);
  append_truncated_pcm16(wav, samples);
  return wav;
}

}  // namespace dorsk::cloud
