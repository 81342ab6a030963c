/*
 * Records which options of a step are looked up, so that the final check can refuse the rest. An
 * error does not stop the reading; it is held until finish() returns it.
 */
#include "tokenizer/options.h"

#include <algorithm>

namespace dorsk::embed {

Options::Options(const Json& json, std::string_view role) : json_(json), role_(role) {
  if (!json.is_object()) outcome_ = fail("{}: {}", role, invalid_type(json, "a map"));
}

const Json& Options::operator[](std::string_view key) {
  // The key is recorded even if it is absent. Only a view is stored, so the text of the key must
  // outlive this object.
  asked_.push_back(key);
  return json_[key];
}

void Options::expect(std::string_view key, const Json& value) {
  const Json& found = (*this)[key];
  if (!found.is_null() && found != value) refuse(key, "unsupported value " + found.dump());
}

void Options::skip(std::initializer_list<std::string_view> keys) {
  asked_.insert(asked_.end(), keys);
}

Failure<std::string> Options::unsupported_type() {
  return fail("{}: unsupported type \"{}\"", role_, type());
}

Result<> Options::finish() {
  for (const auto& [key, value] : json_.members()) {
    if (std::ranges::find(asked_, key) == asked_.end()) refuse(key, "unknown option");
  }
  return outcome_;
}

void Options::refuse(std::string_view key, std::string_view reason) {
  // A later error is dropped, as it may merely follow from the first.
  if (outcome_) outcome_ = fail("{}: {}: {}", role_, key, reason);
}

}  // namespace dorsk::embed
