/*
 * Reads the execution provider from the environment and narrows rates and sample counts to the
 * signed 32-bit numbers that the toolkit's C interface takes.
 */
#include "toolkit.h"

#include <algorithm>
#include <array>

#include "dorsk/base/environment.h"
#include "dorsk/base/panic.h"

namespace dorsk::sherpa {

std::optional<std::string> onnx_provider() {
  std::string provider(trim(env_var("DORSK_ONNX_PROVIDER").value_or("")));
  if (provider.empty()) return std::nullopt;
  return provider;
}

bool is_missing_accelerator(std::string_view provider) {
  constexpr std::array kMissing{"rknn", "axera", "axcl", "ascend", "qnn"};
  // `provider` is a string_view, so this compares text and not pointers.
  return std::ranges::count(kMissing, provider) > 0;
}

std::int32_t toolkit_rate(std::uint32_t rate) {
  return static_cast<std::int32_t>(rate == 0 ? kSpeechRate : rate);
}

std::int32_t toolkit_count(SampleView samples) {
  // Must come before the cast: 2147483647 samples pass, and one more would turn negative.
  if (!std::in_range<std::int32_t>(samples.size())) panic("too much audio for the speech toolkit");
  return static_cast<std::int32_t>(samples.size());
}

}  // namespace dorsk::sherpa
