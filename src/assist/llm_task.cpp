/*
 * Runs one instruction on a transcript through a provider's chat model. Both entry points first
 * make a plan, which settles the provider, key, parameters and prompt, and decides whether the
 * transcript has to be cut. A short transcript takes one request; a long one takes a request for
 * each part and a last one to merge the replies. Nothing is kept between calls.
 */
#include "assist/llm_task.h"

#include "assist/events.h"
#include "assist/transcript_parts.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"
#include "dorsk/cloud/param_lists.h"

namespace dorsk::assist {
namespace {

using providers::AssistParams;

// Ends in a blank line because the task's own instruction is appended to it.
constexpr std::string_view kMergeInstruction =
    "Below are results from running the same instruction on consecutive parts of one long "
    "transcript. Combine them into a single coherent result that follows this instruction, merging "
    "duplicates and keeping it faithful:\n\n";

struct Plan {
  cloud::ChatClient chat;
  std::string instruction;
  std::optional<std::size_t> part_budget;  ///< Only for a transcript that must be cut.
};

// Values given with the call replace the endpoint's defaults one by one; a key that is absent
// leaves its default alone.
AssistParams apply_llm_param_overrides(AssistParams params, const cloud::OptionMap& values) {
  const auto override_with = [&](std::optional<double>& value, std::string_view key) {
    if (const auto given = cloud::number_option(values, key)) value = given;
  };
  override_with(params.completion.temperature, "temperature");
  override_with(params.completion.top_p, "top_p");
  override_with(params.completion.frequency_penalty, "frequency_penalty");
  override_with(params.completion.presence_penalty, "presence_penalty");
  // A cap below 1 counts as not given, so 0 keeps the default. One too large for 32 bits becomes
  // the largest value that fits.
  if (const double cap = cloud::number_option(values, "max_tokens").value_or(0); cap >= 1) {
    params.completion.max_tokens = saturating_cast<std::uint32_t>(cap);
  }
  // Clamping comes last, so it covers the overrides as well as the defaults.
  return providers::clamp_assist_params(std::move(params));
}

std::string merge_system_prompt(std::string_view endpoint_prompt, const std::string& call_prompt) {
  if (is_blank(endpoint_prompt)) return call_prompt;
  return fmt::format("{}\n\n{}", trim(endpoint_prompt), call_prompt);
}

Result<Plan> plan_task(const providers::CloudProviders& providers, const LlmTask& task,
                       const std::stop_token& stop) {
  if (is_blank(task.transcript)) return fail("there's no transcript to work on yet");
  const providers::LlmTarget target = TRY(providers.resolve_llm_provider(task.provider));
  const AssistParams params = apply_llm_param_overrides(
      target.defaults, coerce_param_values(cloud::llm_generation_params(), task.params));

  Plan plan{.chat = {providers.network().http, target.provider, target.api_key, task.model,
                     params.completion, stop},
            .instruction = merge_system_prompt(params.system_prompt, task.system_prompt)};
  // Allows 1.8 characters per token: a context of 8000 tokens gives 8000 * 9 / 5 = 14400
  // characters. Multiplying first matters, since 9 / 5 alone is 1 in integers. A transcript of
  // exactly 14400 characters is still sent whole; without a known context, none is cut.
  if (params.context_tokens) {
    const std::size_t budget = std::size_t{*params.context_tokens} * 9 / 5;
    if (char_count(task.transcript) > budget) plan.part_budget = budget;
  }
  return plan;
}

// Needs `part_budget` to be set. Parts go out one after another, so three parts make four
// requests, and the first failure ends the run without a partial result.
CoreResult<std::string> run_chunked_llm_task(const Plan& plan, std::string_view transcript) {
  const std::vector<std::string> parts = cut_into_parts(transcript, *plan.part_budget);
  std::vector<std::string> results;
  for (const std::string& part : parts) {
    const std::string reply = TRY(plan.chat.request_chat_completion(plan.instruction, part));
    results.push_back(
        fmt::format("=== Part {}/{} ===\n{}", results.size() + 1, parts.size(), trim(reply)));
  }
  return plan.chat.request_chat_completion(std::string(kMergeInstruction) + plan.instruction,
                                           join(results, "\n\n"));
}

}  // namespace

Result<std::string> run_llm_task(const providers::CloudProviders& providers, const LlmTask& task,
                                 const std::stop_token& stop) {
  const Plan plan = TRY(plan_task(providers, task, stop));
  auto reply = plan.part_budget
                   ? run_chunked_llm_task(plan, task.transcript)
                   : plan.chat.request_chat_completion(plan.instruction, task.transcript);
  return std::move(reply).map_error(format_core_error);
}

Result<> run_assist_stream(const providers::CloudProviders& providers, const EventBus& events,
                           const LlmTask& task, const std::stop_token& stop) {
  const Plan plan = TRY(plan_task(providers, task, stop));
  // Binds a copy of `events`. Only the uncut path streams pieces: the replies to single parts
  // aren't the answer, so a cut transcript yields just the final text.
  const auto on_piece = std::bind_front(emit_assist_delta, events);
  auto reply = plan.part_budget
                   ? run_chunked_llm_task(plan, task.transcript)
                   : plan.chat.stream_chat_completion(plan.instruction, task.transcript, on_piece);
  emit_assist_text(events, TRY(std::move(reply).map_error(format_core_error)));
  return {};
}

}  // namespace dorsk::assist
