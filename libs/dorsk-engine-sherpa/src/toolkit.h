#pragma once

#include <sherpa-onnx/c-api/c-api.h>

#include "dorsk/base/log.h"
#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"
#include "dorsk/core/audio.h"
#include "model_checks.h"

// What every caller of the toolkit's C interface needs.

namespace dorsk::sherpa {

inline constexpr const char* kCpu = "cpu";
inline constexpr const char* kGreedySearch = "greedy_search";

using OnlineStream = CHandle<const SherpaOnnxOnlineStream, SherpaOnnxDestroyOnlineStream>;

/// `DORSK_ONNX_PROVIDER`, trimmed; none when it is blank.
std::optional<std::string> onnx_provider();

/// The toolkit ends the process when asked for one of the accelerators it was built without.
bool is_missing_accelerator(std::string_view provider);

/// A rate of 0 counts as `kSpeechRate`.
std::int32_t toolkit_rate(std::uint32_t rate);
/// The toolkit counts samples in 32 bits, which is 37 hours; more is a panic.
std::int32_t toolkit_count(SampleView samples);

/// Runs a call of the toolkit, which lets ONNX Runtime's exceptions through its C interface.
template <class Call>
auto call_toolkit(Call call) -> Result<std::invoke_result_t<Call>> {
  try {
    return call();
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

/// Loads the model that `config` names, unless `check` has found it unusable. Null on failure.
template <class Handle, class Create, class Config>
Handle create_checked(const Result<>& check, Create create, const Config& config) {
  if (!passed(check)) return nullptr;
  return Handle(call_toolkit([&] { return create(&config); }).value_or(nullptr));
}

/// Calls `create(provider)`, which gives a handle or null, with the chosen execution provider
/// and, should that fail, once more with the processor.
template <class Create>
auto create_with_provider(Create create, const CoreError& failure)
    -> CoreResult<std::invoke_result_t<Create, const char*>> {
  const std::string provider = onnx_provider().value_or(kCpu);
  if (!equals_ignoring_ascii_case(provider, kCpu)) {
    if (!is_missing_accelerator(provider)) {
      if (auto handle = create(provider.c_str())) return handle;
    }
    print_diagnostic("dorsk: ASR execution provider {} unavailable ({}); falling back to CPU",
                     provider, format_core_error(failure));
  }
  if (auto handle = create(kCpu)) return handle;
  return fail(failure);
}

}  // namespace dorsk::sherpa
