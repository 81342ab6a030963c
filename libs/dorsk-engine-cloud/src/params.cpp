/*
 * Describes parameter specs as JSON, and turns JSON values received for them into typed options.
 * coerce_param_values builds an OptionMap from raw input, and the *_option readers take single
 * values back out by key. To a reader, an absent key and a value of another type look the same,
 * nullopt, so the caller supplies the default.
 */
#include "dorsk/cloud/params.h"

#include "dorsk/base/numbers.h"

namespace dorsk::cloud {
namespace {

using Type = ParamKind::Type;

std::string_view type_name(Type type) {
  switch (type) {
    case Type::Float: return "float";
    case Type::Int: return "int";
    case Type::Bool: return "bool";
    case Type::Enum: return "enum";
    case Type::TextArea: return "textarea";
    case Type::Text: break;
  }
  return "text";
}

// An empty result means that the JSON value could not be read as the type. Enum, Text and TextArea
// share the string case.
std::optional<ParamValue> coerce(Type type, const Json& value) {
  switch (type) {
    case Type::Float: return value.as_f64();
    case Type::Int: return value.as_i64();
    case Type::Bool: return value.as_bool();
    default: return std::optional<std::string>(value.as_string());
  }
}

template <class T>
std::optional<T> option_as(const OptionMap& options, std::string_view key) {
  const auto entry = options.find(key);
  // The alternative is tested first because std::get throws on a mismatch.
  if (entry == options.end() || !std::holds_alternative<T>(entry->second)) return std::nullopt;
  return std::get<T>(entry->second);
}

}  // namespace

Json to_json(const ParamSpec& spec) {
  Json choices = Json::array();
  for (const auto& [value, label] : spec.kind.choices) {
    choices.push_back(Json::object({{"value", value}, {"label", label}}));
  }
  return Json::object(
      {{"key", spec.key},
       {"label", spec.label},
       {"help", spec.help},
       {"kind", type_name(spec.kind.type)},
       {"min", spec.kind.min},
       {"max", spec.kind.max},
       {"step", spec.kind.step},
       {"options", std::move(choices)},
       {"default", std::visit([](const auto& value) { return Json(value); }, spec.default_value)},
       {"advanced", spec.advanced}});
}

// Walks the specs, not the input, so a received key without a spec is dropped. A missing or
// unreadable value leaves no entry; spec.default_value is not filled in here.
OptionMap coerce_param_values(const ParamSpecs& specs, const RawParams& received) {
  OptionMap options;
  for (const ParamSpec& spec : specs) {
    const auto entry = received.find(spec.key);
    if (entry == received.end()) continue;
    if (auto value = coerce(spec.kind.type, entry->second)) options[spec.key] = std::move(*value);
  }
  return options;
}

std::optional<std::string> text_option(const OptionMap& options, std::string_view key) {
  return option_as<std::string>(options, key);
}

// option_as does not convert between alternatives, so both are tried: a stored integer 1 reads as
// 1.0.
std::optional<double> number_option(const OptionMap& options, std::string_view key) {
  if (const auto whole = option_as<std::int64_t>(options, key)) return static_cast<double>(*whole);
  return option_as<double>(options, key);
}

std::optional<std::int64_t> integer_option(const OptionMap& options, std::string_view key) {
  // A plain static_cast would be undefined for a double outside the range of int64.
  if (const auto real = option_as<double>(options, key))
    return saturating_cast<std::int64_t>(*real);
  return option_as<std::int64_t>(options, key);
}

}  // namespace dorsk::cloud
