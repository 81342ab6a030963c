#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dorsk {

/// The positive number in an environment variable's text; otherwise `fallback`, but at least 1.
std::uint64_t parse_env_count(std::optional<std::string_view> text, std::uint64_t fallback);

/// For a recogniser that fixes its threads when it is created: `DORSK_ASR_THREADS`, or else the
/// physical cores that other programs leave free now (see `RecogniserThreads`).
int asr_thread_count();

/// The positive number in `DORSK_ASR_THREADS`, or else 0, which asks a recogniser to adapt to
/// the machine's load.
int asr_thread_setting();

/// The finite number in an environment variable; otherwise `fallback`.
float env_f32_or(const char* name, float fallback);

}  // namespace dorsk
