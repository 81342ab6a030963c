#pragma once

#include "dorsk/base/json_reader.h"

namespace dorsk::embed {

/// Reads the object that describes one step of a tokenizer, and keeps the first error. Unlike a
/// `RecordReader` it refuses every key that nobody asked for.
class Options {
 public:
  /// `role` names the step in errors, such as "normalizer".
  Options(const Json& json, std::string_view role);

  const Json& operator[](std::string_view key);
  /// Empty when the step does not say.
  std::string type() { return get<std::string>("type", ""); }

  template <class T>
  T get(std::string_view key) {
    T value{};
    if (auto read = read_json((*this)[key], value); !read) refuse(key, read.error());
    return value;
  }

  /// Null counts as absent.
  template <class T>
  T get(std::string_view key, T fallback) {
    return (*this)[key].is_null() ? std::move(fallback) : get<T>(key);
  }

  /// For an option of which only one value, or its absence, is implemented.
  void expect(std::string_view key, const Json& value);
  /// For options that have no bearing on the tokens of a single text.
  void skip(std::initializer_list<std::string_view> keys);

  Failure<std::string> unsupported_type();
  Result<> finish();

  /// Reads the step with `read`, and fails if any of its options was wrong or left unread.
  template <class Read>
  static auto load(const Json& json, std::string_view role, Read read) {
    Options options(json, role);
    auto step = read(options);
    if (auto checked = options.finish(); step && !checked)
      return decltype(step)(fail(checked.error()));
    return step;
  }

 private:
  void refuse(std::string_view key, std::string_view reason);

  const Json& json_;
  std::string_view role_;
  std::vector<std::string_view> asked_;
  Result<> outcome_;
};

}  // namespace dorsk::embed
