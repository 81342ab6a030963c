/*
 * Reads tuning values from environment variables and falls back to a usable value when one is
 * missing or unreadable.
 */
#include "dorsk/core/tuning.h"

#include <algorithm>

#include "dorsk/base/environment.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"
#include "dorsk/core/recogniser_threads.h"

namespace dorsk {

// Unset, unreadable and zero all become 0 and take the fallback, itself raised to at least 1.
std::uint64_t parse_env_count(std::optional<std::string_view> text, std::uint64_t fallback) {
  const std::uint64_t count = parse_u64(trim(text.value_or(""))).value_or(0);
  return count > 0 ? count : std::max<std::uint64_t>(fallback, 1);
}

int asr_thread_setting() {
  // The recognisers start that many threads, and end the process when they cannot.
  constexpr std::uint64_t kMostThreads = 256;
  const std::uint64_t count =
      parse_u64(trim(env_var("DORSK_ASR_THREADS").value_or(""))).value_or(0);
  // Capped before the cast, so a huge count cannot overflow int.
  return static_cast<int>(std::min(count, kMostThreads));
}

int asr_thread_count() { return RecogniserThreads::fixed_or_adapting(asr_thread_setting()).now(); }

float env_f32_or(const char* name, float fallback) {
  const auto value = env_number(name);
  // A NaN fails this comparison, and so does a value beyond float's range.
  const bool usable = value && std::abs(*value) <= std::numeric_limits<float>::max();
  return usable ? static_cast<float>(*value) : fallback;
}

}  // namespace dorsk
