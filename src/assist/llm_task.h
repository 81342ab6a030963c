#pragma once

#include "frontend/event_bus.h"
#include "providers/cloud_providers.h"

// A provider's language model works on a transcript. One that exceeds the model's context is cut
// into parts, whose results one more request merges. Calls block, and share nothing.

namespace dorsk::assist {

struct LlmTask {
  std::string provider;
  std::string model;
  std::string system_prompt;
  std::string transcript;
  cloud::RawParams params;
};

Result<std::string> run_llm_task(const providers::CloudProviders& providers, const LlmTask& task,
                                 const std::stop_token& stop);

/// Emits the reply's pieces as `assist://delta` and, only if it is complete, the whole as
/// `assist://text`.
Result<> run_assist_stream(const providers::CloudProviders& providers, const EventBus& events,
                           const LlmTask& task, const std::stop_token& stop);

}  // namespace dorsk::assist
