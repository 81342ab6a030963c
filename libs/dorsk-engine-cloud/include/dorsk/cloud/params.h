#pragma once

#include <map>
#include <variant>

#include "dorsk/base/json.h"

namespace dorsk::cloud {

using ParamValue = std::variant<double, std::int64_t, bool, std::string>;

/// The options that the user has set for an engine or a language model.
using OptionMap = std::map<std::string, ParamValue, std::less<>>;

/// Options as the front end sends them.
using RawParams = std::map<std::string, Json>;

struct ParamKind {
  enum class Type { Float, Int, Bool, Enum, Text, TextArea };
  struct Choice {
    std::string value;
    std::string label;
  };

  Type type;
  double min = 0;
  double max = 0;
  double step = 0;
  std::vector<Choice> choices;
};

/// Describes one option, so that a front end can draw a control for it.
struct ParamSpec {
  ParamKind kind;
  std::string key;
  std::string label;
  std::string help;
  ParamValue default_value;
  bool advanced = true;
};

using ParamSpecs = std::vector<ParamSpec>;

Json to_json(const ParamSpec& spec);

/// Keeps the values that a spec names and whose JSON type fits its kind. Bounds and choices are
/// not enforced, and no default is filled in.
OptionMap coerce_param_values(const ParamSpecs& specs, const RawParams& received);

// Each is none when the option is missing or of another kind. Integers and floats convert.
std::optional<std::string> text_option(const OptionMap& options, std::string_view key);
std::optional<double> number_option(const OptionMap& options, std::string_view key);
std::optional<std::int64_t> integer_option(const OptionMap& options, std::string_view key);

}  // namespace dorsk::cloud
