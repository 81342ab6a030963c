#pragma once

#include <limits>

#include "dorsk/base/json.h"

// Reads JSON into typed values. A record declares, in its own namespace, one line a field:
//
//   void read_fields(RecordReader& reader, Note& note) {
//     reader.required("id", note.id);
//     reader.optional("summary", note.summary);
//   }
//
// Any other type (an enumeration, say) declares `Result<> read_json(const Json&, T&)`.
// Errors name kinds and keys, never values.

namespace dorsk {

/// "invalid type: string, expected a boolean"
std::string invalid_type(const Json& found, std::string_view expected);

Result<> read_json(const Json& json, Json& out);
Result<> read_json(const Json& json, bool& out);
Result<> read_json(const Json& json, double& out);
Result<> read_json(const Json& json, float& out);
Result<> read_json(const Json& json, std::string& out);

template <std::integral T>
Result<> read_json(const Json& json, T& out) {
  if (const auto value = json.as_u64(); value && std::in_range<T>(*value)) {
    out = static_cast<T>(*value);
  } else if (const auto negative = json.as_i64(); negative && std::in_range<T>(*negative)) {
    out = static_cast<T>(*negative);
  } else {
    return fail(
        invalid_type(json, fmt::format("{}{}", std::is_signed_v<T> ? 'i' : 'u', sizeof(T) * 8)));
  }
  return {};
}

template <class T>
Result<> read_json(const Json& json, std::optional<T>& out) {
  out.reset();
  if (json.is_null()) return {};
  return read_json(json, out.emplace(T{}));
}

template <class T>
Result<> read_json(const Json& json, std::vector<T>& out) {
  if (!json.is_array()) return fail(invalid_type(json, "a sequence"));
  out.clear();
  for (const Json& item : json.items()) TRY(read_json(item, out.emplace_back()));
  return {};
}

template <class T, class Less>
Result<> read_json(const Json& json, std::map<std::string, T, Less>& out) {
  if (!json.is_object()) return fail(invalid_type(json, "a map"));
  out.clear();
  for (const auto& [key, value] : json.members()) TRY(read_json(value, out[key] = T{}));
  return {};
}

/// Reads the fields of one record and keeps the first error. Unknown keys are ignored and a
/// repeated field is refused. The record may also be an array of its fields in declared order.
class RecordReader {
 public:
  explicit RecordReader(const Json& json);

  /// What the error calls the record when the value is of another kind.
  void name(std::string_view record);

  template <class T>
  void required(std::string_view key, T& out) {
    if (const Json* value = next_field(key, true)) check(read_json(*value, out));
  }

  /// An absent key leaves `out` at its default. Null is accepted only into a `std::optional`.
  template <class T>
  void optional(std::string_view key, T& out) {
    if (const Json* value = next_field(key, false)) check(read_json(*value, out));
  }

  Result<> finish();

 private:
  const Json* next_field(std::string_view key, bool required);
  void check(Result<> outcome);

  const Json& json_;
  std::size_t fields_read_ = 0;
  Result<> outcome_;
};

template <class T>
requires requires(RecordReader& reader, T& out) { read_fields(reader, out); }
Result<> read_json(const Json& json, T& out) {
  RecordReader reader(json);
  read_fields(reader, out);
  return reader.finish();
}

template <class T>
Result<T> from_json(const Json& json) {
  T value{};
  TRY(read_json(json, value));
  return value;
}

template <class T>
Result<T> parse_json_as(std::string_view text) {
  return from_json<T>(TRY(Json::parse(text)));
}

}  // namespace dorsk
