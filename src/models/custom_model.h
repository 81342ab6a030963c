#pragma once

#include "dorsk/base/json_reader.h"
#include "dorsk/models/catalog.h"

namespace dorsk::models {

/// A speech model that the user has imported, as the registry keeps it.
struct CustomModel {
  std::string id;
  std::string name;
  std::string kind;
  /// Inside the model's folder: the graphs, the token list, then any external weights.
  std::vector<std::string> files;
  std::uint64_t size_bytes = 0;
};

Json to_json(const CustomModel& model);
void read_fields(RecordReader& reader, CustomModel& model);

/// The registry's word for a family that can be imported.
std::string_view custom_model_kind(ModelFamily family);

/// The model as a row of the catalogue; none when its kind is unknown.
std::optional<CatalogModel> custom_model_descriptor(const CustomModel& model);

}  // namespace dorsk::models
