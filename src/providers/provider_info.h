#pragma once

#include "providers/custom_records.h"

namespace dorsk::providers {

/// One row of the front end's list of providers.
struct ProviderInfo {
  models::CloudProvider provider;
  bool key_set = false;
  std::optional<std::string> key_hint;
  bool custom = false;
  AssistParams assist;
  std::vector<std::string> custom_model_ids;
};

Json to_json(const ProviderInfo& info);

}  // namespace dorsk::providers
