/*
 * Keeps a JSON value as one variant, value_, whose default state is null. Typed reads report a
 * mismatch through an empty optional or span, and a failed lookup by [] yields a shared null, so
 * chained lookups need no checks. Objects are member lists in insertion order that may hold
 * duplicate keys; lookup, sorting and comparison agree that the last duplicate wins. set and
 * push_back turn a value of another kind into an empty container first.
 */
#include "dorsk/base/json.h"

#include <algorithm>
#include <cmath>

#include "dorsk/base/numbers.h"

namespace dorsk {
namespace {

const Json& null_value() {
  static const Json kNull;
  return kNull;
}

}  // namespace

Json::Json() = default;
Json::Json(std::nullptr_t) {}
Json::Json(const Json&) = default;
Json::Json(Json&&) noexcept = default;
Json& Json::operator=(const Json&) = default;
Json& Json::operator=(Json&&) noexcept = default;
Json::~Json() = default;

// NaN and the infinities have no JSON form, so they leave the value null.
Json::Json(double value) {
  if (std::isfinite(value)) value_ = value;
}
// Goes through the shortest decimal text, so 0.1f becomes 0.1 and not the 0.10000000149011612 that
// widening would give.
Json::Json(float value) : Json(parse_f64(fmt::format("{}", value)).value_or(NAN)) {}
Json::Json(std::string text) : value_(std::move(text)) {}
Json::Json(std::string_view text) : value_(std::string(text)) {}
Json::Json(const char* text) : value_(std::string(text)) {}
Json::Json(Array items) : value_(std::move(items)) {}
Json::Json(Object members) : value_(std::move(members)) {}

Json Json::object(std::initializer_list<Member> members) { return Object(members); }
Json Json::array(std::initializer_list<Json> items) { return Array(items); }

Json Json::sorted() const {
  if (is_array()) {
    Array copy;
    for (const Json& item : items()) copy.push_back(item.sorted());
    return copy;
  }
  if (!is_object()) return *this;
  std::map<std::string_view, const Json*> by_key;
  // A later duplicate overwrites the pointer: a=1, a=2 keeps 2. The map's views and pointers refer
  // to this value's own members, which outlive the map.
  for (const auto& [key, value] : members()) by_key[key] = &value;
  Object copy;
  for (const auto& [key, value] : by_key) copy.emplace_back(key, value->sorted());
  return copy;
}

std::optional<bool> Json::as_bool() const {
  if (const auto* value = std::get_if<bool>(&value_)) return *value;
  return std::nullopt;
}

std::optional<std::int64_t> Json::as_i64() const {
  if (const auto* value = std::get_if<std::int64_t>(&value_)) return *value;
  // Unsigned storage is accepted up to 2^63 - 1; as_u64 does no such conversion from signed
  // storage.
  if (const auto value = as_u64(); value && std::in_range<std::int64_t>(*value)) return *value;
  return std::nullopt;
}

std::optional<std::uint64_t> Json::as_u64() const {
  if (const auto* value = std::get_if<std::uint64_t>(&value_)) return *value;
  return std::nullopt;
}

std::optional<double> Json::as_f64() const {
  if (const auto* value = std::get_if<double>(&value_)) return *value;
  if (const auto value = as_u64()) return static_cast<double>(*value);
  if (const auto value = as_i64()) return static_cast<double>(*value);
  return std::nullopt;
}

std::optional<std::string_view> Json::as_string() const {
  if (const auto* value = std::get_if<std::string>(&value_)) return *value;
  return std::nullopt;
}

std::span<const Json> Json::items() const {
  if (const auto* value = std::get_if<Array>(&value_)) return *value;
  return {};
}

std::span<const Json::Member> Json::members() const {
  if (const auto* value = std::get_if<Object>(&value_)) return *value;
  return {};
}

const Json* Json::find(std::string_view key) const {
  const auto all = members();
  const auto member = std::ranges::find(all.rbegin(), all.rend(), key, &Member::first);
  return member == all.rend() ? nullptr : &member->second;
}

const Json& Json::operator[](std::string_view key) const {
  const Json* value = find(key);
  return value ? *value : null_value();
}

const Json& Json::operator[](std::size_t index) const {
  return index < items().size() ? items()[index] : null_value();
}

Json& Json::set(std::string_view key, Json value) {
  if (!is_object()) value_ = Object();
  if (const Json* existing = find(key)) {
    *const_cast<Json*>(existing) = std::move(value);
  } else {
    std::get<Object>(value_).emplace_back(key, std::move(value));
  }
  return *this;
}

// The last duplicate is returned, yet all members with the key go: taking a from a=1, a=2 returns
// 2 and leaves neither.
Json Json::take(std::string_view key) {
  const Json* existing = find(key);
  if (!existing) return {};
  Json value = std::move(*const_cast<Json*>(existing));
  std::erase_if(std::get<Object>(value_),
                [&](const Member& member) { return member.first == key; });
  return value;
}

Json& Json::push_back(Json item) {
  if (!is_array()) value_ = Array();
  std::get<Array>(value_).push_back(std::move(item));
  return *this;
}

// Elements of arrays are compared through this operator too, so member order is ignored at every
// depth. Number storage still counts: an integer 1 differs from 1.0.
bool Json::operator==(const Json& other) const {
  if (!is_object() || !other.is_object()) return value_ == other.value_;
  return sorted().value_ == other.sorted().value_;
}

}  // namespace dorsk
