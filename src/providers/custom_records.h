#pragma once

#include "dorsk/base/json_reader.h"
#include "dorsk/cloud/chat.h"

// What the user adds to the catalogue. The JSON forms are the stored ones.

namespace dorsk::providers {

/// A model id added to a built-in provider.
struct CloudCustomModel {
  std::string provider;
  std::string id;
  std::string name;
};

/// An endpoint's defaults for its language model.
struct AssistParams {
  cloud::CompletionOptions completion;
  /// Never sent: it decides whether a transcript must be cut into parts.
  std::optional<std::uint32_t> context_tokens;
  std::string system_prompt;  ///< Goes before the instruction of every call.
};

/// An OpenAI-compatible server, which counts as a provider with one model.
struct CustomCloudEndpoint {
  std::string id;  ///< Never changes.
  std::string name;
  std::string base_url;
  std::string protocol;
  std::string model;
  AssistParams assist;
};

/// An endpoint as the front end describes it.
struct EndpointInput {
  std::string name;
  std::string base_url;
  std::string protocol;
  std::string model;
  AssistParams assist;
};

void read_fields(RecordReader& reader, CloudCustomModel& model);
void read_fields(RecordReader& reader, AssistParams& params);
void read_fields(RecordReader& reader, CustomCloudEndpoint& endpoint);
void read_fields(RecordReader& reader, EndpointInput& input);

Json to_json(const CloudCustomModel& model);
Json to_json(const AssistParams& params);
Json to_json(const CustomCloudEndpoint& endpoint);

/// Within the ranges that providers accept, and without limits of 0.
AssistParams clamp_assist_params(AssistParams params);

/// The endpoint in its stored form, still without an id.
Result<CustomCloudEndpoint> validate_endpoint_input(const EndpointInput& input);

/// "custom-my-server" for "My Server"; it may be taken.
std::string endpoint_id_for(std::string_view name);

models::CloudProvider endpoint_provider(const CustomCloudEndpoint& endpoint);

models::CloudProvider provider_with_custom_models(models::CloudProvider provider,
                                                  std::span<const CloudCustomModel> added);

}  // namespace dorsk::providers
