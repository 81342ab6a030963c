/*
 * Presents the built-in catalog, the managed service and the user's endpoints as one set of
 * providers, looked up by id, and turns a selection into a `CloudChoice`. `resolve_cloud_provider`
 * fills in provider, key and model for both `choose_for_live` and `choose_for_file`, which then
 * add the options that suit their kind of request. The user's custom models are kept in a list of
 * their own and merged into a provider only when it is listed, checked for duplicates or resolved.
 */
#include "providers/cloud_providers.h"

#include <algorithm>

#include "auth/token_source.h"
#include "dorsk/base/text.h"
#include "dorsk/cloud/param_lists.h"

namespace dorsk::providers {
namespace {

using models::CloudProvider;
using models::kManagedProviderId;

Failure<std::string> unknown_provider(std::string_view id) {
  return fail("unknown cloud provider {}", id);
}

// Returns a copy, so the result does not depend on how long `records` lives.
template <class Record>
std::optional<Record> find_by_id(const std::vector<Record>& records, std::string_view id) {
  const auto found = std::ranges::find(records, id, &Record::id);
  if (found == records.end()) return std::nullopt;
  return *found;
}

}  // namespace

// The file given to `keys_` is only the legacy source, which `CloudKeys` removes once its keys are
// in the keychain.
CloudProviders::CloudProviders(const Path& data_dir, cloud::Network network,
                               std::shared_ptr<platform::Keychain> keychain,
                               std::shared_ptr<auth::Account> account)
    : network_(std::move(network)),
      account_(std::move(account)),
      keys_(std::move(keychain), data_dir / "cloud-keys.json"),
      custom_models_(data_dir / "cloud-custom-models.json", "custom cloud models"),
      endpoints_(data_dir / "cloud-custom-endpoints.json", "custom cloud endpoints") {}

std::vector<ProviderInfo> CloudProviders::list_cloud_providers() const {
  std::vector<CloudProvider> builtin = models::cloud_provider_catalog();
  // The managed service gets no row while `builtin_cloud_provider` cannot name a server for it.
  if (auto managed = builtin_cloud_provider(kManagedProviderId)) builtin.push_back(*managed);
  const std::vector<CustomCloudEndpoint> endpoints = endpoints_.get();

  std::vector<ProviderInfo> rows;
  rows.reserve(builtin.size() + endpoints.size());
  for (const CloudProvider& provider : builtin) {
    rows.push_back(provider_info_row(provider_with_custom_models(provider, custom_models_.get())));
  }
  for (const CustomCloudEndpoint& endpoint : endpoints) {
    ProviderInfo& row = rows.emplace_back(provider_info_row(endpoint_provider(endpoint)));
    row.custom = true;
    row.assist = endpoint.assist;
  }
  return rows;
}

ProviderInfo CloudProviders::provider_info_row(CloudProvider provider) const {
  ProviderInfo row{std::move(provider)};
  // The id is read from `row`, because `provider` has been moved from. For the managed service
  // without a saved key, `key_set` means that a session is remembered; a failure to load one
  // counts as none, and no hint is set.
  if (const auto key = keys_.find(row.provider.id)) {
    row.key_set = true;
    row.key_hint = key_hint(*key);
  } else if (row.provider.id == kManagedProviderId) {
    row.key_set = account_->sessions()
                      .load_session(auth::Reading::Remembered)
                      .value_or(std::nullopt)
                      .has_value();
  }
  for (const CloudCustomModel& model : custom_models_.get()) {
    if (model.provider == row.provider.id) row.custom_model_ids.emplace_back(trim(model.id));
  }
  return row;
}

Result<> CloudProviders::add_cloud_custom_model(const std::string& provider,
                                                std::string_view model_id, std::string_view name) {
  // Endpoints are refused here as unknown. The lookup comes before `custom_models_.change`, so the
  // account is not consulted from inside the change.
  const auto builtin = builtin_cloud_provider(provider);
  if (!builtin) return unknown_provider(provider);
  const std::string id(trim(model_id));
  if (id.empty()) return fail("a model id is required");
  return custom_models_.change([&](std::vector<CloudCustomModel>& added) -> Result<> {
    // Tested inside the change, against the very list that is appended to. Merging `added` in
    // first means that the id may clash neither with a built-in model nor with one added earlier.
    if (find_cloud_model(provider_with_custom_models(*builtin, added).models, id)) {
      return fail("model '{}' already exists for {}", id, provider);
    }
    added.push_back({provider, id, std::string(trim(name))});
    return {};
  });
}

Result<> CloudProviders::remove_cloud_custom_model(const std::string& provider,
                                                   std::string_view model_id) {
  return custom_models_.remove_if([&](const CloudCustomModel& model) {
    // Ids are trimmed when they are added, so the argument must be trimmed to match.
    return model.provider == provider && model.id == trim(model_id);
  });
}

Result<std::string> CloudProviders::add_cloud_endpoint(const EndpointInput& input) {
  CustomCloudEndpoint endpoint = TRY(validate_endpoint_input(input));
  const std::string base_id = endpoint.id = endpoint_id_for(endpoint.name);
  TRY(endpoints_.change([&](std::vector<CustomCloudEndpoint>& endpoints) {
    // With "lab" and "lab-2" taken, a new "lab" becomes "lab-2", then "lab-3", which is free. The
    // suffix is always put on `base_id`, so it never grows into "lab-2-3". Searching inside the
    // change keeps the id free until the endpoint is appended.
    for (int n = 2; find_by_id(endpoints, endpoint.id); ++n) {
      endpoint.id = fmt::format("{}-{}", base_id, n);
    }
    endpoints.push_back(endpoint);
    return Result<>();
  }));
  // The lambda captured `endpoint` by reference, so this is the id that it settled on.
  return endpoint.id;
}

Result<> CloudProviders::update_cloud_endpoint(const std::string& id, const EndpointInput& input) {
  CustomCloudEndpoint updated = TRY(validate_endpoint_input(input));
  // The id stays even if the name changes, since the endpoint's key is filed under it.
  updated.id = id;
  return endpoints_.change([&](std::vector<CustomCloudEndpoint>& endpoints) -> Result<> {
    const auto found = std::ranges::find(endpoints, id, &CustomCloudEndpoint::id);
    if (found == endpoints.end()) return fail("unknown endpoint {}", id);
    *found = updated;
    return {};
  });
}

Result<> CloudProviders::remove_cloud_endpoint(const std::string& id) {
  TRY(endpoints_.remove_if([&](const CustomCloudEndpoint& endpoint) { return endpoint.id == id; }));
  // A built-in provider of the same id keeps its key. The managed id is compared directly because
  // `builtin_cloud_provider` finds nothing for it while the region is unknown.
  const bool is_builtin = id == kManagedProviderId || builtin_cloud_provider(id);
  if (!is_builtin) keys_.change(id, "");
  return {};
}

Result<cloud::ParamSpecs> CloudProviders::streaming_params(const std::string& provider,
                                                           std::string_view model) const {
  const auto builtin = builtin_cloud_provider(provider);
  if (!builtin) return unknown_provider(provider);
  // A provider without a realtime protocol has no streaming parameters, which is not an error.
  if (!builtin->realtime) return cloud::ParamSpecs();
  return cloud::realtime_provider_params(*builtin->realtime, model);
}

Result<cloud::ParamSpecs> CloudProviders::batch_params(const std::string& provider) const {
  // Unlike `streaming_params`, this accepts the user's endpoints too.
  const auto found = find_provider(provider);
  if (!found) return unknown_provider(provider);
  return cloud::transcription_temperature_param(found->protocol);
}

Result<std::string> CloudProviders::cloud_key_for_provider(const std::string& id) const {
  return id == kManagedProviderId ? std::string() : saved_key(id);
}

Result<LlmTarget> CloudProviders::resolve_llm_provider(const std::string& id) const {
  const auto provider = find_provider(id);
  if (!provider) return fail("unknown provider {}", id);
  // Unlike `cloud_key_for_provider`, this makes no exception for the managed service: without a
  // key saved under its id, the call fails.
  const std::string key = TRY(saved_key(id));
  return LlmTarget{*provider, key, find_endpoint(id).value_or(CustomCloudEndpoint()).assist};
}

Result<CloudChoice> CloudProviders::choose_for_live(const CloudSelection& selection) const {
  CloudChoice choice = TRY(resolve_cloud_provider(selection));
  const CloudProvider& provider = choice.config.provider;
  // The same test that picks socket or windows picks the parameter list, so the options fit the
  // protocol that will be used. It needs the model and the merged model list, which
  // `resolve_cloud_provider` has already set.
  const cloud::ParamSpecs specs =
      choice.is_realtime()
          ? cloud::realtime_provider_params(*provider.realtime, choice.config.model)
          : cloud::transcription_temperature_param(provider.protocol);
  choice.config.options = coerce_param_values(specs, selection.params);
  return choice;
}

Result<CloudChoice> CloudProviders::choose_for_file(const CloudSelection& selection,
                                                    const std::string& prompt) const {
  CloudChoice choice = TRY(resolve_cloud_provider(selection));
  // Files take the batch parameters even when the model could stream.
  choice.config.options = coerce_param_values(
      cloud::transcription_temperature_param(choice.config.provider.protocol), selection.params);
  // Must follow the coercion, whose result replaces all the options.
  choice.config.options["prompt"] = prompt;
  return choice;
}

CoreResult<CloudChoice> CloudProviders::managed_service_access() const {
  const auth::AccountAccess access = TRY(account_->current_account_access());
  const auto provider = managed_provider_of(access.region);
  if (!provider) return engine_failure("Сервер региона недоступен");
  // No `api_key` is set: the token source, bound to this account and access, stands in for it.
  return CloudChoice{
      {.network = network_,
       .provider = *provider,
       .model = std::string(models::kManagedModelId),
       .access_source = std::make_shared<auth::ManagedTokenSource>(account_, access)},
      access};
}

Result<CloudChoice> CloudProviders::resolve_cloud_provider(const CloudSelection& selection) const {
  if (!selection.provider) return fail("no cloud provider selected");
  if (!selection.model) return fail("no cloud model selected");
  const std::string& id = *selection.provider;

  CloudChoice choice{{.network = network_}};
  if (id == kManagedProviderId) {
    choice = TRY(managed_service_access().map_error(format_core_error));
  } else {
    // The key is checked before the provider, so an unknown id without a key fails with the
    // message about the key.
    choice.config.api_key = TRY(saved_key(id));
    const auto provider = find_provider(id);
    if (!provider) return unknown_provider(id);
    choice.config.provider = *provider;
  }
  // Without this merge `is_realtime` would not find a model that the user has added.
  choice.config.provider =
      provider_with_custom_models(choice.config.provider, custom_models_.get());
  // Replaces the default model that `managed_service_access` has set. The id is not checked
  // against the provider's list here.
  choice.config.model = *selection.model;
  return choice;
}

std::optional<CloudProvider> CloudProviders::managed_provider_of(auth::Region region) const {
  return models::managed_cloud_provider(account_->api_base_url(region).value_or(""));
}

std::optional<CloudProvider> CloudProviders::builtin_cloud_provider(std::string_view id) const {
  // Other ids are answered from the catalog without asking the account.
  if (id != kManagedProviderId) return find_by_id(models::cloud_provider_catalog(), id);
  // The provider commands are quick ones, which must not wait for the keychain.
  const auto region = account_->current_region(auth::Reading::Remembered);
  return region ? managed_provider_of(*region) : std::nullopt;
}

std::optional<CustomCloudEndpoint> CloudProviders::find_endpoint(std::string_view id) const {
  return find_by_id(endpoints_.get(), id);
}

std::optional<CloudProvider> CloudProviders::find_provider(std::string_view id) const {
  if (auto builtin = builtin_cloud_provider(id)) return builtin;
  if (const auto endpoint = find_endpoint(id)) return endpoint_provider(*endpoint);
  return std::nullopt;
}

Result<std::string> CloudProviders::saved_key(const std::string& id) const {
  // `CloudKeys::find` has already turned a blank key into none, so a key returned here is never
  // blank.
  if (auto key = keys_.find(id)) return std::move(*key);
  return fail("no API key saved for {}", id);
}

}  // namespace dorsk::providers
