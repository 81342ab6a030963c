#pragma once

#include "auth/account.h"
#include "providers/cloud_choice.h"
#include "providers/cloud_keys.h"
#include "providers/provider_info.h"
#include "providers/stored_list.h"

namespace dorsk::providers {

/// The provider and model that the front end has named, and the options it has set for them.
struct CloudSelection {
  std::optional<std::string> provider;
  std::optional<std::string> model;
  cloud::RawParams params;
};

/// Where a language-model request goes.
struct LlmTarget {
  models::CloudProvider provider;
  std::string api_key;
  AssistParams defaults;
};

/// The cloud providers that the user can pick: the built-in ones, the managed service and the
/// user's own endpoints, with their keys. Safe to call from any thread; it never holds two locks.
class CloudProviders {
 public:
  /// Reads the keychain and the settings files.
  CloudProviders(const Path& data_dir, cloud::Network network,
                 std::shared_ptr<platform::Keychain> keychain,
                 std::shared_ptr<auth::Account> account);

  const cloud::Network& network() const { return network_; }
  CloudKeys& keys() { return keys_; }

  std::vector<ProviderInfo> list_cloud_providers() const;

  Result<> add_cloud_custom_model(const std::string& provider, std::string_view model_id,
                                  std::string_view name);
  Result<> remove_cloud_custom_model(const std::string& provider, std::string_view model_id);

  /// Answers the new endpoint's id.
  Result<std::string> add_cloud_endpoint(const EndpointInput& input);
  Result<> update_cloud_endpoint(const std::string& id, const EndpointInput& input);
  /// Its key goes with it, but is removed from the keychain only by the next `keys().store()`.
  Result<> remove_cloud_endpoint(const std::string& id);

  Result<cloud::ParamSpecs> streaming_params(const std::string& provider,
                                             std::string_view model) const;
  Result<cloud::ParamSpecs> batch_params(const std::string& provider) const;

  /// Empty for the managed service, which needs none.
  Result<std::string> cloud_key_for_provider(const std::string& id) const;
  Result<LlmTarget> resolve_llm_provider(const std::string& id) const;

  Result<CloudChoice> choose_for_live(const CloudSelection& selection) const;
  Result<CloudChoice> choose_for_file(const CloudSelection& selection,
                                      const std::string& prompt) const;
  /// The managed service's model, for whoever is signed in now.
  CoreResult<CloudChoice> managed_service_access() const;

 private:
  std::optional<models::CloudProvider> managed_provider_of(auth::Region region) const;
  /// Includes the managed service, unless its region is unknown or has no server.
  std::optional<models::CloudProvider> builtin_cloud_provider(std::string_view id) const;
  std::optional<CustomCloudEndpoint> find_endpoint(std::string_view id) const;
  /// A built-in provider hides an endpoint of the same id.
  std::optional<models::CloudProvider> find_provider(std::string_view id) const;
  Result<std::string> saved_key(const std::string& id) const;
  /// Still without options.
  Result<CloudChoice> resolve_cloud_provider(const CloudSelection& selection) const;
  ProviderInfo provider_info_row(models::CloudProvider provider) const;

  cloud::Network network_;
  std::shared_ptr<auth::Account> account_;
  CloudKeys keys_;
  StoredList<CloudCustomModel> custom_models_;
  StoredList<CustomCloudEndpoint> endpoints_;
};

}  // namespace dorsk::providers
