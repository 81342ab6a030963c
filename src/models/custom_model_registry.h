#pragma once

#include "dorsk/base/guarded.h"
#include "models/custom_model.h"
#include "models/model_inspection.h"

namespace dorsk::models {

/// The imported models: a folder for each, and the file that lists them. Safe to call from any
/// thread; nobody waits for an import's copying.
class CustomModelRegistry {
 public:
  /// A registry file that is missing or damaged lists nothing.
  explicit CustomModelRegistry(Path dir);

  std::vector<CustomModel> list() const { return models_.get(); }
  std::optional<CustomModel> find(std::string_view id) const;
  Path dir_of(std::string_view id) const { return dir_ / id; }

  /// Copies the model's files into a new folder and lists it. A failure leaves no trace.
  Result<CustomModel> register_custom_model(const FoundModel& found, const std::stop_token& stop);

 private:
  Result<std::string> claim_id(std::string_view name) const;
  Result<> record(const CustomModel& model, const std::stop_token& stop);

  Path dir_;
  Guarded<std::vector<CustomModel>> models_;
};

}  // namespace dorsk::models
