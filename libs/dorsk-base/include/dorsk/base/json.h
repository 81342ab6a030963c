#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dorsk/base/result.h"

namespace dorsk {

/// A JSON value. Objects keep their keys in the order given, `2.0` stays apart from `2`, and
/// 64-bit integers are exact. Nothing throws: looking into the wrong kind of value gives none.
///
/// A type converts to it by having a `Json to_json(const T&)` in its own namespace:
///   Json::object({{"id", note.id}, {"speaker", note.speaker}, {"segments", note.segments}})
/// To read typed records, see json_reader.h.
class Json {
 public:
  using Array = std::vector<Json>;
  using Member = std::pair<std::string, Json>;
  using Object = std::vector<Member>;

  Json();
  Json(std::nullptr_t);
  Json(const Json&);
  Json(Json&&) noexcept;
  Json& operator=(const Json&);
  Json& operator=(Json&&) noexcept;
  ~Json();

  template <std::same_as<bool> T>
  Json(T value) : value_(value) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Json(T value) {
    if (std::in_range<std::uint64_t>(value)) {
      value_ = static_cast<std::uint64_t>(value);
    } else {
      value_ = static_cast<std::int64_t>(value);
    }
  }
  /// Infinities and NaN become null.
  Json(double value);
  /// Written with the digits of the float: 0.2F is 0.2, not 0.20000000298023224.
  Json(float value);
  Json(std::string text);
  Json(std::string_view text);
  Json(const char* text);
  Json(Array items);
  Json(Object members);

  template <class T>
  Json(const std::optional<T>& value) : Json(value ? Json(*value) : Json()) {}
  template <class T>
  Json(const std::vector<T>& items) : Json(Array(items.begin(), items.end())) {}
  template <class T, class Less>
  Json(const std::map<std::string, T, Less>& map) : Json(Object(map.begin(), map.end())) {}
  template <class T>
  requires(!std::same_as<T, Json> && (std::is_class_v<T> || std::is_enum_v<T>)) &&
      requires(const T& value) {
    to_json(value);
  }
  Json(const T& value) : Json(to_json(value)) {}

  static Json object(std::initializer_list<Member> members = {});
  static Json array(std::initializer_list<Json> items = {});

  /// One value with nothing but white space around it, nested at most 128 deep. The error says
  /// where the text is wrong and never quotes it, as it may hold secrets.
  static Result<Json> parse(std::string_view text);

  /// Invalid UTF-8 is written as U+FFFD.
  std::string dump() const;
  /// Two spaces of indentation, one member a line, no line end after the last.
  std::string dump_pretty() const;
  /// A copy with the keys of every object in ascending byte order.
  Json sorted() const;

  bool is_null() const { return holds<std::nullptr_t>(); }
  bool is_string() const { return holds<std::string>(); }
  bool is_array() const { return holds<Array>(); }
  bool is_object() const { return holds<Object>(); }

  std::optional<bool> as_bool() const;
  /// Integers only: `2.0` is none.
  std::optional<std::int64_t> as_i64() const;
  std::optional<std::uint64_t> as_u64() const;
  /// Any number.
  std::optional<double> as_f64() const;
  std::optional<std::string_view> as_string() const;

  /// Empty unless this is an array.
  std::span<const Json> items() const;
  /// Empty unless this is an object. A parsed object may repeat a key.
  std::span<const Member> members() const;

  /// The member's value (the last, if the key repeats), or nullptr.
  const Json* find(std::string_view key) const;
  /// Null when there is no such member or item, so lookups chain: `event["choices"][0]["text"]`.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](std::size_t index) const;

  /// Replaces or appends a member; any other kind of value first becomes an empty object.
  Json& set(std::string_view key, Json value);
  /// Removes a member and returns its value; null when there is none.
  Json take(std::string_view key);
  /// Appends an item; any other kind of value first becomes an empty array.
  Json& push_back(Json item);

  /// Objects are equal whatever the order of their keys.
  bool operator==(const Json& other) const;

 private:
  template <class T>
  bool holds() const {
    return std::holds_alternative<T>(value_);
  }

  // An integer is a std::int64_t only when it is negative.
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      value_;
};

}  // namespace dorsk
