/*
 * Renders one provider, with its models and the user's settings for it, as a JSON row for the
 * front end.
 */
#include "providers/provider_info.h"

#include <algorithm>

namespace dorsk::providers {

Json to_json(const ProviderInfo& info) {
  Json rows = Json::array();
  for (const models::CloudModel& model : info.provider.models) {
    // A model counts as custom when its id equals one in custom_model_ids exactly, so that list
    // has to hold the trimmed ids that provider_with_custom_models puts into the provider; " m1 "
    // there would leave "m1" unmarked.
    rows.push_back(
        Json::object({{"id", model.id},
                      {"name", model.name},
                      {"streaming", model.streaming},
                      {"batch", model.batch},
                      {"description", model.description},
                      {"recommended", model.recommended},
                      {"diarizes", model.diarizes},
                      {"custom", std::ranges::count(info.custom_model_ids, model.id) > 0}}));
  }
  return Json::object({{"id", info.provider.id},
                       {"name", info.provider.name},
                       {"keySet", info.key_set},
                       {"keyHint", info.key_hint},
                       {"keysUrl", info.provider.keys_url},
                       {"custom", info.custom},
                       {"baseUrl", info.provider.base_url},
                       {"protocol", protocol_name(info.provider.protocol)},
                       {"assist", info.assist},
                       {"models", std::move(rows)}});
}

}  // namespace dorsk::providers
