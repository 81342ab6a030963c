/*
 * Registers the commands for cloud providers: their keys, custom models, endpoints and parameter
 * lists. Changes that touch the keys are staged: the first part alters what is in memory on the
 * dispatch thread, and the part it returns stores the keys in `Lane::CloudKeys`.
 */
#include "commands/provider_commands.h"

#include "dorsk/cloud/param_lists.h"

namespace dorsk::commands {

void add_provider_commands(CommandTable& table, providers::CloudProviders& providers) {
  using providers::EndpointInput;
  using Text = const std::string&;

  table.quick("list_cloud_providers", {}, [&] { return providers.list_cloud_providers(); });
  // A key holds at once, in order with the listings, while its write waits for the keychain. The
  // writes take turns, so that the keychain ends with the keys as they were last changed.
  const auto store_keys = [&](const std::stop_token&) { return providers.keys().store(); };
  // A `cloud_key_set` sent right after this sees the new key, even while an earlier store still
  // runs in the lane. The request is answered once its own store is done.
  table.staged("set_cloud_key", Lane::CloudKeys, {"provider", "key"},
               [&, store_keys](Text provider, Text key) {
                 providers.keys().change(provider, key);
                 return store_keys;
               });
  // Tells whether there is a key, never the key itself.
  table.quick("cloud_key_set", {"provider"},
              [&](Text provider) { return providers.keys().find(provider).has_value(); });

  table.quick("add_cloud_custom_model", {"provider", "modelId", "name"},
              [&](Text provider, Text id, Text name) {
                return providers.add_cloud_custom_model(provider, id, name);
              });
  table.quick("remove_cloud_custom_model", {"provider", "modelId"}, [&](Text provider, Text id) {
    return providers.remove_cloud_custom_model(provider, id);
  });

  table.quick("add_cloud_endpoint", {"input"},
              [&](const EndpointInput& input) { return providers.add_cloud_endpoint(input); });
  table.quick("update_cloud_endpoint", {"id", "input"}, [&](Text id, const EndpointInput& input) {
    return providers.update_cloud_endpoint(id, input);
  });
  // The endpoint is removed at once, on the dispatch thread, and `removed` carries the outcome
  // into the lane. A failed removal is answered as it is, with no store. `store_keys` is captured
  // by value, as the local is gone when the command runs.
  table.staged("remove_cloud_endpoint", Lane::CloudKeys, {"id"}, [&, store_keys](Text id) {
    return [removed = providers.remove_cloud_endpoint(id), store_keys](
               const std::stop_token& stop) { return removed ? store_keys(stop) : removed; };
  });

  table.quick("streaming_params", {"provider", "model"}, [&](Text provider, Text model) {
    return providers.streaming_params(provider, model);
  });
  table.quick("batch_params", {"provider", "model"},
              [&](Text provider, Text /*model*/) { return providers.batch_params(provider); });
  table.quick("assist_params", {}, [] { return cloud::llm_generation_params(); });
  table.quick("assist_realtime_params", {}, [] { return cloud::realtime_assist_params(); });
}

}  // namespace dorsk::commands
