/*
 * Converts JSON values into typed outputs, with messages that name the kind found and the kind
 * expected. A record is read from an object by key or from an array by position, so for arrays the
 * calls to next_field must follow the order of the items. A failure stays in outcome_, makes later
 * fields come back null and is handed out by finish.
 */
#include "dorsk/base/json_reader.h"

#include <algorithm>

namespace dorsk {
namespace {

std::string_view kind_of(const Json& json) {
  if (json.is_null()) return "null";
  if (json.is_string()) return "string";
  if (json.is_array()) return "sequence";
  if (json.is_object()) return "map";
  if (json.as_bool()) return "boolean";
  return json.as_i64() || json.as_u64() ? "integer" : "floating point";
}

template <class Value, class T>
Result<> read_scalar(const Json& json, std::optional<Value> value, const char* expected, T& out) {
  if (!value) return fail(invalid_type(json, expected));
  out = static_cast<T>(*value);
  return {};
}

}  // namespace

std::string invalid_type(const Json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", kind_of(found), expected);
}

Result<> read_json(const Json& json, Json& out) {
  out = json;
  return {};
}

Result<> read_json(const Json& json, bool& out) {
  return read_scalar(json, json.as_bool(), "a boolean", out);
}

Result<> read_json(const Json& json, double& out) {
  return read_scalar(json, json.as_f64(), "f64", out);
}

Result<> read_json(const Json& json, float& out) {
  return read_scalar(json, json.as_f64(), "f32", out);
}

Result<> read_json(const Json& json, std::string& out) {
  return read_scalar(json, json.as_string(), "a string", out);
}

RecordReader::RecordReader(const Json& json) : json_(json) {
  if (!json.is_object() && !json.is_array()) outcome_ = fail(invalid_type(json, "a record"));
}

void RecordReader::name(std::string_view record) {
  if (json_.is_object() || json_.is_array()) return;
  outcome_ = fail(invalid_type(json_, fmt::format("struct {}", record)));
}

const Json* RecordReader::next_field(std::string_view key, bool required) {
  // Counted before any return, so an absent optional field still uses up its position.
  const std::size_t position = fields_read_++;
  if (!outcome_) return nullptr;
  if (std::ranges::count(json_.members(), key, &Json::Member::first) > 1) {
    outcome_ = fail("duplicate field `{}`", key);
    return nullptr;
  }
  // items() is empty for an object, which leads to the lookup by key; for an array that is too
  // short, find returns null.
  const Json* value = position < json_.items().size() ? &json_[position] : json_.find(key);
  if (!value && required) outcome_ = fail("missing field `{}`", key);
  return value;
}

// Replaces the outcome, so it belongs after a next_field that returned a value, when nothing has
// failed yet.
void RecordReader::check(Result<> outcome) { outcome_ = std::move(outcome); }

Result<> RecordReader::finish() {
  // Surplus items of an array are an error, 4 items for 3 fields for instance; unknown members of
  // an object pass.
  if (outcome_ && json_.items().size() > fields_read_) {
    return fail("invalid length {}, expected {} fields", json_.items().size(), fields_read_);
  }
  return std::move(outcome_);
}

}  // namespace dorsk
