/*
 * Converts the user's own models and endpoints between JSON and records, tidies what was typed,
 * and turns the result into catalogue entries. Input for an endpoint goes through
 * validate_endpoint_input, which leaves the id empty; endpoint_id_for derives one from a name.
 * endpoint_provider and provider_with_custom_models then present the records as
 * models::CloudProvider values. The functions keep no state of their own.
 */
#include "providers/custom_records.h"

#include <algorithm>

#include "dorsk/base/text.h"

namespace dorsk::providers {

void read_fields(RecordReader& reader, CloudCustomModel& model) {
  reader.required("provider", model.provider);
  reader.required("id", model.id);
  reader.required("name", model.name);
}

void read_fields(RecordReader& reader, AssistParams& params) {
  reader.name("AssistParams");
  reader.optional("temperature", params.completion.temperature);
  reader.optional("maxTokens", params.completion.max_tokens);
  reader.optional("contextTokens", params.context_tokens);
  reader.optional("topP", params.completion.top_p);
  reader.optional("frequencyPenalty", params.completion.frequency_penalty);
  reader.optional("presencePenalty", params.completion.presence_penalty);
  reader.optional("systemPrompt", params.system_prompt);
}

void read_fields(RecordReader& reader, CustomCloudEndpoint& endpoint) {
  reader.required("id", endpoint.id);
  reader.required("name", endpoint.name);
  // Stored endpoints spell this key base_url, while EndpointInput below uses baseUrl. The matching
  // to_json writes the same spelling, so the two must change together or saved endpoints no longer
  // load.
  reader.required("base_url", endpoint.base_url);
  reader.required("protocol", endpoint.protocol);
  reader.required("model", endpoint.model);
  reader.optional("assist", endpoint.assist);
}

void read_fields(RecordReader& reader, EndpointInput& input) {
  reader.required("name", input.name);
  reader.required("baseUrl", input.base_url);
  reader.required("protocol", input.protocol);
  reader.required("model", input.model);
  reader.optional("assist", input.assist);
}

Json to_json(const CloudCustomModel& model) {
  return Json::object({{"provider", model.provider}, {"id", model.id}, {"name", model.name}});
}

Json to_json(const AssistParams& params) {
  return Json::object({{"temperature", params.completion.temperature},
                       {"maxTokens", params.completion.max_tokens},
                       {"contextTokens", params.context_tokens},
                       {"topP", params.completion.top_p},
                       {"frequencyPenalty", params.completion.frequency_penalty},
                       {"presencePenalty", params.completion.presence_penalty},
                       {"systemPrompt", params.system_prompt}});
}

Json to_json(const CustomCloudEndpoint& endpoint) {
  return Json::object({{"id", endpoint.id},
                       {"name", endpoint.name},
                       {"base_url", endpoint.base_url},
                       {"protocol", endpoint.protocol},
                       {"model", endpoint.model},
                       {"assist", endpoint.assist}});
}

AssistParams clamp_assist_params(AssistParams params) {
  const auto clamp = [](std::optional<double>& value, double low, double high) {
    // An absent value stays absent, so clamping adds no setting; a temperature of 3.5 becomes 2
    // and a penalty of -5 becomes -2.
    if (value) value = std::clamp(*value, low, high);
  };
  clamp(params.completion.temperature, 0, 2);
  clamp(params.completion.top_p, 0, 1);
  clamp(params.completion.frequency_penalty, -2, 2);
  clamp(params.completion.presence_penalty, -2, 2);
  // A limit of 0 is turned into no limit, so 0 and absent end up the same.
  if (params.completion.max_tokens == 0U) params.completion.max_tokens.reset();
  if (params.context_tokens == 0U) params.context_tokens.reset();
  params.system_prompt = std::string(trim(params.system_prompt));
  return params;
}

Result<CustomCloudEndpoint> validate_endpoint_input(const EndpointInput& input) {
  CustomCloudEndpoint endpoint{.name = std::string(trim(input.name)),
                               .base_url = std::string(trim_end(trim(input.base_url), '/')),
                               .protocol = input.protocol == "chat" ? "chat" : "openai",
                               .model = std::string(trim(input.model)),
                               .assist = clamp_assist_params(input.assist)};
  if (endpoint.name.empty() || endpoint.base_url.empty() || endpoint.model.empty()) {
    return fail("name, base URL, and model id are all required");
  }
  if (!endpoint.base_url.starts_with("http://") && !endpoint.base_url.starts_with("https://")) {
    return fail("base URL must start with http:// or https://");
  }
  return endpoint;
}

std::string endpoint_id_for(std::string_view name) {
  // Bytes outside a-z and 0-9 become spaces, and runs of spaces then collapse into single hyphens:
  // "GPT-4 (home)" gives "custom-gpt-4-home". A name wholly in Cyrillic leaves nothing and gives
  // "custom-endpoint", so two such names get the same id.
  std::string words = to_lower(name);
  const auto separates = [](char c) { return (c < 'a' || c > 'z') && (c < '0' || c > '9'); };
  std::ranges::replace_if(words, separates, ' ');
  return "custom-" + (is_blank(words) ? "endpoint" : join(split_white_space(words), "-"));
}

models::CloudProvider endpoint_provider(const CustomCloudEndpoint& endpoint) {
  using enum models::CloudProtocol;
  // The model string serves as both id and name, because an endpoint stores no display name for
  // its model.
  return {.id = endpoint.id,
          .name = endpoint.name,
          .base_url = endpoint.base_url,
          .protocol = endpoint.protocol == "chat" ? Chat : OpenAi,
          .models = {{.id = endpoint.model,
                      .name = endpoint.model,
                      .description = "Custom OpenAI-compatible endpoint.",
                      .batch = true,
                      .recommended = true}}};
}

models::CloudProvider provider_with_custom_models(models::CloudProvider provider,
                                                  std::span<const CloudCustomModel> added) {
  for (const CloudCustomModel& model : added) {
    const std::string id(trim(model.id));
    // The search covers provider.models as it grows in this loop, so of two added records with the
    // same trimmed id the first wins, and an id the provider already has is skipped. "m1" and " m1
    // " count as the same id, whereas the provider must match exactly.
    if (model.provider != provider.id || id.empty() || find_cloud_model(provider.models, id))
      continue;
    provider.models.push_back({.id = id,
                               .name = is_blank(model.name) ? id : std::string(trim(model.name)),
                               .description = "Custom model — added by you.",
                               .batch = true});
  }
  return provider;
}

}  // namespace dorsk::providers
